/*
 * Tests the download schedule in three parts: the static rules that work out a row's first next
 * download and move it on after a run, the Schedule object that holds one row per list and tells
 * which rows are due, and the saving and loading of rows through the settings store. Times compare
 * to the whole second, and the seconds of starts, next times and intervals are dropped. The
 * weekdays-only option moves Saturday and Sunday to Monday. The rule tests are pure and use fixed
 * dates around a Friday, while ScheduleStore uses the test environment's database and settings.
 */
#include <gtest/gtest.h>

#include "data/globals.h"
#include "data/settings.h"
#include "download/schedule.h"
#include "qtprint.h"
#include "testenv.h"

using download::isTimeNotBefore;
using download::Schedule;
using download::ScheduleOptions;
using download::ScheduleRow;

namespace {

// 2041-03-15 is a Friday.
QDateTime at(int day, int h, int m, int s = 0) {
    // Days used in the tests: 15 is Friday, 16 Saturday, 17 Sunday and 18 Monday.
    return QDateTime(QDate(2041, 3, day), QTime(h, m, s));
}

// Builds a ticked row whose end and interval default to 00:00, the value a time never set reads
// as.
ScheduleRow rowOf(QTime start, QTime end = QTime(0, 0), QTime interval = QTime(0, 0)) {
    ScheduleRow r;
    r.ticked = true;
    r.start = start;
    r.end = end;
    r.interval = interval;
    return r;
}

// Whole seconds decide the order. 17:00:30.999 is before 17:00:31, but 17:00:31 is not before
// 17:00:30.999, and equal times count as not before.
TEST(ScheduleRules, IsTimeNotBeforeComparesTheTimeOfDayToTheSecond) {
    struct Case {
        QTime a, b;
        bool notBefore;
    };
    const Case cases[] = {
        {QTime(10, 0), QTime(9, 59, 59), true},
        {QTime(9, 59, 59), QTime(10, 0), false},
        {QTime(17, 0), QTime(17, 0), true},  // equal counts as not before
        {QTime(17, 0), QTime(17, 0, 30), false},
        {QTime(17, 1), QTime(17, 0, 30), true},
        {QTime(17, 0, 30, 999), QTime(17, 0, 31), false},  // milliseconds never count
        {QTime(17, 0, 31), QTime(17, 0, 30, 999), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isTimeNotBefore(c.a, c.b), c.notBefore)
            << c.a.toString().toStdString() << " " << c.b.toString().toStdString();
}

TEST(ScheduleRules, FirstNextDownload) {
    struct Case {
        const char* what;
        ScheduleRow row;
        ScheduleOptions options;
        QDateTime now, next;
    };
    // As the case names show, the brace lists set the interval option first and weekdays-only
    // second; the third field stays false throughout.
    const ScheduleOptions plain{};
    const ScheduleOptions intervals{true, false, false};
    const ScheduleOptions weekdays{false, true, false};
    const ScheduleOptions both{true, true, false};
    // A start already passed today stays due today, so at 12:10 the next download is 09:00 the
    // same day and the scheduler runs it at once. The day only moves on when intervals are on and
    // the end has passed. For example, at 17:00:01 on Saturday with end 17:00, the next download
    // is Sunday 09:00.
    const Case cases[] = {
        {"before the start", rowOf(QTime(9, 0)), plain, at(15, 8, 0), at(15, 9, 0)},
        {"start passed: due now", rowOf(QTime(9, 0)), plain, at(15, 12, 10), at(15, 9, 0)},
        {"seconds of the start never count", rowOf(QTime(9, 0, 45)), plain, at(15, 8, 0),
         at(15, 9, 0)},
        {"end not yet passed", rowOf(QTime(9, 0), QTime(17, 0), QTime(1, 0)), intervals,
         at(15, 12, 10), at(15, 9, 0)},
        {"end passed: tomorrow", rowOf(QTime(9, 0), QTime(17, 0), QTime(1, 0)), intervals,
         at(16, 17, 0, 1), at(17, 9, 0)},
        {"end passed, intervals off: today", rowOf(QTime(9, 0), QTime(17, 0)), plain, at(15, 18, 0),
         at(15, 9, 0)},
        {"end passed on Friday, weekdays only: Monday", rowOf(QTime(9, 0), QTime(17, 0)), both,
         at(15, 18, 0), at(18, 9, 0)},
        {"Saturday start, weekdays only: Monday", rowOf(QTime(9, 0)), weekdays, at(16, 8, 0),
         at(18, 9, 0)},
        {"Sunday start, weekdays only: Monday", rowOf(QTime(9, 0)), weekdays, at(17, 23, 0),
         at(18, 9, 0)},
        {"Saturday start, every day", rowOf(QTime(9, 0)), plain, at(16, 8, 0), at(16, 9, 0)},
        {"Friday, weekdays only: today", rowOf(QTime(9, 0)), weekdays, at(15, 8, 0), at(15, 9, 0)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Schedule::firstNextDownload(c.row, c.options, c.now), c.next) << c.what;
}

TEST(ScheduleRules, AdvanceAfterARun) {
    struct Case {
        const char* what;
        ScheduleRow row;
        ScheduleOptions options;
        QDateTime next;
        QDate today;
        QDateTime advanced;
    };
    const ScheduleOptions plain{};
    const ScheduleOptions intervals{true, false, false};
    const ScheduleOptions both{true, true, false};
    // hourlyTo30 moves the end 30 s later, which makes 17:00 a valid slot.
    const ScheduleRow hourly = rowOf(QTime(9, 0), QTime(17, 0), QTime(1, 0));
    const ScheduleRow hourlyTo30 = rowOf(QTime(9, 0), QTime(17, 0, 30), QTime(1, 0));
    const QDate fri(2041, 3, 15);
    // A slot counts only if it lies strictly before the end. For example, 16:00 plus 1 h gives
    // 17:00, which is not before 17:00:00, so the next download is 09:00 the next day; against
    // 17:00:30 it is 17:00. A 22:00 start plus 3 h wraps past midnight, so the next download is
    // the start on the following day. A next date behind today moves to the start on the day after
    // its own date, with no interval added, even a month behind on the same day of the month. A 50
    // s interval counts as none.
    const Case cases[] = {
        {"no intervals: tomorrow", hourly, plain, at(15, 9, 0), fri, at(16, 9, 0)},
        {"interval 00:00: tomorrow", rowOf(QTime(9, 0), QTime(17, 0)), intervals, at(15, 9, 0), fri,
         at(16, 9, 0)},
        {"hourly", hourly, intervals, at(15, 9, 0), fri, at(15, 10, 0)},
        {"16:00 is the last before 17:00:00", hourly, intervals, at(15, 16, 0), fri, at(16, 9, 0)},
        {"17:00 lies before 17:00:30", hourlyTo30, intervals, at(15, 16, 0), fri, at(15, 17, 0)},
        {"after 17:00 with 17:00:30", hourlyTo30, intervals, at(15, 17, 0), fri, at(16, 9, 0)},
        {"minute carry", rowOf(QTime(9, 30), QTime(17, 0), QTime(0, 45)), intervals, at(15, 9, 30),
         fri, at(15, 10, 15)},
        {"past midnight: tomorrow at the start", rowOf(QTime(22, 0), QTime(23, 59), QTime(3, 0)),
         intervals, at(15, 22, 0), fri, at(16, 22, 0)},
        {"Friday's last run, weekdays only: Monday", hourly, both, at(15, 16, 0), fri,
         at(18, 9, 0)},
        {"Friday, every day: Saturday", hourly, intervals, at(15, 16, 0), fri, at(16, 9, 0)},
        {"days behind: one day on, from its own date", hourly, intervals, at(12, 11, 0), fri,
         at(13, 9, 0)},
        {"a month behind on the same day of the month", hourly, intervals,
         QDateTime(QDate(2041, 2, 15), QTime(11, 0)), fri,
         QDateTime(QDate(2041, 2, 16), QTime(9, 0))},
        {"seconds dropped", hourly, intervals, at(15, 9, 0, 40), fri, at(15, 10, 0)},
        {"interval seconds never count", rowOf(QTime(9, 0), QTime(17, 0), QTime(0, 0, 50)),
         intervals, at(15, 9, 0), fri, at(16, 9, 0)},
    };
    // advanced takes today apart from next, so a next left days behind is moved on from its own
    // date.
    for (const Case& c : cases)
        EXPECT_EQ(Schedule::advanced(c.next, c.row, c.options, c.today), c.advanced) << c.what;
}

// A row started at 12:10 catches up its missed hourly slots one run at a time.
TEST(ScheduleRules, MissedSlotsAreDueOneAfterAnother) {
    Schedule s;
    s.options.useInterval = true;
    s.row(1) = rowOf(QTime(9, 0), QTime(17, 0), QTime(1, 0));
    const QDateTime now = at(15, 12, 10);
    // At 12:10 the first next download is today's 09:00, already past. Each isDue and advance then
    // steps one hour, through 09:00, 10:00, 11:00 and 12:00, until 13:00 lies after now.
    s.computeNextDownloads(now);
    QStringList due;
    while (s.isDue(1, now)) {
        due << s.row(1).next.time().toString(QStringLiteral("hh:mm"));
        s.advance(1, now.date());
    }
    EXPECT_EQ(due, (QStringList{"09:00", "10:00", "11:00", "12:00"}));
    EXPECT_EQ(s.row(1).next, at(15, 13, 0));
}

TEST(ScheduleRules, OnlyTickedRowsAreDueAndShown) {
    Schedule s;
    std::vector<int> shown;
    // The callback fires only for ticked rows, so the unticked row 5 is worked out but not shown.
    s.nextDownloadChanged = [&](int list) { shown.push_back(list); };
    s.row(3) = rowOf(QTime(9, 0));
    s.row(5) = rowOf(QTime(9, 0));
    s.row(5).ticked = false;
    s.computeNextDownloads(at(15, 10, 0));
    EXPECT_EQ(shown, std::vector<int>{3});
    EXPECT_EQ(s.row(5).next, at(15, 9, 0));  // worked out all the same
    EXPECT_TRUE(s.isDue(3, at(15, 10, 0)));
    EXPECT_FALSE(s.isDue(5, at(15, 10, 0)));
    EXPECT_FALSE(s.isDue(3, at(15, 9, 0)));  // strictly before now
}

TEST(ScheduleRules, NextDownloadTextUsesTheShortDateForm) {
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QLocale nl(QLocale::Dutch, QLocale::Netherlands);
    // The date part follows the locale's short form, while the time is 24-hour hh:mm with a
    // zero-padded hour.
    EXPECT_EQ(download::nextDownloadText(at(18, 9, 5), us), "3/18/41 09:05");
    EXPECT_EQ(download::nextDownloadText(at(18, 21, 0), nl), "18-03-2041 21:00");
}

class ScheduleStore : public TestEnv {};

// The rows go into the process-wide schedule and the settings, and the start-up load reads the
// same values back.
TEST_F(ScheduleStore, SavedRowsReadBackAtTheNextStart) {
    installDatabase();
    Schedule s;
    s.row(1) = rowOf(QTime(9, 30), QTime(17, 0, 30), QTime(0, 45));
    s.row(16) = rowOf(QTime(22, 0), QTime(23, 59), QTime(3, 0));
    s.row(16).ticked = false;
    s.saveToSettings();
    EXPECT_EQ(data::getSetting("SList1", ""), "True");
    EXPECT_EQ(data::getSetting("TList1", ""), "09:30:00");
    EXPECT_EQ(data::getSetting("EList1", ""), "17:00:30");
    EXPECT_EQ(data::getSetting("IList1", ""), "00:45:00");
    EXPECT_EQ(data::getSetting("SList16", ""), "False");
    EXPECT_EQ(data::getSetting("TList2", ""), "00:00:00");

    // The globals are cleared and the edition and title set again, as a fresh start would, before
    // the settings are reloaded from the database.
    data::resetGlobals();  // a new program start
    data::g().edition = data::kEditionVelkaron;
    data::g().appTitle = QStringLiteral("Velkaron");
    data::openDatabaseAndLoadSettings();
    Schedule back;
    back.loadFromSettings();
    for (int n : {1, 2, 16}) {
        EXPECT_EQ(back.row(n).ticked, s.row(n).ticked) << n;
        EXPECT_EQ(back.row(n).start, s.row(n).start) << n;
        EXPECT_EQ(back.row(n).end, s.row(n).end) << n;
        EXPECT_EQ(back.row(n).interval, s.row(n).interval) << n;
    }
}

TEST_F(ScheduleStore, TimesNeverSetReadAsMidnight) {
    data::editSettings([&](data::Settings& s) {
        s.scheduledListFlags[4] = true;
        // Start times are stored as date-times on the settings zero date. Loading keeps only the
        // time, and an end never set reads as 00:00.
        s.listStartTimes[4] = QDateTime(data::settingZeroDate(), QTime(9, 0));
    });
    Schedule s;
    s.loadFromSettings();
    EXPECT_TRUE(s.row(4).ticked);
    EXPECT_EQ(s.row(4).start, QTime(9, 0));
    EXPECT_EQ(s.row(4).end, QTime(0, 0));
    EXPECT_EQ(s.row(1).start, QTime(0, 0));
}

}  // namespace
