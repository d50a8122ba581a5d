#include "platform/shell.h"

#include <QDesktopServices>
#include <QUrl>

#include "platform/services.h"

namespace platform {

ShellService& shell() { return services().shell.get(); }

bool QtShellService::openUrl(const QString& url) {
    return QDesktopServices::openUrl(QUrl(url, QUrl::TolerantMode));
}

bool QtShellService::openFile(const QString& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool QtShellService::openHelp(const QString& helpFile, qint32) { return openFile(helpFile); }

std::optional<std::vector<QString>> QtShellService::dialUpConnections() {
    return std::vector<QString>{};
}

void QtShellService::hangUp(const QString&) {}

bool RecordingShell::openUrl(const QString& url) {
    urls_.push_back(url);
    return true;
}

bool RecordingShell::openFile(const QString& path) {
    files_.push_back(path);
    return true;
}

bool RecordingShell::openHelp(const QString& helpFile, qint32 topic) {
    help_.push_back({helpFile, topic});
    return true;
}

}  // namespace platform
