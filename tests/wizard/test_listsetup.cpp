#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QRegularExpression>

#include "data/globals.h"
#include "data/hosts.h"
#include "data/programdb.h"
#include "data/settings.h"
#include "platform/database.h"
#include "platform/services.h"
#include "testhttpserver.h"
#include "wizard/listsetup.h"
#include "wizardtest.h"

using namespace wizard;

namespace {

// The location answer names one folder and nothing else.
TEST(Location, Answers) {
    const std::pair<QString, std::optional<QString>> cases[] = {
        {"lists", "lists"},
        {" lists\r\n", "lists"},
        {QString(25, 'a'), QString(25, 'a')},
        {QString(26, 'a'), std::nullopt},
        {QString(24, 'a') + "\r\n", std::nullopt},  // 26 as received
        {"   ", std::nullopt},
        {"", std::nullopt},
        {"mark-2_x.y", "mark-2_x.y"},
        {"..", std::nullopt},
        {".", std::nullopt},
        {"a/b", std::nullopt},
        {"a?x=1", std::nullopt},
        {"@evil.example", std::nullopt},
        {"a b", std::nullopt},
        {"%2e%2e", std::nullopt},
    };
    for (const auto& [reply, folder] : cases)
        EXPECT_EQ(acceptLocation(reply), folder) << reply.toStdString();
}

TEST(Location, AddressesAndListAnswers) {
    EXPECT_EQ(packageFolderUrl("http://127.0.0.1:81", "lists"), "http://127.0.0.1:81/lists");
    EXPECT_EQ(packageFileUrl("http://127.0.0.1:81/lists", "udj.txt"),
              "http://127.0.0.1:81/lists/udj.txt");
    EXPECT_EQ(packageFolderUrl("", "lists"), "");
    EXPECT_TRUE(acceptListText("AAA,a"));
    for (const char* rejected : {"", "<HTML>", "x<html>y", "<HtMl>"})
        EXPECT_FALSE(acceptListText(rejected)) << rejected;
}

// A host that records what the page would show and the order of it.
struct RecordingHost : ListSetupHost {
    QStringList tasks, details;
    void setTask(const QString& t) override { tasks << t; }
    void setDetail(const QString& t) override { details << t; }
    void yield() override {}
};

// The list set-up against two local servers: the maker's web site and the own quote server as
// its mirror.
class ListSetup : public TestEnv {
  protected:
    void SetUp() override {
        TestEnv::SetUp();
        installDatabase();
        data::openDatabaseAndLoadSettings();
        data::editSettings([](data::Settings& s) { s.logToFile = 1; });
        ASSERT_TRUE(site.start());
        ASSERT_TRUE(mirror.start());
        data::saveSetting(QString::fromLatin1(data::hostSetting(data::Host::MakerSite).key),
                          "http://" + site.hostPort());
        data::saveSetting(QString::fromLatin1(data::hostSetting(data::Host::OwnQuoteServer).key),
                          "http://" + mirror.hostPort());
        state.wizardDataFolder = dir_.filePath("Data");
        state.packageBaseUrl = data::hostUrl(data::Host::MakerSite, "/mark/location.txt");
        state.packageMirrorUrl = data::hostUrl(data::Host::OwnQuoteServer, "/mark/location.txt");
    }

    QStringList paths(const TestHttpServer& s) const {
        QStringList out;
        for (const TestHttpRequest& r : s.requests()) out << r.path;
        return out;
    }
    QStringList listed(int list) {
        platform::Database db;
        EXPECT_TRUE(data::openProgramDatabase(db).ok());
        QStringList out;
        for (const auto& row : db.query(
                 QStringLiteral("SELECT codeyahoo FROM fondsen WHERE list%1 <> 0 ORDER BY rowid")
                     .arg(list)))
            out << row.text(0);
        return out;
    }

