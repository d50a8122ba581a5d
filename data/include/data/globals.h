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
    // Why the start could not make a database in the program folder; empty when it could.
    QString databaseNotMade;
    // Why the start refused the database (a schema it could not make whole): while set, no
    // window opens it. Empty when it was accepted.
    QString databaseRefused;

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
// Back to program-start values, the settings too: every Boolean False, every number 0, every
// text empty.
void resetGlobals();

}  // namespace data
