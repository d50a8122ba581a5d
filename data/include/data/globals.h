#pragma once

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <array>
#include <functional>

// The process-wide variables: the settings loaded at start and the state that windows, runs
// and writers share. One place, so tests start every case from a fresh state.
namespace data {

inline constexpr int kListCount = 16;

// Editions: 4 when "velkaron.vkr" lies in the program folder, else 0.
inline constexpr int kEditionVelkaron = 4;
inline constexpr int kEditionMirandex = 0;

struct Globals {
    // Edition and names.
    int edition = 0;
    QString appTitle;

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
    // Each engine's own request time-out, lengthened after its time-outs (current quotes up to 60
    // seconds, history up to 240); 0 until the first time-out: then `requestTimeout` applies.
    // Kept apart so that one engine's lengthening and cap do not change the other's.
    short currentRequestTimeout = 0;
    short historyRequestTimeout = 0;
    short logToFile = 0;
    short carriedCounter = 0;  // teller5, stored back unchanged
    // The start said that the program folder or its database cannot be written.
    bool writeProblemShown = false;

    // Run state.
    bool closeRefused = false;
    bool easyConfigRunning = false;
    // Set by the list window's View Components before it opens the search window on an index;
    // the search window hides its search inputs while it is set and clears it when it closes.
    bool componentsView = false;
    QDate defaultHistoryDate;

    // The two symbol alias tables (symbol -> symbol to request); nothing fills them yet.
    QHash<QString, QString> symbolAliases, symbolAliases2;
    // The dial-up connection to hang up after a download; nothing assigns it.
    QString dialUpName;
    // Shows the program-update window modally (installed by the shell; empty: nothing).
    std::function<void()> showProgramUpdate;
    // True once the program update started the setup and asked the program to end: whoever
    // opened the update stops there instead of going on with its work.
    bool programEnding = false;
    // How often the downloaders' Go asked for a newer program version in this run (only the
    // first asks the web site).
    int newVersionChecks = 0;

    // Changes of the MetaStock folder table so far: a run that keeps the table in memory reads
    // it again after one (data::noteFolderTableChanged).
    quint64 folderTableChanges = 0;
};

Globals& g();
// Back to program-start values: every Boolean False, every number 0, every text empty.
void resetGlobals();

}  // namespace data
