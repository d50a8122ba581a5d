#pragma once

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <array>
#include <functional>

#include "data/settings.h"

// The process-wide variables: the state that windows, runs and writers share (the settings
// are a value of their own, data/settings.h). One place, so tests start every case from a
// fresh state.
namespace data {

// Editions: 4 when "velkaron.vkr" lies in the program folder, else 0.
inline constexpr int kEditionVelkaron = 4;
inline constexpr int kEditionMirandex = 0;

struct Globals {
    // Edition and names.
    int edition = 0;
    QString appTitle;

    // Each engine's own request time-out, lengthened after its time-outs (current quotes up to 60
    // seconds, history up to 240); 0 until the first time-out: then the `requestTimeout` setting
    // applies. Kept apart so that one engine's lengthening and cap do not change the other's.
    // Not settings: never stored, and they outlive a run until the program ends. Written by
    // quotes::lengthenRequestTimeout only.
    short currentRequestTimeout = 0;
    short historyRequestTimeout = 0;
    // The start said that the program folder or its database cannot be written.
    bool writeProblemShown = false;

    // Run state.
    bool stopDownload = false;  // True = stop or idle
    bool closeRefused = false;
    bool autoRetryRunning = false;  // the historical run's one automatic retry
    // The historical report asked for the missing ranges: the next run fetches only those.
    bool retryMissingQuotes = false;
    // The single list a run of one list downloads.
    int downloadListNumber = 0;
    bool easyConfigRunning = false;
    // Set by the list window's View Components before it opens the search window on an index;
    // the search window hides its search inputs while it is set and clears it when it closes.
    bool componentsView = false;
    QString lastHistoryReply;
    QDate defaultHistoryDate;

    // The Excel workbooks of a run: those an `ewriter` is appending to now (other writers of
    // the same workbook wait their turn), and for a full workbook the one its rows go on in.
    QHash<QString, bool> excelWorkbooksInUse;
    QHash<QString, QString> excelNextWorkbook;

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

    // MetaStock placement state, reset at the start of each run.
    bool autoPlaceNewSymbols = false;
    QString askStartFolder, askSymbol, askName, chosenSymbolFolder;

    // Bulk-file numbers of the current-quote family (also the package import) and the
    // historical family; 0 when closed.
    int currentVisionFileNo = 0, currentVikingenFileNo = 0, currentAmi1FileNo = 0,
        currentAmi2FileNo = 0, currentAdvFileNo = 0;
    int visionFileNo = 0, ami1FileNo = 0, ami2FileNo = 0, vikingenFileNo = 0, advFileNo = 0;
};

Globals& g();
// Back to program-start values, the settings too: every Boolean False, every number 0, every
// text empty.
void resetGlobals();

}  // namespace data
