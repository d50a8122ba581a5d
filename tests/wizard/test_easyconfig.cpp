#include <gtest/gtest.h>

#include <QMdiSubWindow>
#include <QWidget>
#include <memory>
#include <vector>

#include "data/globals.h"
#include "data/hosts.h"
#include "data/settings.h"
#include "download/autodownload.h"
#include "download/install.h"
#include "history/history.h"
#include "history/install.h"
#include "platform/events.h"
#include "shell/hoofdform.h"
#include "wizard/install.h"
#include "wizardtest.h"

using namespace wizard;

namespace {

class WizardRun : public TestEnv {
  protected:
    void SetUp() override {
        TestEnv::SetUp();
        installDatabase();
        exit_.emplace(fatalExitSeam(), &fatalCalls);
    }
    void TearDown() override {
        exit_.reset();
        TestEnv::TearDown();
    }

    int fatalCalls = 0;
    QWidget mainWindow;

  private:
    std::optional<platform::Scoped<RecordedExit>> exit_;
};

// Scripted pages: each showing takes the next action of the script. N Next, B Back, C Cancel,
// M Next with MetaStock ticked (formats page; any other action there unticks it), F Next with
// the page having found that the wizard cannot go on.
struct ScriptedPages {
    explicit ScriptedPages(const QString& script) : actions(script) {}
    QString actions;
    std::vector<int> met;
    std::vector<QWidget*> owners;
    std::vector<bool> running;  // easyConfigRunning while each page was shown
    std::function<void(int page, WizardState&)> onShow;

