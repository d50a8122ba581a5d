#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "data/globals.h"
#include "data/settings.h"
#include "data/webdownload.h"
#include "platform/http.h"
#include "testenv.h"
#include "testfiles.h"
#include "testhttpserver.h"

using namespace data;

namespace {

// A program file carrying a version resource with the given file version words.
QByteArray libraryBytes(quint16 major, quint16 minor, quint16 build, quint16 revision) {
    QByteArray b("MZ\x90\x00", 4);
    b += QByteArray(60, '\0');
    b += QByteArray("VS_VERSION_INFO", 15) + QByteArray(1, '\0');
    b += QByteArray("\xBD\x04\xEF\xFE\x00\x00\x01\x00", 8);  // signature, structure version
    const auto le16 = [&](quint16 v) {
        b += char(v & 0xFF);
        b += char(v >> 8);
    };
    le16(minor);
    le16(major);
    le16(revision);
    le16(build);
    b += QByteArray(40, '\x11');
    return b;
}

class WebDownloadTest : public TestEnv {
  protected:
    void SetUp() override {
        TestEnv::SetUp();
        ASSERT_TRUE(server.start());
        for (const char* key : {"host.maker", "host.product"})
            saveSetting(key, server.url(QString()));
        g().appTitle = QStringLiteral("Velkaron");
    }
    platform::Scoped<int> second_{platform::services().httpSecondMs, 5};
    TestHttpServer server;
};

TEST_F(WebDownloadTest, HttpGetTextReadsTheWholeBodyAndReportsProgress) {
    TestHttpResponse r = TestHttpResponse::text("AEX\r\nDAX\r\n" + QByteArray(5000, 'x'));
    r.pieceSize = 2500;
    r.pieceDelayMs = 5;
    server.route("/mark/location.txt", r);
    std::vector<qint64> counts;
    const QString text =
        httpGetText(server.url("/mark/location.txt"), [&](qint64 n) { counts.push_back(n); });
    EXPECT_TRUE(text.startsWith("AEX\r\nDAX\r\nxxx"));
    EXPECT_EQ(text.size(), 5010);
    ASSERT_FALSE(counts.empty());
    EXPECT_EQ(counts.back(), 5010);
    EXPECT_EQ(server.requests()[0].header("user-agent"), "VB OpenUrl");
    EXPECT_EQ(server.requests()[0].header("cache-control"), "no-cache");
}

TEST_F(WebDownloadTest, HttpGetTextFailures) {
    TestHttpResponse cut = TestHttpResponse::text("list1\r\nlist2\r\n");
    cut.truncateAt = 7;
    server.route("/cut", cut);
    server.route("/error", TestHttpResponse::html("<html>Server Error</html>", 500));
    EXPECT_EQ(httpGetText(server.url("/cut")), "list1\r\n");  // what arrived
    EXPECT_EQ(httpGetText(server.url("/error")), QString());
    EXPECT_EQ(httpGetText(server.url("/missing")), QString());
    EXPECT_EQ(httpGetText("not a url"), QString());
    TestHttpServer closed;
    ASSERT_TRUE(closed.start());
    const QString refused = closed.url("/x");
    closed.close();
    EXPECT_EQ(httpGetText(refused), QString());
}

TEST_F(WebDownloadTest, ANewerProgramVersionIsOfferedAboveTheOwnVersion) {
    using Result = UpdateCheck::Result;
    struct Case {
        TestHttpResponse reply;
        const char* question;  // null: not asked
        platform::Answer answer;
        Result result;
        const char* why;  // a failure's reason contains it
    };
    const Case cases[] = {
        {TestHttpResponse::text("6.35"), nullptr, platform::Answer::Yes, Result::NothingNewer, ""},
        {TestHttpResponse::text("6.36\r\n"),
         "There is a new version of Velkaron: 6.36 (this is 6.35)\r\nDownload now?",
         platform::Answer::Yes, Result::Accepted, ""},
        {TestHttpResponse::text("7"),
         "There is a new version of Velkaron: 7 (this is 6.35)\r\nDownload now?",
         platform::Answer::No, Result::Declined, ""},
        {TestHttpResponse::text("new version"), nullptr, platform::Answer::Yes, Result::Failed,
         "holds no version number"},
        {TestHttpResponse::html("<html>6.5</html>"), nullptr, platform::Answer::Yes, Result::Failed,
         "holds no version number"},
        {TestHttpResponse::text("9", 404), nullptr, platform::Answer::Yes, Result::Failed, "404"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply.body.toStdString());
        server.route("/update/new/mirversion.txt", c.reply);
        dialogs().clear();
        dialogs().answer(c.answer);
        int updates = 0;
        platform::Scoped<ProgramUpdateOpener> opener(programUpdateSeam(), [&] { ++updates; });
        const UpdateCheck check = checkNewVersion();
        EXPECT_EQ(check.result, c.result);
        EXPECT_TRUE(check.why.contains(c.why)) << check.why.toStdString();
        EXPECT_EQ(check.why.isEmpty(), c.result != Result::Failed);
        ASSERT_EQ(dialogs().shown().size(), c.question ? 1u : 0u);
        if (c.question) {
            EXPECT_EQ(dialogs().shown()[0].text, c.question);
            EXPECT_EQ(dialogs().shown()[0].title, "Velkaron");
            EXPECT_EQ(dialogs().shown()[0].buttons, platform::Buttons::YesNo);
        }
        EXPECT_EQ(updates, c.result == Result::Accepted ? 1 : 0);
        while (dialogs().pendingAnswers() > 0) dialogs().message({});  // drop unused answers
    }
    // No answer at all.
    TestHttpServer closed;
    ASSERT_TRUE(closed.start());
    data::saveSetting("host.maker", closed.url(QString()));
    closed.close();
    const UpdateCheck none = checkNewVersion();
    EXPECT_EQ(none.result, Result::Failed);
    EXPECT_FALSE(none.why.isEmpty());
}

TEST_F(WebDownloadTest, TheVersionIsAskedOncePerProgramRun) {
    server.route("/update/new/mirversion.txt", TestHttpResponse::text("6.0"));
    checkNewVersionOnce();
    checkNewVersionOnce();
    EXPECT_EQ(server.requestCount(), 1);
}

TEST_F(WebDownloadTest, TheHelpVersionCountsWhenAboveTheInstalledOne) {
    data::editSettings([&](data::Settings& s) { s.helpVersion = 12; });
    struct Case {
        TestHttpResponse reply;
        qint32 result;
        bool failed;
    };
    const Case cases[] = {
        {TestHttpResponse::text("12"), 0, false},     {TestHttpResponse::text("13"), 13, false},
        {TestHttpResponse::text("12.5"), 12, false},  {TestHttpResponse::text("13.5"), 14, false},
        {TestHttpResponse::text("x"), 0, true},       {TestHttpResponse::text(""), 0, true},
        {TestHttpResponse::text("13", 500), 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply.body.toStdString());
        server.route("/onlinehelp/mirhelp.txt", c.reply);
        const HelpVersionCheck check = checkHelpVersion();
        EXPECT_EQ(check.newer, c.result);
        EXPECT_EQ(check.failed, c.failed);
        EXPECT_EQ(check.why.isEmpty(), !c.failed);
    }
    EXPECT_TRUE(dialogs().shown().empty());
}

TEST_F(WebDownloadTest, TheLibraryIsWrittenOnlyWhenItArrivedWhole) {
    ASSERT_TRUE(QDir().mkpath(systemFolder()));
    const QString sysCopy = QDir(systemFolder()).filePath("metalib.dll");
    const QString progCopy = path("metalib.dll");
    const QByteArray lib = libraryBytes(4, 8, 0, 0);
    TestHttpResponse cut = TestHttpResponse::text(lib);
    cut.truncateAt = 20;
    const TestHttpResponse failures[] = {TestHttpResponse::text(""),
                                         TestHttpResponse::html("<html>Not here</html>"), cut,
                                         TestHttpResponse::text(lib, 500)};
    for (const TestHttpResponse& r : failures) {
        server.route("/updatemeta/metalib.dll", r);
        EXPECT_FALSE(downloadMetaLib());
        EXPECT_FALSE(QFile::exists(sysCopy));
        EXPECT_FALSE(QFile::exists(progCopy));
    }
    server.route("/updatemeta/metalib.dll", TestHttpResponse::text(lib));
    qint64 lastCount = 0;
    EXPECT_TRUE(downloadMetaLib([&](qint64 n) { lastCount = n; }));
    EXPECT_EQ(lastCount, lib.size());
    EXPECT_EQ(fileBytes(sysCopy), lib);
    EXPECT_EQ(fileBytes(progCopy), lib);
    EXPECT_EQ(fileVersion(progCopy), "4.8.0.0");

    // A system folder that cannot be written still gives true with the program folder's copy.
    ASSERT_TRUE(QDir(systemFolder()).removeRecursively());
    QFile::remove(progCopy);
    EXPECT_TRUE(downloadMetaLib());
    EXPECT_EQ(fileBytes(progCopy), lib);
}

TEST_F(WebDownloadTest, FileVersionsAndUsableLibraries) {
    const QString p = path("lib.dll");
    QFile f(p);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(libraryBytes(4, 7, 9, 65535));
    f.close();
    EXPECT_EQ(fileVersion(p), "4.7.9.-1");
    EXPECT_EQ(fileVersion(path("missing.dll")), "N/A");
    QFile plain(path("plain.dll"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.write("MZ no resources here");
    plain.close();
    EXPECT_EQ(fileVersion(path("plain.dll")), "N/A");

    struct Case {
        const char* version;
        bool usable;
    };
    const Case cases[] = {{"4.8.0.0", true}, {"4.7.9.9", false}, {"10.0.0.0", false},
                          {"5.0.0.0", true}, {"N/A", false},     {"-1.0.0.0", false}};
    for (const Case& c : cases) EXPECT_EQ(isUsableMetaLib(c.version), c.usable) << c.version;
}

TEST_F(WebDownloadTest, TheBuiltInLibraryIsFoundUsableAtStart) {
    bool windowOpened = false;
    EXPECT_TRUE(ensureMetaLibRegistered([&] { windowOpened = true; }));
    EXPECT_FALSE(windowOpened);
    EXPECT_EQ(server.requestCount(), 0);
}

}  // namespace
