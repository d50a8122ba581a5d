#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>

#include "data/webdownload.h"
#include "download/install.h"
#include "download/schedulepage.h"
#include "downloadfixture.h"
#include "namedcontrol.h"
#include "platform/shell.h"
#include "qtprint.h"
#include "shell/hoofdform.h"
#include "shell/shelllogic.h"

using download::Autodownload;
using download::SchedulePage;
using shell::Window;

namespace {

class DownloaderWindow : public DownloadTest {
  protected:
    void SetUp() override {
        DownloadTest::SetUp();
        shellScope_.emplace(platform::services().shell);
        QFile help(path("help.chm"));
        ASSERT_TRUE(help.open(QIODevice::WriteOnly));
    }
    void TearDown() override {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible()) w->close();
        platform::yieldEvents();
        shellScope_.reset();
        DownloadTest::TearDown();
    }
    std::vector<qint32> helpTopics() const {
        std::vector<qint32> topics;
        for (const auto& h : (*shellScope_)->helpOpened()) topics.push_back(h.topic);
        return topics;
    }
    std::optional<platform::Scoped<platform::RecordingShell>> shellScope_;
};

// Each mode has its page, its Go! button, its size and its help topic (also on F1).
TEST_F(DownloaderWindow, EachModeShowsItsPageAndHelp) {
    struct Case {
        bool scheduler;
        qint32 topic;
        const char* picture;
    };
    for (const Case c :
         {Case{false, 70, "autodownload-current"}, Case{true, 90, "autodownload-scheduler"}}) {
        Autodownload w(c.scheduler);
        w.show();
        grabWindow(&w, QString::fromLatin1(c.picture));
        EXPECT_EQ(namedControl<QGroupBox>(w, "FrameCurrent")->isVisible(), !c.scheduler);
        EXPECT_EQ(w.schedulePage()->isVisible(), c.scheduler);
        EXPECT_EQ(namedControl<QPushButton>(w, "Command1")->isVisible(), !c.scheduler);
        EXPECT_EQ(namedControl<QPushButton>(w, "Command4")->isVisible(), c.scheduler);
        EXPECT_FALSE(namedControl<QPushButton>(w, "commandstoppen")->isVisible());
        EXPECT_TRUE(namedControl<QPushButton>(w, "rapportknop")->isVisible());
        w.showHelp();
        QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
        QApplication::sendEvent(namedControl<QCheckBox>(w, "Check3"), &f1);
        EXPECT_EQ(helpTopics(), (std::vector<qint32>{c.topic, c.topic}));
        shellScope_.reset();
        shellScope_.emplace(platform::services().shell);
    }
    Autodownload current(false), scheduler(true);
    EXPECT_LT(current.width(), scheduler.width());
    EXPECT_LT(current.height(), scheduler.height());
}

