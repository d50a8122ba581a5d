#include "data/programdb.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "data/errorlog.h"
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
    // Anything at the name counts, a folder too: its start then says why it cannot be opened.
    return QFileInfo::exists(platform::Folders::programFile(databaseFileName(kEditionVelkaron)))
               ? kEditionVelkaron
               : kEditionMirandex;
}

bool& openProgramDatabaseReadOnlyForTests() {
    static bool readOnly = false;
    return readOnly;
}

Status openProgramDatabase(Database& db) {
    // The start refused the database: no window works on a partial schema.
    if (!g().databaseRefused.isEmpty())
        return Status::error(platform::err::kDatabase,
                             databasePath() + QStringLiteral(": ") + g().databaseRefused);
    Database::Options o;
    o.readOnly = openProgramDatabaseReadOnlyForTests();
    return db.open(databasePath(), o);
}

// clang-format off
const std::array<InstalledMarket, 14> kInstalledMarkets = {{
    {1, "Unknown"}, {2, "Currency"}, {3, "N/A"},
    // The markets of the Easy Configuration's lists, named after their exchanges.
    {58, "Brussels"}, {76, "Milan"}, {80, "NZSE"}, {81, "Oslo"}, {82, "Stockholm"},
    {89, "Indices"}, {91, "NYSE"}, {93, "ASX"}, {94, "Amsterdam"}, {95, "London"}, {109, "SES"},
}};
// clang-format on

const InstalledMarket* installedMarket(qint64 id) {
    for (const InstalledMarket& m : kInstalledMarkets)
        if (m.id == id) return &m;
    return nullptr;
}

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
)SQL";

Status exec(Database& db, const char* sql) { return db.exec(QString::fromUtf8(sql)); }

// The installed tables with their rows: the settings row and the markets.
Status installTables(Database& db) {
    Status st = db.execScript(QString::fromUtf8(kInstalledSchema));
    for (const InstalledMarket& m : kInstalledMarkets) {
        if (!st.ok()) break;
        st = db.exec(QStringLiteral("INSERT INTO markt (id, Market) VALUES (?, ?)"),
                     {m.id, QString::fromUtf8(m.name)});
    }
    return st;
}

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
         "CREATE TABLE ddetickers (ticker VARCHAR(75) COLLATE NOCASE "
         "CHECK (length(ticker) <= 75), ddeserver INTEGER, "
         "dde VARCHAR(75) CHECK (length(dde) <= 75), factor INTEGER, factortype INTEGER)"),
    STEP("create tbAgain",
         "CREATE TABLE tbAgain (codeyahoo VARCHAR(75) COLLATE NOCASE "
         "CHECK (length(codeyahoo) <= 75), naamyahoo VARCHAR(75))"),
    STEP("create tbAgain2",
         "CREATE TABLE tbAgain2 (codeyahoo VARCHAR(75) COLLATE NOCASE "
         "CHECK (length(codeyahoo) <= 75), naamyahoo VARCHAR(75))"),
    // A run looks a symbol up in its bookkeeping tables before each insert and each delete;
    // without an index every lookup reads the whole table.
    STEP("index vervallen", "CREATE INDEX vervallen_codeyahoo ON vervallen (codeyahoo)"),
    STEP("index verworpen", "CREATE INDEX verworpen_codeyahoo ON verworpen (codeyahoo)"),
    STEP("index tbAgain", "CREATE INDEX tbAgain_codeyahoo ON tbAgain (codeyahoo)"),
    STEP("index tbAgain2", "CREATE INDEX tbAgain2_codeyahoo ON tbAgain2 (codeyahoo)"),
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

namespace {

// One thing the program's schema has and a database lacks.
struct SchemaGap {
    QString table, column;  // column empty: the whole table
    QString sql;            // what adds it
    bool addable = true;    // false: a key column, which no statement adds to a table with rows
    QString what() const { return column.isEmpty() ? table : table + QLatin1Char('.') + column; }
};

QStringList tablesOf(Database& db) {
    QStringList out;
    for (const platform::DbRow& row :
         db.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name "
                                 "NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY rowid")))
        out << row.text(0);
    return out;
}

bool containsName(const QStringList& names, const QString& name) {
    return names.contains(name, Qt::CaseInsensitive);
}

