#include "platform/settingsstore.h"

#include <QCoreApplication>
#include <QSettings>
#include <QStandardPaths>

#include "services_private.h"

namespace platform {

namespace {

// The store of the file in use, opened again when another file is chosen. It goes with the
// application, whose post routines run while Qt's own state is still there.
QSettings& settings() {
    Services::Private& p = services().internal();
    const QString file = SettingsStore::file();
    if (!p.settings || p.settingsOpenedFor != file) {
        p.settings = std::make_unique<QSettings>(file, QSettings::IniFormat);
        p.settingsOpenedFor = file;
        if (!p.settingsDroppedAtExit && QCoreApplication::instance()) {
            qAddPostRoutine([] { services().internal().settings.reset(); });
            p.settingsDroppedAtExit = true;
        }
    }
    return *p.settings;
}

QString foldedKey(const QString& key) {
    return QStringLiteral("Settings/") + key.trimmed().toLower();
}

}  // namespace

QString SettingsStore::file() {
    const QString& chosen = services().settingsFile;
    if (!chosen.isEmpty()) return chosen;
    QString& standard = services().internal().standardSettingsFile;
    if (standard.isEmpty())
        standard = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                   QStringLiteral("/Velkaron/Velkaron.ini");
    return standard;
}

QString SettingsStore::value(const QString& key, const QString& defaultValue) {
    const QVariant v = settings().value(foldedKey(key));
    return v.isValid() ? v.toString() : defaultValue;
}

// Writes reach the file at once, as they did in the registry.
void SettingsStore::setValue(const QString& key, const QString& value) {
    QSettings& s = settings();
    s.setValue(foldedKey(key), value);
    s.sync();
}

bool SettingsStore::contains(const QString& key) { return settings().contains(foldedKey(key)); }

void SettingsStore::remove(const QString& key) {
    QSettings& s = settings();
    s.remove(foldedKey(key));
    s.sync();
}

}  // namespace platform
