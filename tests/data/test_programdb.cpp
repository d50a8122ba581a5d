/*
 * Tests installing and maintaining the program database. It checks how the edition is chosen from
 * which database file exists, and that a database is installed when none or only a zero-byte file
 * is present. Any non-empty file is left as it is, and verification fails with the engine's own
 * reason. It also checks how write problems are reported and how the schema is upgraded. Install
 * races are tested both in one process, through a hook called during the install, and across real
 * processes: this test binary starts copies of itself that wait for a shared "go" file.
 */
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <memory>
#include <vector>

#include "data/globals.h"
#include "data/programdb.h"
#include "data/settings.h"
#include "platform/database.h"
#include "platform/folders.h"
#include "platform/services.h"
#include "testenv.h"

using platform::Database;

namespace {

class ProgramDb : public TestEnv {};

TEST_F(ProgramDb, FirstStartInstallsVelkaronOwnerOnly) {
    // Before any database exists the edition falls to the Mirandex constant; after the install it
    // follows the installed file.
    EXPECT_EQ(data::decideEdition(), data::kEditionMirandex);
    EXPECT_TRUE(data::installDatabaseIfMissing());
    EXPECT_EQ(data::decideEdition(), data::kEditionVelkaron);
    // A second call finds the database in place and installs nothing.
    EXPECT_FALSE(data::installDatabaseIfMissing());
    const QString p = path("velkaron.vkr");
    // The installed file must not be readable by group or others.
    EXPECT_EQ(QFileInfo(p).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
    Database db;
    ASSERT_TRUE(db.open(p).ok());
    EXPECT_EQ(db.query("SELECT * FROM globaal").size(), 1u);
    // A fresh install lacks this table; the test below shows that the schema upgrade adds it.
    EXPECT_FALSE(db.tableExists("metastock"));  // the upgrade creates it
    // The fixed markets and those whose ids the Easy Configuration's lists carry.
    QStringList markets;
    for (const platform::DbRow& row : db.query("SELECT id, Market FROM markt ORDER BY id"))
        markets << row.text(0) + "|" + row.text(1);
    EXPECT_EQ(markets, (QStringList{"1|Unknown", "2|Currency", "3|N/A", "58|Brussels", "76|Milan",
                                    "80|NZSE", "81|Oslo", "82|Stockholm", "89|Indices", "91|NYSE",
                                    "93|ASX", "94|Amsterdam", "95|London", "109|SES"}));
}

QByteArray fileBytes(const QString& p) {
    QFile f(p);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList folderEntries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Another start puts its database in place while this one builds its own: this one uses the
// winner's database and leaves nothing of its own behind.
TEST_F(ProgramDb, LosingTheInstallRaceKeepsTheWinnersDatabase) {
    const QString p = path("velkaron.vkr");
    int calls = 0;
    // Scoped installs the hook for this test only and puts back the previous one when it ends.
    platform::Scoped<std::function<void()>> race(data::installRaceHookForTests(), [&] {
        // The install reaches the hook twice (checked below); only the first call plants a rival
        // database in place.
        if (calls++ > 0) return;  // only the first build races
        ASSERT_TRUE(data::createInstalledDatabase(p).ok());
        Database db;
        ASSERT_TRUE(db.open(p).ok());
        // This row marks the rival's file, so the single row read at the end proves that its
        // database was kept.
        ASSERT_TRUE(db.exec("INSERT INTO mappen (map) VALUES ('winner')").ok());
    });
    EXPECT_FALSE(data::installDatabaseIfMissing());
    EXPECT_EQ(calls, 2);
    Database db;
    ASSERT_TRUE(db.open(p).ok());
    EXPECT_EQ(db.query("SELECT map FROM mappen").size(), 1u);
    // Neither a temporary file nor the losing build may remain in the program folder.
    EXPECT_EQ(folderEntries(programFolder()), QStringList{"velkaron.vkr"});
    EXPECT_TRUE(data::verifyProgramDatabase(p).ok());
}

// Run as a child process by the race below; skipped in a normal run.
TEST(ProgramDbRaceChild, InstallWhenTold) {
    const QString folder = qEnvironmentVariable("VELKARON_INSTALL_RACE");
    if (folder.isEmpty()) GTEST_SKIP() << "only as a child of InstallsRacingInProcesses";
    // Points the program folder at the folder the parent named, for this child only.
    platform::Scoped<QString> program(platform::services().folders.program, folder);
    QElapsedTimer waited;
    waited.start();
    while (!QFileInfo::exists(folder + "/../go") && waited.elapsed() < 20000) QThread::usleep(200);
    const bool created = data::installDatabaseIfMissing();
    const platform::Status st = data::verifyProgramDatabase(folder + "/velkaron.vkr");
    EXPECT_TRUE(st.ok()) << st.toString().toStdString();
    // The parent counts these markers on standard output to see how many children installed.
    std::printf("RACE:%s\n", created ? "installed" : "used");
}

// Several starts at once on an empty program folder, or on one with a zero-byte database: one
// installs, the others use its database, and the folder holds that one file.
TEST(ProgramDbRace, InstallsRacingInProcesses) {
    // Several rounds raise the chance of a real collision; odd rounds start from a zero-byte
    // database file.
    constexpr int kRounds = 6, kStarts = 4;
    for (int round = 0; round < kRounds; ++round) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString folder = dir.filePath("program");
        ASSERT_TRUE(QDir().mkpath(folder));
        if (round % 2 == 1) {
            QFile empty(folder + "/velkaron.vkr");
            ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
        }
        std::vector<std::unique_ptr<QProcess>> starts;
        for (int i = 0; i < kStarts; ++i) {
            auto proc = std::make_unique<QProcess>();
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("VELKARON_INSTALL_RACE", folder);
            proc->setProcessEnvironment(env);
            // Each start is this same test binary, filtered to the child test above.
            proc->start(QCoreApplication::applicationFilePath(),
                        {"--gtest_filter=ProgramDbRaceChild.InstallWhenTold"});
            ASSERT_TRUE(proc->waitForStarted());
            starts.push_back(std::move(proc));
        }
        // The "go" file is made only after every child has started, so none gets a head start.
        QFile go(dir.filePath("go"));
        ASSERT_TRUE(go.open(QIODevice::WriteOnly));
        go.close();
        int installed = 0, used = 0;
        for (auto& proc : starts) {
            ASSERT_TRUE(proc->waitForFinished(60000));
            const QByteArray out = proc->readAllStandardOutput();
            // A failed expectation in a child shows as a nonzero exit code; its output is printed
            // with the failure.
            EXPECT_EQ(proc->exitCode(), 0) << out.toStdString();
            installed += out.count("RACE:installed");
            used += out.count("RACE:used");
        }
        // Exactly one child installs and the rest use its database, in both kinds of round.
        EXPECT_EQ(installed, 1) << "round " << round;
        EXPECT_EQ(used, kStarts - 1) << "round " << round;
        EXPECT_EQ(folderEntries(folder), QStringList{"velkaron.vkr"}) << "round " << round;
    }
}

// A zero-byte file at either name is no database: a new one is installed in its place.
TEST_F(ProgramDb, ZeroByteDatabaseCountsAsMissing) {
    for (const char* name : {"velkaron.vkr", "mirandex.vkr"}) {
        // Removes the database that the previous pass installed, so each pass starts with only the
        // empty file.
        QFile::remove(path("velkaron.vkr"));
        QFile empty(path(name));
        ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
        empty.close();
        EXPECT_TRUE(data::installDatabaseIfMissing()) << name;
        // The zero-byte file is gone as well, even under the Mirandex name, and only the new
        // database remains.
        EXPECT_EQ(folderEntries(programFolder()), QStringList{"velkaron.vkr"}) << name;
        EXPECT_TRUE(data::verifyProgramDatabase(path("velkaron.vkr")).ok()) << name;
    }
}

// Whatever lies at the database's name and is not empty stays as it is, byte for byte.
TEST_F(ProgramDb, AnExistingDatabaseFileIsNeverTouched) {
    installDatabase();
    // Keeps the bytes of a real database, then removes it so each case below starts from an empty
    // folder.
    const QByteArray sound = fileBytes(path("velkaron.vkr"));
    ASSERT_TRUE(QFile::remove(path("velkaron.vkr")));
    QByteArray noise(5000, '\0');
    for (char& c : noise) c = static_cast<char>(QRandomGenerator::global()->bounded(256));
    const std::pair<const char*, QByteArray> cases[] = {{"sound", sound},
                                                        {"noise", noise},
                                                        {"half", sound.left(sound.size() / 2)},
                                                        {"one byte", "x"}};
    // Each content is tried under both names: a sound database, random bytes, a truncated database
    // and a single byte.
    for (const auto& [what, bytes] : cases) {
        for (const char* name : {"velkaron.vkr", "mirandex.vkr"}) {
            QFile f(path(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(bytes);
            f.close();
            EXPECT_FALSE(data::installDatabaseIfMissing()) << what << name;
            EXPECT_EQ(fileBytes(path(name)), bytes) << what << name;
            // Nothing is added beside the file, so the install leaves no temporary file.
            EXPECT_EQ(folderEntries(programFolder()), QStringList{name}) << what;
            ASSERT_TRUE(QFile::remove(path(name)));
        }
    }
    // A folder at the database's name also counts as present: the install refuses and leaves it a
    // folder.
    ASSERT_TRUE(QDir().mkdir(path("velkaron.vkr")));
    EXPECT_FALSE(data::installDatabaseIfMissing());
    EXPECT_TRUE(QFileInfo(path("velkaron.vkr")).isDir());
    EXPECT_EQ(data::decideEdition(), data::kEditionVelkaron);  // its start says why it fails
}

// The engine's own reason for each kind of file that is no database of this program.
TEST_F(ProgramDb, VerifyRefusesWhatIsNoDatabaseWithTheEnginesReason) {
    installDatabase();
    const QString p = path("velkaron.vkr");
    ASSERT_TRUE(data::verifyProgramDatabase(p).ok());
    const QByteArray sound = fileBytes(p);
    {
        Database other;
        Database::Options o;
        o.createIfMissing = true;
        ASSERT_TRUE(other.open(path("other.db"), o).ok());
        ASSERT_TRUE(other.exec("CREATE TABLE t (x)").ok());
    }
    // Random bytes, a truncated copy and a valid database without the program's table each fail
    // with the reason shown.
    const std::pair<QByteArray, const char*> cases[] = {
        {QByteArray(4096, 'z'), "file is not a database"},
        {sound.left(sound.size() / 2), "malformed"},
        {fileBytes(path("other.db")), "no table globaal"},
    };
    for (const auto& [bytes, reason] : cases) {
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        const platform::Status st = data::verifyProgramDatabase(p);
        EXPECT_FALSE(st.ok()) << reason;
        EXPECT_TRUE(st.description().contains(reason)) << st.toString().toStdString();
        // Verifying must not alter the file, even when it fails.
        EXPECT_EQ(fileBytes(p), bytes) << reason;
    }
}

TEST_F(ProgramDb, WriteProblemsOfTheDatabaseAndItsFolder) {
    installDatabase();
    Database db;
    ASSERT_TRUE(data::openProgramDatabase(db).ok());
    // An empty text means no problem was found.
    EXPECT_EQ(data::databaseWriteProblem(db), "");
    db.close();
    {
        // The read-only flag holds only inside this block; the database opened here stays
        // read-only afterwards.
        platform::Scoped<bool> ro(data::openProgramDatabaseReadOnlyForTests(), true);
        ASSERT_TRUE(data::openProgramDatabase(db).ok());
    }
    EXPECT_TRUE(
        data::databaseWriteProblem(db).contains(path("velkaron.vkr") + " cannot be written"));
    // A folder under a file refuses every new file, as a read-only folder does, even for root.
    QFile file(dir_.filePath("afile"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // The text names the folder and is followed by the system's reason.
    EXPECT_TRUE(data::folderWriteProblem(dir_.filePath("afile/program"))
                    .startsWith("The program folder " + dir_.filePath("afile/program") +
                                " cannot be written: "));
    EXPECT_EQ(data::folderWriteProblem(programFolder()), "");
    // The write probe removes its test file again.
    EXPECT_EQ(folderEntries(programFolder()), QStringList{"velkaron.vkr"});  // no probe left
}

TEST_F(ProgramDb, MirandexFileKeepsItsEdition) {
    data::g().edition = data::kEditionMirandex;
    // Only a Mirandex-named database exists, so the install leaves it and the edition and path
    // follow it.
    ASSERT_TRUE(data::createInstalledDatabase(path("mirandex.vkr")).ok());
    EXPECT_FALSE(data::installDatabaseIfMissing());
    EXPECT_EQ(data::decideEdition(), data::kEditionMirandex);
    EXPECT_EQ(data::databasePath(), path("mirandex.vkr"));
}

TEST_F(ProgramDb, UpgradeOnAnOldDatabaseAndAgainOnACurrentOne) {
    installDatabase();
    Database db;
    ASSERT_TRUE(data::openProgramDatabase(db).ok());
    // The 150-character name shows the rebuild shortens the column's contents to 100 characters;
    // -1 in gelukt reads back as true.
    ASSERT_TRUE(db.exec("INSERT INTO history (ticker, naam, startdatum, einddatum, gelukt) "
                        "VALUES ('ABN.AS', ?, '2025-01-02', '2025-03-04', -1)",
                        {QString(150, 'n')})
                    .ok());
    const int first = data::upgradeSchema(db);
    EXPECT_EQ(first, 26 - 1);  // all but the drop of a metastock table that is not there yet
    // Columns the upgrade adds to globaal.
    for (const char* c : {"select10", "select14", "h6", "h12"})
        EXPECT_TRUE(db.columnExists("globaal", c)) << c;
    // Newly added columns start as NULL in the existing row.
    EXPECT_TRUE(db.query("SELECT select10, h7 FROM globaal").at(0).isNull(0));
    for (const char* t :
         {"metastock", "verworpen", "ddeservers", "ddetickers", "tbAgain", "tbAgain2"})
        EXPECT_TRUE(db.tableExists(t)) << t;
    // A run's lookups of one symbol in its bookkeeping tables go through an index, which
    // compares without case as the column does.
    for (const char* t : {"vervallen", "verworpen", "tbAgain", "tbAgain2"}) {
        // The last plan row describes the table access; a covering index means the lookup never
        // reads the table itself.
        const auto plan = db.query(QStringLiteral("EXPLAIN QUERY PLAN SELECT 1 FROM %1 WHERE "
                                                  "codeyahoo = ?")
                                       .arg(QLatin1String(t)),
                                   {"abn.as"});
        ASSERT_FALSE(plan.empty()) << t;
        EXPECT_TRUE(plan.back().text("detail").contains("USING COVERING INDEX")) << t;
    }
    auto type = db.scalar("SELECT type FROM pragma_table_info('history') WHERE name='naam'");
    EXPECT_EQ(std::get<QString>(*type), "CHAR(100)");
    auto hist = db.query("SELECT ticker, naam, startdatum, einddatum, gelukt FROM history");
    ASSERT_EQ(hist.size(), 1u);  // rows survive the rebuild, in column order
    EXPECT_EQ(hist[0].text(0), "ABN.AS");
    EXPECT_EQ(hist[0].text(1).size(), 100);
    EXPECT_EQ(hist[0].text(3), "2025-03-04");
    EXPECT_TRUE(hist[0].boolean(4));
    // The upgrade seeds one row, with id 1.
    auto dde = db.query("SELECT id, ddename FROM ddeservers");
    ASSERT_EQ(dde.size(), 1u);
    EXPECT_EQ(dde[0].integer(0), 1);
    EXPECT_EQ(dde[0].text(1), "MT4");

    // A folder row and a second server are added so the next upgrade's effect on each table shows.
    ASSERT_TRUE(db.exec("INSERT INTO metastock (ticker, map) VALUES ('A', '/x')").ok());
    ASSERT_TRUE(db.exec("INSERT INTO ddeservers (ddename) VALUES ('other')").ok());
    // Later starts: the adds fail silently, the folder table is emptied, the seed adds nothing.
    data::upgradeSchema(db);
    EXPECT_EQ(db.query("SELECT * FROM metastock").size(), 0u);
    // Both servers remain: the seed does not add its row again.
    EXPECT_EQ(db.query("SELECT * FROM ddeservers").size(), 2u);
    EXPECT_EQ(db.query("SELECT * FROM history").size(), 1u);
}

TEST_F(ProgramDb, VerworpenRefusesSymbolsLongerThanItsColumn) {
    installDatabase();
    Database db;
    ASSERT_TRUE(data::openProgramDatabase(db).ok());
    data::upgradeSchema(db);
    EXPECT_TRUE(db.exec("INSERT INTO verworpen (codeyahoo) VALUES (?)", {QString(25, 'A')}).ok());
    // 25 characters fit; the 26th makes the insert fail.
    EXPECT_FALSE(db.exec("INSERT INTO verworpen (codeyahoo) VALUES (?)", {QString(26, 'A')}).ok());
}

}  // namespace
