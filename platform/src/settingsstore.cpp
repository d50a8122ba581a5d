#include "platform/settingsstore.h"

#include <QSettings>
#include <QStandardPaths>

namespace platform {

namespace {

QString& settingsFile() {
    static QString path;
    return path;
}

// One store for the file in use: building a QSettings for each read costs a file check, and the
// downloads read their server settings on every request.
// Never destroyed at exit: every write is synced already, and Qt's own statics may be gone.
QSettings*& store() {
    static QSettings* s = nullptr;
    return s;
}

QSettings& settings() {
    QSettings*& s = store();
    if (!s) s = new QSettings(SettingsStore::file(), QSettings::IniFormat);
    return *s;
}

QString foldedKey(const QString& key) {
    return QStringLiteral("Settings/") + key.trimmed().toLower();
}

}  // namespace

void SettingsStore::setFile(const QString& path) {
    delete store();
    store() = nullptr;
    settingsFile() = path;
}

QString SettingsStore::file() {
    if (settingsFile().isEmpty()) {
        settingsFile() = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                         QStringLiteral("/Velkaron/Velkaron.ini");
    }
    return settingsFile();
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
