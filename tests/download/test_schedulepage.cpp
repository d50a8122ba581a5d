/*
 * Drives the download schedule page through its widgets and checks what it shows and saves. It
 * checks that load fills the sixteen-row grid and the option boxes from the settings, and that
 * ticking a row or the interval box shows or hides the time editors and columns. It checks that
 * time edits keep the end no earlier than the start and recompute next downloads, and that save
 * writes settings which a fresh page reads back. Each test first edits the settings and the fake
 * clock, then calls open(), which loads and shows a page and keeps load's result in `loaded`.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QTableWidget>
#include <QTimeEdit>

#include "data/globals.h"
#include "data/settings.h"
#include "download/schedulepage.h"
#include "namedcontrol.h"
#include "qtprint.h"
#include "testenv.h"

using download::SchedulePage;

namespace {

// Puts a time on the settings' zero date, the form in which list times are stored; only the time
// part is read back, as the save test does with listStartTimes[3].time().
QDateTime zeroDay(QTime t) { return QDateTime(data::settingZeroDate(), t); }

class SchedulePageTest : public TestEnv {
  protected:
    void SetUp() override {
        TestEnv::SetUp();
        // A fixed title and padded list names give the page known texts; the grid shows "List 2"
        // for "  List 2 ", so names are trimmed for display.
        data::g().appTitle = QStringLiteral("Velkaron");
        // Settings arrays are indexed by list number from 1 to kListCount, while the page's rows
        // and editors count from 0: list 2 is row 1, and schedule().row() takes the list number.
        for (int n = 1; n <= data::kListCount; ++n)
            data::editSettings(
                [&](data::Settings& s) { s.listNames[n] = QStringLiteral("  List %1 ").arg(n); });
    }

    // A page as the window's load leaves it, in a US short date form.
    std::unique_ptr<SchedulePage> open() {
        auto page = std::make_unique<SchedulePage>();
        // The US English locale fixes the next-download text as month/day/two-digit year, as in
        // "3/18/41 09:00".
        page->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        // The page is returned even when load stops, for example after Abort in the error dialog,
        // so load's result is kept here for the tests to read.
        loaded = page->load();
        page->show();
        return page;
    }

    // Ticks list n and stores its three times as the page would have saved them; n is a list
    // number, not a row.
    void scheduleList(int n, QTime start, QTime end, QTime interval) {
        data::editSettings([&](data::Settings& s) {
            s.scheduledListFlags[n] = true;
            s.listStartTimes[n] = zeroDay(start);
            s.listEndTimes[n] = zeroDay(end);
            s.listIntervals[n] = zeroDay(interval);
        });
    }

    bool loaded = false;
};

TEST_F(SchedulePageTest, LoadShowsTheRowsAndOptionBoxes) {
    // The end carries 30 seconds, which endEdit still returns from time() although the editors
    // display HH:mm.
    scheduleList(2, QTime(9, 0), QTime(17, 0, 30), QTime(1, 0));
    data::editSettings([&](data::Settings& s) {
        s.listStartTimes[3] = zeroDay(QTime(8, 15));  // not ticked
    });
    // Options are stored as numeric texts: "1" ticks Check2 (use interval) and Check5 (weekdays
    // only), and "0" leaves Check4 (disconnect) clear.
    data::saveSetting("Interval", "1");
    data::saveSetting("weekend", "1");
    data::saveSetting("disconnectschedule", "0");
    clock().set(QDateTime(QDate(2041, 3, 16), QTime(8, 0)));  // a Saturday
    auto page = open();
    ASSERT_TRUE(loaded);

    QTableWidget* grid = page->grid();
    // One row per list, so list 16 sits in row 15.
    EXPECT_EQ(grid->rowCount(), 16);
    QStringList headers;
    for (int c = 0; c < grid->columnCount(); ++c) headers << grid->horizontalHeaderItem(c)->text();
    EXPECT_EQ(headers, (QStringList{"", "List", "Name", "Start time", "End time", "Interval",
                                    "Next download"}));
    // List numbers are shown with a leading space, as " 2" and " 16".
    EXPECT_EQ(grid->item(1, 1)->text(), " 2");
    EXPECT_EQ(grid->item(1, 2)->text(), "List 2");
    EXPECT_EQ(grid->item(15, 1)->text(), " 16");

    EXPECT_TRUE(namedControl<QCheckBox>(*page, "Check2")->isChecked());
    EXPECT_TRUE(namedControl<QCheckBox>(*page, "Check5")->isChecked());
    EXPECT_FALSE(namedControl<QCheckBox>(*page, "Check4")->isChecked());
    EXPECT_TRUE(page->schedule().options.useInterval);
    EXPECT_TRUE(page->schedule().options.weekdaysOnly);

    EXPECT_TRUE(page->rowBox(1)->isChecked());
    EXPECT_EQ(page->startEdit(1)->time(), QTime(9, 0));
    EXPECT_EQ(page->endEdit(1)->time(), QTime(17, 0, 30));
    EXPECT_EQ(page->startEdit(1)->displayFormat(), "HH:mm");
    EXPECT_TRUE(page->startEdit(1)->isVisible());
    EXPECT_TRUE(page->endEdit(1)->isVisible());
    EXPECT_TRUE(page->intervalEdit(1)->isVisible());
    // Column 4 is "End time"; it is shown because the interval option is on, while with the option
    // off columns 4 and 5 are hidden.
    EXPECT_FALSE(grid->isColumnHidden(4));

    EXPECT_FALSE(page->rowBox(2)->isChecked());
    EXPECT_FALSE(page->startEdit(2)->isVisible());
    // An unticked row keeps its stored start time in its hidden editor.
    EXPECT_EQ(page->startEdit(2)->time(), QTime(8, 15));

    // Weekdays only on a Saturday: Monday. Unticked rows show nothing.
    EXPECT_EQ(page->nextDownloadCell(1), "3/18/41 09:00");
    EXPECT_EQ(page->nextDownloadCell(2), "");
}

TEST_F(SchedulePageTest, AnOptionSettingThatIsNoNumberGoesToTheErrorDialog) {
    // "yes" is no number, so reading weekend fails and the one dialog is shown; Ignore leaves
    // Check5 clear, and load goes on to read Interval, which still ticks Check2.
    data::saveSetting("weekend", "yes");
    data::saveSetting("Interval", "1");
    dialogs().answer(platform::Answer::Ignore);
    auto page = open();
    EXPECT_TRUE(loaded);
    ASSERT_EQ(dialogs().shown().size(), 1u);
    EXPECT_FALSE(namedControl<QCheckBox>(*page, "Check5")->isChecked());
    EXPECT_TRUE(namedControl<QCheckBox>(*page, "Check2")->isChecked());

    // Abort instead makes load return false, which gives the test's second dialog.
    dialogs().answer(platform::Answer::Abort);
    auto again = open();
    EXPECT_FALSE(loaded);  // the window's load ends there
    EXPECT_EQ(dialogs().shown().size(), 2u);
}

TEST_F(SchedulePageTest, TickingARowShowsItsTimesAndNextDownload) {
    auto page = open();
    QTableWidget* grid = page->grid();
    // With the interval option off, the end time and interval columns start hidden.
    EXPECT_TRUE(grid->isColumnHidden(4));
    EXPECT_TRUE(grid->isColumnHidden(5));

    // The start is set before the tick, so the first next download is computed from 09:00.
    page->startEdit(4)->setTime(QTime(9, 0));
    page->rowBox(4)->click();
    // Row 4 is list 5 in the schedule.
    EXPECT_TRUE(page->schedule().row(5).ticked);
    EXPECT_TRUE(page->startEdit(4)->isVisible());
    EXPECT_FALSE(page->endEdit(4)->isVisible());
    EXPECT_EQ(page->nextDownloadCell(4), "3/15/41 09:00");  // passed today: due at once
    grabWindow(page.get(), "schedulepage-nointerval");

    namedControl<QCheckBox>(*page, "Check2")->click();
    QCoreApplication::processEvents();  // the grid lays out its cell widgets again
    EXPECT_FALSE(grid->isColumnHidden(4));
    EXPECT_FALSE(grid->isColumnHidden(5));
    EXPECT_TRUE(page->endEdit(4)->isVisible());
    EXPECT_TRUE(page->intervalEdit(4)->isVisible());
    EXPECT_FALSE(page->endEdit(3)->isVisible());  // unticked rows keep theirs hidden

    page->rowBox(4)->click();
    // Unticking clears the row's flag, hides its editors and blanks its next-download cell.
    EXPECT_FALSE(page->schedule().row(5).ticked);
    EXPECT_FALSE(page->startEdit(4)->isVisible());
    EXPECT_FALSE(page->endEdit(4)->isVisible());
    EXPECT_EQ(page->nextDownloadCell(4), "");

    namedControl<QCheckBox>(*page, "Check2")->click();
    // Clearing the interval option hides the end column again.
    EXPECT_TRUE(grid->isColumnHidden(4));
}

// A change of any time recomputes every ticked row from now; an end at or before the start
// becomes the start.
TEST_F(SchedulePageTest, TimeChangesKeepTheEndAfterTheStartAndRecompute) {
    // With the clock at 10:30, list 1's next hourly slot from 09:00 is 11:00.
    scheduleList(1, QTime(9, 0), QTime(17, 0), QTime(1, 0));
    scheduleList(2, QTime(11, 0), QTime(17, 0), QTime(1, 0));
    data::saveSetting("Interval", "1");
    auto page = open();
    EXPECT_EQ(page->nextDownloadCell(1), "3/15/41 11:00");

    // 08:00 lies before the 09:00 start, so the page raises the end to 09:00, both in the editor
    // and in the schedule row.
    page->endEdit(0)->setTime(QTime(8, 0));
    EXPECT_EQ(page->endEdit(0)->time(), QTime(9, 0));
    EXPECT_EQ(page->schedule().row(1).end, QTime(9, 0));
    // The end now lies before 10:30: both rows' first downloads are worked out anew.
    EXPECT_EQ(page->nextDownloadCell(0), "3/16/41 09:00");

    // A start of 12:30 passes the 09:00 end, so the end follows to 12:30; that slot is still ahead
    // today, so the cell reads 3/15 12:30.
    page->startEdit(0)->setTime(QTime(12, 30));
    EXPECT_EQ(page->endEdit(0)->time(), QTime(12, 30));
    EXPECT_EQ(page->nextDownloadCell(0), "3/15/41 12:30");

    page->intervalEdit(1)->setTime(QTime(0, 45));
    EXPECT_EQ(page->schedule().row(2).interval, QTime(0, 45));
    page->endEdit(1)->setTime(QTime(10, 0));  // before its start 11:00, after now
    EXPECT_EQ(page->endEdit(1)->time(), QTime(11, 0));

    // The user steps the start's hour in the editor.
    page->startEdit(1)->setFocus();
    // The Up key on the hour section steps 11:00 to 12:00 through the editor's own input, so a
    // user's edit obeys the same rule: the end, 11:00, is raised to 12:00.
    page->startEdit(1)->setCurrentSection(QDateTimeEdit::HourSection);
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QCoreApplication::sendEvent(page->startEdit(1), &up);
    EXPECT_EQ(page->schedule().row(2).start, QTime(12, 0));
    EXPECT_EQ(page->endEdit(1)->time(), QTime(12, 0));
    EXPECT_EQ(page->nextDownloadCell(1), "3/15/41 12:00");
}

TEST_F(SchedulePageTest, WeekdaysBoxRecomputesTheNextDownloads) {
    // Start and end both at 09:00 with a zero interval give a single daily slot.
    scheduleList(7, QTime(9, 0), QTime(9, 0), QTime(0, 0));
    clock().set(QDateTime(QDate(2041, 3, 17), QTime(8, 0)));  // a Sunday
    auto page = open();
    // Without weekdays only, Sunday's 09:00 is still ahead, so it is the next download.
    EXPECT_EQ(page->nextDownloadCell(6), "3/17/41 09:00");
    namedControl<QCheckBox>(*page, "Check5")->click();
    // Ticking weekdays only moves it to Monday at once, with no new load.
    EXPECT_EQ(page->nextDownloadCell(6), "3/18/41 09:00");
    namedControl<QCheckBox>(*page, "Check4")->click();
    // Check4 sets the disconnect option in the page's schedule.
    EXPECT_TRUE(page->schedule().options.disconnect);
}

// What the page saves at the window's close, a page opened afterwards shows again.
TEST_F(SchedulePageTest, SaveAndReopenShowTheSameSchedule) {
    auto page = open();
    // Row 2 is list 3, which is why the saved keys below end in 3.
    page->rowBox(2)->click();
    namedControl<QCheckBox>(*page, "Check2")->click();
    page->startEdit(2)->setTime(QTime(9, 30));
    page->endEdit(2)->setTime(QTime(17, 0));
    page->intervalEdit(2)->setTime(QTime(0, 45));
    namedControl<QCheckBox>(*page, "Check4")->click();
    // save writes both the settings struct and the stored keys; the page is then destroyed, so the
    // reopened page can show only what was saved.
    page->save();
    page.reset();

    EXPECT_TRUE(data::settings().scheduledListFlags[3]);
    EXPECT_EQ(data::settings().listStartTimes[3].time(), QTime(9, 30));
    // Flags are stored as True/False texts and times as HH:mm:ss; list 4, never ticked, saves
    // False.
    EXPECT_EQ(data::getSetting("SList3", ""), "True");
    EXPECT_EQ(data::getSetting("SList4", ""), "False");
    EXPECT_EQ(data::getSetting("TList3", ""), "09:30:00");
    EXPECT_EQ(data::getSetting("EList3", ""), "17:00:00");
    EXPECT_EQ(data::getSetting("IList3", ""), "00:45:00");
    EXPECT_EQ(data::getSetting("Interval", ""), "1");
    // Weekdays only was never ticked here, so weekend saves 0.
    EXPECT_EQ(data::getSetting("weekend", ""), "0");
    EXPECT_EQ(data::getSetting("disconnectschedule", ""), "1");

    auto again = open();
    EXPECT_TRUE(again->rowBox(2)->isChecked());
    EXPECT_EQ(again->startEdit(2)->time(), QTime(9, 30));
    EXPECT_EQ(again->intervalEdit(2)->time(), QTime(0, 45));
    EXPECT_TRUE(namedControl<QCheckBox>(*again, "Check2")->isChecked());
    EXPECT_TRUE(namedControl<QCheckBox>(*again, "Check4")->isChecked());
    // With the clock unchanged, list 3 is next due today at its 09:30 start.
    EXPECT_EQ(again->nextDownloadCell(2), "3/15/41 09:30");
    grabWindow(again.get(), "schedulepage");
}

}  // namespace