// The load takes the lists, the list choice and the option boxes; an accepted close stores them.
TEST_F(DownloaderWindow, LoadShowsTheChoicesAndCloseStoresThem) {
    const data::Settings& g = data::settings();
    data::editSettings([&](data::Settings& s) {
        s.listNames[3] = QStringLiteral("  Funds ");
        s.listDownloadFlags[2] = s.listDownloadFlags[5] = true;
        s.multipleLists = true;
        s.currentList = 3;
    });
    data::saveSetting("disconnectnormal", "1");
    data::saveSetting("weekend", "1");
    {
        Autodownload w(false);
        EXPECT_EQ(namedControl<QComboBox>(w, "Combo3")->count(), 16);
        EXPECT_EQ(namedControl<QComboBox>(w, "Combo3")->itemText(2), "list 3 - Funds");
        EXPECT_EQ(namedControl<QComboBox>(w, "Combo3")->currentIndex(), 2);
        EXPECT_EQ(namedControl<QLabel>(w, "Label1")->text(), "2, 5");
        EXPECT_TRUE(namedControl<QRadioButton>(w, "Option4")->isChecked());
        EXPECT_TRUE(namedControl<QCheckBox>(w, "Check3")->isChecked());
        EXPECT_TRUE(namedControl<QCheckBox>(w, "Check5")->isChecked());
        EXPECT_FALSE(namedControl<QCheckBox>(w, "Check2")->isChecked());

        namedControl<QRadioButton>(w, "Option3")->setChecked(true);
        namedControl<QCheckBox>(w, "Check3")->setChecked(false);
        namedControl<QCheckBox>(w, "Check2")->setChecked(true);
        namedControl<QComboBox>(w, "Combo3")->setCurrentIndex(6);
        w.chooseList(6);
        EXPECT_EQ(g.currentList, 7);
        w.show();
        EXPECT_TRUE(w.close());
    }
    EXPECT_FALSE(g.multipleLists);
    EXPECT_EQ(data::getSetting("Multiplelists", ""), "False");
    EXPECT_EQ(data::getSetting("disconnectnormal", ""), "0");
    EXPECT_EQ(data::getSetting("Interval", ""), "1");
    EXPECT_EQ(data::getSetting("weekend", ""), "1");
    EXPECT_EQ(data::getSetting("SList1", ""), "False");

    // A setting that is no number is reported; Ignore leaves the box clear.
    data::saveSetting("Interval", "often");
    dialogs().answer(platform::Answer::Ignore);
    Autodownload again(false);
    EXPECT_FALSE(namedControl<QCheckBox>(again, "Check2")->isChecked());
    ASSERT_EQ(dialogs().shown().size(), 1u);
    EXPECT_EQ(dialogs().shown()[0].buttons, platform::Buttons::AbortRetryIgnore);
}

// Abort in the load's error dialog skips the remaining reads, but the window still shows its
// mode's page and Go!.
TEST_F(DownloaderWindow, AnAbortedLoadStillShowsTheModesPage) {
    data::saveSetting("Interval", "often");
    data::saveSetting("disconnectnormal", "1");
    dialogs().answer(platform::Answer::Abort);
    Autodownload w(true);
    w.show();
    EXPECT_EQ(dialogs().shown().size(), 1u);
    EXPECT_FALSE(namedControl<QCheckBox>(w, "Check3")->isChecked());
    EXPECT_TRUE(w.schedulePage()->isVisible());
    EXPECT_TRUE(namedControl<QPushButton>(w, "Command4")->isVisible());
    EXPECT_FALSE(namedControl<QPushButton>(w, "Command1")->isVisible());
    EXPECT_FALSE(namedControl<QGroupBox>(w, "FrameCurrent")->isVisible());
}

TEST_F(DownloaderWindow, ABusyWindowRefusesToClose) {
    Autodownload w(true);
    w.show();
    namedControl<QPushButton>(w, "Command4")->click();  // the scheduler runs
    w.setPanel(2, "Downloading 5 quotes....");
    EXPECT_FALSE(w.close());
    ASSERT_EQ(dialogs().shown().size(), 2u);
    EXPECT_EQ(dialogs().shown()[0].text, "Please first stop the scheduler");
    EXPECT_EQ(dialogs().shown()[1].text, "Please first stop downloading");
    EXPECT_TRUE(data::g().closeRefused);
    EXPECT_TRUE(w.isVisible());
    // Nothing was stored.
    EXPECT_EQ(data::getSetting("Multiplelists", "unset"), "unset");
}

// An update accepted at the first Go! is offered before the run shows itself busy: the window
// agrees to close when the update's close protocol asks, and the run does not go on.
TEST_F(DownloaderWindow, AnUpdateAcceptedAtTheFirstGoFindsTheWindowWillingToClose) {
    addSymbol("AAA", {1});
    own_.route("/update/new/mirversion.txt", TestHttpResponse::text("99"));
    Autodownload w(false);
    w.show();
    bool closed = false;
    platform::Scoped<data::ProgramUpdateOpener> update(data::programUpdateSeam(), [&] {
        closed = w.close();
        data::g().programEnding = closed;  // as when the setup started
    });
    dialogs().answer(platform::Answer::Yes);  // download the new version
    w.Command1_Click();
    EXPECT_TRUE(closed);
    EXPECT_FALSE(data::g().closeRefused);
    ASSERT_EQ(dialogs().shown().size(), 1u);
    EXPECT_TRUE(dialogs().shown()[0].text.endsWith("Download now?"));
    EXPECT_TRUE(requested(2).empty());
}

