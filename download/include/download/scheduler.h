#pragma once

#include <QString>
#include <QTimer>
#include <functional>

#include "data/runstate.h"
#include "download/schedule.h"

// The download scheduler: from "&Go!" on it looks every ten seconds for ticked lists whose next
// download has passed and has the downloader window run each in turn.
namespace download {

// What the scheduler needs of the downloader window. Every hook but `runList` may be left
// empty; then the step does nothing (`hangUp` then calls data::hangUpDialUp, `yield` processes
// pending events).
struct SchedulerHooks {
    // Downloads list n (1 to 16) and returns when the run has ended: the window sets its
    // `scheduledRunList` to n and has its QuoteRun go in scheduler mode, which
    // downloads that one list, leaves the bookkeeping tables and the export-folder check to the
    // scheduler and does not hang up. Afterwards the run state's stop flag True means the run
    // was stopped or could not start; the scheduler then stops.
    std::function<void(int list)> runList;
    // The window's Stop (`stopRun`): it calls Scheduler::halt(), sets the run's stop flag,
    // enables the scheduler's "&Go!", hides Stop, shows "View &Report" and empties status
    // panel 3.
    std::function<void()> stopRun;
    // Hangs up the dial-up connection ("Disconnect after each download").
    std::function<void()> hangUp;
    // Status panel 3: "Waiting..." or "Downloading List " and the number.
    std::function<void(const QString&)> setStatus;
    // Locks the scheduler's controls while it runs: its "&Go!" disabled, Stop shown, "View
    // &Report" hidden, the busy pointer. Stop (`stopRun`) unlocks them.
    std::function<void()> lockGo;
    // The progress bar back to 0 at the end of each tick.
    std::function<void()> resetProgress;
    // One yield to the message loop, so Stop and the schedule's controls act during a tick.
    std::function<void()> yield;
};

class Scheduler {
  public:
    static constexpr int kTickMs = 10000;

    // The schedule is read as it stands at each tick: the page may change it at any time.
    // `run`: the state of the window's run, which each scheduled run starts afresh; its stop
    // flag tells the scheduler that a run was stopped.
    Scheduler(Schedule& schedule, SchedulerHooks hooks, data::RunState& run);
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // The scheduler's "&Go!" (`startScheduler`): locks the controls, checks the export folders,
    // works out every first next download, shows "Waiting...", empties the bookkeeping tables
    // (the rows of the four exchanges of the own quote server stay) and starts the tick. False
    // when the user aborted the emptying: the scheduler is then stopped again.
    bool startScheduler();

    // One tick (`schedulerTick`, the timer's event; tests call it directly): runs every due
    // list in ascending order, advances and shows each one's next download, hangs up when
    // asked and re-arms the timer, unless a run was stopped or refused.
    void schedulerTick();

    // The timer off and the scheduler no longer running; called by the window's Stop.
    void halt();

    // `scheduleRunning`: between "&Go!" and Stop (the window refuses to close meanwhile).
    bool isRunning() const { return running_; }
    // Whether the next tick is armed.
    bool isTicking() const { return timer_.isActive(); }

  private:
    void status(const QString& text) const;

    Schedule& schedule_;
    SchedulerHooks hooks_;
    data::RunState& run_;
    QTimer timer_;
    bool running_ = false;
};

}  // namespace download
