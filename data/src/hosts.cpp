#include "data/hosts.h"

#include "data/settings.h"

namespace data {

namespace {
const HostSetting kHosts[] = {
    {Host::OwnQuoteServer, "host.ownquoteserver", "quotes.velkaron.com"},
    {Host::SupportSite, "host.support", "support.velkaron.com"},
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
    return QStringLiteral("http://") + h;
}

}  // namespace data
