#pragma once

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <array>

#include "data/settings.h"

// The process-wide variables, each with who writes it. The settings are a value of their own
// (data/settings.h); what belongs to one download or import run is in that run's state
// (data/runstate.h). One place, so tests start every case from a fresh state.
namespace data {

// Editions: 4 when "velkaron.vkr" lies in the program folder, else 0.
inline constexpr int kEditionVelkaron = 4;
inline constexpr int kEditionMirandex = 0;

struct Globals {
    // The edition (kEditionVelkaron or kEditionMirandex). Written by data::prepareProgramDatabase.
    int edition = 0;
    // The title of message boxes and windows. Written by the main window's start.
    QString appTitle;

    // Each engine's own request time-out, lengthened after its time-outs (current quotes up to 60
    // seconds, history up to 240); 0 until the first time-out: then the `requestTimeout` setting
    // applies. Kept apart so that one engine's lengthening and cap do not change the other's.
    // Not settings: never stored, and they outlive a run until the program ends. Written by
    // quotes::lengthenRequestTimeout only.
    short currentRequestTimeout = 0;
    short historyRequestTimeout = 0;
    // The start said that the program folder or its database cannot be written. Written by the
    // settings load at the start.
    bool writeProblemShown = false;
    // Why the start could not make a database in the program folder; empty when it could.
    // Written by the start's database install.
    QString databaseNotMade;
    // Why the start refused the database (a schema it could not make whole): while set, no
    // window opens it. Empty when it was accepted. Written by the settings load at the start.
    QString databaseRefused;

    // A busy window refused to close during the main window's close. Written by the main
    // window's close and the tool-window base.
    bool closeRefused = false;
    // The Easy Configuration wizard is open. Written by the wizard's start and end.
    bool easyConfigRunning = false;
    // The start date the historical downloader opens with. Written by the main window's start
    // and the historical downloader.
    QDate defaultHistoryDate;

    // The two symbol alias tables (symbol -> symbol to request); nothing fills them yet.
    QHash<QString, QString> symbolAliases, symbolAliases2;
    // The dial-up connection to hang up after a download; nothing assigns it.
    QString dialUpName;
    // True once the program update started the setup and asked the program to end: whoever
    // opened the update stops there instead of going on with its work. Written by the update.
    bool programEnding = false;
    // How often the downloaders' Go asked for a newer program version in this run (only the
    // first asks the web site). Written by data::checkNewVersionOnce.
    int newVersionChecks = 0;

    // Changes of the MetaStock folder table so far: a run that keeps the table in memory reads
    // it again after one. Written by data::noteFolderTableChanged.
    quint64 folderTableChanges = 0;
};

Globals& g();
// Back to program-start values, the settings too: every Boolean False, every number 0, every
// text empty.
void resetGlobals();

}  // namespace data
