/*
 * Tests the main window Hoofdform. They cover the start-up (splash, a timer-driven continuation
 * and label downloads), the menu table and its owner-drawn captions, how menu items and toolbar
 * buttons map to commands, F1 help, the update checks and the close protocol. recordOpens replaces
 * the window openers, so each command is seen as a recorded OpenRequest, and a ToolWindow is added
 * for the windows that live inside the main window. ToolWindow stands in for a child that agrees
 * to close or refuses, and the close tests count how often each is asked. Messages, opened URLs
 * and help pages are read back from the ShellTest fixture.
 */
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <set>

#include "data/closequery.h"
#include "data/compact.h"
#include "data/programdb.h"
#include "menus/caption.h"
#include "menus/engine.h"
#include "shell/frmsplash.h"
#include "shell/frmtip.h"
#include "shell/hoofdform.h"
#include "shell/images.h"
#include "shell/linklabel.h"
#include "shell/options.h"
#include "shellfixture.h"

using platform::Icon;
using shell::Hoofdform;
using shell::Window;

namespace {

// A tool window that agrees to close or refuses, with or without setting closeRefused.
class ToolWindow : public QWidget {
  public:
    // Agrees accepts the close; RefusesWithMessage sets closeRefused and ignores it;
    // RefusesSilently only ignores it.
    enum Mode { Agrees, RefusesWithMessage, RefusesSilently };
    explicit ToolWindow(Mode mode) : mode_(mode) {}
    // Counts the close events received, so tests can check how many times the close protocol asked
    // this window.
    int asked = 0;

  protected:
    void closeEvent(QCloseEvent* e) override {
        ++asked;
        // accept() returns void, so returning its call simply ends the handler after accepting.
        if (mode_ == Agrees) return e->accept();
        if (mode_ == RefusesWithMessage) data::g().closeRefused = true;
        e->ignore();
    }

  private:
    Mode mode_;
};

// The fixture installs the database and serves both label files, whose answers begin with "@" as
// the start-up requires.
class MainWindow : public ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        installDatabase();
        // The "@" marks are removed when the label is stored: the start-up test expects "@Set up
        // @..." to be saved without them.
        server_.route("/labels/vk/label10.txt",
                      TestHttpResponse::text("@How to set up @MetaStock"));
        server_.route("/labels/vk/label10tag.txt",
                      TestHttpResponse::text("@http://pages.test/metastock.htm"));
    }

    // Runs the start-up with a short continuation; the splash stays open until it runs.
    void startUp(Hoofdform& w, int delayMs = 150) {
        shell::StartupOptions options;
        options.continuationDelayMs = delayMs;
        w.startUp(options);
    }

    // An opener that records the requests and shows a ToolWindow for the windows that live
    // inside the main window.
    void recordOpens(Hoofdform& w, std::initializer_list<Window> windows) {
        for (Window window : windows)
            w.setWindowOpener(window, [this, &w](const shell::OpenRequest& r) {
                opened_.push_back(r);
                // A null format is recorded as an empty string, so codes_ holds one entry for each
                // open.
                codes_.push_back(r.exportFormat.isNull() ? QString() : QString(r.exportFormat));
                if (r.window == Window::CurrentDownloader ||
                    r.window == Window::HistoryDownloader || r.window == Window::ListWindow)
                    w.addChildWindow(new ToolWindow(ToolWindow::Agrees), r.window)->show();
            });
    }

    std::vector<shell::OpenRequest> opened_;
    std::vector<QString> codes_;
};

// The label handler runs when the request arrives and records whether, at that moment, the
// continuation had already run and the splash was gone.
TEST_F(MainWindow, StartUpWithTheSplashLeftOpen) {
    bool continuedBeforeLabels = false;
    Hoofdform* main = nullptr;
    server_.routeHandler("/labels/vk/label10.txt", [&](const TestHttpRequest&) {
        // main is still null until the window exists, so it is checked first.
        continuedBeforeLabels = main && main->startupContinued() && !main->splash();
        return TestHttpResponse::text("@Set up @MetaStock");
    });
    // The stored download date is what decides whether Resume is shown; the existing comment below
    // calls this date "never downloaded".
    data::saveSetting("datum", "01/01/1900");
    Hoofdform w;
    main = &w;
    startUp(w);

    // The continuation timer's interval is the delay passed to startUp.
    EXPECT_EQ(w.timer1()->interval(), 150);
    EXPECT_TRUE(w.startupContinued());
    EXPECT_TRUE(continuedBeforeLabels);  // splash closed and getting-started open first
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.windowState() & Qt::WindowMaximized);
    ASSERT_NE(w.gettingStarted(), nullptr);
    EXPECT_EQ(data::getSetting("label10", ""), "Set up MetaStock");
    EXPECT_EQ(data::getSetting("label10tag", ""), "http://pages.test/metastock.htm");
    EXPECT_EQ(data::g().defaultHistoryDate, QDate(2041, 3, 14));  // the day before the test clock
    EXPECT_EQ(data::g().appTitle, "Velkaron");
    EXPECT_EQ(w.windowTitle(), "Velkaron");
    // Never downloaded: Resume and its separator are hidden; Forex is shown.
    EXPECT_FALSE(w.action("mnuResume")->isVisible());
    EXPECT_FALSE(w.action("mnuDelDownload")->isVisible());
    EXPECT_TRUE(w.action("mnuForex")->isVisible());
    EXPECT_TRUE(w.action("onzin")->isVisible());
    grab(&w, "mainwindow");
}

// The timer fires 100 ms into startUp, while the splash is still up; it checks the 3 s single-shot
// continuation and then closes the splash so that startUp can return.
TEST_F(MainWindow, TheDefaultContinuationWaitsThreeSeconds) {
    Hoofdform w;
    shell::StartupOptions options;
    QTimer::singleShot(100, [&] {
        EXPECT_EQ(w.timer1()->interval(), 3000);
        EXPECT_TRUE(w.timer1()->isSingleShot());
        EXPECT_TRUE(w.timer1()->isActive());
        ASSERT_NE(w.splash(), nullptr);
        w.splash()->closeButton()->click();
    });
    w.startUp(options);
    // startUp returns long before 3 s, so the continuation has not run yet; the timer is then
    // restarted at zero to let it run.
    EXPECT_FALSE(w.startupContinued());
    w.timer1()->setInterval(0);
    w.timer1()->start();
    EXPECT_TRUE(waitFor([&] { return w.startupContinued(); }));
}

