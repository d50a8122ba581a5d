#include "shell/toolwindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMdiSubWindow>

#include "data/globals.h"
#include "data/shellroutines.h"
#include "platform/dialogs.h"
#include "platform/helpkey.h"

namespace shell {

namespace {

class HelpKeyFilter : public QObject {
  public:
    // `show` says whether it opened help: F1 it leaves goes on to the main window.
    HelpKeyFilter(QWidget* window, std::function<bool()> show)
        : QObject(window), window_(window), show_(std::move(show)) {
        // On the application, not the window: a control with the focus sees F1 first otherwise.
        qApp->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        return platform::isHelpKeyFor(window_, watched, event) && show_();
    }

  private:
    QWidget* window_;
    std::function<bool()> show_;
};

}  // namespace

void showHelpOnF1(QWidget* window, std::function<void()> show) {
    new HelpKeyFilter(window, [show = std::move(show)] {  // owned by the window
        show();
        return true;
    });
}

ToolWindow::ToolWindow(QWidget* parent) : QWidget(parent) {
    new HelpKeyFilter(this, [this] {  // owned by the window
        if (!helpTopic()) return false;
        showHelp();
        return true;
    });
}

void ToolWindow::showHelp() {
    if (const std::optional<qint32> topic = helpTopic()) data::Showhelp(QString(), this, *topic);
}

void ToolWindow::closeWindow() {
    if (QMdiSubWindow* sub = subWindow())
        sub->close();
    else
        close();
}

QMdiSubWindow* ToolWindow::subWindow() const {
    return qobject_cast<QMdiSubWindow*>(parentWidget());
}

bool ToolWindow::refusesToClose() {
    if (!refusesClose()) return false;
    tellCloseRefused();
    return true;
}

void ToolWindow::tellBusy(const QString& text) {
    setFocus();
    platform::msgBox(text, platform::Buttons::Ok, platform::Icon::None, data::g().appTitle);
}

void ToolWindow::closeEvent(QCloseEvent* event) {
    if (refusesClose()) {
        tellCloseRefused();
        // The main window's close, when it asked, stops with this one.
        data::g().closeRefused = true;
        event->ignore();
        return;
    }
    windowClosing();
    event->accept();
}

}  // namespace shell