// From the main window: the window opens in the asked mode, the historical entries are disabled
// while it is open, and a busy window neither changes its mode nor lets the program close.
TEST_F(DownloaderWindow, TheMainWindowOpensItAndABusyWindowKeepsItsMode) {
    shell::Hoofdform main;
    download::installWindows(main);
    main.setWindowOpener(Window::HistoryDownloader, [](const shell::OpenRequest&) {});
    main.show();
    EXPECT_TRUE(main.action("menuhistory")->isEnabled());
    EXPECT_TRUE(main.action("Daily")->isEnabled());
    EXPECT_TRUE(main.toolbarAction(8)->isEnabled());
    main.action("menudownloadnow")->trigger();
    const auto open = main.childWindows(Window::CurrentDownloader);
    ASSERT_EQ(open.size(), 1u);
    auto* w = qobject_cast<Autodownload*>(open.front()->widget());
    ASSERT_NE(w, nullptr);
    grabWindow(&main, "autodownload-in-main-window");
    EXPECT_TRUE(w->Option5Value);
    EXPECT_FALSE(main.action("menuhistory")->isEnabled());
    EXPECT_FALSE(main.toolbarAction(7)->isEnabled());

    addSymbol("AAA", {1});
    bool closed = true;
    onRequest_ = [&](int pass) {
        if (pass != 2) return;
        grabWindow(w, "autodownload-running");
        main.action("Daily")->trigger();  // the scheduler's entry while the run is under way
        closed = main.close();
    };
    w->Command1_Click();
    EXPECT_FALSE(closed);
    EXPECT_TRUE(w->Option5Value);
    EXPECT_FALSE(w->Option6Value);
    EXPECT_EQ(requested(2), std::vector<QString>{"AAA"});
    EXPECT_EQ(main.childWindows(Window::CurrentDownloader).size(), 1u);

    // Idle, the window takes the other mode.
    main.action("Daily")->trigger();
    EXPECT_TRUE(w->Option6Value);
    EXPECT_TRUE(w->schedulePage()->isVisible());
    EXPECT_TRUE(open.front()->close());
    platform::yieldEvents();
    EXPECT_TRUE(main.action("menuhistory")->isEnabled());
}

// ---- the scheduler in the window ----------------------------------------------------------------

QDateTime at(int day, int h, int m, int s = 0) {
    return QDateTime(QDate(2041, 3, day), QTime(h, m, s));
}

// The scheduler driven through the window and the real run, with the clock moved by hand and the
// tick called by the test.
class ScheduledWindow : public DownloaderWindow {
  protected:
    void SetUp() override {
        DownloaderWindow::SetUp();
        scheduleLists();
    }
    // Lists 1 and 2 daily at 09:00, the clock at 08:00 on a Friday.
    void scheduleLists() {
        addSymbol("AAA", {1});
        addSymbol("BBB", {2});
        addSymbol("CCC", {3});  // list 3 is not scheduled
        for (int n : {1, 2}) {
            data::editSettings([&](data::Settings& s) {
                s.scheduledListFlags[n] = true;
                s.listStartTimes[n] = QDateTime(data::settingZeroDate(), QTime(9, 0));
                s.listEndTimes[n] = QDateTime(data::settingZeroDate(), QTime(17, 0));
            });
        }
        clock().set(at(15, 8, 0));
    }

    // A scheduler-mode window showing US short dates.
    std::unique_ptr<Autodownload> openWindow() {
        auto w = std::make_unique<Autodownload>(true);
        w->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        w->show();
        return w;
    }

    // Ticks every ten seconds while the scheduler re-arms its tick, up to `until`.
    void runUntil(Autodownload& w, const QDateTime& until) {
        while (w.scheduler().isTicking() && clock().now() < until) {
            clock().advanceSecs(download::Scheduler::kTickMs / 1000);
            w.scheduler().schedulerTick();
        }
    }

