#pragma once

#include <QString>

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

// Creates a new database file with the installed tables, the one settings row and the
// initial markets; readable by its owner only. Fails when the file exists.
platform::Status createInstalledDatabase(const QString& path);

// The first start: when neither edition's database exists, creates "velkaron.vkr".
// Returns true when it created one.
[[nodiscard]] bool installDatabaseIfMissing();

// One statement of the schema upgrade; each runs on its own and a failure is skipped.
struct UpgradeStep {
    const char* description;
    platform::Status (*run)(platform::Database& db);
};

// Runs the upgrade statement by statement, ignoring failures, then seeds "MT4" in ddeservers.
// Returns how many steps succeeded (for the log and tests).
int upgradeSchema(platform::Database& db);

// The MetaStock folder table ("metastock") was changed by other than a download run's own
// writes; a run's copy of the table is read again at its next lookup.
void noteFolderTableChanged();
quint64 folderTableVersion();

}  // namespace data
