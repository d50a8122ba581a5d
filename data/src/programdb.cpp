#include "data/programdb.h"

#include <QFile>
#include <QFileInfo>

#include "data/globals.h"
#include "platform/folders.h"
#include "platform/textfile.h"

namespace data {

using platform::Database;
using platform::Status;

QString databaseFileName(int edition) {
    return edition == kEditionVelkaron ? QStringLiteral("velkaron.vkr")
                                       : QStringLiteral("mirandex.vkr");
}

QString databasePath() { return platform::Folders::programFile(databaseFileName(g().edition)); }

int decideEdition() {
    return platform::fileExists(platform::Folders::programFile(databaseFileName(kEditionVelkaron)))
               ? kEditionVelkaron
               : kEditionMirandex;
}

Status openProgramDatabase(Database& db) { return db.open(databasePath()); }

namespace {

// The installed tables. Symbols and names compare without case; Booleans are -1/0.
const char* const kInstalledSchema = R"SQL(
CREATE TABLE fondsen (
    codeyahoo VARCHAR(75) COLLATE NOCASE UNIQUE,
    naamyahoo VARCHAR(255),
    marktid INTEGER,
    typeyahoo VARCHAR(50) COLLATE NOCASE,
    list1 INTEGER NOT NULL DEFAULT 0, list2 INTEGER NOT NULL DEFAULT 0,
    list3 INTEGER NOT NULL DEFAULT 0, list4 INTEGER NOT NULL DEFAULT 0,
    list5 INTEGER NOT NULL DEFAULT 0, list6 INTEGER NOT NULL DEFAULT 0,
    list7 INTEGER NOT NULL DEFAULT 0, list8 INTEGER NOT NULL DEFAULT 0,
    list9 INTEGER NOT NULL DEFAULT 0, list10 INTEGER NOT NULL DEFAULT 0,
    list11 INTEGER NOT NULL DEFAULT 0, list12 INTEGER NOT NULL DEFAULT 0,
    list13 INTEGER NOT NULL DEFAULT 0, list14 INTEGER NOT NULL DEFAULT 0,
    list15 INTEGER NOT NULL DEFAULT 0, list16 INTEGER NOT NULL DEFAULT 0);
CREATE TABLE markt (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    Market VARCHAR(255) COLLATE NOCASE);
CREATE TABLE globaal (
    excel TEXT, metastock TEXT, prn TEXT, stockguru TEXT,
    h1 TEXT, h2 TEXT, h3 TEXT, h5 TEXT,
    selectexcel INTEGER, selectmetastock INTEGER, selectamibroker INTEGER,
    selectprn INTEGER, selectstockguru INTEGER,
    select1 INTEGER, select2 INTEGER, select3 INTEGER, select4 INTEGER, select5 INTEGER,
    select6 INTEGER, select7 INTEGER, select8 INTEGER, select9 INTEGER,
    lijst INTEGER, teller2 INTEGER, teller3 INTEGER, teller4 INTEGER, teller5 INTEGER);
CREATE TABLE history (
    ticker VARCHAR(75) COLLATE NOCASE,
    naam TEXT,
    startdatum DATE,
    einddatum DATE,
    gelukt INTEGER NOT NULL DEFAULT 0,
    nietgelukt INTEGER NOT NULL DEFAULT 0,
    timeout INTEGER NOT NULL DEFAULT 0);
CREATE TABLE vervallen (codeyahoo VARCHAR(75) COLLATE NOCASE);
CREATE TABLE nietgelukt (ticker VARCHAR(75) COLLATE NOCASE);
CREATE TABLE newtickers (oldticker VARCHAR(75) COLLATE NOCASE, newticker VARCHAR(75) COLLATE NOCASE);
CREATE TABLE newticker (marktid INTEGER, codeyahoo VARCHAR(75) COLLATE NOCASE, naamyahoo VARCHAR(255), typeyahoo VARCHAR(50));
CREATE TABLE newmarket (marktid INTEGER, codeyahoo VARCHAR(75) COLLATE NOCASE, naamyahoo VARCHAR(255), typeyahoo VARCHAR(50));
CREATE TABLE newname (marktid INTEGER, codeyahoo VARCHAR(75) COLLATE NOCASE, naamyahoo VARCHAR(255), typeyahoo VARCHAR(50));
CREATE TABLE newtype (marktid INTEGER, codeyahoo VARCHAR(75) COLLATE NOCASE, naamyahoo VARCHAR(255), typeyahoo VARCHAR(50));
CREATE TABLE mappen (map TEXT);
INSERT INTO globaal (lijst, teller2, teller3, teller4, teller5) VALUES (1, 60, 2, 0, 1);
INSERT INTO markt (id, Market) VALUES (1, 'Unknown');
INSERT INTO markt (id, Market) VALUES (2, 'Currency');
INSERT INTO markt (id, Market) VALUES (3, 'N/A');
INSERT INTO markt (id, Market) VALUES (89, 'Indices');
)SQL";

Status exec(Database& db, const char* sql) { return db.exec(QString::fromUtf8(sql)); }

// SQLite has no ALTER COLUMN: when the name column is not yet CHAR(100), the history table is
// rebuilt with the same columns in the same order and its rows copied over.
Status widenHistoryName(Database& db) {
    platform::Status st;
    auto type = db.scalar(
        QStringLiteral("SELECT type FROM pragma_table_info('history') WHERE name='naam'"), {}, &st);
    if (!st.ok()) return st;
    if (!type) return Status::error(platform::err::kDatabase, QStringLiteral("no history.naam"));
    if (std::holds_alternative<QString>(*type) &&
        std::get<QString>(*type).compare(QStringLiteral("CHAR(100)"), Qt::CaseInsensitive) == 0)
        return {};
    platform::Transaction t(db);
    if (!t.status().ok()) return t.status();
    const char* const steps[] = {
        "CREATE TABLE history_new (ticker VARCHAR(75) COLLATE NOCASE, naam CHAR(100), "
        "startdatum DATE, einddatum DATE, gelukt INTEGER NOT NULL DEFAULT 0, "
        "nietgelukt INTEGER NOT NULL DEFAULT 0, timeout INTEGER NOT NULL DEFAULT 0)",
        "INSERT INTO history_new (ticker, naam, startdatum, einddatum, gelukt, nietgelukt, "
        "timeout) SELECT ticker, substr(naam, 1, 100), startdatum, einddatum, "
        "coalesce(gelukt, 0), coalesce(nietgelukt, 0), coalesce(timeout, 0) FROM history",
        "DROP TABLE history",
        "ALTER TABLE history_new RENAME TO history",
    };
    for (const char* s : steps) {
        Status r = exec(db, s);
        if (!r.ok()) return r;
    }
    return t.commit();
}

#define STEP(text, sql)                                  \
    UpgradeStep {                                        \
        text, [](Database& db) { return exec(db, sql); } \
    }

const UpgradeStep kUpgrade[] = {
    {"history.naam CHAR(100)", widenHistoryName},
    STEP("globaal.select10", "ALTER TABLE globaal ADD COLUMN select10 INTEGER"),
    STEP("globaal.select11", "ALTER TABLE globaal ADD COLUMN select11 INTEGER"),
    STEP("globaal.select12", "ALTER TABLE globaal ADD COLUMN select12 INTEGER"),
    STEP("globaal.select13", "ALTER TABLE globaal ADD COLUMN select13 INTEGER"),
    STEP("globaal.select14", "ALTER TABLE globaal ADD COLUMN select14 INTEGER"),
    STEP("globaal.h6", "ALTER TABLE globaal ADD COLUMN h6 VARCHAR(200)"),
    STEP("globaal.h7", "ALTER TABLE globaal ADD COLUMN h7 VARCHAR(200)"),
    STEP("globaal.h8", "ALTER TABLE globaal ADD COLUMN h8 VARCHAR(200)"),
    STEP("globaal.h9", "ALTER TABLE globaal ADD COLUMN h9 VARCHAR(200)"),
    STEP("globaal.h10", "ALTER TABLE globaal ADD COLUMN h10 VARCHAR(200)"),
    STEP("globaal.h11", "ALTER TABLE globaal ADD COLUMN h11 VARCHAR(200)"),
    STEP("globaal.h12", "ALTER TABLE globaal ADD COLUMN h12 VARCHAR(200)"),
    STEP("drop metastock", "DROP TABLE metastock"),
    STEP("create metastock",
         "CREATE TABLE metastock (ticker VARCHAR(75) COLLATE NOCASE "
         "CHECK (length(ticker) <= 75), map TEXT)"),
    STEP("index ID1", "CREATE INDEX ID1 ON metastock (ticker)"),
    STEP("create verworpen",
         "CREATE TABLE verworpen (codeyahoo VARCHAR(25) COLLATE NOCASE "
         "CHECK (length(codeyahoo) <= 25))"),
    STEP("create ddeservers",
         "CREATE TABLE ddeservers (id INTEGER PRIMARY KEY AUTOINCREMENT, ddename VARCHAR(75))"),
    STEP("create ddetickers",
         "CREATE TABLE ddetickers (ticker VARCHAR(75) COLLATE NOCASE, ddeserver INTEGER, "
         "dde VARCHAR(75), factor INTEGER, factortype INTEGER)"),
    STEP("create tbAgain",
         "CREATE TABLE tbAgain (codeyahoo VARCHAR(75) COLLATE NOCASE "
         "CHECK (length(codeyahoo) <= 75), naamyahoo VARCHAR(75))"),
    STEP("create tbAgain2",
         "CREATE TABLE tbAgain2 (codeyahoo VARCHAR(75) COLLATE NOCASE "
         "CHECK (length(codeyahoo) <= 75), naamyahoo VARCHAR(75))"),
    {"seed ddeservers",
     [](Database& db) -> Status {
         platform::Status st;
         auto n = db.scalar(QStringLiteral("SELECT count(*) FROM ddeservers"), {}, &st);
         if (!st.ok()) return st;
         if (n && std::get<std::int64_t>(*n) == 0)
             return db.exec(QStringLiteral("INSERT INTO ddeservers (ddename) VALUES (?)"),
                            {QStringLiteral("MT4")});
         return {};
     }},
};

#undef STEP

}  // namespace

