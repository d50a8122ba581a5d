/*
 * Tests the shell helpers. These cover checking for a file, picking a folder, deleting a folder
 * tree with its refusals, showing help, opening addresses and files, hanging up a dial-up
 * connection, and the export-format check and warnings. The fixture swaps the shell service for a
 * RecordingShell, so opens, help requests and hang-ups are recorded instead of performed. Dialogs
 * are answered from the test environment's queue, except where one test switches back to the
 * desktop message boxes to inspect a real QMessageBox.
 */
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include "data/globals.h"
#include "data/shellroutines.h"
#include "data/webdownload.h"
#include "platform/folders.h"
#include "platform/shell.h"
#include "testenv.h"

using platform::Buttons;
using platform::Icon;

namespace {

class ShellRoutines : public TestEnv {
  protected:
    void SetUp() override {
        TestEnv::SetUp();
        // Message titles and the log's file name follow the title set here.
        data::g().edition = data::kEditionVelkaron;
        data::g().appTitle = "Velkaron";
    }

    // All trees are made under "work" in the test's temporary folder, so deletions can be checked
    // against siblings outside it.
    QString work(const QString& rel) const { return dir_.filePath("work/" + rel); }
    static void makeFile(const QString& p) {
        QDir().mkpath(QFileInfo(p).path());
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    static bool exists(const QString& p) {
        // QFileInfo::exists follows links and is false for a dangling one, so isSymLink also
        // counts a link left behind.
        return QFileInfo(p).exists() || QFileInfo(p).isSymLink();
    }
    // The program log, for the refusals that deleteFolderTree writes there.
    QString log() const {
        QFile f(path("Velkaron.log"));
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }

    // Replaces the shell service with a recorder for the fixture's lifetime and restores it
    // afterwards.
    platform::Scoped<platform::RecordingShell> shell_{platform::services().shell};
};

TEST_F(ShellRoutines, FileExistsSafeIsTrueOnlyForAFile) {
    makeFile(work("a.prn"));
    EXPECT_TRUE(data::fileExistsSafe(work("a.prn")));
    EXPECT_FALSE(data::fileExistsSafe(work("b.prn")));
    // work("") names the work folder itself, so a folder is refused as well as an empty path.
    EXPECT_FALSE(data::fileExistsSafe(work("")));
    EXPECT_FALSE(data::fileExistsSafe(""));
}

TEST_F(ShellRoutines, BrowseFolderGivesThePickedFolderOrEmptyWhenCancelled) {
    // Only one answer is queued, so the second browse finds none and returns an empty text, as on
    // cancel.
    dialogs().answerFolder("/data/export");
    EXPECT_EQ(data::browseFolder(nullptr, "Choose folder"), "/data/export");
    EXPECT_EQ(data::browseFolder(nullptr, "Choose folder"), "");
    EXPECT_EQ(dialogs().folderTitles(), (std::vector<QString>{"Choose folder", "Choose folder"}));
}

// A tree with hidden and nested entries.
void makeTree(const QString& root) {
    // "locked" gets its write permission removed in the read-only test; ".hidden" checks that
    // hidden entries are removed too.
    for (const char* f : {"a.txt", ".hidden", "sub/b.txt", "sub/deeper/c.txt", "locked/d.txt"}) {
        QDir().mkpath(QFileInfo(root + "/" + f).path());
        QFile file(root + "/" + f);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
}

// deleteFolderTree answers True whatever it did, so these tests look at what is left.
TEST_F(ShellRoutines, DeleteFolderTreeRemovesEverythingWithOrWithoutATrailingSeparator) {
    // The same tree is made and deleted three times, ending in nothing, in '/' and in '\\'.
    for (const QString& suffix : {QString(), QString("/"), QString("\\")}) {
        makeTree(work("pkg"));
        data::deleteFolderTree(work("pkg") + suffix);
        EXPECT_FALSE(exists(work("pkg"))) << suffix.toStdString();
        // Only the named folder goes; its parent stays.
        EXPECT_TRUE(QDir(work("")).exists());
    }
    makeFile(work("other/keep.txt"));
    // A missing folder changes nothing around it.
    data::deleteFolderTree(work("missing"));
    EXPECT_TRUE(QFile::exists(work("other/keep.txt")));
}

TEST_F(ShellRoutines, DeleteFolderTreeRemovesReadOnlyFilesAndFolders) {
    if (runsAsRoot())
        GTEST_SKIP() << "root deletes read-only entries whatever the program does, so this "
                        "case cannot fail as root";
    makeTree(work("pkg"));
    QFile::setPermissions(work("pkg/a.txt"), QFileDevice::ReadOwner);
    QFile::setPermissions(work("pkg/locked/d.txt"), QFileDevice::ReadOwner);
    // Without write permission on "locked", its file can only be removed after that permission is
    // changed.
    QFile::setPermissions(work("pkg/locked"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    data::deleteFolderTree(work("pkg"));
    EXPECT_FALSE(exists(work("pkg")));
}

TEST_F(ShellRoutines, DeleteFolderTreeRemovesLinksWithoutFollowingThem) {
    makeFile(dir_.filePath("outside/keep.txt"));
    makeTree(work("pkg"));
    // A link to a folder outside the tree; removing the tree must remove the link, not what it
    // points to.
    ASSERT_TRUE(QFile::link(dir_.filePath("outside"), work("pkg/sub/to-outside")));
    ASSERT_TRUE(QFile::link(dir_.filePath("outside/keep.txt"), work("pkg/to-file")));
    data::deleteFolderTree(work("pkg"));
    EXPECT_FALSE(exists(work("pkg")));
    EXPECT_TRUE(QFile::exists(dir_.filePath("outside/keep.txt")));
}

TEST_F(ShellRoutines, DeleteFolderTreeGivenALinkRemovesOnlyTheLink) {
    makeFile(dir_.filePath("outside/keep.txt"));
    QDir().mkpath(work(""));
    ASSERT_TRUE(QFile::link(dir_.filePath("outside"), work("pkg")));
    // Even with a trailing separator, which would normally lead into the linked folder, only the
    // link is removed.
    data::deleteFolderTree(work("pkg") + "/");
    EXPECT_FALSE(exists(work("pkg")));
    EXPECT_TRUE(QFile::exists(dir_.filePath("outside/keep.txt")));
}

TEST_F(ShellRoutines, DeleteFolderTreeRefusesAFolderReachedThroughALink) {
    makeFile(dir_.filePath("outside/inner/keep.txt"));
    QDir().mkpath(work(""));
    ASSERT_TRUE(QFile::link(dir_.filePath("outside"), work("via")));
    data::editSettings([&](data::Settings& s) { s.logToFile = 1; });
    // The target's own path does not pass through a link, but this path does, so the folder is
    // refused and the refusal is logged.
    data::deleteFolderTree(work("via/inner"));
    EXPECT_TRUE(QFile::exists(dir_.filePath("outside/inner/keep.txt")));
    // Log lines are lower-cased, so the expected text is lowered too.
    EXPECT_TRUE(log().contains(
        ("not deleting folder " + work("via/inner") + ": it is reached through a link").toLower()))
        << log().toStdString();
}

TEST_F(ShellRoutines, DeleteFolderTreeRefusesTheProgramsOwnFoldersAndTheirParents) {
    makeFile(platform::Folders::rootFolder() + "keep.txt");
    makeFile(path("keep.txt"));
    makeFile(platform::Folders::tempFolder() + "/keep.txt");
    data::editSettings([&](data::Settings& s) { s.logToFile = 1; });
    for (const QString& folder :
         {platform::Folders::rootFolder(), programFolder(), platform::Folders::tempFolder(),
          dir_.path(), dir_.path() + "/program/../home"}) {
        data::deleteFolderTree(folder);
        EXPECT_TRUE(log().contains(QStringLiteral("not deleting folder ") +
                                   QDir::cleanPath(folder).toLower() + ": "))
            << folder.toStdString() << "\n"
            << log().toStdString();
    }
    EXPECT_TRUE(QFile::exists(platform::Folders::rootFolder() + "keep.txt"));
    EXPECT_TRUE(QFile::exists(path("keep.txt")));
    EXPECT_TRUE(QFile::exists(platform::Folders::tempFolder() + "/keep.txt"));
}

// Help is part of the program: no "help.chm" is looked for, no update runs, nothing is
// downloaded and nothing is said; the topic goes to the help window over its owner.
TEST_F(ShellRoutines, ShowhelpOpensTheTopicWithoutHelpFileUpdateOrDownload) {
    int updates = 0;
    platform::Scoped<data::ProgramUpdateOpener> opener(data::programUpdateSeam(),
                                                       [&] { ++updates; });
    QWidget owner;
    // An empty help file name; each topic must reach the help window unchanged, with its owner.
    for (qint32 topic : {70, 50, 12345}) data::Showhelp("", &owner, topic);
    ASSERT_EQ(shell_->helpOpened().size(), 3u);
    EXPECT_EQ(shell_->helpOpened()[0].topic, 70);
    EXPECT_EQ(shell_->helpOpened()[1].topic, 50);
    EXPECT_EQ(shell_->helpOpened()[2].topic, 12345);
    EXPECT_EQ(shell_->helpOpened()[0].owner, &owner);
    EXPECT_EQ(updates, 0);
    EXPECT_TRUE(dialogs().shown().empty());
    EXPECT_TRUE(shell_->urlsOpened().empty());
    EXPECT_FALSE(QFile::exists(path("help.chm")));
}

// No browser could be started: the message says so and shows the address, in text that can
// be selected and copied (the message boxes of the desktop are used here).
TEST_F(ShellRoutines, AnAddressThatOpensNothingIsShownToBeCopied) {
    // From here the recording shell reports every open as failed.
    shell_->refuseOpens(true);
    data::shellOpen("https://maker.test/cgi-bin/support/pdesk.cgi");
    ASSERT_EQ(dialogs().shown().size(), 1u);
    EXPECT_EQ(dialogs().shown()[0].text,
              "The address could not be opened: no program to show it could be started.\r\n\r\n"
              "https://maker.test/cgi-bin/support/pdesk.cgi\r\n\r\n"
              "Copy the address and open it yourself.");
    EXPECT_EQ(dialogs().shown()[0].icon, Icon::Exclamation);
    EXPECT_EQ(dialogs().shown()[0].title, "Velkaron");

    // Switches to the desktop's dialogs so a real QMessageBox appears.
    platform::Scoped<platform::DialogService> qt(platform::services().dialogs,
                                                 platform::DefaultService{});
    Qt::TextInteractionFlags flags;
    QString shownText;
    // A zero-delay timer runs once the message box's own event loop is running; it reads the box
    // and accepts it so shellOpen can return.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // An ASSERT inside the lambda only leaves the lambda; the flags checked below then stay
        // empty and fail.
        ASSERT_NE(box, nullptr);
        flags = box->textInteractionFlags();
        shownText = box->text();
        box->accept();
    });
    data::shellOpen("https://forum.test/");
    EXPECT_TRUE(flags.testFlag(Qt::TextSelectableByMouse));
    EXPECT_TRUE(shownText.contains("https://forum.test/"));

    // A browser that starts: nothing is said.
    shell_->refuseOpens(false);
    dialogs().clear();
    data::shellOpen("https://forum.test/");
    EXPECT_TRUE(dialogs().shown().empty());
}

TEST_F(ShellRoutines, ShellOpenHandsAddressesToTheBrowserAndFilesToTheirProgram) {
    // An address goes to the browser and a path goes to the program for its file type; each kind
    // is recorded separately.
    data::shellOpen("http://www.velkaron.com/pages/english/metastock.htm");
    data::shellOpen(path("report.txt"));
    EXPECT_EQ(shell_->urlsOpened(),
              (std::vector<QString>{"http://www.velkaron.com/pages/english/metastock.htm"}));
    EXPECT_EQ(shell_->filesOpened(), (std::vector<QString>{path("report.txt")}));
}

TEST_F(ShellRoutines, HangUpDialUpHangsUpOnlyTheNamedConnection) {
    data::hangUpDialUp();                        // none active
    // With no list of connections available, nothing is hung up either.
    shell_->setDialUpConnections(std::nullopt);  // cannot be listed
    data::hangUpDialUp();
    EXPECT_TRUE(shell_->hungUp().empty());

    shell_->setDialUpConnections(std::vector<QString>{"Work ", "Home"});
    // Names are matched ignoring surrounding blanks, and the listed name, not the stored one, is
    // what gets hung up.
    data::g().dialUpName = " Work";
    data::hangUpDialUp();
    EXPECT_EQ(shell_->hungUp(), (std::vector<QString>{"Work "}));
}

TEST_F(ShellRoutines, AnyExportFormatSelectedSeesEachOfTheElevenSwitches) {
    // Pointers to members let one loop turn each switch on alone.
    bool data::Settings::*switches[] = {
        &data::Settings::useExcel,       &data::Settings::useMetastock,
        &data::Settings::usePrn,         &data::Settings::useAmibroker,
        &data::Settings::useStockguru,   &data::Settings::useAscii,
        &data::Settings::useKbf,         &data::Settings::useVision,
        &data::Settings::useVikingen,    &data::Settings::useEasyCharts,
        &data::Settings::useAdvancedGet,
    };
    EXPECT_FALSE(data::anyExportFormatSelected());
    for (auto s : switches) {
        data::editSettings([&](data::Settings& v) { v.*s = true; });
        EXPECT_TRUE(data::anyExportFormatSelected());
        // Each switch is turned off again so the next one is tested alone.
        data::editSettings([&](data::Settings& v) { v.*s = false; });
    }
}

TEST_F(ShellRoutines, NoExportFormatWarningsClearTheStatusPanelsFirst) {
    for (auto warn : {&data::warnNoExportFormatCurrent, &data::warnNoExportFormatHistory}) {
        dialogs().clear();
        // 99 shows whether the callback ran; 0 afterwards means it ran before any dialog was
        // shown.
        size_t shownWhenCleared = 99;
        warn([&] { shownWhenCleared = dialogs().shown().size(); });
        EXPECT_EQ(shownWhenCleared, 0u);
        ASSERT_EQ(dialogs().shown().size(), 1u);
        const auto& m = dialogs().shown()[0];
        EXPECT_EQ(m.text, "No export format selected\r\nSelect a format in the menu Export format");
        EXPECT_EQ(m.title, "Velkaron");
        EXPECT_EQ(m.buttons, Buttons::Ok);
        EXPECT_EQ(m.icon, Icon::None);
    }
    // Called without a callback, it still shows the same warning.
    data::warnNoExportFormatCurrent();  // without a window to clear
    EXPECT_EQ(dialogs().shown().size(), 2u);
}

}  // namespace