    // The window's look while the scheduler runs, and after Stop.
    static void expectRunning(Autodownload& w, bool running) {
        EXPECT_EQ(w.scheduleRunning(), running);
        EXPECT_EQ(w.scheduler().isTicking(), running);
        EXPECT_EQ(namedControl<QPushButton>(w, "Command4")->isEnabled(), !running);
        EXPECT_EQ(namedControl<QPushButton>(w, "commandstoppen")->isVisible(), running);
        EXPECT_EQ(namedControl<QPushButton>(w, "rapportknop")->isVisible(), !running);
        EXPECT_EQ(w.panel(3), running ? "Waiting..." : "");
    }
};

// Lists due in the same tick are downloaded one after the other, each through the whole run, and
// again when next due; the schedule stays editable while the lock holds its frame.
TEST_F(ScheduledWindow, DueListsAreDownloadedInTurn) {
    auto w = openWindow();
    SchedulePage* page = w->schedulePage();
    // The user adds list 3, hourly from 09:00 until 11:00.
    namedControl<QCheckBox>(*w, "Check2")->click();
    page->rowBox(2)->click();
    page->startEdit(2)->setTime(QTime(9, 0));
    page->endEdit(2)->setTime(QTime(11, 0));
    page->intervalEdit(2)->setTime(QTime(1, 0));
    QStringList duringRuns;
    onRequest_ = [&](int pass) {
        if (pass != 2) return;
        duringRuns << w->panel(3);
        EXPECT_TRUE(page->rowBox(2)->isEnabled());
        EXPECT_TRUE(page->startEdit(0)->isEnabled());
    };
    namedControl<QPushButton>(*w, "Command4")->click();
    expectRunning(*w, true);
    EXPECT_EQ(page->nextDownloadCell(0), "3/15/41 09:00");
    EXPECT_EQ(page->nextDownloadCell(3), "");

    runUntil(*w, at(15, 9, 0, 0));
    EXPECT_TRUE(requested(2).empty());
    runUntil(*w, at(15, 9, 0, 10));
    EXPECT_EQ(requested(2), (std::vector<QString>{"AAA", "BBB", "CCC"}));
    EXPECT_EQ(duringRuns,
              (QStringList{"Downloading List 1", "Downloading List 2", "Downloading List 3"}));
    EXPECT_TRUE(prnCopyMade());
    EXPECT_FALSE(w->quoteRun().runState().stopDownload);
    EXPECT_EQ(page->nextDownloadCell(0), "3/16/41 09:00");
    EXPECT_EQ(page->nextDownloadCell(1), "3/16/41 09:00");
    EXPECT_EQ(page->nextDownloadCell(2), "3/15/41 10:00");
    expectRunning(*w, true);
    EXPECT_FALSE(namedControl<QGroupBox>(*w, "frameSchedule")->isEnabled());
    grabWindow(w.get(), "autodownload-scheduler-waiting");

    // While it runs an opener's other mode waits.
    w->setMode(false);
    EXPECT_TRUE(w->Option6Value);
    EXPECT_TRUE(w->schedulePage()->isVisible());

    // 10:00 is list 3's last slot: 11:00 is its end.
    runUntil(*w, at(16, 9, 0, 10));
    EXPECT_EQ(requested(2),
              (std::vector<QString>{"AAA", "BBB", "CCC", "CCC", "AAA", "BBB", "CCC"}));
    EXPECT_EQ(page->nextDownloadCell(1), "3/17/41 09:00");
    EXPECT_EQ(page->nextDownloadCell(2), "3/16/41 10:00");
}

// Stop while the scheduler waits gives the window back; then it closes.
TEST_F(ScheduledWindow, StopWhileWaitingThenClose) {
    auto w = openWindow();
    namedControl<QPushButton>(*w, "Command4")->click();
    runUntil(*w, at(15, 8, 30));
    namedControl<QPushButton>(*w, "commandstoppen")->click();
    expectRunning(*w, false);
    EXPECT_TRUE(namedControl<QGroupBox>(*w, "frameSchedule")->isEnabled());
    EXPECT_TRUE(w->quoteRun().runState().stopDownload);
    runUntil(*w, at(15, 9, 30));  // no tick comes any more
    EXPECT_TRUE(requested(2).empty());
    EXPECT_TRUE(w->close());
    EXPECT_TRUE(dialogs().shown().empty());
}

