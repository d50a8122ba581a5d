#pragma once

#include <QString>
#include <QTimer>

#include "data/runstate.h"

namespace platform {
class TransferControl;
}

// The request pattern of the quote engine: pacing, watchdog, re-attempts and time-out growth,
// the same for every request of the current-quote loader, the symbol check and the history
// engine.
namespace quotes {

// A downloader window's pacing timer: enabled after each request; while it runs, the next
// paced request waits. Its interval is the request-delay setting; it disables itself when it
// fires.
class PacingTimer {
  public:
    explicit PacingTimer(int intervalMs = 125);
    void setInterval(int ms) { timer_.setInterval(ms); }
    int interval() const { return timer_.interval(); }
    // Starts the pause (again, when it is already running).
    void enable() { timer_.start(); }
    void disable() { timer_.stop(); }
    bool enabled() const { return timer_.isActive(); }

  private:
    QTimer timer_;
};

// The two engines whose request time-outs grow apart from each other.
enum class Engine { CurrentQuotes, History };

// The engine's request time-out in seconds: the setting `requestTimeout` until a time-out of
// this engine lengthened it.
int requestTimeoutOf(Engine engine);
// After a time-out: 10 seconds more, capped at 60 (current quotes) or 240 (history); a setting
// already above the cap is kept, never shortened.
void lengthenRequestTimeout(Engine engine);

// The deadline after a request within which the transfer must have ended (then it is cancelled).
inline constexpr int kWatchdogSeconds = 30;

// `loader.fetchQuotes`: the pacing wait (not in history mode, while the request-delay setting is
// on), "^AEX" sent as "AEX.AS", attempts within `requestRetries`, the time-out growth, and the
// HTML check. `url` is rewritten like the caller's variable. Returns the answer or empty text;
// *timedOut tells whether the transfer failed with its time-out.
struct QuoteFetchOptions {
    PacingTimer* pacing = nullptr;  // the downloader window's timer; none: no pacing
    bool historyMode = false;
    bool acceptHtml = false;              // the Google Finance page is HTML by nature
    const data::RunState* run = nullptr;  // the run served: its stop ends a wait; none: never
};
QString fetchQuotes(platform::TransferControl& inet, QString& url, const QuoteFetchOptions& options,
                    bool* timedOut);

// Sends the request fetchQuotes will make for this url now, when nothing has to come before it
// (no pacing wait: not in history mode, request delay off), so that its answer is on its way
// while the caller does other work; fetchQuotes then takes it up as its first attempt.
void fetchQuotesAhead(platform::TransferControl& inet, QString url,
                      const QuoteFetchOptions& options);

// `clsTickeronderzoek.fetchPage`: a fixed 10-second time-out, no pacing, no logging; the stop
// flag of the run served (none: never stopped) is tested after each answer. Returns the last
// attempt's answer. A request sent ahead for the url with fetchPageAhead is its first attempt.
QString fetchPage(platform::TransferControl& inet, const QString& url,
                  const data::RunState* run = nullptr);
void fetchPageAhead(platform::TransferControl& inet, const QString& url);

}  // namespace quotes
