/*
 * Tests Maakfolder, the dialog that makes one new folder below a parent path given to its
 * constructor, together with its helpers isUsableFolderName, newFolderPath and folderStatus.
 * MaakfolderTest::create types a name, clicks OK and reports whether the dialog closed. Each
 * refusal must keep the dialog open with a critical message. A successful OK sets createdPath and
 * makes the folder. The probe in folderStatus must leave no file behind and must not touch a file
 * the user already had.
 */
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest/QTest>

#include "shell/maakfolder.h"
#include "test_location_env.h"

namespace {

using shell::FolderStatus;

TEST(MaakfolderNames, OnlyOnePathComponentIsANewFolderName) {
    // "..." is a usable name while "." and ".." are not. Separators, a drive colon, the reserved
    // characters and control characters are all refused.
    for (const char* good : {"Data", "my quotes", "a.b", "...", "naïve"})
        EXPECT_TRUE(shell::isUsableFolderName(QString::fromUtf8(good))) << good;
    for (const char* bad : {"", ".", "..", "a/b", "a\\b", "c:", "a*", "what?", "\"q\"", "<x", "x>",
                            "a|b", "tab\there", "bell\x07"})
        EXPECT_FALSE(shell::isUsableFolderName(QString::fromUtf8(bad))) << bad;
    // The joined path gets no doubled separator: "/home/u/" plus "Data" gives "/home/u/Data", and
    // "/" gives "/Data".
    EXPECT_EQ(shell::newFolderPath("/home/u/", "Data"), "/home/u/Data");
    EXPECT_EQ(shell::newFolderPath("/", "Data"), "/Data");
}

class MaakfolderTest : public ShellEnv {
  protected:
    // Types the name and presses OK; true when the dialog closed.
    bool create(shell::Maakfolder& m, const QString& name) {
        m.nameBox()->setText(name);
        m.okButton()->click();
        return m.result() == QDialog::Accepted;
    }
};

TEST_F(MaakfolderTest, TheProbeSaysExistsUnusableOrCreatable) {
    const QString parent = folder("parent");
    QDir().mkpath(parent + "old");
    QFile file(parent + "afile");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_EQ(shell::folderStatus(parent, "old"), FolderStatus::Exists);
    EXPECT_EQ(shell::folderStatus(parent, "new"), FolderStatus::Creatable);
    EXPECT_EQ(shell::folderStatus(parent, "a?b"), FolderStatus::Unusable);
    // A name already taken by a plain file counts as Unusable, not Exists.
    EXPECT_EQ(shell::folderStatus(parent, "afile"), FolderStatus::Unusable);
    // The check of an existing folder leaves no probe file in it.
    EXPECT_EQ(QDir(parent + "old").entryList(QDir::Files), QStringList{});  // probe removed
}

TEST_F(MaakfolderTest, RefusalsKeepTheDialogOpenWithTheName) {
    const QString parent = folder("parent");
    QDir().mkpath(parent + "old");
    shell::Maakfolder m(QDir::cleanPath(parent));
    m.show();
    // The empty name, an existing folder, a reserved character and ".." give the four messages in
    // that order; ".." is reported as illegal characters.
    EXPECT_FALSE(create(m, ""));
    EXPECT_FALSE(create(m, "old"));
    EXPECT_FALSE(create(m, "what?"));
    EXPECT_FALSE(create(m, ".."));
    EXPECT_EQ(texts(),
              (std::vector<QString>{"Please enter a foldername", "This folder allready exists",
                                    "Illegal characters in name, please change it",
                                    "Illegal characters in name, please change it"}));
    for (const auto& shown : dialogs().shown()) EXPECT_EQ(shown.icon, platform::Icon::Critical);
    EXPECT_TRUE(m.isVisible());
    // After the last refusal the field still holds the rejected name.
    EXPECT_EQ(m.nameBox()->text(), "..");
    EXPECT_FALSE(QDir(parent + "what?").exists());
}

TEST_F(MaakfolderTest, CreatesBelowTheHomeFolder) {
    // The parent path also becomes the window title; since it ends in a separator, createdPath has
    // no doubled "/".
    shell::Maakfolder m(home);  // the home folder's text ends in its separator
    EXPECT_EQ(m.windowTitle(), home);
    m.show();
    m.nameBox()->setText("Data");
    // Return in the name field acts as OK.
    pressKey(m.nameBox(), Qt::Key_Return);  // Enter is OK
    EXPECT_EQ(m.result(), QDialog::Accepted);
    EXPECT_EQ(m.createdPath(), home + "Data");
    EXPECT_TRUE(QFileInfo(home + "Data").isDir());
    EXPECT_TRUE(dialogs().shown().empty());
}

TEST_F(MaakfolderTest, TypingAtOnceGoesIntoTheNameField) {
    shell::Maakfolder m(home);
    m.show();
    m.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m));
    // No widget given: the keys go where the keyboard focus is, as a user's do.
    QTest::keyClicks(nullptr, "Data");
    QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Return);
    EXPECT_TRUE(dialogs().shown().empty())
        << (texts().empty() ? QString() : texts()[0]).toStdString();
    EXPECT_EQ(m.result(), QDialog::Accepted);
    EXPECT_TRUE(QFileInfo(home + "Data").isDir());
}

TEST_F(MaakfolderTest, AUsersTestFileIsLeftAlone) {
    const QString parent = folder("parent");
    QDir().mkpath(parent + "old");
    // A file the user already has in the folder must keep its content and stay that folder's only
    // file after "old" is refused.
    QFile user(parent + "old/test.tst");
    ASSERT_TRUE(user.open(QIODevice::WriteOnly));
    user.write("the user's own");
    user.close();
    shell::Maakfolder m(parent);
    EXPECT_FALSE(create(m, "old"));
    ASSERT_TRUE(user.open(QIODevice::ReadOnly));
    EXPECT_EQ(user.readAll(), "the user's own");
    EXPECT_EQ(QDir(parent + "old").entryList(QDir::Files), QStringList{"test.tst"});
}

TEST_F(MaakfolderTest, AFolderThatCannotBeMadeIsReportedAndTheDialogStays) {
    // Below a file: no folder can be made there, whoever runs the test.
    QFile file(dir_.filePath("plain"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // The parent is a plain file, so making "Data" below it fails for any user.
    shell::Maakfolder m(dir_.filePath("plain"));
    m.show();
    EXPECT_FALSE(create(m, "Data"));
    ASSERT_EQ(dialogs().shown().size(), 1u);
    // The message names the path with native separators.
    EXPECT_TRUE(texts()[0].startsWith("Unable to create the folder " +
                                      QDir::toNativeSeparators(dir_.filePath("plain/Data"))));
    EXPECT_TRUE(m.isVisible());
    EXPECT_TRUE(m.createdPath().isEmpty());
}

TEST_F(MaakfolderTest, EscCancelsWithoutCreating) {
    shell::Maakfolder m(home);
    m.show();
    m.nameBox()->setText("Never");
    // Escape rejects the dialog and no folder is made.
    pressKey(m.nameBox(), Qt::Key_Escape);
    EXPECT_EQ(m.result(), QDialog::Rejected);
    EXPECT_FALSE(QDir(home + "Never").exists());
    grabWindow(&m, "maakfolder");
}

}  // namespace
