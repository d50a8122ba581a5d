/*
 * Tests the help-files update. The helpers split a downloaded list into names, reject names that
 * are not plain file names, and read a version number from text. The helpfiles dialog, on Yes,
 * fetches the list and then each listed file from a local test HTTP server into the help folder.
 * The fixture points the product host setting at that server and stores a help version of 3, so
 * each test can see whether the version was replaced. Success records the rounded version from
 * help.txt; a failure must stop at the failing file, keep older files and the old version, and
 * leave the dialog open.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "data/globals.h"
#include "data/settings.h"
#include "platform/http.h"
#include "platform/services.h"
#include "shell/helpfiles.h"
#include "testenv.h"
#include "testhttpserver.h"

using namespace shell;

namespace {

// Yields the marker "<missing>" instead of an empty array when the file cannot be opened, so an
// absent file is told apart from one saved with an empty body.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// ASSERT_TRUE in a void helper returns only from this helper on failure; the calling test carries
// on, and its later checks then report the missing file.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Names are split only at CR LF, trimmed, stripped of stray CRs, and kept only with at least three
// characters: in "a\rb\r\nccc\r" the first line becomes "ab" (two characters, dropped) and "ccc"
// (three, kept).
TEST(HelpListNames, SplitsAtCrLfAndSkipsShortLines) {
    struct Case {
        QString list;
        QStringList names;
    };
    const Case cases[] = {
        {"a\r\n b \r\nindex.htm\r\n", {"index.htm"}},
        {"  help.txt  \r\ntoc.hhc", {"help.txt", "toc.hhc"}},
        // Lines ending in LF alone run together into one name.
        {"one.htm\ntwo.htm\n", {"one.htmtwo.htm"}},
        // A stray CR inside a line is removed, which can make it too short.
        {"a\rb\r\nccc\r", {"ccc"}},
        {"\r\n\r\n   \r\n", {}},
        {"my file.htm\r\n", {"my file.htm"}},
    };
    // The input list is streamed into the failure message, so a failing case names itself.
    for (const Case& c : cases) EXPECT_EQ(helpListNames(c.list), c.names) << c.list.toStdString();
}

// A plain name has no separator of either kind, no drive colon, no ".." anywhere (even "a..b"), no
// tab or NUL, and is not empty; spaces and a leading dot are allowed.
TEST(HelpListNames, OnlyPlainFileNamesAreUsed) {
    struct Case {
        QString name;
        bool plain;
    };
    const Case cases[] = {
        {"help.txt", true},
        {"my file.htm", true},
        {".hidden", true},
        {"", false},
        {"../help.txt", false},
        {"a..b", false},
        {"sub/x.htm", false},
        {"sub\\x.htm", false},
        {"c:x.htm", false},
        {"tab\tx.htm", false},
        {QString("nul") + QChar(0) + "x", false},
        {"/etc/passwd", false},
    };
    for (const Case& c : cases) EXPECT_EQ(isPlainFileName(c.name), c.plain) << c.name.toStdString();
}

// The version is the number at the start of the text after leading spaces, rounded half to even:
// 7.5 gives 8, 6.5 gives 6. Reading stops at the line break, and text that starts with a word, or
// is empty, gives 0.
TEST(HelpListNames, VersionIsTheLeadingNumberHalvesToEven) {
    const std::pair<QString, qint32> cases[] = {
        {"12", 12}, {"7.5", 8}, {"6.5", 6}, {" 3\r\nrelease notes", 3}, {"version 9", 0}, {"", 0},
    };
    for (const auto& [text, version] : cases)
        EXPECT_EQ(helpVersionOf(text), version) << text.toStdString();
}

// Fixture that runs every update against a local test server whose routes each test sets up
// itself.
class HelpFilesTest : public TestEnv {
  public:
    // The server must be started before its URL is stored as the product host, so the dialog's
    // downloads reach it. The help version is set to 3 both in the loaded settings and in the
    // stored setting, so a test can check each one separately.
    void SetUp() override {
        TestEnv::SetUp();
        ASSERT_TRUE(server.start());
        data::saveSetting("host.product", server.url(QString()));
        data::g().appTitle = QStringLiteral("Velkaron");
        data::editSettings([&](data::Settings& s) { s.helpVersion = 3; });
        data::saveSetting("helpversion", "3");
    }

    // Full path of a name inside the help folder, used both to seed files and to read back what
    // the dialog saved.
    QString help(const QString& name) const { return QDir(helpFolder()).filePath(name); }

    // The dialog fetches the list from this path; files are served under the same "/onlinehelp/"
    // prefix.
    void serveList(const QByteArray& list) {
        server.route("/onlinehelp/mirlist.txt", TestHttpResponse::text(list));
    }
    void serveFile(const QString& name, const QByteArray& body) {
        server.route("/onlinehelp/" + name, TestHttpResponse::text(body));
    }

    // Clicks "&Yes" of a shown dialog.
    void clickYes(helpfiles& dialog) {
        // Shown before the click so that the later visibility checks tell a dialog that closed on
        // success from one left open after a failure.
        dialog.show();
        dialog.yesButton()->click();
    }

    // Gives httpSecondMs the value 5. Because it is declared before server, it is constructed
    // first and destroyed after it.
    platform::Scoped<int> second_{platform::services().httpSecondMs, 5};
    TestHttpServer server;
};

// "x" is dropped as too short and is never requested. help.txt's "7.5" rounds to 8, which reaches
// versieH, the loaded settings and the stored setting alike.
TEST_F(HelpFilesTest, UpdateFetchesEveryListedFileAndRecordsTheVersion) {
    serveList("index.htm\r\nmy file.htm\r\nx\r\nhelp.txt\r\n");
    serveFile("index.htm", "<html>index</html>");
    serveFile("my file.htm", "spaced");
    serveFile("help.txt", "7.5\r\nnew help");

    helpfiles dialog;
    // The title is built from the app title set in SetUp plus " system message".
    EXPECT_EQ(dialog.windowTitle(), "Velkaron system message");
    clickYes(dialog);

    // The raw list is saved byte for byte as List.txt, CR LF pairs and the skipped "x" included.
    EXPECT_EQ(readAll(help("List.txt")), "index.htm\r\nmy file.htm\r\nx\r\nhelp.txt\r\n");
    EXPECT_EQ(readAll(help("index.htm")), "<html>index</html>");
    EXPECT_EQ(readAll(help("my file.htm")), "spaced");
    EXPECT_EQ(readAll(help("help.txt")), "7.5\r\nnew help");
    EXPECT_EQ(dialog.versieH, 8);
    EXPECT_EQ(data::settings().helpVersion, 8);
    EXPECT_EQ(data::getSetting("helpversion", ""), "8");
    ASSERT_EQ(dialogs().shown().size(), 1u);
    EXPECT_EQ(dialogs().shown()[0].text, "Helpfiles are updated");
    EXPECT_EQ(dialogs().shown()[0].title, "Velkaron");
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());
    // The status panel still reads "Downloading" after the run has finished.
    EXPECT_EQ(dialog.statusPanel(1)->text(), "Downloading");
    EXPECT_EQ(server.requestCount("/onlinehelp/x"), 0);
    // Each request, list and files alike, must carry a no-cache header.
    for (const TestHttpRequest& r : server.requests())
        EXPECT_EQ(r.header("cache-control"), "no-cache") << r.path.toStdString();
}

// Every failure names the file, keeps what was saved before it and the old version, fetches
// nothing after it, and leaves the dialog open with both buttons enabled.
TEST_F(HelpFilesTest, FailuresNameTheFileAndKeepWhatWasThere) {
    // One failure scenario; arrange runs after the default routes are set, so it can replace or
    // add routes or change the folder.
    struct Case {
        const char* what;
        QByteArray list;
        std::function<void(HelpFilesTest&)> arrange;
        QString failedName;
        QStringList savedBefore;  // fetched before the failure, with the body "new <name>"
    };
    // Only a, b, d and help.txt are served by default, so in the cases that use this list c.htm is
    // the first file that fails, and d.htm and help.txt come after it.
    const QByteArray fourFiles = "a.htm\r\nb.htm\r\nc.htm\r\nd.htm\r\nhelp.txt\r\n";
    const Case cases[] = {
        {"file missing on the server",
         fourFiles,
         [](HelpFilesTest&) {},
         "c.htm",
         {"a.htm", "b.htm"}},
        {"HTTP error page",
         fourFiles,
         [](HelpFilesTest& t) {
             // A 500 answer counts as a failure even though it has a body.
             t.server.route("/onlinehelp/c.htm",
                            TestHttpResponse::html("<html>Internal error</html>", 500));
         },
         "c.htm",
         {"a.htm", "b.htm"}},
        {"empty answer",
         fourFiles,
         [](HelpFilesTest& t) { t.serveFile("c.htm", ""); },
         "c.htm",
         {"a.htm", "b.htm"}},
        {"name with a path",
         "a.htm\r\n../c.htm\r\nd.htm\r\n",
         [](HelpFilesTest& t) { t.serveFile("../c.htm", "escaped"); },
         "../c.htm",
         {"a.htm"}},
        {"name with a drive",
         "a.htm\r\nc:c.htm\r\nd.htm\r\n",
         [](HelpFilesTest&) {},
         "c:c.htm",
         {"a.htm"}},
        {"save fails",
         fourFiles,
         [](HelpFilesTest& t) {
             // c.htm is served correctly, but a folder now sits at its local path, so saving it
             // fails after a successful download.
             t.serveFile("c.htm", "new c.htm");
             QFile::remove(t.help("c.htm"));
             ASSERT_TRUE(QDir().mkpath(t.help("c.htm")));  // a folder in the file's place
         },
         "c.htm",
         {"a.htm", "b.htm"}},
        {"help folder unwritable",
         fourFiles,
         [](HelpFilesTest&) {
             // The help folder is replaced by a plain file, so not even the list can be saved; the
             // failure then names "list.txt" and nothing was saved before it.
             ASSERT_TRUE(QDir(helpFolder()).removeRecursively());
             writeFile(helpFolder(), "a file where the folder belongs");
         },
         "list.txt",
         {}},
        {"empty list", "", [](HelpFilesTest&) {}, "list.txt", {}},
    };
    // Each case resets routes, recorded requests and captured messages, and rebuilds the help
    // folder with "old <name>" files, so "new" and "old" bodies show exactly which files were
    // replaced.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server.clearRoutes();
        server.clearRequests();
        dialogs().clear();
        // The unwritable-folder case leaves a plain file at the folder path, and it must be
        // removed before the folder is rebuilt.
        QFile::remove(helpFolder());
        ASSERT_TRUE(QDir(helpFolder()).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(helpFolder()));
        for (const char* name : {"a.htm", "b.htm", "c.htm", "d.htm", "help.txt"})
            writeFile(help(name), QByteArray("old ") + name);
        serveList(c.list);
        for (const char* name : {"a.htm", "b.htm", "d.htm", "help.txt"})
            serveFile(name, QByteArray("new ") + name);
        c.arrange(*this);

        helpfiles dialog;
        clickYes(dialog);
        // A screenshot is taken for the first case only.
        if (&c == &cases[0]) grabWindow(&dialog, "helpfiles-failed");

        ASSERT_EQ(dialogs().shown().size(), 1u);
        EXPECT_EQ(dialogs().shown()[0].text, "Download file " + c.failedName + " failed");
        EXPECT_EQ(dialogs().shown()[0].title, "Velkaron");
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_TRUE(dialog.yesButton()->isEnabled());
        EXPECT_TRUE(dialog.noButton()->isEnabled());
        EXPECT_EQ(data::settings().helpVersion, 3);
        EXPECT_EQ(data::getSetting("helpversion", ""), "3");
        for (const QString& name : c.savedBefore)
            EXPECT_EQ(readAll(help(name)), "new " + name.toLatin1()) << name.toStdString();
        // Skipped when the folder path is a plain file, where every read would give "<missing>".
        if (QFileInfo(helpFolder()).isDir()) {
            EXPECT_EQ(readAll(help("d.htm")), "old d.htm");
            EXPECT_EQ(readAll(help("help.txt")), "old help.txt");
        }
        // d.htm comes after the failing name in every list, so no request for it shows that the
        // run stopped at the failure.
        EXPECT_EQ(server.requestCount("/onlinehelp/d.htm"), 0);
        // A name with a path must not be saved outside the help folder, and it must not be
        // requested at all.
        EXPECT_FALSE(QFile::exists(QDir(programFolder()).filePath("c.htm")));
        EXPECT_EQ(server.requestCount("/onlinehelp/../c.htm"), 0);
        dialog.close();
    }
}

// The list has no help.txt, so reading the version fails and an Abort/Retry/Ignore message is
// shown.
TEST_F(HelpFilesTest, MissingVersionFileGoesToTheErrorDialog) {
    serveList("a.htm\r\n");
    serveFile("a.htm", "new a");
    helpfiles dialog;
    // The answer is queued before the click, and the captured message box returns it.
    dialogs().answer(platform::Answer::Abort);
    clickYes(dialog);
    ASSERT_EQ(dialogs().shown().size(), 1u);
    EXPECT_EQ(dialogs().shown()[0].buttons, platform::Buttons::AbortRetryIgnore);
    // Abort ends the click: the buttons stay disabled, the version stays.
    EXPECT_FALSE(dialog.yesButton()->isEnabled());
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(data::settings().helpVersion, 3);

    // Ignore goes on: the version read from no text is 0, and the update is done.
    dialogs().clear();
    dialogs().answer(platform::Answer::Ignore);
    // A fresh dialog is used because the first one stays open with its buttons disabled after
    // Abort.
    helpfiles again;
    clickYes(again);
    // The Ignore run adds two messages, the error and then "updated", so the done message is the
    // second one shown.
    ASSERT_EQ(dialogs().shown().size(), 2u);
    EXPECT_EQ(dialogs().shown()[1].text, "Helpfiles are updated");
    EXPECT_EQ(data::settings().helpVersion, 0);
    EXPECT_EQ(again.result(), QDialog::Accepted);
}

// showHelpFilesUpdate runs the dialog modally. The zero-delay timer fires inside that modal loop,
// finds the dialog as the active modal widget, checks that versieH is still 0 and clicks No.
TEST_F(HelpFilesTest, ShownModallyAndNoChangesNothing) {
    serveList("help.txt\r\n");
    serveFile("help.txt", "9");
    // Starts at -1 so that a call that never returns a result would not pass as Rejected.
    int result = -1;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<helpfiles*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->versieH, 0);
        grabWindow(dialog, "helpfiles");
        dialog->noButton()->click();
    });
    result = showHelpFilesUpdate(nullptr);
    EXPECT_EQ(result, QDialog::Rejected);
    // No answers no request at all, not even for the list.
    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_EQ(data::settings().helpVersion, 3);
}

}  // namespace
