#include "platform/settingsstore.h"

#include <QSettings>
#include <QStandardPaths>

namespace platform {

namespace {

QString& settingsFile() {
    static QString path;
    return path;
}

QString foldedKey(const QString& key) {
    return QStringLiteral("Settings/") + key.trimmed().toLower();
}

}  // namespace

void SettingsStore::setFile(const QString& path) { settingsFile() = path; }

QString SettingsStore::file() {
    if (settingsFile().isEmpty()) {
        settingsFile() = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                         QStringLiteral("/Velkaron/Velkaron.ini");
    }
    return settingsFile();
}

QString SettingsStore::value(const QString& key, const QString& defaultValue) {
    QSettings s(file(), QSettings::IniFormat);
    QVariant v = s.value(foldedKey(key));
    return v.isValid() ? v.toString() : defaultValue;
}

void SettingsStore::setValue(const QString& key, const QString& value) {
    QSettings s(file(), QSettings::IniFormat);
    s.setValue(foldedKey(key), value);
}

bool SettingsStore::contains(const QString& key) {
    QSettings s(file(), QSettings::IniFormat);
    return s.contains(foldedKey(key));
}

void SettingsStore::remove(const QString& key) {
    QSettings s(file(), QSettings::IniFormat);
    s.remove(foldedKey(key));
}

}  // namespace platform
