#include "searchtransfer.h"

#include <QElapsedTimer>

#include "platform/events.h"
#include "platform/http.h"
#include "platform/textfile.h"

namespace search::transfer {

Outcome run(platform::TransferControl& inet, const QString& url,
            const std::function<bool()>& stop) {
    Outcome out;
    inet.cancel();
    if (url.isEmpty()) {  // no host: the failure is logged already
        out.code = platform::kTransferInvalidUrl;
        return out;
    }
    QElapsedTimer since;
    since.start();
    const qint64 limit = qint64(kWatchdogSeconds) * platform::httpSecondMs();
    inet.setRequestTimeout(kWatchdogSeconds);
    inet.start(url);
    while (inet.stillExecuting()) {
        if (since.elapsed() >= limit) {
            inet.cancel();
            out.watchdog = true;
            break;
        }
        platform::waitEvents(20);
        if (stop && stop()) {
            inet.cancel();
            out.stopped = true;
            return out;
        }
    }
    // The control's own time-out has the watchdog's length: whichever ends the transfer, the
    // text read by then is used.
    if (inet.responseCode() == platform::kTransferTimedOut) out.watchdog = true;
    out.text = platform::fromCp1252(inet.body());
    if (inet.shortOfAnnouncedLength()) {
        // Less than the server said it sent: cut off, never a whole answer, so it fails like a
        // dropped connection and is asked again.
        out.code =
            out.watchdog ? platform::kTransferTimedOut : platform::kTransferConnectionAborted;
        out.watchdog = false;
        return out;
    }
    out.errorPage = !out.watchdog && inet.httpStatus() >= 400;
    out.code = out.watchdog || out.errorPage ? 0 : inet.responseCode();
    out.whole = out.code == 0 && !out.watchdog && !out.errorPage;
    return out;
}

void yieldTimes(int times) {
    for (int i = 0; i < times; ++i) platform::yieldEvents();
}

}  // namespace search::transfer
