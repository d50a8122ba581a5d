/*
 * Tests the historical-data downloader at three levels: the pure date and text rules in the
 * history namespace, the History window on its own, and the window inside the main form. The
 * HistoryWindow fixture sets a US English locale so dates render as M/d/yy. It also stores
 * settings with list 3 current, two list names and lists 4 and 12 ticked for download, and it
 * remembers 2041-03-01 as the history start date. Its open() sets resumeDownload before
 * initWindow, because the opening dates are chosen there. HistoryInMainWindow adds a main form
 * with the history windows installed, and its teardown unlocks every History window so the form
 * can be destroyed.
 */
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTreeWidget>

#include "../download/dialogfixture.h"
#include "data/globals.h"
#include "data/settings.h"
#include "data/webdownload.h"
#include "download/frmlistdownload.h"
#include "history/history.h"
#include "history/historyreportform.h"
#include "history/historyrules.h"
#include "history/install.h"
#include "platform/events.h"
#include "shell/cmdnews.h"
#include "shell/hoofdform.h"
#include "testhttpserver.h"

namespace {

using history::History;

// The fixed clock's day and its neighbours.
const QDate kToday(2041, 3, 15);
const QDate kYesterday(2041, 3, 14);

// ---- the rules ---------------------------------------------------------------------------------

TEST(HistoryRules, OpeningDates) {
    // Each case feeds openingDates a remembered date, an optional last current download and the
    // resume flag, and gives the start date it must pick.
    struct Case {
        const char* what;
        QDate remembered;
        std::optional<QDate> last;
        bool resume;
        QDate start;
    };
    // The fallback is yesterday whenever the remembered date is missing, today or later. Resume
    // takes the last download only when one exists and it is before today, as in 2041-03-10
    // against today 2041-03-15.
    const Case cases[] = {
        {"remembered date kept", QDate(2041, 3, 1), QDate(2041, 3, 10), false, QDate(2041, 3, 1)},
        {"remembered today", kToday, std::nullopt, false, kYesterday},
        {"remembered in the future", QDate(2041, 3, 20), std::nullopt, false, kYesterday},
        {"nothing remembered", QDate(), std::nullopt, false, kYesterday},
        {"resume from the last download", QDate(2041, 3, 1), QDate(2041, 3, 10), true,
         QDate(2041, 3, 10)},
        {"resume, last download today", QDate(2041, 3, 1), kToday, true, QDate(2041, 3, 1)},
        {"resume without a download", QDate(2041, 3, 1), std::nullopt, true, QDate(2041, 3, 1)},
    };
    for (const Case& c : cases) {
        const history::DateChoice d = history::openingDates(kToday, c.remembered, c.last, c.resume);
        EXPECT_EQ(d.start, c.start) << c.what;
        EXPECT_EQ(d.end, kToday) << c.what;
        EXPECT_EQ(d.endMinimum, c.start) << c.what;
        EXPECT_EQ(d.defaultHistoryDate, c.start) << c.what;
        // Both maxima are fixed by today alone: the start may reach today plus one day (03-16) and
        // the end today plus seven days (03-22), whatever the case.
        EXPECT_EQ(d.startMaximum, QDate(2041, 3, 16)) << c.what;
        EXPECT_EQ(d.endMaximum, QDate(2041, 3, 22)) << c.what;
        // The last-download frame is shown exactly when a last download date was given.
        EXPECT_EQ(d.showLastDownload, c.last.has_value()) << c.what;
    }
}

TEST(HistoryRules, TextsAndDates) {
    // The list name is trimmed but the number is kept as is; an empty name still leaves the " - "
    // separator.
    EXPECT_EQ(history::listEntryCaption(3, "  Funds "), "list 3 - Funds");
    EXPECT_EQ(history::listEntryCaption(16, ""), "list 16 - ");

    // The flags are indexed by list number from 1 to kListCount, so slot 0 is never used. The
    // label lists ticked numbers in ascending order even though 16 is set before 2.
    std::array<bool, data::kListCount + 1> flags{};
    EXPECT_EQ(history::selectedListsLabel(flags), "");
    flags[16] = flags[2] = true;
    EXPECT_EQ(history::selectedListsLabel(flags), "2, 16");

    EXPECT_EQ(history::lastCurrentDownload("03/10/2041"), QDate(2041, 3, 10));
    // The 01/01/1900 date counts as no download at all, the same as empty or unparsable text.
    EXPECT_EQ(history::lastCurrentDownload("01/01/1900"), std::nullopt);
    EXPECT_EQ(history::lastCurrentDownload(""), std::nullopt);
    EXPECT_EQ(history::lastCurrentDownload("yesterday"), std::nullopt);

    EXPECT_EQ(history::dateOfYyyymmdd("20120824"), QDate(2012, 8, 24));
    // Only exactly eight digits forming a real calendar date pass, so February 30th, seven or nine
    // digits and separators all give nullopt.
    for (const char* bad : {"20120230", "2012082", "201208245", "2012-8-4", ""})
        EXPECT_EQ(history::dateOfYyyymmdd(bad), std::nullopt) << bad;
}

// ---- the window --------------------------------------------------------------------------------

class HistoryWindow : public DownloadDialogEnv {
  protected:
    void SetUp() override {
        DownloadDialogEnv::SetUp();
        // The US locale makes the date expectations below, such as "3/10/41", independent of the
        // machine running the tests.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        data::Globals& g = data::g();
        data::editSettings([&](data::Settings& v) {
            // currentList is 1-based, so list 3 must show as combo index 2.
            v.currentList = 3;
            v.listNames[1] = " Dutch stocks ";
            v.listNames[3] = "Funds";
            v.listDownloadFlags[4] = v.listDownloadFlags[12] = true;
        });
        // This remembered date is what the window opens with when neither resume nor fallback
        // applies.
        g.defaultHistoryDate = QDate(2041, 3, 1);
    }
    // The C locale is restored so that later tests do not inherit the US date format.
    void TearDown() override {
        QLocale::setDefault(QLocale::c());
        DownloadDialogEnv::TearDown();
    }

