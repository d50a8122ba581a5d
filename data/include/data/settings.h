#pragma once

#include <QString>
#include <optional>

// Preferences: the settings store and the settings row, loaded into the process-wide
// variables at start.
namespace data {

// The only two routines that touch the settings store (application "Velkaron", section
// "Settings"; keys without case).
QString getSetting(const QString& key, const QString& defaultValue);
void saveSetting(const QString& key, const QString& value);

// The start-up load: settings store, schema upgrade, settings row, menu marks, index fix.
void openDatabaseAndLoadSettings();

// Each export folder variable that names a missing folder becomes the root folder.
void checkExportFolders();
// The folder, or the root folder when it does not exist; texts of up to 3 characters as they are.
QString checkFolder(const QString& folder);
// 1 the folder exists, 2 it does not, 3 the test failed.
short folderState(const QString& path);
bool pathExists(const QString& path);

// Stores `currentList` in the settings row.
void saveCurrentList();

// The settings texts' conversions, as the load reads them. nullopt when the text does not
// convert (the variable then keeps its value).
std::optional<bool> settingBool(const QString& text);
std::optional<int> settingInt(const QString& text);

}  // namespace data

#include <QDateTime>

namespace data {

// Times and dates in the settings store (scheduler times, the last download date): read back
// exactly what was written. Times are "hh:mm:ss"; a bare number is a day count from
// 30 December 1899, the form older settings files hold ("0" is midnight).
std::optional<QDateTime> settingDateTime(const QString& text);
QString settingTimeText(const QTime& time);
QString settingDateText(const QDate& date);
// The zero date of a time-of-day value.
QDate settingZeroDate();

}  // namespace data
