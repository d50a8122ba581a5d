#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QVBoxLayout>

#include "data/shellroutines.h"
#include "platform/events.h"
#include "shell/toolwindow.h"
#include "test_location_env.h"

namespace {

// A line box that counts the keys that reach it.
class KeyBox : public QLineEdit {
  public:
    using QLineEdit::QLineEdit;
    int keys = 0;

  protected:
    void keyPressEvent(QKeyEvent* event) override {
        ++keys;
        QLineEdit::keyPressEvent(event);
    }
};

class TestWindow : public shell::ToolWindow {
  public:
    TestWindow() {
        box = new KeyBox(this);
        (new QVBoxLayout(this))->addWidget(box);
    }
    std::optional<qint32> topic;
    bool busy = false;
    int closings = 0;
    KeyBox* box;

  protected:
    std::optional<qint32> helpTopic() const override { return topic; }
    bool refusesClose() const override { return busy; }
    void tellCloseRefused() override { tellBusy(QStringLiteral("Please first stop downloading")); }
    void windowClosing() override { ++closings; }
};

class ToolWindowTest : public ShellEnv {
  protected:
    // The window as the main window shows it: in a sub-window that deletes itself on close.
    QMdiSubWindow* addToArea(TestWindow* w) {
        QMdiSubWindow* sub = area.addSubWindow(w);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        area.show();
        sub->show();
        return sub;
    }

    QMdiArea area;
};

TEST_F(ToolWindowTest, F1InsideTheWindowOpensItsTopicOfTheMoment) {
    TestWindow w, other;
    w.topic = 80;
    other.topic = 40;
    pressKey(w.box, Qt::Key_F1);
    w.topic = 90;  // a window whose topic follows its mode
    pressKey(&w, Qt::Key_F1);
    ASSERT_EQ(shell->helpOpened().size(), 2u);
    EXPECT_EQ(shell->helpOpened()[0].topic, 80);
    EXPECT_EQ(shell->helpOpened()[1].topic, 90);
    EXPECT_EQ(w.box->keys, 0);  // the window had it before its control

    // Another window's keys are that window's; a window without a topic lets F1 through.
    w.topic.reset();
    pressKey(w.box, Qt::Key_F1);
    EXPECT_EQ(w.box->keys, 1);
    pressKey(other.box, Qt::Key_F1);
    ASSERT_EQ(shell->helpOpened().size(), 3u);
    EXPECT_EQ(shell->helpOpened()[2].topic, 40);
    w.showHelp();  // nor does its help button open anything
    EXPECT_EQ(shell->helpOpened().size(), 3u);
}

TEST_F(ToolWindowTest, CloseGoesThroughTheSubWindowOrTheWindowAlone) {
    QPointer<TestWindow> w = new TestWindow;
    QPointer<QMdiSubWindow> sub = addToArea(w);
    w->closeWindow();
    EXPECT_TRUE(area.subWindowList().isEmpty());
    platform::yieldEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(sub.isNull());
    EXPECT_TRUE(w.isNull());

    TestWindow alone;
    alone.show();
    alone.closeWindow();
    EXPECT_FALSE(alone.isVisible());
    EXPECT_EQ(alone.closings, 1);
}

TEST_F(ToolWindowTest, ABusyWindowRefusesEveryCloseAndSaysWhy) {
    auto* w = new TestWindow;
    QMdiSubWindow* sub = addToArea(w);
    w->busy = true;
    data::g().closeRefused = false;
    w->closeWindow();
    EXPECT_FALSE(sub->close());  // the frame's close box asks the window too
    EXPECT_EQ(area.subWindowList().size(), 1);
    EXPECT_EQ(w->closings, 0);
    EXPECT_TRUE(data::g().closeRefused);  // the main window's close stops with it
    ASSERT_EQ(dialogs().shown().size(), 2u);
    EXPECT_EQ(dialogs().shown()[0].text, "Please first stop downloading");
    EXPECT_EQ(dialogs().shown()[0].title, data::g().appTitle);

    w->busy = false;
    EXPECT_TRUE(sub->close());
    EXPECT_EQ(w->closings, 1);
    EXPECT_TRUE(area.subWindowList().isEmpty());
    EXPECT_EQ(dialogs().shown().size(), 2u);
}

}  // namespace