    std::unique_ptr<History> open(bool resume = false) {
        auto w = std::make_unique<History>();
        w->resumeDownload = resume;
        w->initWindow();
        return w;
    }
};

TEST_F(HistoryWindow, LoadFillsListsDatesAndTheLastDownload) {
    // "datum" holds the last current download as MM/dd/yyyy. It makes the last-download frame
    // visible and is shown back in the locale's short format.
    data::saveSetting("datum", "03/10/2041");
    auto w = open();
    EXPECT_EQ(w->windowTitle(), "Historical Data Downloader");
    // There is one combo entry per list, and list 2 has no name, so its caption ends in " - ".
    EXPECT_EQ(w->listBox()->count(), 16);
    EXPECT_EQ(w->listBox()->itemText(0), "list 1 - Dutch stocks");
    EXPECT_EQ(w->listBox()->itemText(1), "list 2 - ");
    EXPECT_EQ(w->listBox()->currentIndex(), 2);
    EXPECT_TRUE(w->oneListOption()->isChecked());
    // The label comes from the download flags for lists 4 and 12 set in SetUp.
    EXPECT_EQ(w->listsLabel()->text(), "4, 12");
    EXPECT_EQ(w->startDate()->date(), QDate(2041, 3, 1));
    EXPECT_EQ(w->endDate()->date(), kToday);
    EXPECT_EQ(w->startDate()->maximumDate(), QDate(2041, 3, 16));
    EXPECT_EQ(w->endDate()->maximumDate(), QDate(2041, 3, 22));
    EXPECT_EQ(w->endDate()->minimumDate(), QDate(2041, 3, 1));
    EXPECT_FALSE(w->lastDownloadFrame()->isHidden());
    EXPECT_EQ(w->lastDownloadLabel()->text(), "3/10/41");
    // The stop button only appears while a download is locked in.
    EXPECT_TRUE(w->stopButton()->isHidden());
    EXPECT_NE(w->database(), nullptr);
    w->show();
    grabWindow(w.get(), "history");
}

TEST_F(HistoryWindow, ControlsKeepTheirDesignerNames) {
    auto w = open();
    // Each accessor must return the child found under its object name, so renaming a widget in the
    // form breaks this pairing.
    const std::pair<const char*, QWidget*> controls[] = {{"Command1", w->goButton()},
                                                         {"commandstoppen", w->stopButton()},
                                                         {"rapportknop", w->reportButton()},
                                                         {"Option1", w->oneListOption()},
                                                         {"Combo3", w->listBox()},
                                                         {"Option2", w->listsOption()},
                                                         {"Label4", w->listsLabel()},
                                                         {"Command3", w->selectListsButton()},
                                                         {"Check2", w->examineBox()},
                                                         {"Check1", w->allDataBox()},
                                                         {"Frame2", w->dateFrame()},
                                                         {"startdatum", w->startDate()},
                                                         {"einddatum", w->endDate()},
                                                         {"Frame3", w->lastDownloadFrame()},
                                                         {"lbldatum", w->lastDownloadLabel()},
                                                         {"Command4", w->setStartButton()}};
    for (const auto& [name, control] : controls)
        EXPECT_EQ(w->findChild<QWidget*>(name), control) << name;
}

// An update accepted at the first Go! is offered before the run shows itself busy: the window
// agrees to close when the update's close protocol asks, and the run does not go on.
TEST_F(HistoryWindow, AnUpdateAcceptedAtTheFirstGoFindsTheWindowWillingToClose) {
    // A local server serves version "99" so the update check finds a newer version, and
    // "host.maker" points the program at that server.
    TestHttpServer maker;
    ASSERT_TRUE(maker.start());
    maker.route("/update/new/mirversion.txt", TestHttpResponse::text("99"));
    data::saveSetting("host.maker", maker.url(QString()));
    auto w = open();
    w->show();
    bool closed = false;
    // For this scope the update opener is replaced. It tries to close the window and marks the
    // program as ending only if the close was accepted.
    platform::Scoped<data::ProgramUpdateOpener> update(data::programUpdateSeam(), [&] {
        closed = w->close();
        data::g().programEnding = closed;  // as when the setup started
    });
    // The Yes answer is queued before the click, because the update question is asked
    // synchronously inside the Go handler.
    dialogs().answer(platform::Answer::Yes);  // download the new version
    w->goButton()->click();
    EXPECT_TRUE(closed);
    EXPECT_FALSE(data::g().closeRefused);
    ASSERT_EQ(dialogs().shown().size(), 1u);
    EXPECT_TRUE(dialogs().shown()[0].text.endsWith("Download now?"));
    // One request and one dialog show that the update check ran once and the run stopped there.
    EXPECT_EQ(maker.requestCount(), 1);
}

TEST_F(HistoryWindow, NoStoredDownloadHidesItsFrameForGood) {
    // ASCII is chosen so examine mode is allowed. No "datum" is stored, so there is no last
    // download to show.
    data::editSettings([&](data::Settings& s) { s.useAscii = true; });
    auto w = open();
    EXPECT_TRUE(w->lastDownloadFrame()->isHidden());
    // Leaving the examine mode brings back the date frame, not a last download of 1900.
    w->examineBox()->click();
    // The second click leaves examine mode again, and the test checks that the hidden
    // last-download frame stays hidden.
    w->examineBox()->click();
    EXPECT_FALSE(w->dateFrame()->isHidden());
    EXPECT_TRUE(w->lastDownloadFrame()->isHidden());
}

TEST_F(HistoryWindow, ChoosingAStartDateMovesTheEndLimitAndIsRemembered) {
    auto w = open();
    // Changing the start date raises the end picker's minimum and writes the date to the globals,
    // which the next window reads on opening.
    w->startDate()->setDate(QDate(2041, 2, 1));
    EXPECT_EQ(w->endDate()->minimumDate(), QDate(2041, 2, 1));
    EXPECT_EQ(data::g().defaultHistoryDate, QDate(2041, 2, 1));
    w.reset();
    EXPECT_EQ(open()->startDate()->date(), QDate(2041, 2, 1));
}

TEST_F(HistoryWindow, ChoosingAListStoresIt) {
    auto w = open();
    // Index 6 is list 7, and the choice is saved both in the settings and in the lijst column of
    // the globaal table.
    w->listBox()->setCurrentIndex(6);
    EXPECT_EQ(data::settings().currentList, 7);
    EXPECT_EQ(db.scalar("SELECT lijst FROM globaal").value_or(platform::DbValue{}),
              platform::DbValue{std::int64_t{7}});
    // Another window changed the current list: activation follows it.
    data::editSettings([&](data::Settings& s) { s.currentList = 9; });
    // Form_Activate re-reads currentList, so list 9 selects index 8.
    w->Form_Activate();
    EXPECT_EQ(w->listBox()->currentIndex(), 8);
}

TEST_F(HistoryWindow, SetAsStartingDateOnlyBeforeTheEndingDate) {
    data::saveSetting("datum", "03/10/2041");
    auto w = open();
    // In the first window the last download (03-10) lies before the end date (today), so the
    // button copies it into the start date.
    w->setStartButton()->click();
    EXPECT_EQ(w->startDate()->date(), QDate(2041, 3, 10));

    auto later = open();
    later->startDate()->setDate(QDate(2041, 3, 2));
    // Here the end equals the last download, so the button leaves the start at 03-02.
    later->endDate()->setDate(QDate(2041, 3, 10));
    later->setStartButton()->click();
    EXPECT_EQ(later->startDate()->date(), QDate(2041, 3, 2));
}

TEST_F(HistoryWindow, AllDataDisablesThePickers) {
    auto w = open();
    w->allDataBox()->click();
    EXPECT_FALSE(w->startDate()->isEnabled());
    EXPECT_FALSE(w->endDate()->isEnabled());
    w->allDataBox()->click();
    EXPECT_TRUE(w->startDate()->isEnabled());
    EXPECT_TRUE(w->endDate()->isEnabled());
}

TEST_F(HistoryWindow, ExamineBoxNeedsAFormatWhoseFilesTellTheLastDate) {
    using data::Settings;
    struct Case {
        // A pointer to a Settings member selects which output format flag the case turns on.
        bool data::Settings::*format;
        bool examines;
    };
    const Case cases[] = {
        {&Settings::useMetastock, true},   {&Settings::useStockguru, true},
        {&Settings::useAscii, true},       {&Settings::useAdvancedGet, true},
        {&Settings::useExcel, false},      {&Settings::usePrn, false},
        {&Settings::useAmibroker, false},  {&Settings::useKbf, false},
        {&Settings::useVision, false},     {&Settings::useVikingen, false},
        {&Settings::useEasyCharts, false},
    };
    data::saveSetting("datum", "03/10/2041");
    for (const Case& c : cases) {
        data::editSettings([&](data::Settings& s) {
            // All format flags are cleared first so exactly one format is active per case.
            s.useMetastock = s.useStockguru = s.useAscii = s.useAdvancedGet = s.useExcel =
                s.usePrn = s.useAmibroker = s.useKbf = s.useVision = s.useVikingen =
                    s.useEasyCharts = false;
            s.*c.format = true;
        });
        dialogs().clear();
        auto w = open();
        // "All data" is ticked and the end moved to 03-20 first. Examine mode must then untick the
        // box and reset the end to today.
        w->allDataBox()->setChecked(true);
        w->endDate()->setDate(QDate(2041, 3, 20));
        w->examineBox()->click();
        EXPECT_EQ(w->examineBox()->isChecked(), c.examines);
        EXPECT_EQ(w->dateFrame()->isHidden(), c.examines);
        EXPECT_EQ(w->lastDownloadFrame()->isHidden(), c.examines);
        EXPECT_EQ(w->allDataBox()->isHidden(), c.examines);
        if (c.examines) {
            EXPECT_TRUE(dialogs().shown().empty());
            EXPECT_FALSE(w->allDataBox()->isChecked());
            EXPECT_EQ(w->endDate()->date(), kToday);
            w->show();
            grabWindow(w.get(), "history-examine");
            // Unticked: the frames and the box are back.
            w->examineBox()->click();
            EXPECT_FALSE(w->dateFrame()->isHidden());
            EXPECT_FALSE(w->lastDownloadFrame()->isHidden());
            EXPECT_FALSE(w->allDataBox()->isHidden());
        } else {
            // When the format cannot examine, the box refuses the tick and shows one critical
            // message, and the "all data" tick stays as it was.
            ASSERT_EQ(dialogs().shown().size(), 1u);
            EXPECT_EQ(dialogs().shown()[0].text,
                      "Examening the files is only possible with:\r\nStockguru PRN format\r\n"
                      "ASCII format\r\nMetastock format\r\nAdvanced Get format\r\n");
            EXPECT_EQ(dialogs().shown()[0].icon, platform::Icon::Critical);
            EXPECT_EQ(dialogs().shown()[0].title, "Velkaron");
            EXPECT_TRUE(w->allDataBox()->isChecked());
        }
    }
}

TEST_F(HistoryWindow, StartDateFromTheExamineMode) {
    struct Case {
        const char* text;
        QDate start;  // invalid: "Download all data available" is ticked instead
    };
    const Case cases[] = {
        {"20120824", QDate(2012, 8, 24)},
        {"20410316", QDate(2041, 3, 16)},
        {"20410317", QDate()},  // after the starting date's maximum
        {"20120230", QDate()},
        {"", QDate()},
    };
    for (const Case& c : cases) {
        // The remembered date is reset each round, since setting the start date stores it
        // globally.
        data::g().defaultHistoryDate = QDate(2041, 3, 1);
        auto w = open();
        // An accepted yyyymmdd date becomes the start date. Any rejected text, including one after
        // the 03-16 maximum, ticks "all data" and leaves the picker disabled at the remembered
        // 03-01.
        w->setStartDateFromString(c.text);
        EXPECT_EQ(w->allDataBox()->isChecked(), !c.start.isValid()) << c.text;
        EXPECT_EQ(w->startDate()->isEnabled(), c.start.isValid()) << c.text;
        EXPECT_EQ(w->startDate()->date(), c.start.isValid() ? c.start : QDate(2041, 3, 1))
            << c.text;
    }
}

TEST_F(HistoryWindow, SelectListsShowsTheTickedListsWhenTheDialogCloses) {
    auto w = open();
    struct Case {
        std::vector<int> ticked;
        bool ok;
        const char* label;
    };
    // The cases run in order on one window. The cancelled second case must keep the label left by
    // the first, and the empty OK case clears it.
    for (const Case& c :
         {Case{{3, 5, 16}, true, "3, 5, 16"}, Case{{1}, false, "3, 5, 16"}, Case{{}, true, ""}}) {
        // The zero-delay timer fires inside the modal dialog's own event loop, which starts when
        // the button is clicked below, so the dialog can be found as the active modal widget.
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<download::frmListDownload*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            for (int n = 1; n <= data::kListCount; ++n)
                d->listBox(n)->setChecked(std::count(c.ticked.begin(), c.ticked.end(), n) > 0);
            (c.ok ? d->okButton() : d->cancelButton())->click();
        });
        w->selectListsButton()->click();
        EXPECT_EQ(w->listsLabel()->text(), c.label);
    }
}

