#include <gtest/gtest.h>

#include <QDir>
#include <memory>

#include "data/globals.h"
#include "data/programdb.h"
#include "download/scheduler.h"
#include "platform/database.h"
#include "platform/folders.h"
#include "qtprint.h"
#include "testenv.h"

using download::Schedule;
using download::Scheduler;
using download::SchedulerHooks;

namespace {

QString stamp(const QDateTime& t) {
    return QLocale::c().toString(t, QStringLiteral("ddd hh:mm:ss"));
}

// The scheduler driven as the window drives it, with a hand-moved clock and the tick called by
// the test: the hooks record what the window would have done.
class SchedulerTest : public TestEnv {
  protected:
    void SetUp() override {
        TestEnv::SetUp();
        installDatabase();
        ASSERT_TRUE(data::openProgramDatabase(db_).ok());
        data::upgradeSchema(db_);  // the start-up upgrade adds the run tables
        run.stopDownload = true;   // as the program leaves it when idle
    }
    void TearDown() override {
        scheduler.reset();
        db_.close();
        TestEnv::TearDown();
    }

    void tickRow(int list, QTime start, QTime end = QTime(0, 0), QTime interval = QTime(0, 0)) {
        download::ScheduleRow& r = schedule.row(list);
        r.ticked = true;
        r.start = start;
        r.end = end;
        r.interval = interval;
    }

    void start(const QDateTime& at) {
        build(at);
        ASSERT_TRUE(scheduler->startScheduler());
    }
    void build(const QDateTime& at) {
        clock().set(at);
        SchedulerHooks hooks;
        hooks.runList = [this](int list) {
            runs << stamp(clock().now()) + QStringLiteral(" list ") + QString::number(list);
            run.stopDownload = false;  // a scheduled run that ends normally
            if (duringRun) duringRun(list);
        };
        hooks.stopRun = [this] {
            ++stops;
            run.stopDownload = true;
            scheduler->halt();
            status.clear();
        };
        hooks.hangUp = [this] { ++hangUps; };
        hooks.setStatus = [this](const QString& text) {
            status = text;
            statuses << text;
        };
        hooks.lockGo = [this] { ++locks; };
        hooks.yield = [] {};
        scheduler = std::make_unique<Scheduler>(schedule, hooks, run);
    }

    // Ticks every ten seconds while the scheduler re-arms its tick, up to `until`.
    void runUntil(const QDateTime& until) {
        while (scheduler->isTicking() && clock().now() < until) {
            clock().advanceSecs(Scheduler::kTickMs / 1000);
            scheduler->schedulerTick();
        }
    }

    QStringList runsOn(const QString& day) const { return runs.filter(day + QLatin1Char(' ')); }

    qint64 count(const QString& table) {
        const auto rows = db_.query(QStringLiteral("SELECT count(*) FROM ") + table);
        return rows.empty() ? -1 : rows.front().integer(0);
    }
    void insert(const QString& table, const QString& symbol,
                const QString& column = QStringLiteral("codeyahoo")) {
        ASSERT_TRUE(db_.exec(QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") +
                                 column + QStringLiteral(") VALUES (?)"),
                             {symbol})
                        .ok());
    }