// A run that is stopped, or refused because no export format is on, stops the scheduler: the
// list's next download still moves on, the later list of the same tick is not downloaded.
TEST_F(ScheduledWindow, AStoppedOrRefusedRunStopsTheScheduler) {
    struct Case {
        const char* name;
        bool noFormat;
        std::vector<QString> requested;
    };
    for (const Case& c : {Case{"stopped", false, {"AAA"}}, Case{"no format", true, {}}}) {
        SCOPED_TRACE(c.name);
        freshCase();
        scheduleLists();
        data::editSettings([&](data::Settings& s) { s.usePrn = !c.noFormat; });
        auto w = openWindow();
        onRequest_ = [&](int pass) {
            if (pass == 2) namedControl<QPushButton>(*w, "commandstoppen")->click();
        };
        namedControl<QPushButton>(*w, "Command4")->click();
        runUntil(*w, at(15, 9, 30));
        EXPECT_EQ(requested(2), c.requested);
        EXPECT_TRUE(requested(3).empty());
        expectRunning(*w, false);
        EXPECT_EQ(w->schedulePage()->nextDownloadCell(0), "3/16/41 09:00");
        EXPECT_EQ(w->schedulePage()->nextDownloadCell(1), "3/15/41 09:00");
        EXPECT_EQ(dialogs().shown().size(), c.noFormat ? 1u : 0u);
        EXPECT_TRUE(w->close());
    }
}

// Schedule Downloads and toolbar button 8 open the schedule page; a close stores the schedule
// and the next opening shows it again.
TEST_F(ScheduledWindow, TheScheduleIsStoredOnCloseAndShownAgain) {
    shell::Hoofdform main;
    download::installWindows(main);
    main.show();
    ASSERT_TRUE(main.toolbarAction(8)->isEnabled());
    main.Toolbar2_ButtonClick(8);
    auto open = main.childWindows(Window::CurrentDownloader);
    ASSERT_EQ(open.size(), 1u);
    auto* w = qobject_cast<Autodownload*>(open.front()->widget());
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->Option6Value);
    SchedulePage* page = w->schedulePage();
    page->rowBox(0)->click();  // list 1 off
    page->rowBox(2)->click();  // list 3 on
    namedControl<QCheckBox>(*w, "Check2")->click();
    page->startEdit(2)->setTime(QTime(9, 30));
    page->endEdit(2)->setTime(QTime(17, 0));
    page->intervalEdit(2)->setTime(QTime(0, 45));
    namedControl<QCheckBox>(*w, "Check5")->click();
    EXPECT_TRUE(open.front()->close());
    platform::yieldEvents();
    EXPECT_EQ(data::getSetting("SList1", ""), "False");
    EXPECT_EQ(data::getSetting("SList3", ""), "True");
    EXPECT_EQ(data::getSetting("EList3", ""), "17:00:00");
    EXPECT_EQ(data::getSetting("weekend", ""), "1");

    main.action("Daily")->trigger();
    open = main.childWindows(Window::CurrentDownloader);
    ASSERT_EQ(open.size(), 1u);
    w = qobject_cast<Autodownload*>(open.front()->widget());
    ASSERT_NE(w, nullptr);
    page = w->schedulePage();
    EXPECT_FALSE(page->rowBox(0)->isChecked());
    EXPECT_TRUE(page->rowBox(1)->isChecked());
    EXPECT_TRUE(page->rowBox(2)->isChecked());
    EXPECT_EQ(page->startEdit(2)->time(), QTime(9, 30));
    EXPECT_EQ(page->endEdit(2)->time(), QTime(17, 0));
    EXPECT_EQ(page->intervalEdit(2)->time(), QTime(0, 45));
    EXPECT_TRUE(page->endEdit(2)->isVisible());
    EXPECT_TRUE(namedControl<QCheckBox>(*w, "Check2")->isChecked());
    EXPECT_TRUE(namedControl<QCheckBox>(*w, "Check5")->isChecked());
    grabWindow(&main, "autodownload-scheduler-in-main-window");
    EXPECT_TRUE(open.front()->close());
}

}  // namespace