TEST_F(HistoryWindow, ViewReportShowsTheLastRunModally) {
    // In this table -1 marks the range as not downloaded, so the report lists one row.
    exec(
        "INSERT INTO history (ticker, startdatum, einddatum, nietgelukt) VALUES "
        "('IBM', '2041-01-02', '2041-03-14', -1)");
    auto w = open();
    bool shown = false;
    QTimer::singleShot(0, [&] {
        auto* r = qobject_cast<history::historyreportform*>(QApplication::activeModalWidget());
        ASSERT_NE(r, nullptr);
        shown = true;
        EXPECT_EQ(r->notDownloadedList()->topLevelItemCount(), 1);
        // Clicking the report's request button must leave the history window with a retry
        // requested.
        r->requestButton()->click();
    });
    w->reportButton()->click();
    EXPECT_TRUE(shown);
    EXPECT_TRUE(w->retryRequested());
}

TEST_F(HistoryWindow, LockAndUnlock) {
    auto w = open();
    // The panel-2 text is set beforehand to show that locking clears it.
    w->setStatus1(2, "left from before");
    w->lockDownloadUi();
    for (QWidget* c : std::initializer_list<QWidget*>{
             w->goButton(), w->selectListsButton(), w->setStartButton(), w->oneListOption(),
             w->listsOption(), w->startDate(), w->endDate(), w->listBox(), w->reportButton(),
             w->examineBox(), w->allDataBox()})
        EXPECT_FALSE(c->isEnabled()) << c->metaObject()->className();
    EXPECT_FALSE(w->stopButton()->isHidden());
    EXPECT_EQ(w->status1(2), "");
    EXPECT_EQ(w->status2(1), "Downloading from");
    EXPECT_EQ(w->status2(3), "to");
    // Locking alone does not make the window busy.
    EXPECT_FALSE(w->busy());

    w->setStatus1(3, "IBM");
    w->setStatus2(2, "1/1/40");
    // Unlocking re-enables every control, hides stop and clears panel 3 of the first bar and all
    // four panels of the second.
    w->unlockDownloadUi();
    for (QWidget* c : std::initializer_list<QWidget*>{
             w->goButton(), w->selectListsButton(), w->setStartButton(), w->oneListOption(),
             w->listsOption(), w->startDate(), w->endDate(), w->listBox(), w->reportButton(),
             w->examineBox(), w->allDataBox()})
        EXPECT_TRUE(c->isEnabled()) << c->metaObject()->className();
    EXPECT_TRUE(w->stopButton()->isHidden());
    EXPECT_EQ(w->status1(3), "");
    for (int panel = 1; panel <= 4; ++panel) EXPECT_EQ(w->status2(panel), "") << panel;
}