// The splash is closed at 50 ms, but the continuation still waits for its full 400 ms delay. The
// label answer is delayed by 600 ms so the continuation's work overlaps that download.
TEST_F(MainWindow, SplashClosedEarlyTheContinuationStillRunsOnceLater) {
    data::saveSetting("datum", "12/01/2026");
    server_.route("/labels/vk/label10.txt", [] {
        TestHttpResponse r = TestHttpResponse::text("@Late");
        r.delayMs = 600;  // the continuation comes during this download's yields
        return r;
    }());
    Hoofdform w;
    QElapsedTimer clock;
    clock.start();
    qint64 splashClosedAt = -1, continuedAt = -1;
    QTimer::singleShot(50, [&] {
        ASSERT_NE(w.splash(), nullptr);
        splashClosedAt = clock.elapsed();
        w.splash()->closeButton()->click();
    });
    // Records when the continuation timer fires, relative to the same clock as the splash close.
    QObject::connect(w.timer1(), &QTimer::timeout, [&] { continuedAt = clock.elapsed(); });
    startUp(w, 400);
    ASSERT_TRUE(waitFor([&] { return w.startupContinued(); }));
    EXPECT_GE(splashClosedAt, 0);
    // 395 rather than 400 leaves a few milliseconds of slack for timer accuracy.
    EXPECT_GE(continuedAt, 395);
    EXPECT_NE(w.gettingStarted(), nullptr);
    EXPECT_EQ(data::getSetting("label10", ""), "Late");
    EXPECT_TRUE(w.action("mnuResume")->isVisible());  // a download date is stored
    // Once only: the getting-started window is not opened a second time.
    w.timer1()->start(0);
    platform::yieldEvents();
    EXPECT_EQ(w.mdiArea()->subWindowList().size(), 1);
}

// The main window closed before the start-up's continuation ran: with the splash still open,
// after it was closed, and while the continuation opens the getting-started window (its
// centring yields to the events). Nothing of the start-up runs on the closed window.
TEST_F(MainWindow, NoStartUpStepRunsOnceTheMainWindowClosed) {
    enum When { SplashOpen, SplashClosed, DuringContinuation };
    for (When when : {SplashOpen, SplashClosed, DuringContinuation}) {
        Hoofdform w;
        int closedSignals = 0;
        QObject::connect(&w, &Hoofdform::closed, [&] { ++closedSignals; });
        if (when == SplashOpen) {
            // &w is the timer's context object, so Qt drops the lambda if w is destroyed before it
            // fires.
            QTimer::singleShot(30, &w, [&w] { w.close(); });
        } else if (when == SplashClosed) {
            QTimer::singleShot(30, &w, [&w] {
                w.splash()->closeButton()->click();
                w.close();
            });
        } else {
            // Queued at the continuation's timeout: it runs inside the continuation's yields.
            QObject::connect(w.timer1(), &QTimer::timeout, &w,
                             [&w] { QTimer::singleShot(0, &w, [&w] { w.close(); }); });
        }
        startUp(w, 150);
        // A predicate that is never true makes this a plain 300 ms wait, well past the 150 ms
        // continuation.
        waitFor([] { return false; }, 300);  // past the continuation's time
        EXPECT_TRUE(w.hasClosed()) << when;
        EXPECT_EQ(closedSignals, 1) << when;
        EXPECT_FALSE(w.isVisible()) << when;
        EXPECT_EQ(w.splash(), nullptr) << when;
        EXPECT_EQ(w.gettingStarted(), nullptr) << when;
        EXPECT_EQ(w.startupContinued(), when == DuringContinuation) << when;
        // Only a close during the continuation may have reached the label downloads.
        if (when != DuringContinuation) {
            EXPECT_EQ(server_.requestCount(), 0) << when;
        }
    }
}

// An HTML page and an empty answer both fail the leading "@" rule. The label keeps its old value,
// and label10tag stays unset, so the default "none" comes back.
TEST_F(MainWindow, LabelAnswersThatDoNotBeginWithAtChangeNothing) {
    data::saveSetting("label10", "kept");
    server_.route("/labels/vk/label10.txt", TestHttpResponse::html("<html>proxy</html>"));
    server_.route("/labels/vk/label10tag.txt", TestHttpResponse::text(""));
    Hoofdform w;
    startUp(w, 0);
    EXPECT_EQ(data::getSetting("label10", ""), "kept");
    EXPECT_EQ(data::getSetting("label10tag", "none"), "none");
}

// For both editions, the stored help-menu captions and the app title come from editionTexts, while
// the window title is the same for both.
TEST_F(MainWindow, EditionCaptionsOfTheHelpMenu) {
    for (int edition : {data::kEditionVelkaron, data::kEditionMirandex}) {
        data::g().edition = edition;
        Hoofdform w;
        startUp(w, 0);
        const shell::EditionTexts texts = shell::editionTexts(edition);
        EXPECT_EQ(w.storedCaption("menuhelpweb"), texts.menuhelpweb);
        EXPECT_EQ(w.storedCaption("menuvelkaronhomepage"), texts.menuvelkaronhomepage);
        EXPECT_EQ(w.storedCaption("menucheck"), texts.menucheck);
        EXPECT_EQ(w.storedCaption("menuhelpabout"), texts.menuhelpabout);
        EXPECT_EQ(data::g().appTitle, texts.appTitle);
        EXPECT_EQ(w.windowTitle(), "Velkaron");
        // The mark-up becomes the image and the text.
        EXPECT_EQ(w.action("menuhelpabout")->text(),
                  menus::parseMenuCaption(texts.menuhelpabout, shell::kImageCount).text);
        // The image mark-up in the caption becomes the item's icon, so the icon is set while the
        // text carries no mark-up.
        EXPECT_FALSE(w.action("menuhelpabout")->icon().isNull());
        // Each iteration closes its window before the next one is built.
        w.close();
    }
}

