#include "download/scheduler.h"

#include <QCoreApplication>

#include "data/clsdata.h"
#include "data/globals.h"
#include "data/settings.h"
#include "data/shellroutines.h"
#include "platform/clock.h"

namespace download {

namespace {

const QString kWaiting = QStringLiteral("Waiting...");

void call(const std::function<void()>& hook) {
    if (hook) hook();
}

}  // namespace

Scheduler::Scheduler(Schedule& schedule, SchedulerHooks hooks, data::RunState& run)
    : schedule_(schedule), hooks_(std::move(hooks)), run_(run) {
    if (!hooks_.hangUp) hooks_.hangUp = [] { data::hangUpDialUp(); };
    if (!hooks_.yield) hooks_.yield = [] { QCoreApplication::processEvents(); };
    timer_.setInterval(kTickMs);
    QObject::connect(&timer_, &QTimer::timeout, [this] { schedulerTick(); });
}

void Scheduler::status(const QString& text) const {
    if (hooks_.setStatus) hooks_.setStatus(text);
}

bool Scheduler::startScheduler() {
    run_.stopDownload = false;
    call(hooks_.lockGo);
    running_ = true;
    data::checkExportFolders();
    schedule_.computeNextDownloads(platform::clock().now());
    status(kWaiting);
    bool cleared = false;
    {
        data::clsData tables;
        cleared =
            tables.leegvervallen(false, true) && tables.leegnewtickers() && tables.leegnietgelukt();
    }
    if (!cleared) {
        // Aborted in the error dialog: back to idle rather than a locked window without a tick.
        call(hooks_.stopRun);
        halt();
        return false;
    }
    timer_.start();
    return true;
}

void Scheduler::schedulerTick() {
    timer_.stop();  // ticks never overlap
    // The Easy Configuration wizard shares the one-file exports and the stop flag with a run:
    // while it is open the due lists wait for the next tick.
    if (data::g().easyConfigRunning) {
        if (running_) timer_.start();
        return;
    }
    call(hooks_.lockGo);
    hooks_.yield();
    for (int n = 1; n <= data::kListCount; ++n) {
        if (run_.stopDownload) return;
        hooks_.yield();
        if (!schedule_.isDue(n, platform::clock().now())) continue;
        status(QStringLiteral("Downloading List ") + QString::number(n));
        // Each scheduled run asks again only for what it did not find itself; left over from
        // earlier runs, the retry queues would have every run request and write the misses of
        // every list since the start.
        bool queuesEmpty = false;
        {
            data::clsData tables;
            queuesEmpty = tables.leegAgain();
        }
        if (queuesEmpty)
            hooks_.runList(n);
        else
            run_.stopDownload = true;  // aborted in the error dialog: the run cannot start
        if (run_.stopDownload) call(hooks_.stopRun);
        schedule_.advance(n, platform::today());
        if (run_.stopDownload) return;
        status(kWaiting);
    }
    if (run_.stopDownload || !running_) return;
    if (schedule_.options.disconnect) hooks_.hangUp();
    call(hooks_.resetProgress);
    timer_.start();
}

void Scheduler::halt() {
    timer_.stop();
    running_ = false;
}

}  // namespace download
