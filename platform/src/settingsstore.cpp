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

// The registry compared names without case, and users edit the file by hand ("AmiBrokerBridge=",
// "ForexTickFile="): a key the program did not write in lower case is found all the same. Empty
// when the file holds no such key.
QString storedKey(QSettings& s, const QString& key) {
    const QString folded = foldedKey(key);
    if (s.contains(folded)) return folded;
    const QString name = key.trimmed();
    s.beginGroup(QStringLiteral("Settings"));
    const QStringList keys = s.childKeys();
    s.endGroup();
    for (const QString& k : keys)
        if (k.compare(name, Qt::CaseInsensitive) == 0) return QStringLiteral("Settings/") + k;
    return {};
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
    QSettings& s = settings();
    const QString stored = storedKey(s, key);
    if (stored.isEmpty()) return defaultValue;
    const QVariant v = s.value(stored);
    return v.isValid() ? v.toString() : defaultValue;
}

// Writes reach the file at once, as they did in the registry.
void SettingsStore::setValue(const QString& key, const QString& value) {
    QSettings& s = settings();
    const QString stored = storedKey(s, key);
    s.setValue(stored.isEmpty() ? foldedKey(key) : stored, value);
    s.sync();
}

bool SettingsStore::contains(const QString& key) { return !storedKey(settings(), key).isEmpty(); }

void SettingsStore::remove(const QString& key) {
    QSettings& s = settings();
    for (QString stored = storedKey(s, key); !stored.isEmpty(); stored = storedKey(s, key))
        s.remove(stored);
    s.sync();
}

}  // namespace platform
