#pragma once

#include <QString>
#include <functional>

namespace platform {
class TransferControl;
}

// One request of the symbol search through its transfer control, and the waits around it.
namespace search::transfer {

// A transfer still running this many seconds after it started is cancelled; it is also the
// search's request time-out, so that no request waits without end.
inline constexpr int kWatchdogSeconds = 30;
// Attempts of one request while the control reports a failure.
inline constexpr int kAttempts = 6;

// How a request ended. A server that answers, even with an error status, has answered: only a
// transfer that got no whole answer (no connection, broken off, short of the length it
// announced) fails and is worth another attempt.
struct Outcome {
    QString text;            // what arrived (an error page too; the part read before a cancel)
    int code = 0;            // the failure's number; 0 when the server answered
    bool errorPage = false;  // the answer has an HTTP error status (400 or more)
    bool watchdog = false;   // cancelled after kWatchdogSeconds; `text` is what was read by then
    bool stopped = false;    // `stop` said so during the wait; `text` is empty
    // The server answered without an error status and the transfer ended by itself with all it
    // announced: an answer that is known not to be cut off (one without a length may still be).
    bool whole = false;
};

// Starts the GET and waits, letting the message loop run, until the transfer ends, the watchdog
// cancels it, or `stop` (when given) answers true. An empty url sends nothing and fails.
Outcome run(platform::TransferControl& inet, const QString& url,
            const std::function<bool()>& stop = {});

// Lets the message loop run `times` times (the pause after a proxy's refusal).
void yieldTimes(int times);

}  // namespace search::transfer
