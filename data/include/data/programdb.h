#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <functional>

#include "platform/database.h"

// The program database: its file, the connection every user opens, the installed tables and
// the schema upgrade that runs at every start.
namespace data {

// "velkaron.vkr" in edition 4, else "mirandex.vkr".
QString databaseFileName(int edition);
// The full name of the edition's database file in the program folder.
QString databasePath();
// 4 when "velkaron.vkr" lies in the program folder, else 0.
int decideEdition();

// Opens the edition's database file (never creates it). Each user opens its own connection.
platform::Status openProgramDatabase(platform::Database& db);
// Tests set it to have openProgramDatabase give a connection that cannot write, as the engine
// gives for a file the user may not write.
bool& openProgramDatabaseReadOnlyForTests();

// A market row the installation brings. The markets of the Easy Configuration's lists are
// among them, by the ids their symbols carry.
struct InstalledMarket {
    qint64 id;
    const char* name;
};
extern const std::array<InstalledMarket, 14> kInstalledMarkets;
// The installed market of that id; none for another id.
const InstalledMarket* installedMarket(qint64 id);

// Creates a new database file with the installed tables, the one settings row and the
// initial markets; readable by its owner only. It is built under a private name and put in
// place whole; fails, changing nothing, when the file exists or another start put one there
// first.
platform::Status createInstalledDatabase(const QString& path);

// The first start: when neither edition's database exists, creates "velkaron.vkr". A zero-byte
// file at either name counts as missing. Returns true when this start created the database.
// When none could be made, *failure says why: the folder's reason when no file can be made in
// it.
[[nodiscard]] bool installDatabaseIfMissing(platform::Status* failure = nullptr);
// The start's install and edition: the database installed when missing, and the edition its
// files decide. When no database could be made, g().databaseNotMade holds why and the edition
// is the one a new database would have had.
void prepareProgramDatabase();

// Called between building a new database aside and putting it in place; tests race another
// start there. Empty in the program.
std::function<void()>& installRaceHookForTests();

// Opens the file read-only and asks the engine whether it is a sound database of this program;
// nothing is written. The error carries the engine's own text.
platform::Status verifyProgramDatabase(const QString& path);

// Why nothing changed in the open program database would be kept (the file or the program
// folder cannot be written); empty when both can be.
QString databaseWriteProblem(platform::Database& db);
// Why no file can be made in the folder; empty when one can.
QString folderWriteProblem(const QString& folder);

// One statement of the schema upgrade; each runs on its own and a failure is skipped.
struct UpgradeStep {
    const char* description;
    platform::Status (*run)(platform::Database& db);
};

// Runs the upgrade statement by statement, ignoring failures, then seeds "MT4" in ddeservers.
// Returns how many steps succeeded (for the log and tests).
int upgradeSchema(platform::Database& db);

// The start's check of the schema against the program's own (the installed tables with every
// upgrade): runs the upgrade, then adds what is still missing and can be added without losing
// data (a table, with the rows it is installed with; a column, with its default), one line per
// addition in *repairs. A missing key column cannot be added: the database is refused, naming
// what it lacks, before anything is written. A database that cannot be written gets nothing
// added; what it lacks goes to *repairs.
[[nodiscard]] platform::Status bringSchemaInLine(platform::Database& db, bool writable,
                                                 QStringList* repairs);

// The MetaStock folder table ("metastock") was changed by other than a download run's own
// writes; a run's copy of the table is read again at its next lookup.
void noteFolderTableChanged();
quint64 folderTableVersion();

}  // namespace data