TEST_F(HistoryWindow, HelpOpensTopic80FromTheButtonAndF1) {
    auto w = open();
    w->helpButton()->button()->click();
    // F1 is pressed on a child widget to show that the window catches it as well as the help
    // button.
    pressKey(w->endDate(), Qt::Key_F1);
    EXPECT_EQ(helpTopics(), (std::vector<qint32>{80, 80}));
}

// ---- in the main window ------------------------------------------------------------------------

class HistoryInMainWindow : public HistoryWindow {
  protected:
    void SetUp() override {
        HistoryWindow::SetUp();
        main = std::make_unique<shell::Hoofdform>();
        history::installWindows(*main);
        // A current downloader and scheduler to be shut out while the historical one is open.
        main->setWindowOpener(shell::Window::CurrentDownloader, [](const shell::OpenRequest&) {});
        main->setWindowOpener(shell::Window::Scheduler, [](const shell::OpenRequest&) {});
        main->show();
    }
    void TearDown() override {
        // Any History window is unlocked first so closing it during teardown is not refused.
        for (QMdiSubWindow* sub : main->mdiArea()->subWindowList()) {
            if (auto* h = qobject_cast<History*>(sub->widget())) h->unlockDownloadUi();
        }
        main.reset();
        HistoryWindow::TearDown();
    }
    History* shown() const {
        const auto open = main->childWindows(shell::Window::HistoryDownloader);
        // It returns the first history child of the main form, or null when none is open.
        return open.empty() ? nullptr : qobject_cast<History*>(open.front()->widget());
    }
    void closeIt() {
        main->childWindows(shell::Window::HistoryDownloader).front()->close();
        // Pending events are allowed to run so the closed window has left childWindows before the
        // caller checks.
        platform::yieldEvents();
    }