QString quoted(const QString& name) {
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

// The definition ALTER TABLE ADD COLUMN needs to give the column as the program makes it.
QString columnDefinition(Database& ref, const QString& table, const platform::DbRow& info) {
    const QString column = info.text(0);
    QString def = quoted(column) + QLatin1Char(' ') + info.text(1);
    const char* collation = nullptr;
    if (sqlite3_table_column_metadata(ref.handle(), "main", table.toUtf8().constData(),
                                      column.toUtf8().constData(), nullptr, &collation, nullptr,
                                      nullptr, nullptr) == SQLITE_OK &&
        collation && qstricmp(collation, "BINARY") != 0)
        def += QStringLiteral(" COLLATE ") + QString::fromUtf8(collation);
    if (info.integer(2) != 0) def += QStringLiteral(" NOT NULL");
    if (!info.isNull(3)) def += QStringLiteral(" DEFAULT ") + info.text(3);
    return def;
}

// What `db` lacks of the program's schema `ref`: its tables, and the columns of the tables it
// has. A key column (primary or unique) cannot be added.
std::vector<SchemaGap> schemaGaps(Database& db, Database& ref) {
    std::vector<SchemaGap> gaps;
    const QStringList present = tablesOf(db);
    for (const QString& table : tablesOf(ref)) {
        if (!containsName(present, table)) {
            const std::optional<platform::DbValue> sql = ref.scalar(
                QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?"),
                {table});
            const QString* text = sql ? std::get_if<QString>(&*sql) : nullptr;
            gaps.push_back({table, QString(), text ? *text : QString(), true});
            continue;
        }
        QStringList columns;
        for (const platform::DbRow& row :
             db.query(QStringLiteral("SELECT name FROM pragma_table_info(?)"), {table}))
            columns << row.text(0);
        QStringList keys;
        for (const platform::DbRow& row :
             ref.query(QStringLiteral("SELECT ii.name FROM pragma_index_list(?1) AS il, "
                                      "pragma_index_info(il.name) AS ii WHERE il.\"unique\""),
                       {table}))
            keys << row.text(0);
        for (const platform::DbRow& info :
             ref.query(QStringLiteral("SELECT name, type, \"notnull\", dflt_value, pk FROM "
                                      "pragma_table_info(?)"),
                       {table})) {
            const QString column = info.text(0);
            if (containsName(columns, column)) continue;
            const bool key = info.integer(4) != 0 || containsName(keys, column);
            gaps.push_back({table, column,
                            QStringLiteral("ALTER TABLE %1 ADD COLUMN %2")
                                .arg(quoted(table), columnDefinition(ref, table, info)),
                            !key});
        }
    }
    return gaps;
}

// A new table gets the rows the program installs it with (the markets of "markt").
Status fillAsInstalled(Database& db, Database& ref, const QString& table) {
    Status st;
    const std::vector<platform::DbRow> rows =
        ref.query(QStringLiteral("SELECT * FROM ") + quoted(table), {}, &st);
    if (!st.ok()) return st;
    for (const platform::DbRow& row : rows) {
        QStringList marks;
        platform::DbParams values;
        for (int i = 0; i < row.size(); ++i) {
            marks << QStringLiteral("?");
            values.push_back(row.value(i));
        }
        if (Status r = db.exec(QStringLiteral("INSERT INTO %1 VALUES (%2)")
                                   .arg(quoted(table), marks.join(QLatin1Char(','))),
                               values);
            !r.ok())
            return r;
    }
    return {};
}

Status schemaRefusal(const QStringList& missing) {
    return Status::error(platform::err::kDatabase,
                         QStringLiteral("its schema is damaged: it lacks %1, which cannot be "
                                        "added without losing data")
                             .arg(missing.join(QStringLiteral(", "))));
}

}  // namespace

