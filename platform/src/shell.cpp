#include "platform/shell.h"

#include <QDesktopServices>
#include <QUrl>

#include "platform/helpwindow.h"
#include "platform/screen.h"
#include "platform/services.h"

namespace platform {

ShellService& shell() { return services().shell.get(); }

bool QtShellService::openUrl(const QString& url) {
    return QDesktopServices::openUrl(QUrl(url, QUrl::TolerantMode));
}

bool QtShellService::openFile(const QString& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

HelpWindow* QtShellService::helpWindow() const { return helpWindow_.data(); }

bool QtShellService::openHelp(qint32 topic, QWidget* owner) {
    // The window opens over the owner's window, so that a modal dialog asking for help does not
    // block its help; asked from another window, the help moves there.
    QWidget* over = owner ? owner->window() : nullptr;
    if (helpWindow_ && helpWindow_->parentWidget() != over) {
        helpWindow_->close();
        helpWindow_->deleteLater();
        helpWindow_ = nullptr;
    }
    if (!helpWindow_) {
        helpWindow_ = new HelpWindow(over);
        helpWindow_->setAttribute(Qt::WA_DeleteOnClose);
        // Left to itself the window system puts it in the screen's corner, over the main
        // window's title bar. Once open, it stays where the user moves it.
        centreOver(helpWindow_, over);
    }
    helpWindow_->showTopic(topic);
    helpWindow_->show();
    helpWindow_->raise();
    helpWindow_->activateWindow();
    return true;
}

std::optional<std::vector<QString>> QtShellService::dialUpConnections() {
    return std::vector<QString>{};
}

void QtShellService::hangUp(const QString&) {}

bool RecordingShell::openUrl(const QString& url) {
    urls_.push_back(url);
    return !refuse_;
}

bool RecordingShell::openFile(const QString& path) {
    files_.push_back(path);
    return !refuse_;
}

bool RecordingShell::openHelp(qint32 topic, QWidget* owner) {
    help_.push_back({topic, owner});
    return true;
}

}  // namespace platform
