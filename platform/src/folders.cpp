/*
 * Resolves the program's data, temporary and root folders, each overridable through the shared
 * services. It also provides small path helpers that accept either separator.
 */
#include "platform/folders.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "services_private.h"

namespace platform {

namespace {

FolderOverrides& overrides() { return services().folders; }

}  // namespace

QString Folders::programFolder() {
    if (!overrides().program.isEmpty()) return overrides().program;
    // Found and made once: every file of the program asks for it.
    QString& p = services().internal().standardProgramFolder;
    if (p.isEmpty()) {
        // A nonempty environment variable wins; otherwise a subfolder of the platform's generic
        // data location is used. The folder is created before being made absolute.
        QString env = qEnvironmentVariable("VELKARON_HOME");
        p = !env.isEmpty() ? env
                           : QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                                 QStringLiteral("/Velkaron");
        QDir().mkpath(p);
        // Stored cleaned and absolute, so every programFile path joins onto the same base.
        p = QDir::cleanPath(QFileInfo(p).absoluteFilePath());
    }
    return p;
}

QString Folders::tempFolder() {
    const QString& t = overrides().temp;
    return t.isEmpty() ? QDir::tempPath() : t;
}

QString Folders::rootFolder() {
    const QString& r = overrides().root;
    // The root always ends in a separator, so callers can append a name directly.
    return withTrailingSeparator(r.isEmpty() ? QDir::homePath() : r);
}

QString Folders::programFile(const QString& name) {
    return programFolder() + QLatin1Char('/') + name;
}

QString withTrailingSeparator(const QString& path) {
    if (path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('\\'))) return path;
    return path + QLatin1Char('/');
}

QString folderOf(const QString& path) {
    // Cuts after whichever separator comes last; "C:\a/b.txt" gives "C:\a/", and a bare name with
    // no separator gives an empty string.
    int cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return cut < 0 ? QString() : path.left(cut + 1);
}

bool fileExists(const QString& path) {
    // An empty path is false without asking the file system; a folder is false too, as only files
    // count.
    if (path.isEmpty()) return false;
    return QFileInfo(path).isFile();
}

}  // namespace platform
