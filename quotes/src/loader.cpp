/*
 * Fetches current quotes for one batch of symbols: setTickers fills the batch, go may send the
 * request ahead and starts Timer1, and onTimer runs startnu and then emits ready. startnu builds
 * one CSV request for the endpoint that the region and the retry flags select. It retries on
 * time-out and adds a scraped line for each ^DJ symbol. It then hands the answer to
 * parseQuoteAnswer, or to classifyEmptyAnswer when the answer is empty or timed out. busy_ is set
 * by go and cleared just before ready.
 */
#include "quotes/loader.h"

#include "data/errorlog.h"
#include "data/globals.h"
#include "platform/clock.h"
#include "quotes/googlequote.h"

namespace quotes {

namespace {

// The quote service's endpoint by region setting; other regions use the default one.
struct RegionEndpoint {
    const char* region;
    data::Host host;
};
// A region not listed here falls through to QuotesUS in endpoint.
const RegionEndpoint kRegionEndpoints[] = {
    {"US", data::Host::QuotesUS},
    {"EU", data::Host::QuotesUK},
    {"AU", data::Host::QuotesAU},
    {"SG", data::Host::QuotesSG},
};

// These symbols are kept out of the batch URL and fetched one by one by scrapeGoogleQuote.
bool isIndexPage(const QString& symbol) { return symbol.startsWith(QLatin1String("^DJ")); }

}  // namespace

// Single-shot, so each start leads to one onTimer call, which stops the timer again.
loader::loader(QObject* parent) : QObject(parent) {
    Timer1.setSingleShot(true);
    connect(&Timer1, &QTimer::timeout, this, &loader::onTimer);
}

platform::Status loader::setTickers(const QStringList& symbols) {
    // When there are too many symbols, the error is returned and the current batch is left as it
    // was.
    if (symbols.size() > kBatchSlots)
        return platform::Status::error(9, QStringLiteral("Subscript out of range"));
    batch_.clear();
    // The batch is cleared first, so slots left over from a larger earlier batch are empty, and
    // batchUrl skips them.
    for (int i = 0; i < symbols.size(); ++i) batch_.symbols[i] = symbols[i];
    return {};
}

void loader::setYahoonames(const QStringList& names) {
    // Names beyond kBatchSlots are dropped, and slots past names.size() are not touched here.
    for (int i = 0; i < names.size() && i < kBatchSlots; ++i) batch_.names[i] = names[i];
}

void loader::go() {
    busy_ = true;
    awaitingAhead_ = false;
    // Without a pacing wait nothing has to come before the request: it goes out now, and its
    // answer travels while earlier batches are parsed and written. startnu takes it up. A host
    // without a value is left to startnu, which logs it.
    if (!historyD && !data::settings().useRequestDelay && !data::baseUrlOf(endpoint()).isEmpty())
        fetchQuotesAhead(Inet1, batchUrl(), {pacing_, historyD, false, run_});
    // A 1 ms interval lets go return, so onTimer then runs from the message loop.
    Timer1.setInterval(1);
    Timer1.start();
}

void loader::onTimer() {
    Timer1.stop();
    if (historyD) return;
    // A request sent ahead is taken up once its answer is in: until then the message loop goes
    // on with other batches instead of waiting here. Its time-out still ends the wait.
    if (!awaitingAhead_ && Inet1.aheadRunning()) {
        // The flag makes the next timeout, whether from the answer arriving or from the wait
        // running out, go straight on to startnu.
        awaitingAhead_ = true;
        Inet1.awaitAhead([this] { Timer1.start(0); });
        // requestTimeoutOf gives seconds, and httpSecondMs turns them into milliseconds.
        Timer1.start(requestTimeoutOf(Engine::CurrentQuotes) * platform::httpSecondMs());
        return;
    }
    awaitingAhead_ = false;
    startnu();
    busy_ = false;
    emit ready();
}

qint32 loader::cvdatum(const QString& text, const QString& delimiter) {
    return quotes::cvdatum(text, delimiter, platform::today());
}

data::Host loader::endpoint() const {
    if (ownDatabase) return data::Host::OwnQuoteServer;
    const QString region = data::settings().quoteRegion;
    // blAgain2_ is tested before blAgain_, so it wins when both are set; it sends EU to QuotesUS
    // and every other region to QuotesIT.
    if (blAgain2_)
        return region == QLatin1String("EU") ? data::Host::QuotesUS : data::Host::QuotesIT;
    if (blAgain_) return data::Host::QuotesHK;
    for (const RegionEndpoint& e : kRegionEndpoints)
        if (region == QLatin1String(e.region)) return e.host;
    return data::Host::QuotesUS;
}

QString loader::batchUrl() const {
    const data::Host host = endpoint();
    QString url = data::hostUrl(host, host == data::Host::OwnQuoteServer
                                          ? QStringLiteral("/x7715b/own.asp?s=")
                                          : QStringLiteral("/d/quotes.csv?s="));
    // An empty host URL gives an empty request URL, which is why go does not send ahead in that
    // case.
    if (url.isEmpty()) return {};
    url.reserve(url.size() + 16 * kBatchSlots + 32);
    for (const QString& s : batch_.symbols)
        if (!s.isEmpty() && !isIndexPage(s)) {
            url += data::queryValue(s);
            url += QLatin1Char('+');
        }
    // Each symbol carries a trailing '+', so the list ends with '+' before "&f=".
    return url + QStringLiteral("&f=sd1t1ohgl1vxn&e=.csv");
}

QString loader::fetchQuotes(QString& url) {
    return quotes::fetchQuotes(Inet1, url, {pacing_, historyD, false, run_}, &requestTimedOut_);
}

QString loader::scrapeGoogleQuote(const QString& symbol) {
    QString url = data::hostUrl(data::Host::GoogleFinance,
                                QStringLiteral("/finance?q=") + data::queryValue(symbol));
    bool timedOut = false;
    const QString page =
        quotes::fetchQuotes(Inet1, url, {pacing_, historyD, true, run_}, &timedOut);
    return googleQuoteLine(symbol, page, platform::today());
}

void loader::startnu() {
    if (historyD) Timer1.stop();
    QString url = batchUrl();
    QString answer;
    const int retries = data::settings().requestRetries;
    // At least one attempt is made; the loop stops at the first answer that did not time out, or
    // after `retries` attempts.
    for (int attempt = 1;; ++attempt) {
        data::writeLog(QStringLiteral("get : ") + url);
        answer = fetchQuotes(url);
        if (requestTimedOut_)
            data::writeLog(QStringLiteral("timeout! after ") +
                           QString::number(requestTimeoutOf(Engine::CurrentQuotes)) +
                           QStringLiteral(" s: ") + url);
        if (!requestTimedOut_ || attempt >= retries) break;
    }
    if (answer.startsWith(QLatin1String("Mis"))) answer.clear();
    // timeout_ is only ever set here, never cleared.
    if (requestTimedOut_) timeout_ = true;
    const bool lastTimedOut = requestTimedOut_;
    for (const QString& s : batch_.symbols) {
        if (!isIndexPage(s)) continue;
        const QString line = scrapeGoogleQuote(s);
        if (!line.isEmpty()) answer += QLatin1Char('\n') + line;
    }
    // A timed-out last attempt goes to classifyEmptyAnswer even when scraped lines were added to
    // the answer.
    if (answer.isEmpty() || lastTimedOut) {
        classifyEmptyAnswer(batch_, blAgain2_);
        return;
    }
    ReplyOptions o;
    o.historyMode = historyD;
    o.ownServer = ownDatabase;
    o.rejectZeroVolume = data::settings().rejectZeroVolume;
    o.today = platform::today();
    parseQuoteAnswer(answer, batch_, o);
}

}  // namespace quotes