// The menu store exists only from startUp to close. Captions keep their "{img:n}" mark-up in a
// property, while the action text has it stripped.
TEST_F(MainWindow, OwnerDrawnMenusFromStartUpToClose) {
    Hoofdform w;
    EXPECT_EQ(menus::menuStore(&w), nullptr);
    startUp(w, 0);
    menus::clsMyMenu* store = menus::menuStore(&w);
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->TotalIcons(), shell::kImageCount);
    EXPECT_FALSE(w.menuBar()->isNativeMenuBar());
    QMenu* formats = w.menuexportformat();
    QAction* amibroker = w.action("menuamibroker");
    EXPECT_EQ(amibroker->property(menus::kCaptionProperty).toString(), "{img:12}&Amibroker");
    EXPECT_EQ(amibroker->text(), "&Amibroker");

    // Opened, the popup's items carry their images; a format switched on shows image 13 the
    // next time the popup opens.
    const auto openAndClose = [&] {
        formats->popup(w.mapToGlobal(QPoint(20, 20)));
        EXPECT_TRUE(QTest::qWaitFor([&] { return formats->isVisible(); }));
        formats->hide();
        QApplication::processEvents();
    };
    openAndClose();
    // The test expects image 12 for a format that is off and image 13 once setSwitched and
    // refreshExportCaptions have turned it on.
    ASSERT_TRUE(store->SetMenuID(amibroker, formats, false));
    EXPECT_EQ(store->Icon(), 12);
    w.exportMenu().setSwitched('A', true);
    w.refreshExportCaptions();
    openAndClose();
    ASSERT_TRUE(store->SetMenuID(amibroker, formats, false));
    EXPECT_EQ(store->Icon(), 13);
    // The Tools popup leaves its hidden items out.
    QMenu* tools = w.menu("mnuTools");
    // The popup is prepared first; hidden mnuSync is then left out, while menuCompact is found
    // with image 16.
    menus::prepareMenuPopup(tools);
    EXPECT_FALSE(store->SetMenuID(w.action("mnuSync"), tools, false));
    EXPECT_TRUE(store->SetMenuID(w.action("menuCompact"), tools, false));
    EXPECT_EQ(store->Icon(), 16);

    w.close();
    // Closing detaches the store, and the popup's style goes back to the application style.
    EXPECT_EQ(menus::menuStore(&w), nullptr);
    EXPECT_EQ(formats->style(), QApplication::style());
}

// beforeStep is called before each step, starting at step 3. Step 9 fails, Retry repeats it once,
// and Abort then ends the sequence, so the recorded steps are 3 to 8, then 9 twice.
TEST_F(MainWindow, AFailingStartUpStepAskedAndAbortEndsTheSequence) {
    shell::StartupOptions options;
    options.continuationDelayMs = 0;
    std::vector<int> asked;
    options.beforeStep = [&](int step) {
        asked.push_back(step);
        return step == 9 ? platform::Status::error(53, "File not found") : platform::Status();
    };
    // Answers are taken in order: the first failure gets Retry, the second gets Abort.
    dialogs().answer(platform::Answer::Retry);
    dialogs().answer(platform::Answer::Abort);
    Hoofdform w;
    w.startUp(options);
    EXPECT_EQ(asked, (std::vector<int>{3, 4, 5, 6, 7, 8, 9, 9}));
    EXPECT_FALSE(w.startupContinued());  // the timer was never started
    EXPECT_TRUE(w.isVisible());          // shown all the same
    EXPECT_EQ(server_.requestCount(), 0);
    // One Abort/Retry/Ignore message is shown for each failure of step 9.
    ASSERT_EQ(dialogs().shown().size(), 2u);
    EXPECT_EQ(dialogs().shown()[0].buttons, platform::Buttons::AbortRetryIgnore);
}

TEST_F(MainWindow, TheFullMenuTable) {
    Hoofdform w;
    const char* const visible[] = {"menufile",
                                   "menuExport",
                                   "menuImport",
                                   "menuexit",
                                   "mnuView",
                                   "mnuSmallIcons",
                                   "mnuLargeIcons",
                                   "mnuGetstart",
                                   "mnuTools",
                                   "mnuEasy",
                                   "menuOptions",
                                   "menuCompact",
                                   "menuTickersearch",
                                   "mnuS",
                                   "menudownload",
                                   "menudownloadnow",
                                   "menuhistory",
                                   "mnuResume",
                                   "Daily",
                                   "mnuPortfolio",
                                   "menustocklistopen",
                                   "menuNames",
                                   "menuView",
                                   "menuexportformat",
                                   "menuhelp",
                                   "menuhelpcontents",
                                   "menuhelpsupport",
                                   "menuhelpweb",
                                   "menuvelkaronhomepage",
                                   "menucheck",
                                   "mnuHelpfiles",
                                   "menuhelpabout"};
    for (const char* name : visible) {
        ASSERT_NE(w.action(name), nullptr) << name;
        EXPECT_TRUE(w.action(name)->isVisible()) << name;
    }
    for (const char* name :
         {"ww23", "mnuSync", "mnuFundamental", "zom2", "menuhelpfaq", "onzin", "mnuForex"}) {
        ASSERT_NE(w.action(name), nullptr) << name;
        EXPECT_FALSE(w.action(name)->isVisible()) << name;
    }
    // These three items exist, but their visibility is not checked.
    for (const char* name : {"mnuResearch", "mnuNews", "mnuOptions"})
        EXPECT_NE(w.action(name), nullptr) << name;
    EXPECT_EQ(w.storedCaption("mnuSync"),
              "S&ynchronize symbols of markets on line with local database");
    // The stored caption keeps "{img:18}" while the action text drops it; the leading "!" of
    // mnuHelpfiles is not mark-up and stays in both.
    EXPECT_EQ(w.storedCaption("menuExport"), "{img:18}&Export Symbols");
    EXPECT_EQ(w.action("menuExport")->text(), "&Export Symbols");
    EXPECT_EQ(w.storedCaption("mnuHelpfiles"), "!Check for &Help files Update");
    EXPECT_EQ(w.action("mnuHelpfiles")->text(), "!Check for &Help files Update");

    // Export format items in menu order; Update Market items.
    QStringList formats;
    for (QAction* a : w.menuexportformat()->actions()) formats << a->objectName();
    EXPECT_EQ(formats, QStringList({"menuamibroker", "menumetastock", "menustockguru", "MenuPRN",
                                    "menuascii", "menukbf", "menuexcel", "menuVision",
                                    "menuVikingen", "menuADV", "menuGet"}));
    QStringList markets;
    for (QAction* a : w.menu("mnuS")->actions()) markets << a->text();
    EXPECT_EQ(markets, QStringList({"Amsterdam", "Athens", "Brussels", "Helsinki", "Lisbon",
                                    "Paris", "Stockholm", "ASX Australia"}));
    // Each top-level popup is opened and captured as a screenshot.
    for (const char* name : {"menufile", "mnuView", "mnuTools", "menudownload", "mnuPortfolio",
                             "menuexportformat", "menuhelp"}) {
        w.menu(name)->popup(QPoint(0, 0));
        grab(w.menu(name), QString("menu-") + name);
        w.menu(name)->close();
    }
    // No menu item has a shortcut key.
    for (QAction* a : w.findChildren<QAction*>()) EXPECT_TRUE(a->shortcut().isEmpty());
}