int upgradeSchema(Database& db) {
    int ok = 0;
    for (const UpgradeStep& step : kUpgrade)
        if (step.run(db).ok()) ++ok;
    return ok;
}

Status createInstalledDatabase(const QString& path) {
    if (QFileInfo::exists(path))
        return Status::error(platform::err::kPathFileAccess,
                             QStringLiteral("The database already exists: ") + path);
    // Created empty and owner-only first, so the data never sits in a readable file.
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly)) return platform::fileError(f, path);
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    Database db;
    Database::Options o;
    o.createIfMissing = true;
    Status st = db.open(path, o);
    if (st.ok()) {
        platform::Transaction t(db);
        st = t.status();
        if (st.ok()) st = db.execScript(QString::fromUtf8(kInstalledSchema));
        if (st.ok()) st = t.commit();
    }
    db.close();
    if (!st.ok()) QFile::remove(path);
    return st;
}

bool installDatabaseIfMissing() {
    const QString velkaron = platform::Folders::programFile(databaseFileName(kEditionVelkaron));
    const QString mirandex = platform::Folders::programFile(databaseFileName(kEditionMirandex));
    if (platform::fileExists(velkaron) || platform::fileExists(mirandex)) return false;
    return createInstalledDatabase(velkaron).ok();
}

void noteFolderTableChanged() { ++g().folderTableChanges; }
quint64 folderTableVersion() { return g().folderTableChanges; }

}  // namespace data