    platform::Database db_;
    Schedule schedule;
    data::RunState run;  // the state of the window's run, whose stop flag the scheduler reads
    std::unique_ptr<Scheduler> scheduler;
    std::function<void(int)> duringRun;
    QStringList runs, statuses;
    QString status;
    int stops = 0, hangUps = 0, locks = 0;
};

QDateTime at(int day, int h, int m, int s = 0) {
    return QDateTime(QDate(2041, 3, day), QTime(h, m, s));
}

// A week from Friday 08:00 with weekdays only: list 1 daily at 09:00, list 2 hourly from 09:00
// to 17:00:00, list 3 the same to 17:00:30. Lists due in the same tick run in ascending order.
TEST_F(SchedulerTest, AWeekOfDailyAndHourlyRuns) {
    schedule.options.useInterval = true;
    schedule.options.weekdaysOnly = true;
    tickRow(1, QTime(9, 0), QTime(9, 0));  // no interval: once a day
    tickRow(2, QTime(9, 0), QTime(17, 0), QTime(1, 0));
    tickRow(3, QTime(9, 0), QTime(17, 0, 30), QTime(1, 0));
    std::vector<QDateTime> nextAfterRun;
    duringRun = [&](int) {};
    schedule.nextDownloadChanged = [&](int list) {
        if (list == 2) nextAfterRun.push_back(schedule.row(2).next);
    };
    start(at(15, 8, 0));
    nextAfterRun.clear();
    runUntil(at(22, 8, 0));

    QStringList day{"09:00:10 list 1", "09:00:10 list 2", "09:00:10 list 3"};
    for (int h = 10; h <= 16; ++h)
        for (int list : {2, 3}) day << QStringLiteral("%1:00:10 list %2").arg(h).arg(list);
    day << "17:00:10 list 3";
    for (const char* name : {"Fri", "Mon", "Tue", "Wed", "Thu"}) {
        QStringList expected;
        for (const QString& r : day) expected << QString::fromLatin1(name) + ' ' + r;
        EXPECT_EQ(runsOn(name), expected) << name;
    }
    EXPECT_EQ(runsOn("Sat"), QStringList{});
    EXPECT_EQ(runsOn("Sun"), QStringList{});
    EXPECT_EQ(runs.size(), 5 * day.size());

    // List 2's next download after each Friday run: the next hour, after 16:00 Monday 09:00.
    ASSERT_GE(nextAfterRun.size(), 8u);
    EXPECT_EQ(nextAfterRun[0], at(15, 10, 0));
    EXPECT_EQ(nextAfterRun[6], at(15, 16, 0));
    EXPECT_EQ(nextAfterRun[7], at(18, 9, 0));
    EXPECT_EQ(schedule.row(1).next, at(22, 9, 0));
    EXPECT_TRUE(scheduler->isRunning());
    EXPECT_EQ(status, "Waiting...");
    EXPECT_EQ(stops, 0);
}

// Without intervals a list runs every day of the week at its start time.
TEST_F(SchedulerTest, DailyWithoutIntervalsRunsOnEveryDay) {
    tickRow(1, QTime(9, 0), QTime(17, 0), QTime(1, 0));  // interval ignored while off
    start(at(15, 8, 0));
    runUntil(at(22, 8, 0));
    EXPECT_EQ(runs,
              (QStringList{"Fri 09:00:10 list 1", "Sat 09:00:10 list 1", "Sun 09:00:10 list 1",
                           "Mon 09:00:10 list 1", "Tue 09:00:10 list 1", "Wed 09:00:10 list 1",
                           "Thu 09:00:10 list 1"}));
}

TEST_F(SchedulerTest, StartedLateCatchesUpOneSlotPerTick) {
    schedule.options.useInterval = true;
    tickRow(1, QTime(9, 0), QTime(17, 0), QTime(1, 0));
    start(at(15, 12, 10));
    runUntil(at(15, 13, 30));
    EXPECT_EQ(runs,
              (QStringList{"Fri 12:10:10 list 1", "Fri 12:10:20 list 1", "Fri 12:10:30 list 1",
                           "Fri 12:10:40 list 1", "Fri 13:00:10 list 1"}));
    EXPECT_EQ(schedule.row(1).next, at(15, 14, 0));
}

TEST_F(SchedulerTest, EndTimeAlreadyPastAtGoStartsTomorrow) {
    schedule.options.useInterval = true;
    tickRow(1, QTime(22, 0), QTime(23, 59), QTime(3, 0));
    tickRow(2, QTime(9, 0), QTime(17, 0), QTime(1, 0));
    start(at(15, 18, 0));
    EXPECT_EQ(schedule.row(2).next, at(16, 9, 0));
    runUntil(at(17, 0, 0));
    EXPECT_EQ(runs.filter("list 1"), (QStringList{"Fri 22:00:10 list 1", "Sat 22:00:10 list 1"}));
    EXPECT_EQ(runs.filter("list 2").first(), "Sat 09:00:10 list 2");
}

// Mended: weekdays only never downloads at a weekend, also for a scheduler started on one.
TEST_F(SchedulerTest, SaturdayStartWithWeekdaysOnlyWaitsForMonday) {
    schedule.options.weekdaysOnly = true;
    tickRow(1, QTime(9, 0));
    start(at(16, 8, 0));
    EXPECT_EQ(schedule.row(1).next, at(18, 9, 0));
    runUntil(at(18, 10, 0));
    EXPECT_EQ(runs, QStringList{"Mon 09:00:10 list 1"});
}

TEST_F(SchedulerTest, EndBeforeStartRunsOnceADay) {
    schedule.options.useInterval = true;
    tickRow(1, QTime(9, 0), QTime(9, 0), QTime(1, 0));  // the page made the end the start
    start(at(15, 8, 0));
    runUntil(at(16, 12, 0));
    EXPECT_EQ(runs, (QStringList{"Fri 09:00:10 list 1", "Sat 09:00:10 list 1"}));
}

TEST_F(SchedulerTest, AnUntickedRowIsNotDownloadedAnyMore) {
    tickRow(1, QTime(9, 0));
    tickRow(2, QTime(9, 0));
    duringRun = [&](int list) {
        if (list == 1) schedule.row(2).ticked = false;  // the user, during the run
    };
    start(at(15, 8, 0));
    runUntil(at(17, 10, 0));
    EXPECT_EQ(runs,
              (QStringList{"Fri 09:00:10 list 1", "Sat 09:00:10 list 1", "Sun 09:00:10 list 1"}));
}

TEST_F(SchedulerTest, StartLocksClearsTheRunTablesAndArmsTheTick) {
    data::editSettings([&](data::Settings& s) { s.folderAscii = dir_.filePath("gone"); });
    for (const char* s : {"ABC.AS", "GHI"}) {
        insert("vervallen", s);
        insert("tbAgain", s);
        insert("verworpen", s);
    }
    insert("nietgelukt", "X", "ticker");
    start(at(15, 8, 0));
    EXPECT_FALSE(run.stopDownload);
    EXPECT_TRUE(scheduler->isRunning());
    EXPECT_TRUE(scheduler->isTicking());
    EXPECT_EQ(locks, 1);
    EXPECT_EQ(status, "Waiting...");
    EXPECT_EQ(QDir(data::settings().folderAscii), QDir(platform::Folders::rootFolder()));
    for (const char* table : {"vervallen", "tbAgain", "verworpen"})
        EXPECT_EQ(count(table), 1) << table;  // the Amsterdam row stays
    EXPECT_EQ(count("nietgelukt"), 0);
}

// Abort in the error dialog, while the run tables are emptied at the start or before a run,
// puts the scheduler back to idle instead of leaving it locked without a tick.
TEST_F(SchedulerTest, AbortWhileEmptyingTheTablesStopsTheScheduler) {
    tickRow(1, QTime(9, 0));
    insert("nietgelukt", "X", "ticker");
    insert("tbAgain2", "ABC.AS");  // kept at the start, emptied before the run
    for (const char* table : {"nietgelukt", "tbAgain2"}) {
        SCOPED_TRACE(table);
        ASSERT_TRUE(db_.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON %1 BEGIN "
                                            "SELECT RAISE(ABORT, 'refused'); END")
                                 .arg(table))
                        .ok());
        dialogs().answer(platform::Answer::Abort);
        stops = 0;
        build(at(15, 8, 0));
        const bool started = scheduler->startScheduler();
        runUntil(at(15, 10, 0));
        EXPECT_EQ(started, QString(table) == "tbAgain2");
        EXPECT_EQ(runs, QStringList{});
        EXPECT_EQ(stops, 1);
        EXPECT_FALSE(scheduler->isRunning());
        EXPECT_FALSE(scheduler->isTicking());
        EXPECT_EQ(dialogs().pendingAnswers(), 0u);
        ASSERT_TRUE(db_.exec(QStringLiteral("DROP TRIGGER refuse")).ok());
    }
}