// Walks a menu and its submenus: the items, without separators and submenus.
void collectItems(const QMenu* menu, std::vector<QAction*>& items) {
    for (QAction* a : menu->actions()) {
        if (a->isSeparator()) continue;
        if (a->menu())
            collectItems(a->menu(), items);
        else
            items.push_back(a);
    }
}

// Every leaf item maps to a command whose name equals the item's object name, and no command
// appears twice. Because seen then has the size of allCommands, every command also has exactly one
// item.
TEST_F(MainWindow, EveryMenuItemRunsTheCommandOfItsName) {
    Hoofdform w;
    std::vector<QAction*> items;
    for (QAction* top : w.menuBar()->actions()) collectItems(top->menu(), items);
    std::set<shell::Command> seen;
    for (QAction* item : items) {
        const std::optional<shell::Command> command = w.commandOf(item);
        ASSERT_TRUE(command.has_value()) << item->objectName().toStdString();
        EXPECT_EQ(shell::commandName(*command), item->objectName());
        EXPECT_TRUE(seen.insert(*command).second) << item->objectName().toStdString();
    }
    // Every command has its one item, and the toolbar runs none of its own.
    EXPECT_EQ(seen.size(), shell::allCommands().size());
    // Toolbar positions 1 to 13 map either to no command (separators and the menu button) or to
    // one that a menu item already runs.
    for (int position = 1; position <= 13; ++position) {
        const std::optional<shell::Command> command = shell::toolbarCommand(position);
        EXPECT_TRUE(!command || seen.count(*command)) << position;
    }
    // Popups and the "zom4" action run no command.
    for (const char* notAnItem : {"menufile", "mnuS", "zom4"})
        EXPECT_FALSE(w.commandOf(w.action(notAnItem)).has_value()) << notAnItem;
}

// Switching a format on changes only that item's image, from 12 to 13; other items keep 12, and
// the on state is never shown as a check mark.
TEST_F(MainWindow, ExportFormatCaptionsFollowTheSwitches) {
    Hoofdform w;
    EXPECT_EQ(w.storedCaption("menumetastock"), "{img:12}&Metastock");
    w.exportMenu().setSwitched('M', true);
    w.refreshExportCaptions();
    EXPECT_EQ(w.storedCaption("menumetastock"), "{img:13}&Metastock");
    EXPECT_EQ(w.storedCaption("menuGet"), "{img:12}A&dvanced Get");
    EXPECT_EQ(w.action("menumetastock")->text(), "&Metastock");
    EXPECT_FALSE(w.action("menumetastock")->isChecked());
}

// Every settings load (the start's, and the one after each Easy Configuration run) shows the
// stored formats wherever the program shows them: the Export format marks and the
// getting-started window's MetaStock and Advanced GET links.
TEST_F(MainWindow, EachSettingsLoadShowsTheStoredFormats) {
    const auto storeSwitchedOn = [](std::initializer_list<const char*> on) {
        const QStringList all = {"selectexcel", "selectmetastock", "selectamibroker",
                                 "selectprn",   "selectstockguru", "select1",
                                 "select2",     "select7",         "select8",
                                 "select10",    "select12"};
        platform::DbParams values;
        for (const QString& column : all)
            values.emplace_back(std::find(on.begin(), on.end(), column) != on.end());
        platform::Database db;
        ASSERT_TRUE(data::openProgramDatabase(db).ok());
        const platform::Status st = data::writeSettingsRow(db, all, values);
        ASSERT_TRUE(st.ok()) << st.toString().toStdString();
    };
    Hoofdform w;
    // The main window is sized and shown so that the getting-started window can open inside it.
    w.resize(1000, 700);
    w.show();
    platform::yieldEvents();
    w.showGettingStarted();
    shell::frmTip* tip = w.gettingStarted();
    ASSERT_NE(tip, nullptr);
    // The link's normal colour is recorded before any load, to compare with later.
    const QColor text = tip->buttonTextColour();
    // The first load brings the schema to its state after start-up, so writeSettingsRow finds
    // every column.
    data::openDatabaseAndLoadSettings();  // the schema as the start leaves it

    storeSwitchedOn({"select1", "selectmetastock"});  // ASCII and MetaStock
    data::openDatabaseAndLoadSettings();
    EXPECT_EQ(w.storedCaption("menuascii"), "{img:13}AS&CII-format (CSV)");
    EXPECT_EQ(w.storedCaption("menumetastock"), "{img:13}&Metastock");
    EXPECT_EQ(w.storedCaption("menukbf"), "{img:12}&KBF-format");
    // Label10 follows selectmetastock and Label12 follows select12, as the second load, with the
    // two choices swapped, confirms.
    EXPECT_EQ(tip->link("Label10")->colour(), shell::frmTip::chosenColour());
    EXPECT_EQ(tip->link("Label12")->colour(), text);

    // A wizard run chose KBF and Advanced GET only, and the settings are loaded again.
    storeSwitchedOn({"select2", "select12"});
    data::openDatabaseAndLoadSettings();
    EXPECT_EQ(w.storedCaption("menukbf"), "{img:13}&KBF-format");
    EXPECT_EQ(w.storedCaption("menuGet"), "{img:13}A&dvanced Get");
    EXPECT_EQ(w.storedCaption("menuascii"), "{img:12}AS&CII-format (CSV)");
    EXPECT_EQ(w.storedCaption("menumetastock"), "{img:12}&Metastock");
    for (const shell::ExportMenuItem& item : w.exportMenu().items())
        EXPECT_FALSE(w.action(item.name)->isChecked()) << item.name.toStdString();
    EXPECT_EQ(tip->link("Label10")->colour(), text);
    EXPECT_EQ(tip->link("Label12")->colour(), shell::frmTip::chosenColour());
}

