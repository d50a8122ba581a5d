#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTemporaryDir>
#include <QTimer>

#include "platform/dialogs.h"

namespace {

// A message box whose title is far longer than its text is wide enough for the whole title in
// the window manager's bold title font, with room left for the title bar's icon and buttons.
TEST(QtDialogs, MessageBoxIsWideEnoughForItsTitle) {
    const QString title = QStringLiteral("Easy configuration of every market and export folder");
    int width = 0;
    int bar = 0;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        width = box->width();
        bar = box->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, box);
        box->button(QMessageBox::Ok)->click();
    });
    platform::QtDialogService service;
    EXPECT_EQ(service.message({QStringLiteral("Done"), title, platform::Buttons::Ok,
                               platform::Icon::Information}),
              platform::Answer::Ok);
    QFont bold = QApplication::font("QMdiSubWindowTitleBar");
    bold.setBold(true);
    EXPECT_GE(width, QFontMetrics(bold).horizontalAdvance(title) + 4 * bar);
}

// The folder picker opens where the field's folder is: the folder itself, its nearest existing
// parent, or the home folder; never the folder the program was started from.
TEST(QtDialogs, FolderPickerOpensAtTheShownFolderOrItsNearestExistingParentOrHome) {
    QTemporaryDir root, home, started;
    ASSERT_TRUE(root.isValid() && home.isValid() && started.isValid());
    const QString base = QDir(root.path()).canonicalPath();
    ASSERT_TRUE(QDir().mkpath(base + "/quotes/daily"));
    QFile file(base + "/notes.txt");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QByteArray oldHome = qgetenv("HOME");
    const QString oldCurrent = QDir::currentPath();
    qputenv("HOME", QFile::encodeName(QDir(home.path()).canonicalPath()));
    QDir::setCurrent(started.path());
    const QString homeFolder = QDir(home.path()).canonicalPath();

    const struct {
        QString shown, opensAt;
    } cases[] = {
        {base + "/quotes/daily", base + "/quotes/daily"},
        {base + "/quotes/daily/", base + "/quotes/daily"},
        {base + "/quotes/gone/deeper", base + "/quotes"},  // the leaf and its parent are missing
        {base + "/notes.txt/sub", base},                   // a file is no folder
        {"", homeFolder},
        {"   ", homeFolder},
        {"quotes/../x", homeFolder},  // relative: it would depend on where the program started
        {"c:\\Velkaron\\Data", homeFolder},
    };
    platform::QtDialogService service;
    for (const auto& c : cases) {
        EXPECT_EQ(platform::folderPickerStart(c.shown).toStdString(), c.opensAt.toStdString());
        QString openedAt;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            openedAt = dialog->directory().absolutePath();
            dialog->reject();
        });
        EXPECT_EQ(service.pickFolder("Choose folder", c.shown), "");
        EXPECT_EQ(openedAt.toStdString(), c.opensAt.toStdString()) << c.shown.toStdString();
    }

    QDir::setCurrent(oldCurrent);
    qputenv("HOME", oldHome);
}

}  // namespace
