/*
 * Fetches symbol-search results into SearchyahooClass's parallel lists (symbol, name, market,
 * type) and its page counts. go takes one of three paths. Own-database and components searches go
 * to vraagyahoo. A plain text search reads the lookup page. Alphabet and exact-symbol searches ask
 * vraagyahoo for the search text as a single ticker. The lookup path builds its URL from the type
 * word, market and first ticker, then fetches it with retries and proxy pauses. It then reads the
 * rows and the Showing counts, and asks vraagyahoo for each row's market. stopRequested_ is
 * cleared when go starts and is checked while a fetch waits.
 */
#include "search/searchyahooclass.h"

#include <QHash>
#include <QUrl>
#include <algorithm>

#include "data/errorlog.h"
#include "data/globals.h"
#include "data/hosts.h"
#include "data/shellroutines.h"
#include "data/symbols.h"
#include "data/webdownload.h"
#include "platform/events.h"
#include "quotes/tickeronderzoek.h"
#include "search/vraagyahoo.h"
#include "searchtransfer.h"

namespace search {

namespace {

// The lookup page of each kind of security, by the first letter of the type word.
struct TypePath {
    QChar letter;
    const char* path;
};
// A type word whose first letter is in no entry adds no path, so the URL stays a bare /lookup.
const TypePath kTypePaths[] = {
    {QLatin1Char('S'), "/stocks?&t=S"},  {QLatin1Char('M'), "/funds?&t=M"},
    {QLatin1Char('I'), "/indices?&t=I"}, {QLatin1Char('E'), "/etfs?&t=E"},
    {QLatin1Char('F'), "/futures?&t=F"}, {QLatin1Char('C'), "/currency?&t=C"},
};
// Futures, currencies and indices are not kept per market: they are always asked of all.
const QLatin1String kAllMarketTypes("FCI");

// Matched against the lowercased reply.
const QLatin1String kProxyRefusal("the proxy server could not handle the request");
// Yields after a proxy's refusal, and the bound of the requests it may refuse in one fetch.
constexpr int kProxyPauseYields = 5001;
// Counts every request of one fetch, across attempts, not just the refused ones.
constexpr int kProxyRequestsMax = 100;

// Found at the text's second character or later (the pages' markers never open them).
bool holds(const QString& text, QLatin1String what) { return text.indexOf(what) > 0; }

bool proxyRefused(const QString& reply) { return reply.toLower().indexOf(kProxyRefusal) > 0; }

// Text that is not a whole number gives 0.
qint32 numberOf(const QString& text) {
    bool ok = false;
    const qint32 n = text.toInt(&ok);
    return ok ? n : 0;
}

}  // namespace

// Walks the q?s= links in order: the symbol runs to the next quote, and the name is the next <td>
// cell. For example, q?s=ABC" then <td>Alpha</td> gives {ABC, Alpha}. A missing marker, a symbol
// of 18 or more characters or a name of 75 or more ends the scan, keeping the rows read so far.
// Blank symbols are stepped over. Implausible decoded symbols are logged and dropped.
std::vector<LookupRow> readLookupRows(const QString& page) {
    std::vector<LookupRow> rows;
    qsizetype from = 0;
    for (;;) {
        const qsizetype link = page.indexOf(QLatin1String("q?s="), from);
        if (link < 0) break;
        const qsizetype symbolStart = link + 4;
        const qsizetype quote = page.indexOf(QLatin1Char('"'), symbolStart);
        if (quote < 0) break;
        const QString symbol = page.mid(symbolStart, quote - symbolStart);
        if (symbol.size() >= 18) break;
        if (symbol.trimmed().isEmpty()) {
            from = symbolStart;
            continue;
        }
        const qsizetype cell = page.indexOf(QLatin1String("<td>"), symbolStart);
        if (cell < 0) break;
        const qsizetype nameStart = cell + 4;
        const qsizetype cellEnd = page.indexOf(QLatin1String("</td>"), nameStart);
        if (cellEnd < 0 || cellEnd - nameStart >= 75) break;
        from = nameStart;
        const QString decoded = QUrl::fromPercentEncoding(symbol.trimmed().toUtf8());
        if (!quotes::isPlausibleSymbol(decoded)) {
            data::writeLog(QStringLiteral("search: page symbol dropped: ") +
                           data::logExcerpt(decoded, 40));
            continue;
        }
        rows.push_back(
            {decoded, data::decodeHtmlEntities(page.mid(nameStart, cellEnd - nameStart))});
    }
    return rows;
}

// For >Showing 1 - 20 of 1,234 results, the first number is read after the marker and its blank,
// the second after " - ", and the total after " of " with commas skipped, giving 1, 20 and 1234.
// Counts not reached stay at their defaults.
ShowingCounts readShowingCounts(const QString& page) {
    ShowingCounts counts;
    const qsizetype showing = page.indexOf(QLatin1String(">Showing"));
    const qsizetype from = showing >= 0 ? showing + 9 : 8;
    const qsizetype blank1 = page.indexOf(QLatin1Char(' '), from);
    if (from >= page.size() || blank1 < 0) return counts;
    counts.from = numberOf(page.mid(from, blank1 - from));
    const qsizetype toStart = blank1 + 3;  // after " - "
    const qsizetype blank2 = page.indexOf(QLatin1Char(' '), toStart);
    if (blank2 < 0) return counts;
    counts.to = numberOf(page.mid(toStart, blank2 - toStart));
    QString digits;
    for (qsizetype i = blank2 + 4; i < page.size(); ++i) {  // after " of "
        const QChar c = page.at(i);
        if (c == QLatin1Char(',')) continue;
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) break;
        digits.append(c);
    }
    counts.results = numberOf(digits);
    return counts;
}

