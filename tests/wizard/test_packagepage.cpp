/*
 * Tests the wizard's package page. PackagePageWork fetches each chosen market's package, from the
 * web site or else the mirror, into a PackageFolder, imports its quotes into the export folders,
 * may ask for a date file, and leaves a PackageFinalDisplay. Form9 runs that work inside a page
 * whose Cancel and Next buttons the tests press from timers. Two local TestHttpServer instances
 * stand for the site and the mirror, and each case starts over through fresh(). The last tests
 * follow Next into the historical downloader, first for the page alone and then for a whole wizard
 * run started from the main window's menu.
 */
#include <QCheckBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <functional>
#include <optional>

#include "../export/exportenv.h"
#include "data/globals.h"
#include "data/hosts.h"
#include "data/programdb.h"
#include "data/settings.h"
#include "history/history.h"
#include "history/install.h"
#include "packagearchives.h"
#include "platform/events.h"
#include "shell/hoofdform.h"
#include "testhttpserver.h"
#include "wizard/install.h"
#include "wizard/packagepage.h"
#include "wizardtest.h"

using namespace wizard;
using namespace packagetest;

namespace {

// Two daily quote lines. The whole-wizard test expects these exact bytes at the head of each
// exported file, so a change here must be made there too.
const QByteArray kQuotes = "20410310,1,2,0.5,1.5,100\r\n20410311,1,2,0.5,1.75,200\r\n";

// The page as its work sees it: labels written down, Cancel pressed by the test.
class TestPageHost : public PackagePageHost {
  public:
    // The bar calls are dropped; the tests follow progress only through the count and caption
    // texts.
    void setBarVisible(bool) override {}
    void setBarMaximum(qint64) override {}
    void setBarValue(qint64) override {}
    // A non-empty count means a transfer is under way. With cancelOnCount the first such count
    // sets cancel, so ophouden() turns true in the middle of the site attempt.
    void setCountText(const QString& t) override {
        count = t;
        if (!t.isEmpty() && cancelOnCount) cancel = true;
    }
    void setCaptionText(const QString& t) override { caption = t; }
    void bringToFront() override {}
    // Processes queued events so that timers set by whenReady can fire while the work runs.
    void yield() override { QCoreApplication::processEvents(); }
    // The work polls this to learn of Cancel. It stays true until fresh() replaces the host.
    bool ophouden() const override { return cancel; }
    // Records the caption and count standing beside each task at the moment it is set. A line such
    // as "Extracting...: |" means both were blank then.
    void setTask(const QString& t) override {
        tasks << t;
        labelsAtTask << t + ": " + caption + "|" + count;
    }
    void setDetail(const QString& t) override { details << t; }

    QStringList tasks, details;
    // Starts non-empty, so a work that never clears the caption leaves it visible in labelsAtTask.
    QString caption = "Bytes downloaded:", count;
    QStringList labelsAtTask;  // each task with the caption and count beside it then
    bool cancel = false;
    bool cancelOnCount = false;  // Cancel once a download shows its count: mid-transfer
};

// Runs `act` once `ready` holds, polling from the event loop of whatever runs (a modal page, a
// download's yield); gives up after a few seconds.
void whenReady(std::function<bool()> ready, std::function<void()> act, int triesLeft = 5000) {
    // Each try re-arms a 1 ms single-shot timer, so 5000 tries come to a few seconds at least.
    // Both callables are moved on into the next try, so only one copy is ever alive. After the
    // last failed try, act never runs.
    QTimer::singleShot(1, [ready = std::move(ready), act = std::move(act), triesLeft]() mutable {
        if (ready()) {
            act();
        } else if (triesLeft > 0) {
            whenReady(std::move(ready), std::move(act), triesLeft - 1);
        } else {
            ADD_FAILURE() << "never ready";
        }
    });
}

// Each test gets a database, export folders in its temp directory, and the two servers. The
// maker-site setting points at the site, while the package URLs come from state in fresh().
class PackagePage : public ExportEnv {
  protected:
    void SetUp() override {
        ExportEnv::SetUp();
        installDatabase();
        data::openDatabaseAndLoadSettings();
        // The export folders lie inside the test directory, so folder("ascii") and
        // filesIn("ascii") show what the import wrote.
        useExportFolders(QDir(dir_.path()));
        // ASCII output is on, so a package imported whole leaves a file the tests can see.
        // logToFile keeps a log.
        data::editSettings([](data::Settings& s) {
            s.useAscii = true;
            s.logToFile = 1;
        });
        ASSERT_TRUE(site.start());
        ASSERT_TRUE(mirror.start());
        data::saveSetting(QString::fromLatin1(data::hostSetting(data::Host::MakerSite).key),
                          "http://" + site.hostPort());
        // A known "datum", so a test can tell whether the work replaced it.
        data::saveSetting("datum", "01/02/2041");
        fresh();
    }
    void TearDown() override {
        // DateFileReplies and FinalDisplay set US English for the date inside the closing text.
        // Without this reset, later tests would inherit that locale.
        QLocale::setDefault(QLocale::c());
        ExportEnv::TearDown();
    }
    // A new load of the page: its state, private folder and host.
    void fresh() {
        // Base and mirror URLs both end in "/pk", so market 1's package is asked for as
        // "/pk/udj.exe". emplace replaces any earlier PackageFolder, and the new host has no
        // cancel flags and no labels recorded.
        state = WizardState();
        state.packageBaseUrl = site.url("/pk");
        state.packageMirrorUrl = mirror.url("/pk");
        packages.emplace();
        host = TestPageHost();
    }
    // The work object lives only for this call. Its display is copied out first so the tests can
    // read it afterwards.
    PackageWorkEnd runWork() {
        PackagePageWork work(state, host, *packages);
        const PackageWorkEnd end = work.run();
        display = work.display();
        return end;
    }
    // A well-formed package holding one quote file, aaa.asc.
    static QByteArray zip() { return archiveBytes({file("aaa.asc", kQuotes)}); }
    // Adds both servers, so "no date file asked for" also covers the mirror.
    int dateRequests() const {
        return site.requestCount("/pk/date.txt") + mirror.requestCount("/pk/date.txt");
    }

