#include "platform/folders.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace platform {

namespace {

struct FolderOverrides {
    QString program;
    QString temp;
    QString root;
};

FolderOverrides& overrides() {
    static FolderOverrides o;
    return o;
}

}  // namespace

QString Folders::programFolder() {
    QString& p = overrides().program;
    if (p.isEmpty()) {
        QString env = qEnvironmentVariable("VELKARON_HOME");
        p = !env.isEmpty() ? env
                           : QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                                 QStringLiteral("/Velkaron");
        QDir().mkpath(p);
        p = QDir::cleanPath(QFileInfo(p).absoluteFilePath());
    }
    return p;
}

void Folders::setProgramFolder(const QString& path) {
    overrides().program = path.isEmpty() ? QString() : QDir::cleanPath(path);
}

QString Folders::tempFolder() {
    const QString& t = overrides().temp;
    return t.isEmpty() ? QDir::tempPath() : t;
}

void Folders::setTempFolder(const QString& path) { overrides().temp = path; }

QString Folders::rootFolder() {
    const QString& r = overrides().root;
    return withTrailingSeparator(r.isEmpty() ? QDir::homePath() : r);
}

void Folders::setRootFolder(const QString& path) { overrides().root = path; }

QString Folders::programFile(const QString& name) {
    return programFolder() + QLatin1Char('/') + name;
}

QString withTrailingSeparator(const QString& path) {
    if (path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('\\'))) return path;
    return path + QLatin1Char('/');
}

QString folderOf(const QString& path) {
    int cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return cut < 0 ? QString() : path.left(cut + 1);
}

bool fileExists(const QString& path) {
    if (path.isEmpty()) return false;
    return QFileInfo(path).isFile();
}

}  // namespace platform
