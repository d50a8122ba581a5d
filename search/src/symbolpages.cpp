/*
 * Builds the web address of a symbol's profile, news, research or options page and opens it.
 * pageAddress reads the rule table top to bottom and keeps the last rule for the page whose
 * condition holds for the symbol's region or own-server flag. It then joins that rule's host,
 * prefix, encoded symbol and suffix. openSymbolPage accepts only an http or https address with a
 * host, and hands it to the viewer the seam supplies, by default a web window.
 */
#include "search/symbolpages.h"

#include <QUrl>
#include <memory>

#include "data/errorlog.h"
#include "data/hosts.h"
#include "data/symbols.h"
#include "search/frmbrowser.h"

namespace search {

namespace {

// Each page starts from the main site; a later rule that applies replaces the address.
constexpr PageRule kPageRules[] = {
    {Page::Profile, PageRuleWhen::Always, PageSite::Main, "/q/pr?s=", SymbolForm::Query, ""},
    {Page::Profile, PageRuleWhen::Australia, PageSite::BusinessAU,
     "/financenews/profile_detail.html?ticker=", SymbolForm::UpperWithoutAx, ""},
    {Page::Profile, PageRuleWhen::Europe, PageSite::BusinessUK, "/p/", SymbolForm::LetterPath,
     ".html"},
    {Page::Profile, PageRuleWhen::OwnServer, PageSite::OwnServer,
     "/x7715b/profile.asp?s=", SymbolForm::Query, ""},
    {Page::News, PageRuleWhen::Always, PageSite::Main, "/q/h?s=", SymbolForm::Query, ""},
    {Page::News, PageRuleWhen::Europe, PageSite::FinanceUK, "/q?d=t&p=&q=n&s=", SymbolForm::Query,
     "&m=ST"},
    {Page::News, PageRuleWhen::OwnServer, PageSite::OwnServer,
     "/x7715b/news.asp?s=", SymbolForm::Query, ""},
    {Page::Research, PageRuleWhen::Always, PageSite::Main, "/q/ae?s=", SymbolForm::Query, ""},
    {Page::Research, PageRuleWhen::AsiaPacificOrAustralia, PageSite::BusinessAUUS, "/z/a/",
     SymbolForm::LetterPath, ".html"},
    {Page::Research, PageRuleWhen::Europe, PageSite::FinanceUK, "/q/ae?s=", SymbolForm::Query, ""},
    {Page::Research, PageRuleWhen::OwnServer, PageSite::OwnServer,
     "/x7715b/research.asp?s=", SymbolForm::Query, ""},
    {Page::Options, PageRuleWhen::Always, PageSite::Main, "/q/op?s=", SymbolForm::Query, ""},
};

// Main has no host of its own here; it falls out of the switch to the general quote pages host.
data::Host hostOfSite(PageSite site) {
    switch (site) {
        case PageSite::BusinessUK:
            return data::Host::BusinessUK;
        case PageSite::FinanceUK:
            return data::Host::FinanceUK;
        case PageSite::BusinessAU:
            return data::Host::BusinessAU;
        case PageSite::BusinessAUUS:
            return data::Host::BusinessAUUS;
        case PageSite::OwnServer:
            return data::Host::OwnQuoteServer;
        case PageSite::Main:
            break;
    }
    return data::Host::QuotePages;
}

// The final false is reached only for a value outside the enum, since every listed case returns.
bool applies(PageRuleWhen when, data::Region r, bool ownServer) {
    switch (when) {
        case PageRuleWhen::Always:
            return true;
        case PageRuleWhen::Australia:
            return r == data::Region::Australia;
        case PageRuleWhen::Europe:
            return r == data::Region::Europe;
        case PageRuleWhen::AsiaPacificOrAustralia:
            return r == data::Region::AsiaPacific || r == data::Region::Australia;
        case PageRuleWhen::OwnServer:
            return ownServer;
    }
    return false;
}

// Every character but the unreserved ones is encoded, so "&", "#", "?", "/" and blanks stay
// inside the one query value or path segment they belong to.
QString encoded(const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

// Example: UpperWithoutAx turns "bhp.ax" into "BHP", and LetterPath turns "VOD.L" into "V/VOD.L",
// a first-letter folder followed by the whole symbol, each part encoded separately.
QString symbolPart(SymbolForm form, const QString& s) {
    switch (form) {
        case SymbolForm::UpperWithoutAx:
            return encoded(s.toUpper().remove(QStringLiteral(".AX")));
        case SymbolForm::LetterPath:
            return encoded(s.left(1)) + QLatin1Char('/') + encoded(s);
        case SymbolForm::Query:
            break;
    }
    return encoded(s);
}

// The default viewer that the seam's factory creates.
class WebWindowViewer : public PageViewer {
  public:
    void show(shell::Hoofdform& hoofdform, const QString& address) override {
        openWebWindow(hoofdform, address);
    }
};

}  // namespace

// The table order decides the winner. A European symbol's Profile first matches Always, then
// Europe; if it is also an own-server symbol, the later OwnServer rule replaces both.
QString pageAddress(Page page, const QString& symbol) {
    // A blank symbol gives an empty address, which openSymbolPage takes as nothing to open.
    if (symbol.trimmed().isEmpty()) return {};
    const data::Region r = data::yahooRegion(symbol);
    const bool ownServer = data::isOwnServerSymbol(symbol);
    const PageRule* chosen = nullptr;
    for (const PageRule& rule : kPageRules)
        if (rule.page == page && applies(rule.when, r, ownServer)) chosen = &rule;
    // A page for which no rule applies gives no address.
    if (!chosen) return {};
    return data::hostUrl(hostOfSite(chosen->site), QString::fromLatin1(chosen->before) +
                                                       symbolPart(chosen->form, symbol) +
                                                       QString::fromLatin1(chosen->after));
}

// StrictMode rejects malformed text. The scheme is compared case-insensitively, and an address
// without a host, such as "http:x", is refused.
bool isWebAddress(const QString& address) {
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

// The factory is used for the default viewer; openSymbolPage asks the seam for its current viewer
// on each call.
platform::Seam<PageViewer>& pageViewerSeam() {
    return platform::services().seam<PageViewer>(
        [] { return std::unique_ptr<PageViewer>(std::make_unique<WebWindowViewer>()); });
}

void openSymbolPage(shell::Hoofdform& hoofdform, Page page, const QString& symbol) {
    const QString address = pageAddress(page, symbol);
    if (address.isEmpty()) return;
    // A non-web address is logged with an excerpt and never reaches the viewer.
    if (!isWebAddress(address)) {
        data::writeLog(QStringLiteral("page not opened, not a web address: ") +
                       data::logExcerpt(address));
        return;
    }
    pageViewerSeam().get().show(hoofdform, address);
}

}  // namespace search
