#include "data/hosts.h"

#include <QUrl>

#include "data/errorlog.h"
#include "data/settings.h"

namespace data {

namespace {
const HostSetting kHosts[] = {
    {Host::OwnQuoteServer, "host.ownquoteserver", "quotes.velkaron.com"},
    {Host::SupportSite, "host.support", "support.velkaron.com"},
    {Host::ProductSite, "host.product", "www.velkaron.com", true},
    {Host::SecondSite, "host.second", "www.mirandex.com", true},
    {Host::MakerSite, "host.maker", "www.velkaronsoftware.com", true},
    {Host::QuotesUS, "host.quotes.us", "download.finance.yahoo.com"},
    {Host::QuotesUK, "host.quotes.uk", "uk.old.finance.yahoo.com"},
    {Host::QuotesAU, "host.quotes.au", "au.finance.yahoo.com"},
    {Host::QuotesSG, "host.quotes.sg", "sg.finance.yahoo.com"},
    {Host::QuotesHK, "host.quotes.hk", "hk.finance.yahoo.com"},
    {Host::QuotesIT, "host.quotes.it", "it.finance.yahoo.com"},
    {Host::QuotePages, "host.quotepages", "finance.yahoo.com"},
    {Host::QuotePagesSG, "host.quotepages.sg", "sg.finance.yahoo.com"},
    {Host::GoogleFinance, "host.googlefinance", "www.google.com"},
    {Host::QuoteHistory, "host.quotehistory", "ichart.finance.yahoo.com"},
    {Host::Forum, "host.forum", "forum.velkaron.com"},
    {Host::SymbolLookup, "host.lookup", "finance.yahoo.com"},
    {Host::BusinessUK, "host.business.uk", "uk.biz.yahoo.com"},
    {Host::FinanceUK, "host.finance.uk", "uk.finance.yahoo.com"},
    {Host::BusinessAU, "host.business.au", "au.biz.yahoo.com"},
    {Host::BusinessAUUS, "host.business.auus", "biz.yahoo.com"},
};
}  // namespace

const HostSetting& hostSetting(Host host) {
    for (const HostSetting& h : kHosts)
        if (h.host == host) return h;
    return kHosts[0];
}

QString hostOf(Host host) {
    const HostSetting& h = hostSetting(host);
    return getSetting(QString::fromLatin1(h.key), QString::fromLatin1(h.defaultValue)).trimmed();
}

QString baseUrlOf(Host host) {
    QString h = hostOf(host);
    if (h.isEmpty()) return {};
    while (h.endsWith(QLatin1Char('/'))) h.chop(1);
    if (h.startsWith(QStringLiteral("http://")) || h.startsWith(QStringLiteral("https://")))
        return h;
    return (hostSetting(host).secure ? QStringLiteral("https://") : QStringLiteral("http://")) + h;
}

QString hostUrl(Host host, const QString& pathAndQuery) {
    const QString base = baseUrlOf(host);
    if (base.isEmpty()) {
        writeLog(QStringLiteral("no server set in the setting ") +
                 QString::fromLatin1(hostSetting(host).key) + QStringLiteral(": request not sent"));
        return {};
    }
    return base + pathAndQuery;
}

QString queryValue(const QString& text) {
    return QString::fromLatin1(QUrl::toPercentEncoding(text, QByteArrayLiteral("^")));
}

}  // namespace data