TEST_F(MainWindow, ExportFormatItemsSetTheCodeAndOpenTheLocationDialog) {
    Hoofdform w;
    // With no ExportLocation opener set, the item is disabled and triggering it does nothing; once
    // an opener is set, every format item is enabled.
    EXPECT_FALSE(w.action("menumetastock")->isEnabled());
    w.action("menumetastock")->trigger();  // disabled: nothing
    recordOpens(w, {Window::ExportLocation});
    const std::pair<const char*, const char*> items[] = {
        {"menuamibroker", "A"}, {"menumetastock", "M"}, {"menustockguru", "S"}, {"MenuPRN", "P"},
        {"menuascii", "C"},     {"menukbf", "K"},       {"menuexcel", "E"},     {"menuVision", "V"},
        {"menuVikingen", "I"},  {"menuADV", "G"},       {"menuGet", "D"}};
    // Each format item sends exactly one code letter with its open request.
    for (const auto& [name, code] : items) {
        codes_.clear();
        ASSERT_TRUE(w.action(name)->isEnabled()) << name;
        w.action(name)->trigger();
        EXPECT_EQ(codes_, std::vector<QString>{code}) << name;
    }
}

TEST_F(MainWindow, CommandsHandTheirWindowsWhatTheyRead) {
    Hoofdform w;
    recordOpens(w, {Window::CurrentDownloader, Window::Scheduler, Window::HistoryDownloader,
                    Window::UpdateMarket, Window::Preferences, Window::Search, Window::ImportWindow,
                    Window::ExportWindow, Window::ListNames, Window::Wizard, Window::Forex,
                    Window::Synchroniser});
    // Market items pass their market name; the Australia item passes "ASX".
    w.action("mnuAustralia")->trigger();
    w.action("mnuParis")->trigger();
    ASSERT_EQ(opened_.size(), 2u);
    EXPECT_EQ(opened_[0].window, Window::UpdateMarket);
    EXPECT_EQ(opened_[0].market, "ASX");
    EXPECT_EQ(opened_[1].market, "Paris");

    opened_.clear();
    // Daily opens the current downloader in scheduler mode and maximises the main window.
    w.action("Daily")->trigger();
    ASSERT_EQ(opened_.size(), 1u);
    EXPECT_EQ(opened_[0].window, Window::CurrentDownloader);
    EXPECT_TRUE(opened_[0].schedulerMode);
    EXPECT_TRUE(w.windowState() & Qt::WindowMaximized);
    // The open downloader is closed and its close processed first, since a second downloader
    // command is refused while one is open.
    w.childWindows(Window::CurrentDownloader).front()->close();
    platform::yieldEvents();
    w.action("menudownloadnow")->trigger();
    ASSERT_EQ(opened_.size(), 2u);
    EXPECT_FALSE(opened_[1].schedulerMode);

    const std::pair<const char*, Window> simple[] = {
        {"menuOptions", Window::Preferences}, {"menuTickersearch", Window::Search},
        {"mnuResearch", Window::Search},      {"menuImport", Window::ImportWindow},
        {"menuExport", Window::ExportWindow}, {"menuNames", Window::ListNames},
        {"mnuEasy", Window::Wizard},          {"mnuForex", Window::Forex},
        {"mnuSync", Window::Synchroniser}};
    for (const auto& [name, window] : simple) {
        opened_.clear();
        w.action(name)->trigger();
        ASSERT_EQ(opened_.size(), 1u) << name;
        EXPECT_EQ(opened_[0].window, window) << name;
    }
}

// While one downloader is open, the items and toolbar buttons of the other are disabled, and
// clicking a disabled button opens nothing.
TEST_F(MainWindow, TheDownloadersExcludeEachOtherInMenusAndToolbar) {
    Hoofdform w;
    recordOpens(w, {Window::CurrentDownloader, Window::Scheduler, Window::HistoryDownloader});
    EXPECT_TRUE(w.action("menuhistory")->isEnabled());
    EXPECT_TRUE(w.action("mnuResume")->isEnabled());
    w.action("menudownloadnow")->trigger();
    EXPECT_FALSE(w.action("menuhistory")->isEnabled());
    EXPECT_FALSE(w.toolbarAction(7)->isEnabled());
    EXPECT_FALSE(w.action("mnuResume")->isEnabled());
    w.Toolbar2_ButtonClick(7);  // disabled: nothing opens
    EXPECT_EQ(opened_.size(), 1u);
    w.childWindows(Window::CurrentDownloader).front()->close();
    // Events must be processed before the close is seen and the items are enabled again.
    platform::yieldEvents();
    EXPECT_TRUE(w.action("menuhistory")->isEnabled());

    // Button 7 opens the history downloader, which disables the current downloader, Daily, buttons
    // 6 and 8, and Resume.
    w.Toolbar2_ButtonClick(7);
    EXPECT_FALSE(w.action("menudownloadnow")->isEnabled());
    EXPECT_FALSE(w.action("Daily")->isEnabled());
    EXPECT_FALSE(w.toolbarAction(6)->isEnabled());
    EXPECT_FALSE(w.toolbarAction(8)->isEnabled());
    EXPECT_FALSE(w.action("mnuResume")->isEnabled());
}

