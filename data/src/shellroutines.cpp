#include "data/shellroutines.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "data/errorlog.h"
#include "data/globals.h"
#include "platform/dialogs.h"
#include "platform/events.h"
#include "platform/folders.h"
#include "platform/shell.h"

namespace data {

namespace {

// Folder texts from old settings and the wizard carry backslashes.
QString folderPathOf(const QString& text) {
    QString path = text;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
    return path;
}

// The folders a delete must never take away, nor any folder that holds one of them.
QStringList protectedFolders() {
    QStringList out;
    for (const QString& f : {QDir::homePath(), platform::Folders::rootFolder(),
                             platform::Folders::programFolder(), platform::Folders::tempFolder()}) {
        const QString canonical = QFileInfo(f).canonicalFilePath();
        if (!canonical.isEmpty()) out << canonical;
    }
    return out;
}

bool holdsOrIs(const QString& folder, const QString& other) {
    return other == folder || other.startsWith(folder + QLatin1Char('/'));
}

// Why the folder must not be deleted; empty when it may.
QString refusalReason(const QString& absolute, const QString& canonical) {
    if (canonical != absolute) return QStringLiteral("it is reached through a link");
    if (QDir(canonical).isRoot()) return QStringLiteral("it is a file-system root");
    for (const QString& p : protectedFolders())
        if (holdsOrIs(canonical, p)) return QStringLiteral("it holds ") + p;
    return {};
}

// Removes the tree of a folder known to be no link. Links inside are removed, not followed;
// what cannot be removed stays.
void removeTree(const QString& folder) {
    QFile::setPermissions(folder, QFile::permissions(folder) | QFileDevice::ReadOwner |
                                      QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QStringList entries;
    const auto filters = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    for (const QString& name : QDir(folder).entryList(filters, QDir::NoSort)) {
        entries << folder + QLatin1Char('/') + name;
        platform::yieldEvents();
    }
    for (const QString& entry : entries) {
        const QFileInfo info(entry);
        if (info.isSymLink()) {
            QFile::remove(entry);
        } else if (info.isDir()) {
            removeTree(entry);
        } else {
            QFile::setPermissions(entry, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            QFile::remove(entry);
        }
        platform::yieldEvents();
    }
    QDir().rmdir(folder);
}

}  // namespace

bool fileExistsSafe(const QString& path) { return platform::fileExists(path); }

QString browseFolder(QWidget*, const QString& title, const QString& shownFolder) {
    return platform::dialogs().pickFolder(title, shownFolder);
}

bool deleteFolderTree(const QString& path) {
    const QString folder = folderPathOf(path);
    if (folder.isEmpty()) return true;
    const QFileInfo info(folder);
    if (info.isSymLink()) {
        // The link is the caller's entry; what it points to is not.
        QFile::remove(folder);
        return true;
    }
    // A relative text would be taken from wherever the program happens to run.
    if (!info.isDir() || info.isRelative()) return true;
    const QString absolute = QDir::cleanPath(info.absoluteFilePath());
    const QString reason = refusalReason(absolute, info.canonicalFilePath());
    if (!reason.isEmpty()) {
        writeLog(QStringLiteral("not deleting folder ") + absolute + QStringLiteral(": ") + reason);
        return true;
    }
    removeTree(absolute);
    return true;
}

// The help is part of the program: nothing is looked for on disk or fetched to show it.
void Showhelp(const QString&, QWidget* owner, qint32 topic) {
    if (!platform::shell().openHelp(topic, owner))
        writeLog(QStringLiteral("help topic ") + QString::number(topic) +
                 QStringLiteral(" not shown"));
}

void shellOpen(const QString& target) {
    const bool address =
        target.contains(QStringLiteral("://")) || target.startsWith(QStringLiteral("mailto:"));
    const bool opened =
        address ? platform::shell().openUrl(target) : platform::shell().openFile(target);
    if (opened) return;
    // Without a word the click looks lost; the address stays in the message to be copied.
    writeLog(QStringLiteral("could not open ") + target);
    platform::msgBox(openFailedText(target), platform::Buttons::Ok, platform::Icon::Exclamation,
                     g().appTitle);
}

QString openFailedText(const QString& target) {
    return QStringLiteral(
               "The address could not be opened: no program to show it could be "
               "started.\r\n\r\n") +
           target + QStringLiteral("\r\n\r\nCopy the address and open it yourself.");
}

void setBusyCursor() {
    setNormalCursor();
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::setOverrideCursor(Qt::WaitCursor);
}

void setNormalCursor() {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
}

void hangUpDialUp() {
    const auto connections = platform::shell().dialUpConnections();
    if (!connections) return;
    const QString wanted = g().dialUpName.trimmed();
    for (const QString& name : *connections)
        if (name.trimmed() == wanted) platform::shell().hangUp(name);
}

bool anyExportFormatSelected() {
    const Settings& v = settings();
    const bool switches[] = {v.useExcel,     v.useMetastock,  v.usePrn,        v.useAmibroker,
                             v.useStockguru, v.useAscii,      v.useKbf,        v.useVision,
                             v.useVikingen,  v.useEasyCharts, v.useAdvancedGet};
    for (bool on : switches)
        if (on) return true;
    return false;
}

namespace {
void warnNoExportFormat(const std::function<void()>& clearStatusPanels) {
    if (clearStatusPanels) clearStatusPanels();
    platform::msgBox(QStringLiteral("No export format selected\r\n"
                                    "Select a format in the menu Export format"),
                     platform::Buttons::Ok, platform::Icon::None, g().appTitle);
}
}  // namespace

void warnNoExportFormatCurrent(const std::function<void()>& clearStatusPanels) {
    warnNoExportFormat(clearStatusPanels);
}

void warnNoExportFormatHistory(const std::function<void()>& clearStatusPanels) {
    warnNoExportFormat(clearStatusPanels);
}

}  // namespace data