// With type word Stocks, US set and first ticker 1, this gives
// /lookup/stocks?&t=S&m=US&s=text&b=0. Any market other than US, or a futures, currency or index
// type, asks m=ALL. b is the first ticker minus one, never below 0.
QString SearchyahooClass::lookupUrl() const {
    QString path = QStringLiteral("/lookup");
    const QChar first = geefZoekNaar_.isEmpty() ? QChar() : geefZoekNaar_.at(0);
    for (const TypePath& t : kTypePaths)
        if (first == t.letter) path += QLatin1String(t.path);
    const bool allMarkets = !us_ || (!first.isNull() && QString(kAllMarketTypes).contains(first));
    path += allMarkets ? QStringLiteral("&m=ALL&s=") : QStringLiteral("&m=US&s=");
    // The search text is one query value: whatever it holds, it searches for itself.
    path += QString::fromLatin1(QUrl::toPercentEncoding(searchstring_));
    path += QStringLiteral("&b=") + QString::number(std::max(firstticker_, 1) - 1);
    return data::hostUrl(data::Host::SymbolLookup, path);
}

// Earlier results and counts are cleared first, so an early return leaves the lists empty.
void SearchyahooClass::go() {
    yahooticker_.clear();
    yahooname_.clear();
    yahoomarket_.clear();
    yahootype_.clear();
    counts_ = {};
    answerWhole_ = false;
    // Nothing to search for: it returns without the busy cursor being set.
    if (!isAlfabet && searchstring_.isEmpty() && getcomponents_.isEmpty()) return;
    data::setBusyCursor();
    stopRequested_ = false;

    if (owndatabaseName || owndatabaseSymbol || !getcomponents_.isEmpty()) {
        vraagyahoo query(inet_);
        query.setGetcomponents(getcomponents_);
        query.setGetmarket(true);
        query.setGetname(true);
        query.setVanafwaarzoeken(vanafwaarzoeken_);
        query.owndatabaseName = owndatabaseName;
        query.owndatabaseSymbol = owndatabaseSymbol;
        query.m = m;
        query.search = searchstring_;
        query.go();
        takeQueryResults(query);
    } else if (!isAlfabet && !alleensymbol_) {
        // The lookup's b offset counts from a first ticker of at least 1.
        if (firstticker_ < 1) firstticker_ = 1;
        parseLookupTable(fetchLookupPage(lookupUrl()));
    } else {
        vraagyahoo query(inet_);
        query.setTickers({searchstring_});
        query.setGetmarket(true);
        query.setGetname(true);
        query.go();
        takeQueryResults(query);
    }
}