// With the clock on a Monday, a stored date one day later than the second one opens the current
// downloader; the earlier date opens the history downloader with resumeDownload set.
TEST_F(MainWindow, ResumeOpensTheDownloaderThatFitsTheLastDate) {
    Hoofdform w;
    recordOpens(w, {Window::CurrentDownloader, Window::HistoryDownloader});
    clock().set(QDateTime(QDate(2031, 3, 10), QTime(9, 0)));  // a Monday
    data::saveSetting("datum", "03/07/2031");
    w.action("mnuResume")->trigger();
    ASSERT_EQ(opened_.size(), 1u);
    EXPECT_EQ(opened_[0].window, Window::CurrentDownloader);
    EXPECT_FALSE(opened_[0].schedulerMode);
    w.childWindows(Window::CurrentDownloader).front()->close();
    platform::yieldEvents();

    data::saveSetting("datum", "03/06/2031");
    w.action("mnuResume")->trigger();
    ASSERT_EQ(opened_.size(), 2u);
    EXPECT_EQ(opened_[1].window, Window::HistoryDownloader);
    EXPECT_TRUE(opened_[1].resumeDownload);
}

// Button 4 closes the open list window before opening its own, so only one list window remains,
// now with viewComponents set.
TEST_F(MainWindow, OneListWindowAtATime) {
    Hoofdform w;
    recordOpens(w, {Window::ListWindow});
    w.menustocklistopen_Click();
    w.Toolbar2_ButtonClick(4);  // View components closes List management first
    platform::yieldEvents();
    ASSERT_EQ(opened_.size(), 2u);
    EXPECT_FALSE(opened_[0].viewComponents);
    EXPECT_TRUE(opened_[1].viewComponents);
    EXPECT_EQ(w.childWindows(Window::ListWindow).size(), 1u);
}

TEST_F(MainWindow, ToolbarButtonsCaptionsAndDispatch) {
    Hoofdform w;
    const std::pair<int, const char*> tips[] = {
        {1, "List Management"},    {2, "Search Symbol"},
        {3, "Export Format"},      {4, "View Components of Index"},
        {6, "Current Downloader"}, {7, "Historical Downloader"},
        {8, "Scheduler"},          {10, "Update"},
        {11, "Support"},           {13, "Help"}};
    // "l" shows captions and "s" clears them; tooltips stay in both modes.
    QString mode = "l";
    w.setToolbarCaptions(mode);
    for (const auto& [position, tip] : tips) {
        EXPECT_EQ(w.toolbarAction(position)->toolTip(), tip) << position;
        EXPECT_EQ(w.toolbarAction(position)->text(), shell::toolbarCaption(position));
        EXPECT_FALSE(w.toolbarAction(position)->icon().isNull()) << position;
    }
    // Positions 5, 9 and 12 are separators.
    for (int separator : {5, 9, 12}) EXPECT_TRUE(w.toolbarAction(separator)->isSeparator());
    mode = "s";
    w.setToolbarCaptions(mode);
    EXPECT_EQ(w.toolbarAction(1)->text(), "");
    EXPECT_EQ(w.toolbarAction(1)->toolTip(), "List Management");

    // Button 3: the arrow carries the Export format menu; its body does nothing.
    auto* button = qobject_cast<QToolButton*>(w.toolbar2()->widgetForAction(w.toolbarAction(3)));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->menu(), w.menuexportformat());
    EXPECT_EQ(button->popupMode(), QToolButton::MenuButtonPopup);
    w.Toolbar2_ButtonClick(3);
    EXPECT_TRUE(shell_->urlsOpened().empty());

    w.Toolbar2_ButtonClick(11);
    ASSERT_EQ(shell_->urlsOpened().size(), 1u);
    EXPECT_EQ(shell_->urlsOpened()[0], server_.url("/cgi-bin/support/pdesk.cgi"));
    w.Toolbar2_ButtonClick(13);
    ASSERT_EQ(shell_->helpOpened().size(), 1u);
    // Help opens topic 10, the main window's page.
    EXPECT_EQ(shell_->helpOpened()[0].topic, 10);
}

// After button 6, the current downloader stays open as a child, so button 7 opens nothing. Button
// 8 opens that same downloader again, in scheduler mode. Separators open nothing.
TEST_F(MainWindow, EveryToolbarButtonRunsItsCommand) {
    Hoofdform w;
    recordOpens(w, {Window::ListWindow, Window::Search, Window::CurrentDownloader,
                    Window::Scheduler, Window::HistoryDownloader, Window::ProgramUpdate});
    server_.route("/update/new/mirversion.txt", TestHttpResponse::text("6.0"));
    const std::pair<int, Window> buttons[] = {
        {1, Window::ListWindow},
        {2, Window::Search},
        {4, Window::ListWindow},
        {6, Window::CurrentDownloader},
        {7, Window::None},               // current downloader open
        {8, Window::CurrentDownloader},  // the scheduler: the same window
        {5, Window::None},
        {9, Window::None},
        {12, Window::None}};
    for (const auto& [position, window] : buttons) {
        opened_.clear();
        w.Toolbar2_ButtonClick(position);
        if (window == Window::None) {
            EXPECT_TRUE(opened_.empty()) << position;
        } else {
            ASSERT_EQ(opened_.size(), 1u) << position;
            EXPECT_EQ(opened_[0].window, window) << position;
            EXPECT_EQ(opened_[0].schedulerMode, position == 8);
            EXPECT_EQ(opened_[0].viewComponents, position == 4);
        }
    }
    // The server announces 6.0, which is not newer than the running version, so only the "no
    // updates" message appears.
    w.Toolbar2_ButtonClick(10);  // nothing newer announced
    ASSERT_EQ(dialogs().shown().size(), 1u);
    EXPECT_EQ(dialogs().shown()[0].text, "No Updates available yet");
}

