#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

#include "platform/database.h"
#include "platform/status.h"

// Preferences: the settings store and the settings row, loaded as one value at start.
namespace data {

inline constexpr int kListCount = 16;

// What the user chose and the program keeps between starts: the values of the settings store
// and the settings row (globaal). One value, read through settings() and replaced through
// storeSettings(); windows that change it take a copy, change it and store it back.
struct Settings {
    // Settings store values.
    QString amiGroupId;
    QString amiMarketId;
    QString quoteRegion;  // LandCode: US, EU, AU, SG
    bool rejectZeroVolume = false;
    std::array<QString, kListCount + 1> listNames{};  // 1..16
    std::array<bool, kListCount + 1> listDownloadFlags{};
    std::array<bool, kListCount + 1> scheduledListFlags{};
    std::array<QDateTime, kListCount + 1> listStartTimes{};
    std::array<QDateTime, kListCount + 1> listEndTimes{};
    std::array<QDateTime, kListCount + 1> listIntervals{};
    bool keepMetastockNames = false;
    short adjustSplits = 0;
    qint32 metastockFolderLimit = 0;
    bool multipleLists = false;
    qint32 requestDelayMs = 0;
    bool useRequestDelay = false;
    qint32 helpVersion = 0;
    short noCurrentInHistory = 0;

    // The settings row (globaal).
    QString folderExcel, folderMetastock, folderPrn, folderStockguru, folderAscii, folderKbf,
        folderVision, folderVikingen, folderEasyCharts, folderAdvancedGet;
    QString prnOpenInterest;
    QString prnExtension;
    bool useExcel = false, useMetastock = false, useAmibroker = false, usePrn = false,
         useStockguru = false, useAscii = false, useKbf = false, useVision = false,
         useVikingen = false, useEasyCharts = false, useAdvancedGet = false;
    bool stockguruLongNames = false, prnLongNames = false, asciiLongNames = false,
         kbfLongNames = false, vikingenLongNames = false, easyChartsLongNames = false,
         advancedGetLongNames = false;
    short currentList = 0;
    short requestTimeout = 0;
    short requestRetries = 0;
    short logToFile = 0;
    short carriedCounter = 0;  // teller5, stored back unchanged
};

// The settings of this process: loaded at start, every Boolean False, every number 0 and every
// text empty before (and after resetGlobals).
const Settings& settings();
// Replaces the settings of this process. It writes nothing: the store and the settings row are
// written by the routine of the window that changed them, when it always wrote them (a dialog
// writes one key as it changes, another its row on OK), so that what reaches the files at
// each moment stays as it was.
void storeSettings(const Settings& changed);
// A copy of the settings, changed by `edit` and stored back.
template <typename Edit>
void editSettings(Edit&& edit) {
    Settings changed = settings();
    edit(changed);
    storeSettings(changed);
}

// The only two routines that touch the settings store (application "Velkaron", section
// "Settings"; keys without case).
QString getSetting(const QString& key, const QString& defaultValue);
void saveSetting(const QString& key, const QString& value);

// The start-up load: settings store, schema upgrade, settings row, index fix; then the
// windows that show the formats are told (settingsSignals()).
void openDatabaseAndLoadSettings();

// Each export folder setting that names a missing folder becomes the root folder.
void checkExportFolders();
// The folder, or the root folder when it does not exist; texts of up to 3 characters as they are.
QString checkFolder(const QString& folder);
// 1 the folder exists, 2 it does not, 3 the test failed.
short folderState(const QString& path);
bool pathExists(const QString& path);

// Stores `currentList` in the settings row.
void saveCurrentList();

// Writes columns of the settings row (globaal) on the caller's connection, the values bound.
// Only the row's own column names are taken: any other name refuses the whole write.
[[nodiscard]] platform::Status writeSettingsRow(platform::Database& db, const QStringList& columns,
                                                const platform::DbParams& values);

// The settings texts' conversions, as the load reads them. nullopt when the text does not
// convert (the variable then keeps its value).
std::optional<bool> settingBool(const QString& text);
std::optional<int> settingInt(const QString& text);
// Whether the text converts to a number at all ("nan" and "inf" do).
bool settingIsNumber(const QString& text);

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