// The query path sets no types, so yahootype_ stays as go cleared it.
void SearchyahooClass::takeQueryResults(const vraagyahoo& query) {
    yahooticker_ = query.yahooticker();
    noMatch_ = !query.linesRead();
    answerWhole_ = query.answerWhole();
    yahooname_ = query.yahooname();
    yahoomarket_ = query.yahoomarket();
}

bool SearchyahooClass::stopRaised() const { return stopRequested_; }

// Each attempt fetches once, then again while the proxy refuses, up to kProxyRequestsMax requests
// over the whole fetch. When a transfer of the attempt failed, the plain download replaces the
// reply. Another attempt follows while the last transfer's code is non-zero, up to
// transfer::kAttempts. The last reply is returned whatever its code, and a stop returns an empty
// string.
QString SearchyahooClass::fetchLookupPage(const QString& url) {
    if (url.isEmpty()) return {};  // no host: the failure is logged already
    const auto stop = [this] { return stopRaised(); };
    int proxyRequests = 0;  // over all attempts of this fetch
    for (int attempt = 1;; ++attempt) {
        platform::yieldEvents();
        QString reply;
        int code = 0;
        bool failed = false;
        const auto fetch = [&] {
            const transfer::Outcome out = transfer::run(inet_, url, stop);
            if (out.stopped) return false;
            reply = out.text;
            code = out.code;
            failed = failed || out.code != 0;
            ++proxyRequests;
            if (proxyRefused(reply)) transfer::yieldTimes(kProxyPauseYields);
            return true;
        };
        if (!fetch()) return {};
        while (proxyRefused(reply) && proxyRequests < kProxyRequestsMax)
            if (!fetch()) return {};
        // The transfer failed: the plain download may still get the page.
        if (failed) reply = data::httpGetText(url);
        if (stopRaised()) return {};
        if (code != 0 && attempt < transfer::kAttempts) continue;
        return reply;
    }
}

// A no-match page must hold both phrases. Rows that come back empty also mean no match, but then
// the Showing counts already read are kept.
void SearchyahooClass::parseLookupTable(const QString& page) {
    noMatch_ = false;
    if (holds(page, QLatin1String("returned no matches")) &&
        holds(page, QLatin1String("Your search for"))) {
        noMatch_ = true;
        counts_ = {};
        return;
    }
    parseShowingCounts(page);
    const std::vector<LookupRow> rows = readLookupRows(page);
    if (rows.empty()) {
        noMatch_ = true;
        return;
    }
    // Only the exact type word Fut asks the query for futures and labels the rows Future.
    const bool futures = geefZoekNaar_ == QLatin1String("Fut");
    QStringList symbols;
    for (const LookupRow& r : rows) symbols.append(r.symbol);
    vraagyahoo query(inet_);
    query.setTickers(symbols);
    query.setGetmarket(true);
    query.setGetname(true);
    query.future = futures;
    query.go();
    // Each page row takes the market the query gave for its own symbol: the query may drop or
    // reorder symbols, and a name must never travel to another symbol.
    QHash<QString, QString> marketOf;
    // The first non-empty market for each uppercased symbol wins, so a duplicate symbol in the
    // query cannot overwrite it.
    for (qsizetype i = 0; i < query.yahooticker().size(); ++i) {
        const QString key = query.yahooticker().at(i).toUpper();
        const QString market = query.yahoomarket().value(i);
        if (!key.isEmpty() && !market.isEmpty() && !marketOf.contains(key))
            marketOf.insert(key, market);
    }
    // Filled apart and taken at the end: a search started while this one waited has left its
    // own results, which these replace whole.
    const QString type = futures ? QStringLiteral("Future") : geefZoekNaar_;
    QStringList tickers, types, names, markets;
    for (const LookupRow& r : rows) {
        // Falls back to the market read from the symbol itself, then to N/A, so every row has a
        // market.
        QString market = marketOf.value(r.symbol.toUpper());
        if (market.isEmpty()) market = marketOfSymbol(r.symbol);
        if (market.isEmpty()) market = QStringLiteral("N/A");
        tickers.append(r.symbol);
        types.append(type);
        names.append(r.name);
        markets.append(market);
    }
    yahooticker_ = tickers;
    yahootype_ = types;
    yahooname_ = names;
    yahoomarket_ = markets;
}

}  // namespace search
