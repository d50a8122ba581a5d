#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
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

}  // namespace