    TestHttpServer site, mirror;
    WizardState state;
    RecordingHost host;
};

// The location answer picks the folder of every list file; a list the site cannot serve (error
// status, broken off, empty) comes from the mirror; an HTML answer is refused without asking the
// mirror. Loaded lists get their settings, names and download flags.
TEST_F(ListSetup, ListsFromTheSiteAndTheMirror) {
    site.route("/mark/location.txt", TestHttpResponse::text("lists"));
    site.route("/lists/udj.txt", TestHttpResponse::text("AAA,A inc\r\nBBB,B inc\r\n"));
    site.route("/lists/gin.txt", TestHttpResponse::text("", 404));
    TestHttpResponse cut = TestHttpResponse::text("CCC,C\r\nDDD,D\r\nEEE,E\r\n");
    cut.truncateAt = 8;
    site.route("/lists/usp.txt", cut);
    site.route("/lists/ain.txt", TestHttpResponse::html("<HtMl>oops</html>"));
    site.route("/lists/aas.txt", TestHttpResponse::text(""));
    mirror.route("/lists/gin.txt", TestHttpResponse::text("^GIN,Gin index\r\n"));
    mirror.route("/lists/usp.txt", TestHttpResponse::text("CCC,C\r\nDDD,D\r\nEEE,E\r\n"));
    mirror.route("/lists/aas.txt", TestHttpResponse::text("AAS,Aas\r\n"));
    for (int flag : {1, 2, 3, 4, 6}) state.wizardMarkets[size_t(flag)] = true;
    state.wizardFormats[9] = true;

    EXPECT_EQ(runListSetup(state, host), ListSetupEnd::Done);
    EXPECT_EQ(state.packageBaseUrl, "http://" + site.hostPort() + "/lists");
    EXPECT_EQ(state.packageMirrorUrl, "http://" + mirror.hostPort() + "/lists");
    EXPECT_EQ(paths(mirror), (QStringList{"/lists/gin.txt", "/lists/usp.txt", "/lists/aas.txt"}));
    EXPECT_EQ(listed(1), (QStringList{"AAA", "BBB"}));
    EXPECT_EQ(listed(2), QStringList{"^GIN"});
    EXPECT_EQ(listed(3), (QStringList{"CCC", "DDD", "EEE"}));  // whole, not cut short
    EXPECT_EQ(listed(4), QStringList{});
    EXPECT_EQ(listed(5), QStringList{"AAS"});
    EXPECT_TRUE(state.wizardListFailed[4]);
    EXPECT_FALSE(state.wizardListFailed[1] || state.wizardListFailed[6]);
    EXPECT_EQ(data::getSetting("list3", ""), "S&P 500");
    EXPECT_EQ(data::getSetting("DList5", ""), "True");
    EXPECT_EQ(data::getSetting("list4", ""), "");
    EXPECT_EQ(data::getSetting("Multiplelists", ""), "True");
    EXPECT_EQ(data::settings().listNames[5], "Australian Market");
    EXPECT_TRUE(data::settings().listDownloadFlags[5]);
    EXPECT_FALSE(data::settings().listDownloadFlags[4]);
    EXPECT_TRUE(host.tasks.contains("Downloading S&P 500"));
    // The running count of "/aas.txt" only (from the mirror: the site's answer was empty).
    EXPECT_EQ(host.details.filter(QRegularExpression("^ \\d+$")), QStringList{" 9"});
    EXPECT_TRUE(dialogs().shown().empty());
    // The formats and their folders are stored.
    EXPECT_TRUE(QFileInfo(state.wizardDataFolder + "/ASCII").isDir());
    EXPECT_EQ(data::settings().folderAscii, state.wizardDataFolder + "/ASCII/");
}

// No usable location answer on either server (too long, unsafe): the folder "mark" serves.
TEST_F(ListSetup, LocationFallsBackToMark) {
    site.route("/mark/location.txt", TestHttpResponse::text(QByteArray(26, 'a')));
    mirror.route("/mark/location.txt", TestHttpResponse::text("../x"));
    site.route("/mark/udj.txt", TestHttpResponse::text("AAA,A\r\n"));
    state.wizardMarkets[1] = true;
    EXPECT_EQ(runListSetup(state, host), ListSetupEnd::Done);
    EXPECT_EQ(paths(site), (QStringList{"/mark/location.txt", "/mark/udj.txt"}));
    EXPECT_EQ(paths(mirror), QStringList{"/mark/location.txt"});
    EXPECT_EQ(listed(1), QStringList{"AAA"});
    EXPECT_EQ(data::getSetting("Multiplelists", ""), "");  // one list only
}

// Every chosen list fails: the connection prompt, Retry asks again, Cancel ends the page with
// nothing stored but the export folders.
TEST_F(ListSetup, ConnectionPrompt) {
    state.wizardMarkets[1] = state.wizardMarkets[2] = true;
    state.wizardFormats[9] = true;
    dialogs().answer(platform::Answer::Retry);
    dialogs().answer(platform::Answer::Cancel);
    const QString asciiBefore = data::settings().folderAscii;
    EXPECT_EQ(runListSetup(state, host), ListSetupEnd::Cancelled);
    EXPECT_TRUE(state.wizardCancelled);
    ASSERT_EQ(dialogs().shown().size(), 2u);
    const platform::ShownMessage& m = dialogs().shown()[0];
    EXPECT_EQ(m.text, "Please check your firewall; unable to connect to the internet");
    EXPECT_EQ(m.title, "Warning");
    EXPECT_EQ(m.icon, platform::Icon::Critical);
    EXPECT_EQ(m.buttons, platform::Buttons::RetryCancel);
    EXPECT_EQ(paths(site).count("/mark/udj.txt"), 2);
    EXPECT_EQ(data::getSetting("list1", ""), "");
    EXPECT_TRUE(QFileInfo(state.wizardDataFolder + "/ASCII").isDir());
    EXPECT_EQ(data::settings().folderAscii, asciiBefore);  // formats not stored
}

// "I will setup my lists later": no list file, the folders and formats all the same.
TEST_F(ListSetup, ListsLater) {
    state.wizardMarkets[16] = true;
    state.wizardFormats[9] = true;
    EXPECT_EQ(runListSetup(state, host), ListSetupEnd::Done);
    EXPECT_EQ(paths(site), QStringList{"/mark/location.txt"});
    EXPECT_EQ(data::settings().folderAscii, state.wizardDataFolder + "/ASCII/");
}

// The list object cannot be made (no database): the fatal message, and nothing further is
// fetched or written.
TEST_F(ListSetup, NoListObjectIsFatal) {
    ASSERT_TRUE(QFile::remove(data::databasePath()));
    ASSERT_TRUE(QDir().mkpath(data::databasePath()));  // a folder where the database was
    state.wizardMarkets[1] = true;
    EXPECT_EQ(runListSetup(state, host), ListSetupEnd::Fatal);
    EXPECT_TRUE(state.wizardFatal);
    ASSERT_EQ(dialogs().shown().size(), 1u);
    EXPECT_EQ(dialogs().shown()[0].text, "Velkaron cannot continue, please install Velkaron again");
    EXPECT_EQ(dialogs().shown()[0].title, "Error message");
    EXPECT_EQ(dialogs().shown()[0].icon, platform::Icon::Critical);
    EXPECT_EQ(paths(site), QStringList{"/mark/location.txt"});
    EXPECT_EQ(data::getSetting("list1", ""), "");
    EXPECT_FALSE(QFileInfo(state.wizardDataFolder).exists());
}

// The real page in a run: Next waits for the work, then the summary shows the folders made.
TEST_F(ListSetup, ThePageInARun) {
    site.route("/mark/udj.txt", TestHttpResponse::text("AAA,A\r\n"));
    QWidget mainWindow;
    int fatal = 0;
    platform::Scoped<RecordedExit> exit(fatalExitSeam(), &fatal);
    PageDriver driver;
    driver.grab = true;
    dialogs().answerFolder(state.wizardDataFolder);
    driver.next()
        .on<Form2>([](Form2& p) {
            p.marketBox(0)->click();
            p.nextButton()->click();
        })
        .on<Form3>([](Form3& p) {
            p.browseButton()->click();
            p.nextButton()->click();
        })
        .on<Form4>([](Form4& p) {
            p.formatBox(8)->click();
            p.nextButton()->click();
        })
        .nextWhenEnabled()
        .on<Form7>([&](Form7& p) {
            EXPECT_EQ(items(p.folderList()), QStringList{state.wizardDataFolder + "/ASCII"});
            p.nextButton()->click();
        })
        .cancel();
    driver.start();
    startEasyConfiguration(&mainWindow);
    EXPECT_EQ(driver.pagesMet,
              (QStringList{"Form1", "Form2", "Form3", "Form4", "Form6", "Form7", "Form8"}));
    EXPECT_EQ(listed(1), QStringList{"AAA"});
    EXPECT_EQ(fatal, 0);
    // The reload at the end: the list and the formats are the program's now.
    EXPECT_EQ(data::settings().listNames[1], "Dow Jones Industrial");
    EXPECT_TRUE(data::settings().useAscii);
}

}  // namespace
