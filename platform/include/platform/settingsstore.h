#pragma once

#include <QString>

namespace platform {

// The per-user settings store: text values in the section "Settings" of the application
// "Velkaron", in an INI file in the user's config folder. Keys are compared without case.
class SettingsStore {
  public:
    // The INI file used by every read and write: Services::settingsFile when set (tests point it
    // at a temporary file).
    static QString file();

    static QString value(const QString& key, const QString& defaultValue);
    static void setValue(const QString& key, const QString& value);
    static bool contains(const QString& key);
    static void remove(const QString& key);
};

}  // namespace platform