    WizardPages pages() {
        WizardPages p;
        for (int n = 1; n <= 9; ++n)
            p.pages[size_t(n)] = [this, n](WizardState& s, QWidget* owner) { show(n, s, owner); };
        return p;
    }
    void show(int page, WizardState& s, QWidget* owner) {
        met.push_back(page);
        owners.push_back(owner);
        running.push_back(data::g().easyConfigRunning);
        if (onShow) onShow(page, s);
        const QChar a = actions.isEmpty() ? QChar('N') : actions.front();
        actions.remove(0, 1);
        if (a == 'B') s.wizardBack = true;
        if (a == 'C') s.wizardCancelled = true;
        if (a == 'F') s.wizardFatal = true;
        if (page == 4) s.wizardMetastockChosen = a == 'M';
    }
};

// The page sequence for Next, Back and Cancel on every page, with MetaStock ticked or not.
TEST_F(WizardRun, PageSequence) {
    struct Case {
        const char* what;
        const char* actions;
        std::vector<int> pages;
        int fatal;
    };
    const Case cases[] = {
        {"Next throughout, no MetaStock", "", {1, 2, 3, 4, 6, 7, 8, 9}, 0},
        {"MetaStock ticked", "NNNM", {1, 2, 3, 4, 5, 6, 7, 8, 9}, 0},
        {"Back from the markets page", "NB", {1, 2, 1, 2, 3, 4, 6, 7, 8, 9}, 0},
        {"Back from the folder page", "NNB", {1, 2, 3, 2, 3, 4, 6, 7, 8, 9}, 0},
        {"Back from the formats page", "NNNB", {1, 2, 3, 4, 3, 4, 6, 7, 8, 9}, 0},
        {"Back from the version page", "NNNMB", {1, 2, 3, 4, 5, 4, 6, 7, 8, 9}, 0},
        {"Back twice", "NNNBB", {1, 2, 3, 4, 3, 2, 3, 4, 6, 7, 8, 9}, 0},
        {"Cancel on the introduction", "C", {1}, 0},
        {"Cancel on the markets page", "NC", {1, 2}, 0},
        {"Cancel on the folder page", "NNC", {1, 2, 3}, 0},
        {"Cancel on the formats page", "NNNC", {1, 2, 3, 4}, 0},
        {"Cancel on the version page", "NNNMC", {1, 2, 3, 4, 5}, 0},
        {"Cancel on the list set-up page", "NNNNC", {1, 2, 3, 4, 6}, 0},
        {"Cancel on the skip-download page", "NNNNNNC", {1, 2, 3, 4, 6, 7, 8}, 0},
        {"Fatal on the version page", "NNNMF", {1, 2, 3, 4, 5}, 1},
        {"Fatal on the list set-up page", "NNNNF", {1, 2, 3, 4, 6}, 1},
        // Only the version and list set-up pages' closes are checked for it.
        {"Fatal on the formats page", "NNNF", {1, 2, 3, 4, 6}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fatalCalls = 0;
        ScriptedPages script(QString::fromLatin1(c.actions));
        startEasyConfiguration(&mainWindow, script.pages());
        EXPECT_EQ(script.met, c.pages);
        EXPECT_EQ(fatalCalls, c.fatal);
        EXPECT_FALSE(data::g().easyConfigRunning);
        for (size_t i = 0; i < script.met.size(); ++i) {
            EXPECT_TRUE(script.running[i]);
            EXPECT_EQ(script.owners[i], script.met[i] == 9 ? nullptr : &mainWindow);
        }
    }
}

// A Back and a Cancel both set (the Back refused earlier on the page): the run stops.
TEST_F(WizardRun, CancelGoesBeforeBack) {
    ScriptedPages script("NN");
    script.onShow = [](int page, WizardState& s) {
        if (page == 3) s.wizardBack = s.wizardCancelled = true;
    };
    startEasyConfiguration(&mainWindow, script.pages());
    EXPECT_EQ(script.met, (std::vector<int>{1, 2, 3}));
}

// Before the first page the two addresses of the location file are set: the maker's web site,
// the own quote server as mirror; the main folder starts at its default.
TEST_F(WizardRun, StartState) {
    WizardState first;
    ScriptedPages script("C");
    script.onShow = [&](int, WizardState& s) { first = s; };
    startEasyConfiguration(&mainWindow, script.pages());
    EXPECT_EQ(first.packageBaseUrl, data::hostUrl(data::Host::MakerSite, "/mark/location.txt"));
    EXPECT_EQ(first.packageMirrorUrl,
              data::hostUrl(data::Host::OwnQuoteServer, "/mark/location.txt"));
    EXPECT_TRUE(first.packageBaseUrl.endsWith("/mark/location.txt"));
    EXPECT_NE(first.packageBaseUrl, first.packageMirrorUrl);
    EXPECT_EQ(first.wizardDataFolder, defaultDataFolder("Velkaron"));
}

// Two runs in a row: whatever the first left behind (answers, a pending Back, the fatal flag),
// the second starts fresh, so its version page's Next is no fatal end and its first Next on the
// markets page goes on.
TEST_F(WizardRun, EveryRunStartsFresh) {
    ScriptedPages dirty("NNNMF");
    dirty.onShow = [](int page, WizardState& s) {
        if (page != 5) return;
        s.wizardMarkets.fill(true);
        s.wizardFormats.fill(true);
        s.wizardMetastockVersion.fill(true);
        s.wizardListFailed.fill(true);
        s.wizardBack = true;
        s.wizardDataFolder = "/elsewhere";
        s.wizardFoldersCreated << "/elsewhere/x";
    };
    startEasyConfiguration(&mainWindow, dirty.pages());
    ASSERT_EQ(fatalCalls, 1);

    std::vector<WizardState> seen;
    ScriptedPages clean("NNNM");
    clean.onShow = [&](int, WizardState& s) { seen.push_back(s); };
    startEasyConfiguration(&mainWindow, clean.pages());
    EXPECT_EQ(clean.met, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(fatalCalls, 1);
    const WizardState& s = seen.front();
    EXPECT_EQ(s.wizardMarkets, WizardState{}.wizardMarkets);
    EXPECT_EQ(s.wizardFormats, WizardState{}.wizardFormats);
    EXPECT_EQ(s.wizardMetastockVersion, WizardState{}.wizardMetastockVersion);
    EXPECT_EQ(s.wizardListFailed, WizardState{}.wizardListFailed);
    EXPECT_FALSE(s.wizardBack || s.wizardCancelled || s.wizardFatal || s.wizardMetastockChosen);
    EXPECT_EQ(s.wizardDataFolder, defaultDataFolder("Velkaron"));
    EXPECT_TRUE(s.wizardFoldersCreated.isEmpty());
}

// The clean-up reloads the settings, whichever way the run ended: what a page wrote takes
// effect in the whole program.
TEST_F(WizardRun, CleanUpReloadsTheSettings) {
    for (const char* actions : {"C", "NNNNNNN"}) {
        SCOPED_TRACE(actions);
        data::editSettings([](data::Settings& s) { s.listNames[1].clear(); });
        ScriptedPages script(QString::fromLatin1(actions));
        script.onShow = [](int page, WizardState&) {
            if (page == 1) data::saveSetting("list1", "Dow Jones Industrial");
        };
        startEasyConfiguration(&mainWindow, script.pages());
        EXPECT_EQ(data::settings().listNames[1], "Dow Jones Industrial");
    }
}

// ---- the menu entry ----------------------------------------------------------------------------

class WizardInMainWindow : public WizardRun {
  protected:
    void SetUp() override {
        WizardRun::SetUp();
        data::openDatabaseAndLoadSettings();  // the run tables of the schema upgrade
        main = std::make_unique<shell::Hoofdform>();
        download::installWindows(*main);
        history::installWindows(*main);
        wizard::installWindows(*main);
    }
    void TearDown() override {
        main.reset();
        WizardRun::TearDown();
    }
    std::unique_ptr<shell::Hoofdform> main;
};

// The wizard's windows enable Tools > Easy Configuration; without them it stays disabled.
TEST_F(WizardInMainWindow, TheWizardEnablesItsEntry) {
    EXPECT_TRUE(main->action("mnuEasy")->isEnabled());
    shell::Hoofdform bare;
    EXPECT_FALSE(bare.action("mnuEasy")->isEnabled());
    wizard::installWindows(bare);
    EXPECT_TRUE(bare.action("mnuEasy")->isEnabled());
}

// A download under way shares the one-file exports and the stop flag with the wizard: Easy
// Configuration is refused with a message naming it, and no page is shown.
TEST_F(WizardInMainWindow, RefusedWhileADownloadRuns) {
    installEasyConfiguration(*main);
    main->menuhistory_Click();
    auto* h = qobject_cast<history::History*>(
        main->childWindows(shell::Window::HistoryDownloader).front()->widget());
    ASSERT_NE(h, nullptr);
    h->setStatus1(2, "1/20");  // a run is under way
    EXPECT_EQ(runningDownload(*main), QString("the Historical Data Downloader"));
    main->mnuEasy_Click();
    ASSERT_EQ(dialogs().shown().size(), 1u);
    const platform::ShownMessage& m = dialogs().shown().front();
    EXPECT_EQ(m.text,
              "Easy Configuration cannot start while the Historical Data Downloader is running. "
              "Please stop it or wait until it has finished.");
    EXPECT_EQ(m.title, "Easy Configuration");
    EXPECT_EQ(m.icon, platform::Icon::Information);
    EXPECT_FALSE(data::g().easyConfigRunning);
    h->setStatus1(2, "");
    h->setStatus1(3, "");
    EXPECT_EQ(runningDownload(*main), std::nullopt);
    main->childWindows(shell::Window::HistoryDownloader).front()->close();
    platform::yieldEvents();

    // The scheduler waiting for its next download counts as a download under way.
    download::Autodownload* w = download::openDownloader(*main, true);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(runningDownload(*main), std::nullopt);
    w->startScheduler();
    ASSERT_TRUE(w->scheduleRunning());
    EXPECT_EQ(runningDownload(*main), QString("the scheduler of the Current Data Downloader"));
    w->stopRun();
    EXPECT_EQ(runningDownload(*main), std::nullopt);
}

}  // namespace