// Each scheduled run starts with empty retry queues, so it asks again only for its own misses;
// the report's tables keep adding up over the runs.
TEST_F(SchedulerTest, EachScheduledRunStartsWithEmptyRetryQueues) {
    tickRow(1, QTime(9, 0));
    tickRow(2, QTime(9, 0));
    std::vector<qint64> queuedAtStart;
    duringRun = [&](int list) {
        queuedAtStart.push_back(count("tbAgain") + count("tbAgain2"));
        const QString miss = QStringLiteral("MISS%1.AS").arg(list);
        insert("tbAgain", miss);
        insert("tbAgain2", miss);
        insert("vervallen", miss);
    };
    start(at(15, 8, 0));
    runUntil(at(15, 9, 1));
    EXPECT_EQ(runs.size(), 2);
    EXPECT_EQ(queuedAtStart, (std::vector<qint64>{0, 0}));
    EXPECT_EQ(count("vervallen"), 2);
}

TEST_F(SchedulerTest, StopDuringARunEndsTheTickWithTheNextDownloadShown) {
    tickRow(1, QTime(9, 0));
    tickRow(2, QTime(9, 0));
    std::vector<int> shown;
    schedule.nextDownloadChanged = [&](int list) { shown.push_back(list); };
    duringRun = [&](int) {
        scheduler->halt();  // the Stop button, pressed during the run
        run.stopDownload = true;
    };
    start(at(15, 8, 0));
    shown.clear();
    runUntil(at(15, 10, 0));
    EXPECT_EQ(runs, QStringList{"Fri 09:00:10 list 1"});
    EXPECT_EQ(shown, std::vector<int>{1});
    EXPECT_EQ(schedule.row(1).next, at(16, 9, 0));
    EXPECT_EQ(stops, 1);
    EXPECT_FALSE(scheduler->isRunning());
    EXPECT_FALSE(scheduler->isTicking());
    EXPECT_EQ(status, "");
}

