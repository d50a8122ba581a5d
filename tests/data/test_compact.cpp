/*
 * Tests data::runCompaction and data::CompactWindow, which rebuild the program database through a
 * separate work file and report the outcome in a dialog. The set-up installs a database, upgrades
 * its schema and leaves free space in it. A successful run must shrink the file, keep every row
 * and remove the work file. A blocked work file or a damaged database must leave the original
 * bytes as they were and be reported.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "data/compact.h"
#include "data/globals.h"
#include "data/programdb.h"
#include "platform/database.h"
#include "platform/shell.h"
#include "testenv.h"

using platform::Database;

namespace {

class Compact : public TestEnv {
  protected:
    void SetUp() override {
        TestEnv::SetUp();
        installDatabase();
        Database db;
        ASSERT_TRUE(data::openProgramDatabase(db).ok());
        data::upgradeSchema(db);
        // Inserts 200 rows with 200-character names. Deleting S1, S10..S19 and S100..S199 then
        // removes 111 of them, leaving 89 rows and space for compaction to reclaim.
        for (int i = 0; i < 200; ++i)
            ASSERT_TRUE(db.exec("INSERT INTO fondsen (codeyahoo, naamyahoo) VALUES (?, ?)",
                                {QString("S%1.AS").arg(i), QString(200, 'x')})
                            .ok());
        ASSERT_TRUE(db.exec("DELETE FROM fondsen WHERE codeyahoo LIKE 'S1%'").ok());
    }
    qint64 symbols() {
        Database db;
        EXPECT_TRUE(data::openProgramDatabase(db).ok());
        // Opens a new connection each time, so it reads the file as compaction left it.
        return std::get<std::int64_t>(*db.scalar("SELECT count(*) FROM fondsen"));
    }
};

TEST_F(Compact, SucceedsLeavingOnlyTheDatabaseWithItsContents) {
    const qint64 before = symbols();
    const qint64 sizeBefore = QFileInfo(data::databasePath()).size();
    EXPECT_TRUE(data::runCompaction());
    EXPECT_FALSE(QFile::exists(data::compactWorkFilePath()));
    EXPECT_EQ(symbols(), before);
    EXPECT_LT(QFileInfo(data::databasePath()).size(), sizeBefore);
    ASSERT_EQ(dialogs().shown().size(), 1u);
    EXPECT_EQ(dialogs().shown()[0].text, "Database Compact/Repair Succeeded");
    EXPECT_EQ(dialogs().shown()[0].title, "Velkaron");
}

TEST_F(Compact, AStaleWorkFileDoesNotBlockTheNextCompaction) {
    QFile stale(data::compactWorkFilePath());
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write("half a database");
    stale.close();
    // A leftover work file must not make the run fail, and none remains afterwards.
    EXPECT_TRUE(data::runCompaction());
    EXPECT_FALSE(QFile::exists(data::compactWorkFilePath()));
}

TEST_F(Compact, AFailedCompactionLeavesTheOriginalUntouched) {
    QFile f(data::databasePath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray original = f.readAll();
    f.close();
    // The work file's place is taken by a folder: the copy cannot be written.
    ASSERT_TRUE(QDir().mkpath(data::compactWorkFilePath() + "/blocked"));
    EXPECT_FALSE(data::runCompaction());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The database must still match its earlier bytes exactly.
    EXPECT_EQ(f.readAll(), original);
    ASSERT_EQ(dialogs().shown().size(), 1u);
    EXPECT_EQ(dialogs().shown()[0].icon, platform::Icon::Exclamation);
    EXPECT_NE(dialogs().shown()[0].text, "Database Compact/Repair Succeeded");
}

TEST_F(Compact, ADamagedDatabaseIsReportedAndKept) {
    {
        QFile f(data::databasePath());
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // The schema's first pages, whatever their layout.
        f.seek(200);
        f.write(QByteArray(3 * 4096, '\xff'));
    }
    QFile f(data::databasePath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray damaged = f.readAll();
    f.close();
    // The run fails, the damaged file is not replaced, and no work file is left behind.
    EXPECT_FALSE(data::runCompaction());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), damaged);
    EXPECT_FALSE(QFile::exists(data::compactWorkFilePath()));
}

TEST_F(Compact, WindowRunsOnStartAndOpensHelpTopic50) {
    // An empty help.chm file is enough for the help request to be made.
    QFile help(path("help.chm"));
    ASSERT_TRUE(help.open(QIODevice::WriteOnly));
    help.close();
    data::CompactWindow w;
    {
        // Swaps the shell service for this scope, so opening help is recorded rather than
        // performed.
        platform::Scoped<platform::RecordingShell> recorded(platform::services().shell);
        w.showCompactHelp();
        ASSERT_EQ(recorded->helpOpened().size(), 1u);
        EXPECT_EQ(recorded->helpOpened()[0].topic, 50);
    }
    // start runs the compaction itself, so the last dialog is the success message.
    w.start();
    EXPECT_EQ(dialogs().shown().back().text, "Database Compact/Repair Succeeded");
}

}  // namespace