    std::unique_ptr<shell::Hoofdform> main;
};

TEST_F(HistoryInMainWindow, OpensFromMenuAndToolbarAndShutsOutTheCurrentDownloader) {
    EXPECT_TRUE(main->action("menuhistory")->isEnabled());
    EXPECT_TRUE(main->toolbarAction(7)->isEnabled());
    EXPECT_TRUE(main->action("menudownloadnow")->isEnabled());
    main->runCommand(shell::Command::HistoricalQuotes);
    History* w = shown();
    ASSERT_NE(w, nullptr);
    // The window must open at the top-left corner of the MDI area.
    EXPECT_EQ(main->childWindows(shell::Window::HistoryDownloader).front()->pos(), QPoint(0, 0));
    const shell::MenuStates states = main->menuStates();
    for (const char* entry : {"menudownloadnow", "Daily", "mnuResume"})
        EXPECT_FALSE(states.enabled(entry)) << entry;
    // Toolbar buttons 6 and 8 stay disabled while the history window, opened from button 7, is
    // open.
    EXPECT_FALSE(states.toolbarEnabled(6));
    EXPECT_FALSE(states.toolbarEnabled(8));
    grabWindow(main.get(), "history-in-main-window");

    // The toolbar button brings the same window to the front.
    main->Toolbar2_ButtonClick(7);
    EXPECT_EQ(main->childWindows(shell::Window::HistoryDownloader).size(), 1u);
    EXPECT_EQ(shown(), w);

    closeIt();
    EXPECT_EQ(shown(), nullptr);
    EXPECT_TRUE(main->action("menudownloadnow")->isEnabled());
    EXPECT_TRUE(main->action("Daily")->isEnabled());
    EXPECT_TRUE(main->toolbarAction(6)->isEnabled());
    EXPECT_TRUE(main->toolbarAction(8)->isEnabled());
}

