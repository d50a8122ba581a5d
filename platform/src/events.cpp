/*
 * Keeps the user interface responsive during long work: it processes pending events on demand or
 * at most once per interval, and shows a scoped wait cursor only when a widget application exists.
 */
#include "platform/events.h"

#include <QApplication>
#include <QCoreApplication>

namespace platform {

void yieldEvents() {
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

void YieldPacer::yield() {
    // The first call always yields, because the timer has not been started yet.
    if (last_.isValid() && !last_.hasExpired(intervalMs_)) return;
    yieldEvents();
    last_.start();
}

BusyCursor::BusyCursor() {
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        active_ = true;
    }
}

BusyCursor::~BusyCursor() {
    if (active_) QApplication::restoreOverrideCursor();
}

}  // namespace platform