Status bringSchemaInLine(Database& db, bool writable, QStringList* repairs) {
    Database ref;
    Database::Options o;
    o.createIfMissing = true;
    Status st = ref.open(QStringLiteral(":memory:"), o);
    if (st.ok()) st = installTables(ref);
    if (!st.ok()) return st;
    upgradeSchema(ref);
    // Looked at before anything is written: a database that is refused stays as it was.
    QStringList missing;
    for (const SchemaGap& gap : schemaGaps(db, ref))
        if (!gap.addable) missing << gap.what();
    if (!missing.isEmpty()) return schemaRefusal(missing);
    upgradeSchema(db);
    const std::vector<SchemaGap> gaps = schemaGaps(db, ref);
    if (gaps.empty()) return {};
    if (!writable) {
        // The user was told that nothing can be changed there: the start goes on with what the
        // file holds, as it always has for a database it cannot write.
        for (const SchemaGap& gap : gaps)
            repairs->push_back(QStringLiteral("database lacks %1; it cannot be written, so it "
                                              "was not added")
                                   .arg(gap.what()));
        return {};
    }
    platform::Transaction t(db);
    st = t.status();
    for (const SchemaGap& gap : gaps) {
        if (st.ok()) st = db.exec(gap.sql);
        if (st.ok() && gap.column.isEmpty()) st = fillAsInstalled(db, ref, gap.table);
        if (!st.ok()) break;
        repairs->push_back(
            QStringLiteral("database repaired: %1 %2 added")
                .arg(gap.column.isEmpty() ? QStringLiteral("table") : QStringLiteral("column"),
                     gap.what()));
    }
    if (st.ok()) st = t.commit();
    // A table added now gets the indexes the upgrade makes.
    if (st.ok() && std::any_of(gaps.begin(), gaps.end(),
                               [](const SchemaGap& gap) { return gap.column.isEmpty(); }))
        upgradeSchema(db);
    if (!st.ok()) {
        repairs->clear();
        QStringList lacking;
        for (const SchemaGap& gap : gaps) lacking << gap.what();
        return Status::error(platform::err::kDatabase,
                             QStringLiteral("its schema is damaged: it lacks %1, which could not "
                                            "be added: %2")
                                 .arg(lacking.join(QStringLiteral(", ")), st.description()));
    }
    return {};
}

std::function<void()>& installRaceHookForTests() {
    static std::function<void()> hook;
    return hook;
}

namespace {

Status osError(const QString& what, const QString& path, int error) {
    return Status::error(platform::err::kPathFileAccess,
                         what + QStringLiteral(" ") + path + QStringLiteral(": ") +
                             QString::fromLocal8Bit(std::strerror(error)));
}

// Gives `from` the name `to` unless something has that name: never replaces a file. Returns 0
// or the errno (EEXIST when the name is taken).
int renameNoReplace(const QString& from, const QString& to) {
    const QByteArray f = QFile::encodeName(from), t = QFile::encodeName(to);
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, f.constData(), AT_FDCWD, t.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
#endif
    // A file system without the flag: a hard link is refused when the name exists.
    if (::link(f.constData(), t.constData()) != 0) return errno;
    ::unlink(f.constData());
    return 0;
}

// A zero-byte file at the database's name holds no data (a start that stopped before writing
// the database, an empty copy): it goes, so that a new database can be installed. It is moved
// to a private name first, so that what is removed is the file that was found empty; should it
// have grown meanwhile, it goes back.
void clearEmptyDatabaseFile(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat found {};
    if (::lstat(name.constData(), &found) != 0 || !S_ISREG(found.st_mode) || found.st_size != 0)
        return;
    const QString aside = path + QStringLiteral(".empty-") + QString::number(::getpid());
    const QByteArray asideName = QFile::encodeName(aside);
    if (::rename(name.constData(), asideName.constData()) != 0) return;  // another start took it
    struct stat moved {};
    if (::lstat(asideName.constData(), &moved) == 0 && moved.st_ino == found.st_ino &&
        moved.st_dev == found.st_dev && moved.st_size == 0) {
        writeLog(QStringLiteral("empty database file replaced: ") + path);
        QFile::remove(aside);
    } else if (renameNoReplace(aside, path) != 0) {
        writeLog(QStringLiteral("database file kept as ") + aside);
    }
}

}  // namespace

Status createInstalledDatabase(const QString& path) {
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
        return Status::error(platform::err::kPathFileAccess,
                             QStringLiteral("The database already exists: ") + path);
    // Built under a private name beside its place, owner-only from the start, and put in place
    // whole: no other start ever sees a half-built database, and none is ever replaced.
    QString aside;
    {
        QTemporaryFile file(path + QStringLiteral(".install-XXXXXX"));
        file.setAutoRemove(false);
        if (!file.open()) return platform::fileError(file, path);
        aside = file.fileName();
    }
    Database db;
    Database::Options o;
    o.createIfMissing = true;
    Status st = db.open(aside, o);
    if (st.ok()) {
        platform::Transaction t(db);
        st = t.status();
        if (st.ok()) st = installTables(db);
        if (st.ok()) st = t.commit();
    }
    db.close();
    if (st.ok() && installRaceHookForTests()) installRaceHookForTests()();
    if (st.ok()) {
        if (int e = renameNoReplace(aside, path); e == EEXIST)
            st = Status::error(platform::err::kPathFileAccess,
                               QStringLiteral("The database already exists: ") + path);
        else if (e != 0)
            st = osError(QStringLiteral("The database could not be put in place as"), path, e);
    }
    // Only this start's own file ever goes; after the rename the private name is free.
    QFile::remove(aside);
    QFile::remove(aside + QStringLiteral("-journal"));
    return st;
}

