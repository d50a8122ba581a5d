/*
 * Sends the requests for current quotes and web pages over one transfer control, with retries, a
 * watchdog and optional pacing between requests. A request can be started early with
 * fetchQuotesAhead or fetchPageAhead, and the matching fetchQuotes or fetchPage call then takes it
 * up as its first attempt. Each engine's time-out is kept in the shared globals: it falls back to
 * the general setting and grows after every time-out, up to that engine's cap. Symbols are sent as
 * AEX.AS, and answers are mapped back to ^AEX.
 */
#include "quotes/requests.h"

#include <QElapsedTimer>
#include <algorithm>

#include "data/errorlog.h"
#include "data/globals.h"
#include "platform/events.h"
#include "platform/http.h"

namespace quotes {

namespace {

// Pairs an engine with the Globals field that holds its own time-out and with the cap that
// lengthening stops at.
struct TimeoutRule {
    Engine engine;
    short data::Globals::*value;
    int cap;
};
const TimeoutRule kTimeoutRules[] = {
    {Engine::CurrentQuotes, &data::Globals::currentRequestTimeout, 60},
    {Engine::History, &data::Globals::historyRequestTimeout, 240},
};

// An engine with no rule falls back to the first rule, the current-quotes one.
const TimeoutRule& ruleOf(Engine engine) {
    for (const TimeoutRule& r : kTimeoutRules)
        if (r.engine == engine) return r;
    return kTimeoutRules[0];
}

// Waits while the message loop runs until the transfer has ended or the watchdog expired.
void watchdog(platform::TransferControl& inet) {
    QElapsedTimer since;
    since.start();
    const qint64 limit = qint64(kWatchdogSeconds) * platform::httpSecondMs();
    // Polls every 20 ms while the message loop runs, and cancels the transfer once
    // kWatchdogSeconds have passed.
    while (inet.stillExecuting()) {
        if (since.elapsed() >= limit) {
            inet.cancel();
            break;
        }
        platform::waitEvents(20);
    }
}

// The pacing wait; false when the stop flag ended it.
[[nodiscard]] bool pacingWait(PacingTimer* pacing, const data::RunState* run) {
    // The stop flag is checked before the pacing timer, so a stop ends the wait even when no timer
    // is given.
    for (;;) {
        platform::yieldEvents();
        if (run && run->stopDownload) return false;
        if (!pacing || !pacing->enabled()) return true;
        platform::waitEvents(20);
    }
}

// Allows at least one attempt, even when requestRetries is zero or negative.
int attemptsAllowed() { return std::max<int>(data::settings().requestRetries, 1); }

}  // namespace

PacingTimer::PacingTimer(int intervalMs) {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);  // never ends the pause early
    timer_.setInterval(intervalMs);
}

int requestTimeoutOf(Engine engine) {
    // A positive time-out of the engine's own wins; zero or less means the general setting
    // applies.
    const short own = data::g().*(ruleOf(engine).value);
    return own > 0 ? own : data::settings().requestTimeout;
}

void lengthenRequestTimeout(Engine engine) {
    const TimeoutRule& r = ruleOf(engine);
    const int now = requestTimeoutOf(engine);
    // Never shortens: with now 55 and cap 60 it becomes max(55, min(65, 60)) = 60; with now 70
    // from the general setting it stays max(70, 60) = 70.
    data::g().*(r.value) = static_cast<short>(std::max(now, std::min(now + 10, r.cap)));
}

void fetchQuotesAhead(platform::TransferControl& inet, QString url,
                      const QuoteFetchOptions& options) {
    // Nothing is sent ahead in history mode, or when the request delay is on, since the pacing
    // wait must come before the request.
    if (options.historyMode || data::settings().useRequestDelay || url.isEmpty()) return;
    url.replace(QStringLiteral("^AEX"), QStringLiteral("AEX.AS"));
    inet.setRequestTimeout(requestTimeoutOf(Engine::CurrentQuotes));
    inet.startAhead(url);
}

// url is taken by reference, so the caller sees the AEX.AS spelling afterwards.
QString fetchQuotes(platform::TransferControl& inet, QString& url, const QuoteFetchOptions& options,
                    bool* timedOut) {
    *timedOut = false;
    if (!options.historyMode && data::settings().useRequestDelay &&
        !pacingWait(options.pacing, options.run))
        return {};
    // Comes after the pacing wait, so an empty url still honours the stop flag.
    if (url.isEmpty()) return {};  // no host: the failure is logged already
    url.replace(QStringLiteral("^AEX"), QStringLiteral("AEX.AS"));
    QString answer;
    for (int attempts = 0;;) {
        platform::yieldEvents();
        // A request sent ahead for this url is the first attempt; openUrl takes it up.
        if (!inet.startedAheadFor(url)) inet.cancel();
        inet.setRequestTimeout(requestTimeoutOf(Engine::CurrentQuotes));
        data::writeLog(QStringLiteral("Downloading: ") + url);
        platform::Status error;
        answer = inet.openUrl(url, &error);
        bool thisTimedOut = false;
        // The longer time-out is stored in the globals and used by the next request of this
        // engine.
        if (error.number() == platform::kTransferTimedOut) {
            lengthenRequestTimeout(Engine::CurrentQuotes);
            *timedOut = thisTimedOut = true;
        } else if (!error.ok()) {
            data::writeLog(QStringLiteral("error ") + error.description());
        }
        // Maps the symbol back so reply lines match the requested ^AEX.
        answer.replace(QStringLiteral("AEX.AS"), QStringLiteral("^AEX"));
        data::writeLog(data::logExcerpt(answer));
        // Arms the pacing timer after every attempt, so the next request waits its interval.
        if (!options.historyMode && options.pacing) options.pacing->enable();
        watchdog(inet);
        ++attempts;
        // A time-out is asked again by the batch, with the longer time-out; re-attempting it
        // here as well would multiply the waits.
        if (inet.responseCode() == 0 || thisTimedOut || attempts >= attemptsAllowed()) break;
    }
    // An answer that begins with '<' is a page, not quote data, and is dropped unless acceptHtml
    // is set.
    if (!options.acceptHtml && answer.startsWith(QLatin1Char('<'))) answer.clear();
    // A non-zero response code after the last attempt, or an empty answer, yields an empty result.
    if (inet.responseCode() != 0 || answer.isEmpty()) return {};
    *timedOut = false;
    return answer;
}

// Unlike the quote engines, pages use a fixed time-out that is never lengthened.
constexpr int kPageTimeoutSeconds = 10;

void fetchPageAhead(platform::TransferControl& inet, const QString& url) {
    if (url.isEmpty()) return;
    inet.setRequestTimeout(kPageTimeoutSeconds);
    inet.startAhead(url);
}

QString fetchPage(platform::TransferControl& inet, const QString& url, const data::RunState* run) {
    if (url.isEmpty()) return {};
    QString answer;
    for (int attempts = 0;;) {
        platform::yieldEvents();
        if (!inet.startedAheadFor(url)) inet.cancel();
        inet.setRequestTimeout(kPageTimeoutSeconds);
        answer = inet.openUrl(url);  // every error of a step is ignored
        // A stop returns before the watchdog wait and before any retry.
        if (run && run->stopDownload) return {};
        watchdog(inet);
        ++attempts;
        // Unlike fetchQuotes, there is no time-out exception, and the answer is returned whatever
        // the final response code.
        if (inet.responseCode() == 0 || attempts >= attemptsAllowed()) break;
    }
    return answer;
}

}  // namespace quotes