    TestHttpServer site, mirror;
    WizardState state;
    std::optional<PackageFolder> packages;
    TestPageHost host;
    PackageFinalDisplay display;
};

// One market's package: from the web site when it delivers exactly the announced length, else
// from the mirror unless the user cancelled during the first attempt.
TEST_F(PackagePage, DownloadTable) {
    const QByteArray pkg = zip();
    // The body stops one byte short of the package, so the site delivers less than the length it
    // announced and the work must turn to the mirror.
    TestHttpResponse shortBody = TestHttpResponse::text(pkg);
    shortBody.truncateAt = int(pkg.size()) - 1;
    // The package padded with 200000 bytes and sent in pieces of 20000 bytes every 5 ms. That
    // makes ten or more pieces, so a count shows and the Cancel lands before the transfer ends.
    TestHttpResponse slow = TestHttpResponse::text(pkg + QByteArray(200000, '\0'));
    slow.pieceSize = 20000;
    slow.pieceDelayMs = 5;
    struct Case {
        const char* name;
        std::optional<TestHttpResponse> site;  // none: nothing listens there
        TestHttpResponse mirror;
        bool cancel;
        bool failed;
        int mirrorRequests;
        PackageWorkEnd end;
    };
    // Take the "error status on both" row: the site answers 404 and the mirror 500, so one mirror
    // request is made and nothing comes in. The connection prompt then appears, and the queued
    // Cancel turns its end into Closed.
    const Case cases[] = {
        {"exact length from the web site", TestHttpResponse::text(pkg),
         TestHttpResponse::text("", 404), false, false, 0, PackageWorkEnd::Finished},
        {"short body: the mirror's", shortBody, TestHttpResponse::text(pkg), false, false, 1,
         PackageWorkEnd::Finished},
        {"no connection: the mirror's", std::nullopt, TestHttpResponse::text(pkg), false, false, 1,
         PackageWorkEnd::Finished},
        {"error status on both", TestHttpResponse::html(QByteArray(3000, 'e'), 404),
         TestHttpResponse::text(pkg, 500), false, true, 1, PackageWorkEnd::Closed},
        {"cancel in mid-transfer skips the mirror", slow, TestHttpResponse::text(pkg), true, true,
         0, PackageWorkEnd::Cancelled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Request counts are checked per case, so each case starts from zero.
        site.clearRequests();
        mirror.clearRequests();
        fresh();
        if (c.site) {
            site.route("/pk/udj.exe", *c.site);
        } else {
            // A server is started only to get a free port and is closed at once, so the base URL
            // points at a port where nothing listens.
            TestHttpServer gone;
            ASSERT_TRUE(gone.start());
            state.packageBaseUrl = gone.url("/pk");
            gone.close();
        }
        mirror.route("/pk/udj.exe", c.mirror);
        state.wizardMarkets[1] = true;
        host.cancelOnCount = c.cancel;
        // Only the Closed case meets the connection prompt. The check at the end of the loop
        // proves every queued answer was used.
        if (c.end == PackageWorkEnd::Closed) dialogs().answer(platform::Answer::Cancel);

        EXPECT_EQ(runWork(), c.end);
        EXPECT_EQ(state.wizardPackageFailed[1], c.failed);
        EXPECT_EQ(mirror.requestCount("/pk/udj.exe"), c.mirrorRequests);
        // Every end other than Finished marks the wizard as cancelled.
        EXPECT_EQ(state.wizardCancelled, c.end != PackageWorkEnd::Finished);
        EXPECT_EQ(host.details.front(), "Downloading Dow Jones Industrial");
        // The file is named after the market's code, "udj" for market 1, in the page's private
        // folder.
        const QString saved = packages->packageFile("udj");
        EXPECT_TRUE(saved.endsWith("/udj.exe"));
        if (c.failed) {
            EXPECT_FALSE(QFileInfo::exists(saved));
            EXPECT_EQ(packages->outcome(1), nullptr);  // nothing extracted or exported
        } else {
            EXPECT_EQ(fileBytes(saved), pkg);
            // Read as data, never started: readable and writable by its owner, runnable by none.
            const QFileDevice::Permissions others = QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                                    QFileDevice::WriteGroup |
                                                    QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                    QFileDevice::WriteOther | QFileDevice::ExeOther;
            // The owner can read the file, and none of the other permission bits is set.
            EXPECT_TRUE(QFileInfo(saved).permissions().testFlag(QFileDevice::ReadOwner));
            EXPECT_FALSE(QFileInfo(saved).permissions() & others);
            ASSERT_NE(packages->outcome(1), nullptr);
            EXPECT_TRUE(packages->outcome(1)->importedWhole());
            EXPECT_EQ(filesIn("ascii"), QStringList{"aaa.asc"});
            // Removed so that the next case's filesIn("ascii") check starts from an empty folder.
            QFile::remove(folder("ascii") + "aaa.asc");
        }
        EXPECT_EQ(dialogs().pendingAnswers(), 0u);
    }
}

// No market came in at all: the connection prompt. Retry runs the whole pass again; Cancel
// closes the page with nothing waited for or exported.
TEST_F(PackagePage, RetryPromptBothWays) {
    for (const platform::Answer answer : {platform::Answer::Retry, platform::Answer::Cancel}) {
        SCOPED_TRACE(int(answer));
        site.clearRequests();
        dialogs().clear();
        fresh();
        // The first request gets a 404 and the second the package, while the mirror always gives
        // 404. So the first pass brings in nothing, and only a Retry reaches the package.
        site.routeSequence("/pk/udj.exe",
                           {TestHttpResponse::text("", 404), TestHttpResponse::text(zip())});
        mirror.route("/pk/udj.exe", TestHttpResponse::text("", 404));
        // Served so the Retry branch can store the package date; the Cancel branch must never ask
        // for it.
        site.route("/pk/date.txt", TestHttpResponse::text("2041/03/12"));
        state.wizardMarkets[1] = true;
        dialogs().answer(answer);

        const PackageWorkEnd end = runWork();
        ASSERT_EQ(dialogs().shown().size(), 1u);
        const platform::ShownMessage& m = dialogs().shown()[0];
        EXPECT_EQ(m.text, "Unable to connect to the internet");
        EXPECT_EQ(m.title, "Warning");
        EXPECT_EQ(m.icon, platform::Icon::Critical);
        EXPECT_EQ(m.buttons, platform::Buttons::RetryCancel);
        if (answer == platform::Answer::Retry) {
            EXPECT_EQ(end, PackageWorkEnd::Finished);
            EXPECT_FALSE(state.wizardCancelled);
            EXPECT_EQ(site.requestCount("/pk/udj.exe"), 2);
            EXPECT_FALSE(state.wizardPackageFailed[1]);
            EXPECT_TRUE(display.failedMarkets.isEmpty());
            EXPECT_EQ(state.packageDate, QDate(2041, 3, 12));
        } else {
            EXPECT_EQ(end, PackageWorkEnd::Closed);
            EXPECT_TRUE(state.wizardCancelled);
            // One request only: Cancel at the prompt ends the work without a second pass.
            EXPECT_EQ(site.requestCount("/pk/udj.exe"), 1);
            EXPECT_EQ(packages->outcome(1), nullptr);
            EXPECT_EQ(dateRequests(), 0);
        }
        QFile::remove(folder("ascii") + "aaa.asc");
    }
}

// "datum" and the closing text only when every chosen market came in whole; every other chosen
// market is named with why (its list failed, its package failed on both servers, or its package
// was not imported whole), and then no date file is asked for.
TEST_F(PackagePage, FailedMarketsAreNamedWithWhyAndKeepTheDate) {
    // The package body with the connection dropped, so the transfer breaks off on whichever server
    // sends it.
    TestHttpResponse dropped = TestHttpResponse::text(zip());
    dropped.dropConnection = true;
    struct Case {
        const char* name;
        std::function<void(WizardState&, TestHttpServer& site, TestHttpServer& mirror)> setUp;
        QStringList failed;
    };
    // Each setUp picks the markets and routes their packages. A market with no route on either
    // server is "not on the server"; a body that is not a whole archive is "damaged".
    const Case cases[] = {
        {"the second is on neither server",
         [](WizardState& st, TestHttpServer& web, TestHttpServer&) {
             st.wizardMarkets[1] = st.wizardMarkets[2] = true;
             web.route("/pk/udj.exe", TestHttpResponse::text(zip()));
         },
         {"International Indices (not on the server)"}},
        {"the second breaks off on both servers",
         [&](WizardState& st, TestHttpServer& web, TestHttpServer& mirrorSite) {
             st.wizardMarkets[1] = st.wizardMarkets[2] = true;
             web.route("/pk/udj.exe", TestHttpResponse::text(zip()));
             web.route("/pk/gin.exe", dropped);
             mirrorSite.route("/pk/gin.exe", dropped);
         },
         {"International Indices (download failed)"}},
        {"missing on the web site, broken off on the mirror",
         [&](WizardState& st, TestHttpServer& web, TestHttpServer& mirrorSite) {
             st.wizardMarkets[1] = st.wizardMarkets[2] = true;
             web.route("/pk/udj.exe", TestHttpResponse::text(zip()));
             mirrorSite.route("/pk/gin.exe", dropped);
         },
         {"International Indices (download failed)"}},
        {"a list that failed is not tried",
         [](WizardState& st, TestHttpServer& web, TestHttpServer&) {
             st.wizardMarkets[1] = st.wizardMarkets[3] = true;
             // Market 3's list is marked failed, so its package is never asked for; the check on
             // "/pk/usp.exe" proves it.
             st.wizardListFailed[3] = true;
             web.route("/pk/udj.exe", TestHttpResponse::text(zip()));
         },
         {"S&P 500 (list not loaded)"}},
        {"a package that is no archive",
         [](WizardState& st, TestHttpServer& web, TestHttpServer&) {
             st.wizardMarkets[1] = st.wizardMarkets[13] = true;
             // The body is not an archive, so the import reports the package as damaged.
             web.route("/pk/udj.exe", TestHttpResponse::text("MZ not an archive at all"));
             web.route("/pk/ft1.exe", TestHttpResponse::text(zip()));
         },
         {"Dow Jones (damaged package)"}},
        {"a package without quote files",
         [](WizardState& st, TestHttpServer& web, TestHttpServer&) {
             st.wizardMarkets[15] = true;
             web.route("/pk/mim.exe",
                       TestHttpResponse::text(archiveBytes({file("readme.txt", "x")})));
         },
         {"Italian Market (no quotes in the package)"}},
        {"one missing, one damaged, one whole",
         [](WizardState& st, TestHttpServer& web, TestHttpServer&) {
             st.wizardMarkets[1] = st.wizardMarkets[2] = st.wizardMarkets[14] = true;
             web.route("/pk/gin.exe", TestHttpResponse::text(zip()));
             // The first 60 bytes of a valid archive: a broken archive. The "udj" package has no
             // route on either server.
             web.route("/pk/brm.exe", TestHttpResponse::text(zip().left(60)));
         },
         {"Dow Jones (not on the server)", "Belgian Market (damaged package)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Routes from earlier cases are cleared, so a package served before cannot leak into this
        // case.
        site.clearRoutes();
        mirror.clearRoutes();
        site.clearRequests();
        mirror.clearRequests();
        fresh();
        // The date file is served, yet it must not be asked for, because one chosen market did not
        // come in whole.
        site.route("/pk/date.txt", TestHttpResponse::text("2041/03/12"));
        c.setUp(state, site, mirror);
        EXPECT_EQ(runWork(), PackageWorkEnd::Finished);
        EXPECT_EQ(display.failedMarkets, c.failed);
        EXPECT_TRUE(display.closingText.isEmpty());
        EXPECT_EQ(dateRequests(), 0);
        EXPECT_EQ(data::getSetting("datum", ""), "01/02/2041");
        EXPECT_FALSE(state.packageDate.isValid());
        EXPECT_TRUE(dialogs().shown().empty());  // something came in: no prompt
        EXPECT_EQ(site.requestCount("/pk/usp.exe"), 0);
        for (const QString& f : filesIn("ascii")) QFile::remove(folder("ascii") + f);
    }
}

// The date file's reply, when every market came in whole: a real day of exactly ten characters
// "YYYY/MM/DD", not after today, becomes "datum" and the closing text names it; anything else
// leaves "datum" as it was and the text without its two sentences naming the date.
TEST_F(PackagePage, DateFileReplies) {
    // The closing text writes the date in the default locale's short form, so US English fixes the
    // expected text.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    struct Case {
        QByteArray siteReply;  // empty: the site has no date file
        QByteArray mirrorReply;
        std::optional<QDate> date;
    };
    // Rejected replies: a day after today, a day that does not exist, a one-digit month (nine
    // characters), a trailing newline (eleven characters), and day-first order. An empty site
    // reply means the mirror's file is used, and both empty means no date.
    const Case cases[] = {
        {"2041/03/14", "", QDate(2041, 3, 14)},
        {"2041/03/15", "", QDate(2041, 3, 15)},  // today
        {"", "2041/03/13", QDate(2041, 3, 13)},
        {"2041/03/16", "", std::nullopt},  // after today
        {"2041/02/30", "", std::nullopt},
        {"2041/3/14", "", std::nullopt},
        {"2041/03/14\n", "", std::nullopt},
        {"14/03/2041", "", std::nullopt},
        {"", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.siteReply.toStdString() + "|" + c.mirrorReply.toStdString());
        fresh();
        // Reset each time, because a case that accepted a date has overwritten it.
        data::saveSetting("datum", "01/02/2041");
        site.clearRoutes();
        mirror.clearRoutes();
        // An empty reply means no route at all on that server, not a route that returns an empty
        // body.
        if (!c.siteReply.isEmpty()) site.route("/pk/date.txt", TestHttpResponse::text(c.siteReply));
        if (!c.mirrorReply.isEmpty())
            mirror.route("/pk/date.txt", TestHttpResponse::text(c.mirrorReply));
        state.wizardMarkets[1] = true;
        site.route("/pk/udj.exe", TestHttpResponse::text(zip()));

        EXPECT_EQ(runWork(), PackageWorkEnd::Finished);
        EXPECT_TRUE(display.failedMarkets.isEmpty());
        EXPECT_EQ(display.packageDate, c.date);
        EXPECT_EQ(data::getSetting("datum", ""),
                  c.date ? data::settingDateText(*c.date) : QString("01/02/2041"));
        // With no accepted date, state.packageDate is an invalid QDate rather than a stale one.
        EXPECT_EQ(state.packageDate, c.date.value_or(QDate()));
        EXPECT_EQ(display.closingText, closingText(c.date));
        QFile::remove(folder("ascii") + "aaa.asc");
    }
    // With a date, two sentences naming it come before the two standing paragraphs. Each sentence
    // ends in CR LF, and each paragraph ends with a blank line.
    EXPECT_EQ(closingText(QDate(2041, 3, 14)),
              "All data until 3/14/41 has been downloaded\r\n"
              "All data from 3/14/41 until now will be downloaded now with the historical "
              "downloader.\r\n\r\n"
              "After this step you only need to download current quotes every day about 30 "
              "minutes after markets are closed.\r\n\r\n"
              "Downloading of these current quotes goes very quickly, hundreds of quotes are "
              "downloaded and saved at once.\r\n\r\n");
    EXPECT_EQ(closingText(std::nullopt),
              "After this step you only need to download current quotes every day about 30 "
              "minutes after markets are closed.\r\n\r\n"
              "Downloading of these current quotes goes very quickly, hundreds of quotes are "
              "downloaded and saved at once.\r\n\r\n");
}

// What became of an imported package, as the final display names it.
TEST(PackageFailureReasons, EachOutcomeInAFewWords) {
    // ImportedWhole gives empty text and every other kind gives its short phrase. The details
    // string never shows up in the reason.
    const std::pair<MarketOutcome::Kind, const char*> cases[] = {
        {MarketOutcome::ImportedWhole, ""},
        {MarketOutcome::Cancelled, "cancelled"},
        {MarketOutcome::MetaStockNotRead, "MetaStock folders not read"},
        {MarketOutcome::NoQuoteFiles, "no quotes in the package"},
        {MarketOutcome::Refused, "unsafe package refused"},
        {MarketOutcome::Damaged, "damaged package"},
        {MarketOutcome::DiskFull, "disk full"},
        {MarketOutcome::NotWritten, "export failed, see the log"},
    };
    for (const auto& [kind, reason] : cases)
        EXPECT_EQ(importFailedReason({kind, "details for the log"}), QString(reason)) << kind;
}

// The last download's count and its caption go when the wait for the packages begins
// ("Extracting...").
TEST_F(PackagePage, DownloadLabelsGoWhenTheExtractionBegins) {
    // A self-extracting package over 2000 bytes, so its download shows a count before the
    // extraction task begins.
    const QByteArray pkg = archiveBytes({file("aaa.asc", kQuotes)}, Form::SelfExtractingZip);
    ASSERT_GT(pkg.size(), 2000);  // large enough for a count to show
    site.route("/pk/udj.exe", TestHttpResponse::text(pkg));
    site.route("/pk/date.txt", TestHttpResponse::text("2041/03/12"));
    state.wizardMarkets[1] = true;
    EXPECT_EQ(runWork(), PackageWorkEnd::Finished);
    EXPECT_TRUE(display.failedMarkets.isEmpty()) << display.failedMarkets.join('|').toStdString();
    // The snapshot taken when "Extracting..." was set. ": |" with nothing around it means caption
    // and count were both blank then.
    const QStringList extracting = host.labelsAtTask.filter("Extracting...");
    ASSERT_FALSE(extracting.isEmpty());
    EXPECT_EQ(extracting.front(), "Extracting...: |");
}

// ---- the page ----

// Cancel asks first; Yes stops the download at once and puts the page in the aborted state, and
// Next waits for the work to stop, then only closes the page (no hand-over). The private folder
// goes with the page.
TEST_F(PackagePage, CancelAbortsAndNextWaitsForTheWork) {
    // 400000 bytes in 20 pieces, one every 20 ms, keep the download going long enough for both
    // Cancel clicks. The bytes are never a package, but the transfer never finishes anyway.
    TestHttpResponse slow = TestHttpResponse::text(QByteArray(400000, 'x'));
    slow.pieceSize = 20000;
    slow.pieceDelayMs = 20;
    site.route("/pk/udj.exe", slow);
    mirror.route("/pk/udj.exe", TestHttpResponse::text(zip()));
    // The second market is there to show that the work stops after the first: "/pk/gin.exe" is
    // never asked for.
    state.wizardMarkets[1] = state.wizardMarkets[2] = true;
    int handOvers = 0;
    // The page calls this factory to hand over. Here it only counts the calls, and none is
    // expected.
    Form9 page(state, [&]() -> history::History* {
        ++handOvers;
        return nullptr;
    });
    // The private folder exists while the page lives and must be gone once the page has closed.
    const QString privateFolder = page.packageFolder();
    ASSERT_TRUE(QFileInfo(privateFolder).isDir());
    // Queued in order: the first Cancel is answered No, the second Yes.
    dialogs().answer(platform::Answer::No);
    dialogs().answer(platform::Answer::Yes);
    bool cancelled = false, closed = false;
    // A non-empty count label means the site download is in mid-transfer.
    whenReady([&] { return !page.countLabel()->text().isEmpty(); },
              [&] {
                  EXPECT_TRUE(page.progressBar()->isVisible());
                  EXPECT_EQ(page.detailLabel()->text(), "Downloading Dow Jones Industrial");
                  EXPECT_FALSE(page.nextButton()->isEnabled());
                  page.cancelButton()->click();  // No
                  EXPECT_FALSE(page.aborted());
                  EXPECT_EQ(page.taskLabel()->text(), "Downloading data...");
                  page.cancelButton()->click();  // Yes
                  cancelled = true;
                  EXPECT_TRUE(page.working());
                  EXPECT_FALSE(page.nextButton()->isEnabled());
                  EXPECT_FALSE(page.cancelButton()->isEnabled());
                  EXPECT_EQ(page.taskLabel()->text(), "Task Aborted");
                  page.nextButton()->click();  // disabled: nothing
              });
    // Queued now, but it waits until the first callback has clicked Yes and the work has stopped.
    whenReady([&] { return cancelled && !page.working(); },
              [&] {
                  EXPECT_TRUE(page.nextButton()->isEnabled());
                  EXPECT_FALSE(page.cancelButton()->isEnabled());
                  EXPECT_EQ(page.taskLabel()->text(), "Task Aborted");
                  EXPECT_EQ(page.detailLabel()->text(), "");
                  EXPECT_EQ(page.countLabel()->text(), "");
                  EXPECT_EQ(page.bytesLabel()->text(), "");
                  EXPECT_FALSE(page.progressBar()->isVisible());
                  EXPECT_FALSE(page.resultLabel()->isVisible());
                  grabWindow(&page, "wizard-Form9-aborted");
                  closed = true;
                  page.nextButton()->click();
              });
    // Both whenReady callbacks fire from the event loop running inside runPage.
    runPage(page, nullptr);
    EXPECT_TRUE(closed);
    EXPECT_FALSE(page.isVisible());
    EXPECT_EQ(handOvers, 0);
    EXPECT_TRUE(state.wizardCancelled);
    EXPECT_TRUE(state.wizardPackageFailed[1]);
    EXPECT_EQ(site.requestCount("/pk/gin.exe"), 0);  // the work ended after that market
    EXPECT_EQ(mirror.requestCount("/pk/udj.exe"), 0);
    EXPECT_FALSE(QFileInfo::exists(privateFolder));
    // Two "Are you sure" prompts were shown; the second is the one answered Yes.
    ASSERT_EQ(dialogs().shown().size(), 2u);
    EXPECT_EQ(dialogs().shown()[1].text, "Are you sure");
    EXPECT_EQ(dialogs().shown()[1].title, "Easy Configuration");
    EXPECT_EQ(dialogs().shown()[1].icon, platform::Icon::Question);
    EXPECT_EQ(dialogs().shown()[1].buttons, platform::Buttons::YesNo);
}

// The final display: the failed markets by name, or the closing text. Next hands over; a Cancel
// there only sets the aborted state, after which Next closes the page without handing over.
TEST_F(PackagePage, FinalDisplay) {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    site.route("/pk/udj.exe", TestHttpResponse::text(zip()));
    site.route("/pk/date.txt", TestHttpResponse::text("2041/03/12"));
    // Market 2's package has no route, so secondFails gives it the "not on the server" reason.
    for (const bool secondFails : {true, false}) {
        for (const bool cancelAtTheEnd : {false, true}) {
            SCOPED_TRACE(std::to_string(secondFails) + std::to_string(cancelAtTheEnd));
            fresh();
            dialogs().clear();
            state.wizardMarkets[1] = true;
            state.wizardMarkets[2] = secondFails;
            int handOvers = 0;
            Form9 page(state, [&]() -> history::History* {
                ++handOvers;
                return nullptr;
            });
            // Next is enabled only once the work is done and the final display is shown.
            whenReady(
                [&] { return page.nextButton()->isEnabled(); },
                [&] {
                    EXPECT_EQ(page.headingLabel()->text(), "Next");
                    // Every status label is blank in the final display; only the result remains.
                    for (QLabel* l : {page.currentLabel(), page.taskLabel(), page.detailLabel(),
                                      page.bytesLabel(), page.countLabel()})
                        EXPECT_EQ(l->text(), "") << l->objectName().toStdString();
                    EXPECT_TRUE(page.cancelButton()->isEnabled());
                    EXPECT_TRUE(page.resultLabel()->isVisible());
                    EXPECT_EQ(page.failedHeading()->isVisible(), secondFails);
                    if (secondFails) {
                        EXPECT_EQ(page.failedHeading()->text(),
                                  "These markets could not be downloaded:");
                        EXPECT_EQ(page.resultLabel()->text(),
                                  "International Indices (not on the server)\n");
                    } else {
                        EXPECT_TRUE(page.resultLabel()->text().startsWith(
                            "All data until 3/12/41 has been downloaded\nAll data from "));
                    }
                    grabWindow(&page, secondFails ? "wizard-Form9-failed" : "wizard-Form9-done");
                    // A Yes to Cancel here only sets the aborted state. The Next click that
                    // follows closes the page without calling the hand-over.
                    if (cancelAtTheEnd) {
                        dialogs().answer(platform::Answer::Yes);
                        page.cancelButton()->click();
                        EXPECT_TRUE(page.nextButton()->isEnabled());
                        EXPECT_FALSE(page.cancelButton()->isEnabled());
                        EXPECT_EQ(page.taskLabel()->text(), "Task Aborted");
                    }
                    page.nextButton()->click();
                });
            runPage(page, nullptr);
            EXPECT_FALSE(page.isVisible());
            EXPECT_EQ(handOvers, cancelAtTheEnd ? 0 : 1);
            EXPECT_EQ(state.wizardCancelled, cancelAtTheEnd);
            QFile::remove(folder("ascii") + "aaa.asc");
        }
    }
}

// ---- the hand-over ----

// Next on the finished page: the historical downloader on "Download Lists: " with the wizard's
// lists, its examine box when a format that can be examined is on, else "Set as starting date"
// from the stored package date; Go runs; the window comes to the front. A window that was open
// before the wizard takes the lists and "datum" the wizard stored.
TEST_F(PackagePage, HandOverByFormat) {
    struct Case {
        const char* name;
        bool examinable;  // ASCII on; otherwise only the one-file PRN
        bool openBefore;
    };
    const Case cases[] = {
        {"ASCII, window opened by the hand-over", true, false},
        {"ASCII, window open before", true, true},
        {"PRN only, window opened by the hand-over", false, false},
        {"PRN only, window open before", false, true},
    };
    site.route("/pk/udj.exe", TestHttpResponse::text(zip()));
    site.route("/pk/date.txt", TestHttpResponse::text("2041/03/12"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        dialogs().clear();
        // An old "datum", so any later date seen in the window must come from the package date.
        data::saveSetting("datum", "01/01/1900");
        // ASCII and PRN are exclusive here. Flags and names are cleared so that the only list
        // present is the one saved just below.
        data::editSettings([&](data::Settings& s) {
            s.useAscii = c.examinable;
            s.usePrn = !c.examinable;
            s.listDownloadFlags = {};
            s.listNames = {};
        });
        shell::Hoofdform main;
        // Registers the historical downloader's window type with the main window, so the hand-over
        // can find or open it.
        history::installWindows(main);
        main.show();
        QPointer<history::History> before;
        // An open window still shows no lists. After the hand-over the same window must carry list
        // 1.
        if (c.openBefore) {
            before = history::showHistory(main, false);
            ASSERT_TRUE(before);
            EXPECT_EQ(before->listsLabel()->text().trimmed(), "");
        }
        // What the list set-up stored for the wizard's list.
        data::saveSetting("list1", "Dow Jones Industrial");
        data::saveSetting("DList1", "True");
        data::editSettings([](data::Settings& s) {
            s.listNames[1] = "Dow Jones Industrial";
            s.listDownloadFlags[1] = true;
        });
        state.wizardMarkets[1] = true;
        // The hand-over opens the downloader in this main window or reuses the open one.
        Form9 page(state, [&main] { return openHistoryForHandOver(main); });
        whenReady([&] { return page.nextButton()->isEnabled(); },
                  [&] { page.nextButton()->click(); });
        runPage(page, nullptr);

        const auto open = main.childWindows(shell::Window::HistoryDownloader);
        // Exactly one window, so a window open before was reused and no second one was made.
        ASSERT_EQ(open.size(), 1u);
        auto* w = qobject_cast<history::History*>(open.front()->widget());
        ASSERT_NE(w, nullptr);
        if (c.openBefore) {
            EXPECT_EQ(w, before.data());
        }
        EXPECT_TRUE(w->listsOption()->isChecked());
        EXPECT_EQ(w->listsLabel()->text().trimmed(), "1");
        EXPECT_EQ(w->examineBox()->isChecked(), c.examinable);
        // The starting date is set only when no format can be examined.
        if (!c.examinable) {
            EXPECT_EQ(w->startDate()->date(), QDate(2041, 3, 12));
        }
        EXPECT_EQ(w->lastCurrentDownload(), QDate(2041, 3, 12));
        EXPECT_EQ(main.mdiArea()->activeSubWindow(), open.front());
        // Go ran on the wizard's list (which holds no symbols here).
        QStringList texts;
        for (const platform::ShownMessage& m : dialogs().shown()) texts << m.text;
        EXPECT_FALSE(texts.contains("First select one or more lists"));
        // Go ran with list 1 selected: the "select lists" warning is absent, and the empty list
        // gives "No symbols to download".
        EXPECT_TRUE(texts.contains("No symbols to download")) << texts.join('|').toStdString();
        // Releases the UI that Go left locked, before the next case builds a new main window.
        w->unlockDownloadUi();
        QFile::remove(folder("ascii") + "aaa.asc");
    }
}

// ---- the whole wizard ----

// A new user's run against the local servers: Tools > Easy Configuration, every page, two
// markets whose lists and packages (one a self-extracting zip) come from the web site, their
// quotes imported into ASCII, the package date stored; Next runs the historical download of the
// wizard's lists from that date, and the files go on from the packages' last day to today.
TEST_F(PackagePage, TheWholeWizardAgainstTheLocalServer) {
    site.clearRoutes();
    // With the location answer "lists", the lists, the packages and the date file are all served
    // from "/lists/" rather than "/pk/".
    site.route("/mark/location.txt", TestHttpResponse::text("lists"));
    site.route("/lists/udj.txt", TestHttpResponse::text("AAA,A Inc\r\n"));
    site.route("/lists/gin.txt", TestHttpResponse::text("BBB,B Inc\r\n"));
    site.route("/lists/udj.exe", TestHttpResponse::text(archiveBytes({file("aaa.asc", kQuotes)})));
    site.route("/lists/gin.exe", TestHttpResponse::text(archiveBytes({file("bbb.asc", kQuotes)},
                                                                     Form::SelfExtractingZip)));
    // The date file names the last quote day in kQuotes.
    site.route("/lists/date.txt", TestHttpResponse::text("2041/03/11"));
    QStringList historyAsked;
    int answers = 0;
    // Records each request's start parameters, the part before "&d=". Each answer holds two rows,
    // newest first, and the volume of the first row rises with each answer.
    site.routeHandler("/table.csv", [&](const TestHttpRequest& r) {
        historyAsked << r.query.section("&d=", 0, 0);
        return TestHttpResponse::text(
            "Date,Open,High,Low,Close,Volume,Adj Close\n"
            "2041-03-14,2,3,1,2.5," +
            QByteArray::number(700 + answers++) + ",2.5\n2041-03-12,2,3,1,2.25,600,2.25\n");
    });
    // Every quote host points at the local site, so whichever host the downloader picks is served
    // there.
    for (data::Host h : {data::Host::QuoteHistory, data::Host::QuotesUS, data::Host::QuotesUK})
        data::saveSetting(QString::fromLatin1(data::hostSetting(h).key),
                          "http://" + site.hostPort());
    data::saveSetting(QString::fromLatin1(data::hostSetting(data::Host::OwnQuoteServer).key),
                      "http://" + mirror.hostPort());
    // ASCII is off before the run, so it is on afterwards only because the wizard chose it.
    data::editSettings([](data::Settings& s) {
        s.noCurrentInHistory = 1;
        s.useAscii = false;
    });
    data::saveSetting("datum", "01/01/1900");

    shell::Hoofdform main;
    wizard::installWindows(main);
    history::installWindows(main);
    main.show();
    const QString dataFolder = dir_.filePath("Data");
    dialogs().answerFolder(dataFolder);
    PageDriver driver;
    // Form2 takes the first two markets. Form3's browse gets the folder queued by answerFolder.
    // Form4 takes ASCII. The first nextWhenEnabled waits for the list set-up, two next() calls
    // pass the following pages, and Form9 is checked before its Next is pressed.
    driver.next()
        .on<Form2>([](Form2& p) {
            p.marketBox(0)->click();
            p.marketBox(1)->click();
            p.nextButton()->click();
        })
        .on<Form3>([](Form3& p) {
            p.browseButton()->click();
            p.nextButton()->click();
        })
        .on<Form4>([](Form4& p) {
            p.formatBox(8)->click();  // ASCII
            p.nextButton()->click();
        })
        .nextWhenEnabled()
        .next()
        .next()
        .then([](WizardPage& p) {
            auto* page = qobject_cast<Form9*>(&p);
            ASSERT_NE(page, nullptr);
            EXPECT_EQ(page->windowTitle(), "Historical download");
        })
        .nextWhenEnabled();
    driver.start();
    // The driver was started first, so its steps run from the event loop while the wizard's pages
    // are up.
    main.mnuEasy_Click();

    EXPECT_EQ(driver.pagesMet, (QStringList{"Form1", "Form2", "Form3", "Form4", "Form6", "Form7",
                                            "Form8", "Form9"}));
    EXPECT_FALSE(data::g().easyConfigRunning);
    // Each symbol from the package's last day (the examined file) to today.
    EXPECT_EQ(historyAsked, (QStringList{"s=aaa&a=2&b=11&c=2041", "s=bbb&a=2&b=11&c=2041"}));
    const QString ascii = dataFolder + "/ASCII/";
    for (const char* name : {"AAA.asc", "BBB.asc"}) {
        const QByteArray text = fileBytes(ascii + name);
        // The two package lines, then the history rows in ascending order. The first history
        // answer's volume begins with 70.
        EXPECT_TRUE(
            text.startsWith("20410310,1,2,0.5,1.5,100\r\n20410311,1,2,0.5,1.75,200\r\n"
                            "20410312,2,3,1,2.25,600\r\n20410314,2,3,1,2.5,70"))
            << name << ": " << text.toStdString();
    }
    // The historical download ended today and stored it.
    EXPECT_EQ(data::getSetting("datum", ""), data::settingDateText(QDate(2041, 3, 15)));
    const auto open = main.childWindows(shell::Window::HistoryDownloader);
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(main.mdiArea()->activeSubWindow(), open.front());
    QStringList texts;
    for (const platform::ShownMessage& m : dialogs().shown()) texts << m.text;
    EXPECT_TRUE(texts.isEmpty()) << texts.join('|').toStdString();
    // Zero requests: the web site served everything, so the mirror was never needed.
    EXPECT_EQ(mirror.requestCount(), 0);  // the web site served everything
}

}  // namespace