TEST_F(MainWindow, ViewItemsAndTheWidthRule) {
    Hoofdform w;
    w.show();
    platform::yieldEvents();
    w.action("mnuSmallIcons")->trigger();
    EXPECT_EQ(data::getSetting("toolbar", ""), "False");
    EXPECT_EQ(w.toolbarAction(1)->text(), "");
    // The width rule can hide captions, but it never brings them back while small icons are
    // chosen.
    w.toolbarForWidth(801);  // wide, but small icons chosen: the captions stay off
    EXPECT_EQ(w.toolbarAction(1)->text(), "");

    w.action("mnuLargeIcons")->trigger();
    EXPECT_EQ(data::getSetting("toolbar", ""), "True");
    EXPECT_EQ(w.toolbarAction(1)->text(), "Lists");
    // Captions show only above 800 pixels, the 12000-twip limit at 15 twips a pixel: 800 and 799
    // hide them, 801 shows them.
    w.toolbarForWidth(800);  // exactly 12000 twips
    EXPECT_EQ(w.toolbarAction(1)->text(), "");
    w.toolbarForWidth(801);
    EXPECT_EQ(w.toolbarAction(6)->text(), "Cur.quotes");
    w.toolbarForWidth(799);
    EXPECT_EQ(w.toolbarAction(6)->text(), "");
}

TEST_F(MainWindow, HelpAndWebItems) {
    data::g().edition = data::kEditionMirandex;
    Hoofdform w;
    w.action("menuvelkaronhomepage")->trigger();
    w.action("menuhelpsupport")->trigger();
    // Community is hidden but still runnable, and, like the homepage item, it opens the server's
    // root address in the browser.
    w.runCommand(shell::Command::Community);  // hidden, and it goes to the browser only
    EXPECT_EQ(shell_->urlsOpened(), (std::vector<QString>{"http://" + server_.hostPort(),
                                                          server_.url("/cgi-bin/support/pdesk.cgi"),
                                                          "http://" + server_.hostPort()}));
    EXPECT_TRUE(shell_->filesOpened().empty());
    w.action("menuhelpcontents")->trigger();
    ASSERT_EQ(shell_->helpOpened().size(), 1u);
    EXPECT_EQ(shell_->helpOpened()[0].topic, 10);
    EXPECT_TRUE(dialogs().shown().empty());

    // No browser starts: each link says so and shows its address.
    shell_->refuseOpens(true);
    w.action("menuhelpsupport")->trigger();
    w.runCommand(shell::Command::Community);
    ASSERT_EQ(dialogs().shown().size(), 2u);
    EXPECT_TRUE(dialogs().shown()[0].text.startsWith("The address could not be opened"));
    EXPECT_TRUE(dialogs().shown()[0].text.contains(server_.url("/cgi-bin/support/pdesk.cgi")));
    EXPECT_TRUE(dialogs().shown()[1].text.contains("http://" + server_.hostPort()));
}

// F1 in the main window opens its page whatever control has the focus, and so does F1 in the
// getting-started window, whose help link opens the same page. A window inside with a page of
// its own keeps its F1; one without opens the main window's page.
TEST_F(MainWindow, F1OpensTheMainWindowsPageUnlessTheWindowInsideHasItsOwn) {
    Hoofdform w;
    w.resize(1000, 700);
    w.show();
    platform::yieldEvents();
    w.showGettingStarted();
    shell::frmTip* tip = w.gettingStarted();
    ASSERT_NE(tip, nullptr);
    auto* options = new shell::frmOptions;
    w.addChildWindow(options)->show();
    auto* plain = new QLineEdit;
    w.addChildWindow(plain)->show();
    platform::yieldEvents();

    // Each case pairs the widget pressed with the help topic expected and the window named as its
    // owner. The options window has its own topic 40, while the plain line edit falls back to the
    // main window's topic 10.
    const struct {
        QWidget* pressedOn;
        qint32 topic;
        QWidget* owner;
    } cases[] = {
        {&w, 10, &w},    {w.mdiArea(), 10, &w},   {w.toolbar2(), 10, &w},
        {tip, 10, tip},  {tip->cmdOK(), 10, tip}, {options->findChild<QComboBox*>(), 40, options},
        {plain, 10, &w},
    };
    for (const auto& c : cases) {
        const size_t before = shell_->helpOpened().size();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
        QCoreApplication::sendEvent(c.pressedOn, &press);
        ASSERT_EQ(shell_->helpOpened().size(), before + 1)
            << c.pressedOn->metaObject()->className();
        EXPECT_EQ(shell_->helpOpened().back().topic, c.topic);
        EXPECT_EQ(shell_->helpOpened().back().owner, c.owner);
    }
}

// 6.35 is no newer than the running version, so an information message appears; a help version of
// 0 is also reported as nothing new. Only the later answer of 7 opens the help-files window.
TEST_F(MainWindow, UpdateItemsSayWhenThereIsNothingNew) {
    data::g().appTitle = "Velkaron";
    Hoofdform w;
    recordOpens(w, {Window::ProgramUpdate, Window::HelpFilesUpdate});
    server_.route("/update/new/mirversion.txt", TestHttpResponse::text("6.35"));
    server_.route("/onlinehelp/mirhelp.txt", TestHttpResponse::text("0"));
    w.action("menucheck")->trigger();
    w.action("mnuHelpfiles")->trigger();
    ASSERT_EQ(dialogs().shown().size(), 2u);
    EXPECT_EQ(dialogs().shown()[0].text, "No Updates available yet");
    EXPECT_EQ(dialogs().shown()[0].icon, Icon::Information);
    EXPECT_EQ(dialogs().shown()[0].title, "Velkaron");
    EXPECT_EQ(dialogs().shown()[1].text, "There are no newer helpfiles available");
    EXPECT_TRUE(opened_.empty());

    server_.route("/onlinehelp/mirhelp.txt", TestHttpResponse::text("7"));
    w.action("mnuHelpfiles")->trigger();
    ASSERT_EQ(opened_.size(), 1u);
    EXPECT_EQ(opened_[0].window, Window::HelpFilesUpdate);
    EXPECT_EQ(opened_[0].helpVersion, 0);
}