namespace {

// Starts of this program install one at a time: each holds a lock on the program folder from
// its look until its database is in place. Released when the start ends, however it ends.
class FolderLock {
  public:
    explicit FolderLock(const QString& folder)
        : fd_(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        // Without the lock (a file system that has none) the steps below still never replace
        // or remove another start's database.
        if (fd_ >= 0) (void)::flock(fd_, LOCK_EX);
    }
    ~FolderLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

  private:
    int fd_;
};

}  // namespace

bool installDatabaseIfMissing(Status* failure) {
    if (failure) *failure = {};
    const QString folder = platform::Folders::programFolder();
    const FolderLock lock(folder);
    const QString velkaron = platform::Folders::programFile(databaseFileName(kEditionVelkaron));
    const QString mirandex = platform::Folders::programFile(databaseFileName(kEditionMirandex));
    clearEmptyDatabaseFile(velkaron);
    clearEmptyDatabaseFile(mirandex);
    const auto present = [&] {
        for (const QString& p : {velkaron, mirandex})
            if (QFileInfo::exists(p) || QFileInfo(p).isSymLink()) return true;
        return false;
    };
    if (present()) return false;
    const Status st = createInstalledDatabase(velkaron);
    // Another start may install it first; this one then uses that database.
    if (st.ok() || present()) return st.ok();
    if (failure) {
        const QString problem = folderWriteProblem(folder);
        *failure = problem.isEmpty() ? st : Status::error(platform::err::kPathFileAccess, problem);
    }
    return false;
}

void prepareProgramDatabase() {
    Status failure;
    (void)installDatabaseIfMissing(&failure);  // whether this start made it matters to no one
    g().databaseNotMade = failure.ok() ? QString() : failure.description();
    // A database that could not be made is the edition a new one would have: its start names
    // the folder, not the other edition's missing file.
    g().edition = failure.ok() ? decideEdition() : kEditionVelkaron;
}

Status verifyProgramDatabase(const QString& path) {
    auto refuse = [](const QString& why) { return Status::error(platform::err::kDatabase, why); };
    const QFileInfo info(path);
    if (!info.exists()) return refuse(QStringLiteral("the file does not exist"));
    if (info.isDir()) return refuse(QStringLiteral("it is a folder, not a file"));
    if (info.size() == 0) return refuse(QStringLiteral("the file is empty"));
    Database db;
    Database::Options o;
    o.readOnly = true;
    if (Status st = db.open(path, o); !st.ok()) return st;
    Status st;
    (void)db.scalar(QStringLiteral("PRAGMA schema_version"), {}, &st);
    if (!st.ok()) return st;
    const std::vector<platform::DbRow> check =
        db.query(QStringLiteral("PRAGMA quick_check"), {}, &st);
    if (!st.ok()) return st;
    if (check.empty() || check.front().text(0) != QStringLiteral("ok"))
        return refuse(QStringLiteral("database disk image is malformed (") +
                      (check.empty() ? QString() : check.front().text(0)) + QStringLiteral(")"));
    for (const char* table : {"globaal", "fondsen"})
        if (!db.tableExists(QString::fromLatin1(table)))
            return refuse(QStringLiteral("it is not this program's database (no table %1)")
                              .arg(QString::fromLatin1(table)));
    return {};
}

QString databaseWriteProblem(Database& db) {
    if (!db.isOpen()) return QStringLiteral("The database is not open.");
    if (sqlite3_db_readonly(db.handle(), "main") == 1)
        return QStringLiteral("The database file %1 cannot be written.")
            .arg(QDir::toNativeSeparators(db.path()));
    // The engine writes its journal beside the database; a folder that refuses a new file
    // refuses every change.
    return folderWriteProblem(QFileInfo(db.path()).absolutePath());
}

QString folderWriteProblem(const QString& folder) {
    QTemporaryFile probe(folder + QStringLiteral("/.write-check-XXXXXX"));
    if (!probe.open())
        return QStringLiteral("The program folder %1 cannot be written: %2")
            .arg(QDir::toNativeSeparators(folder), probe.errorString());
    return {};
}

void noteFolderTableChanged() { ++g().folderTableChanges; }
quint64 folderTableVersion() { return g().folderTableChanges; }

}  // namespace data