// A run that cannot start (no export format switched on) leaves stopDownload set: the tick
// stops the scheduler.
TEST_F(SchedulerTest, ARefusedRunStopsTheScheduler) {
    tickRow(1, QTime(9, 0));
    duringRun = [this](int) { run.stopDownload = true; };
    start(at(15, 8, 0));
    runUntil(at(16, 10, 0));
    EXPECT_EQ(runs, QStringList{"Fri 09:00:10 list 1"});
    EXPECT_EQ(stops, 1);
    EXPECT_FALSE(scheduler->isRunning());
    EXPECT_EQ(statuses.filter("Downloading").size(), 1);
}

TEST_F(SchedulerTest, StopWhileWaitingStopsTheTick) {
    tickRow(1, QTime(9, 0));
    start(at(15, 8, 0));
    runUntil(at(15, 8, 1));
    scheduler->halt();
    EXPECT_FALSE(scheduler->isTicking());
    EXPECT_FALSE(scheduler->isRunning());
    runUntil(at(15, 10, 0));
    EXPECT_EQ(runs, QStringList{});
}

TEST_F(SchedulerTest, StatusShowsTheListBeingDownloaded) {
    tickRow(12, QTime(9, 0));
    QString during;
    duringRun = [&](int) { during = status; };
    start(at(15, 8, 59, 50));
    runUntil(at(15, 9, 0, 20));
    EXPECT_EQ(during, "Downloading List 12");
    EXPECT_EQ(status, "Waiting...");
}

// "Disconnect after each download" hangs up at every tick, also when nothing was due, but not
// after a stopped tick.
TEST_F(SchedulerTest, HangUpAtEveryTickWhenAsked) {
    tickRow(1, QTime(9, 0));
    schedule.options.disconnect = true;
    start(at(15, 8, 59, 30));
    runUntil(at(15, 9, 0, 30));  // six ticks, one with a run
    EXPECT_EQ(runs.size(), 1);
    EXPECT_EQ(hangUps, 6);

    schedule.options.disconnect = false;
    runUntil(at(15, 9, 1, 0));
    EXPECT_EQ(hangUps, 6);

    schedule.options.disconnect = true;
    duringRun = [this](int) { run.stopDownload = true; };
    schedule.row(1).next = at(15, 9, 0);
    runUntil(at(15, 9, 2, 0));
    EXPECT_EQ(hangUps, 6);
    EXPECT_FALSE(scheduler->isRunning());
}

// While the Easy Configuration wizard is open no run starts: the due list waits, the tick stays
// armed, and the list runs at the first tick after the wizard has closed.
TEST_F(SchedulerTest, NoRunStartsWhileTheWizardIsOpen) {
    tickRow(1, QTime(9, 0), QTime(9, 0));
    start(at(15, 8, 59, 55));
    data::g().easyConfigRunning = true;
    runUntil(at(15, 9, 1, 0));
    EXPECT_EQ(runs, QStringList{});
    EXPECT_TRUE(scheduler->isTicking());
    EXPECT_EQ(status, "Waiting...");

    data::g().easyConfigRunning = false;
    clock().advanceSecs(Scheduler::kTickMs / 1000);
    scheduler->schedulerTick();
    EXPECT_EQ(runs, QStringList{"Fri 09:01:15 list 1"});
}

}  // namespace