// A version file that cannot be read is a failed check, with its reason, not "nothing new";
// No to the offered version ends the check without a further word.
TEST_F(MainWindow, UpdateItemsSayWhenTheCheckFailedAndNothingAfterNo) {
    data::g().appTitle = "Velkaron";
    Hoofdform w;
    recordOpens(w, {Window::ProgramUpdate, Window::HelpFilesUpdate});
    server_.route("/update/new/mirversion.txt", TestHttpResponse::text("gone", 503));
    server_.route("/onlinehelp/mirhelp.txt", TestHttpResponse::text("gone", 404));
    w.action("menucheck")->trigger();
    w.action("mnuHelpfiles")->trigger();
    ASSERT_EQ(dialogs().shown().size(), 2u);
    EXPECT_TRUE(dialogs().shown()[0].text.startsWith("The check for a new version failed:\r\n"));
    EXPECT_TRUE(dialogs().shown()[0].text.contains("503"))
        << dialogs().shown()[0].text.toStdString();
    EXPECT_EQ(dialogs().shown()[0].icon, Icon::Exclamation);
    EXPECT_TRUE(dialogs().shown()[1].text.startsWith("The check for new help files failed:\r\n"));
    EXPECT_TRUE(dialogs().shown()[1].text.contains("404"));
    EXPECT_TRUE(opened_.empty());

    dialogs().clear();
    server_.route("/update/new/mirversion.txt", TestHttpResponse::text("7.1"));
    // No to the offered 7.1 ends the check: only the question is shown, and nothing opens.
    dialogs().answer(platform::Answer::No);
    w.action("menucheck")->trigger();
    ASSERT_EQ(dialogs().shown().size(), 1u);
    EXPECT_EQ(dialogs().shown()[0].text,
              "There is a new version of Velkaron: 7.1 (this is 6.35)\r\nDownload now?");
    EXPECT_TRUE(opened_.empty());
}

// For both kinds of refusal, exit closes the willing windows on both sides of the refusing one,
// asks the busy one once, and keeps the main window open.
TEST_F(MainWindow, CloseProtocolClosesTheWillingAndStopsAtAnyRefusal) {
    for (ToolWindow::Mode refusing :
         {ToolWindow::RefusesWithMessage, ToolWindow::RefusesSilently}) {
        Hoofdform w;
        w.show();
        auto* willing = new ToolWindow(ToolWindow::Agrees);
        auto* busy = new ToolWindow(refusing);
        auto* other = new ToolWindow(ToolWindow::Agrees);
        QPointer<QMdiSubWindow> willingSub = w.addChildWindow(willing);
        w.addChildWindow(busy)->show();
        QPointer<QMdiSubWindow> otherSub = w.addChildWindow(other);
        willingSub->show();
        otherSub->show();

        w.action("menuexit")->trigger();
        platform::yieldEvents();
        EXPECT_TRUE(w.isVisible()) << refusing;  // the close was cancelled
        EXPECT_TRUE(willingSub.isNull());
        EXPECT_TRUE(otherSub.isNull());
        EXPECT_EQ(busy->asked, 1);
        EXPECT_EQ(w.mdiArea()->subWindowList().size(), 1);

        // A second close repeats the protocol; refused again.
        EXPECT_FALSE(w.closeAllWindows());
        EXPECT_EQ(busy->asked, 2);
        w.mdiArea()->subWindowList().front()->setAttribute(Qt::WA_DeleteOnClose);
        delete w.mdiArea()->subWindowList().front();
        // With the refusing child deleted, the main window closes.
        EXPECT_TRUE(w.close());
    }
}

// A window that can say whether it would refuse is asked before any window closes: its refusal
// closes none, so an update or a compact leaves the user's windows as they were.
TEST_F(MainWindow, ARefusalOfAWindowAskedFirstClosesNone) {
    struct AskedWindow : ToolWindow, data::CloseQuery {
        bool refuses = true;
        int queried = 0;
        AskedWindow() : ToolWindow(ToolWindow::Agrees) {}
        bool refusesToClose() override {
            ++queried;
            return refuses;
        }
    };
    Hoofdform w;
    w.show();
    auto* willing = new ToolWindow(ToolWindow::Agrees);
    auto* busy = new AskedWindow;
    QPointer<QMdiSubWindow> willingSub = w.addChildWindow(willing);
    willingSub->show();
    QPointer<QMdiSubWindow> busySub = w.addChildWindow(busy);
    busySub->show();

    EXPECT_FALSE(w.closeAllWindows());
    EXPECT_TRUE(data::g().closeRefused);
    ASSERT_FALSE(willingSub.isNull());
    EXPECT_TRUE(willingSub->isVisible());
    EXPECT_EQ(willing->asked, 0);
    EXPECT_EQ(busy->queried, 1);
    EXPECT_EQ(busy->asked, 0);

    busy->refuses = false;
    EXPECT_TRUE(w.closeAllWindows());
    // A closed child may be deleted or only hidden; either counts as closed.
    EXPECT_TRUE(willingSub.isNull() || willingSub->isHidden());
    EXPECT_TRUE(busySub.isNull() || busySub->isHidden());
}

// The refusal stops the compact window from opening even though the willing window was closed;
// only after the busy child is deleted does the compact window appear.
TEST_F(MainWindow, CompactDoesNotStartWhileAWindowRefusedToClose) {
    // Counts visible top-level compact windows, since the compact window opens outside the main
    // window.
    auto compactWindows = [] {
        int n = 0;
        for (QWidget* t : QApplication::topLevelWidgets())
            if (qobject_cast<data::CompactWindow*>(t) && t->isVisible()) ++n;
        return n;
    };
    Hoofdform w;
    w.show();
    auto* busy = new ToolWindow(ToolWindow::RefusesWithMessage);
    w.addChildWindow(busy)->show();
    QPointer<QMdiSubWindow> list = w.addChildWindow(new ToolWindow(ToolWindow::Agrees));
    list->show();
    w.action("menuCompact")->trigger();
    platform::yieldEvents();
    EXPECT_TRUE(list.isNull() || list->isHidden());  // the others closed all the same
    EXPECT_EQ(compactWindows(), 0);

    delete w.mdiArea()->subWindowList().front();
    w.action("menuCompact")->trigger();
    EXPECT_EQ(compactWindows(), 1);
}

}  // namespace