TEST_F(HistoryInMainWindow, ResumeIsReadOnceForThatOpening) {
    data::saveSetting("datum", "03/10/2041");
    // With resume, the window opens at the last current download, 03-10.
    History* w = history::showHistory(*main, true);
    EXPECT_EQ(w->startDate()->date(), QDate(2041, 3, 10));
    w->startDate()->setDate(QDate(2041, 3, 4));
    // Resume while open only brings the window to the front.
    EXPECT_EQ(history::showHistory(*main, true), w);
    EXPECT_EQ(w->startDate()->date(), QDate(2041, 3, 4));
    closeIt();

    // Reopening without resume shows 03-04, the start date remembered from the edit above.
    main->runCommand(shell::Command::HistoricalQuotes);
    ASSERT_NE(shown(), nullptr);
    EXPECT_EQ(shown()->startDate()->date(), QDate(2041, 3, 4));
}

TEST_F(HistoryInMainWindow, ABusyWindowRefusesToCloseAndKeepsTheProgramOpen) {
    main->runCommand(shell::Command::HistoricalQuotes);
    History* w = shown();
    w->lockDownloadUi();
    // Text in panel 2 after the lock is what makes the window count as busy here.
    w->setStatus1(2, "Downloading");
    // The main form's close is refused: closeRefused is set, one message is shown and the history
    // window stays.
    EXPECT_FALSE(main->close());
    EXPECT_TRUE(data::g().closeRefused);
    EXPECT_TRUE(main->isVisible());
    EXPECT_EQ(shown(), w);
    ASSERT_EQ(dialogs().shown().size(), 1u);
    EXPECT_EQ(dialogs().shown()[0].text, "Please first stop downloading");
    EXPECT_EQ(dialogs().shown()[0].title, "Velkaron");

    // The window is unlocked so the final close is allowed.
    w->unlockDownloadUi();
    closeIt();
    EXPECT_EQ(shown(), nullptr);
}

}  // namespace
