#include <QFile>
#include <QFileInfo>

#include "data/globals.h"
#include "data/programdb.h"
#include "data/settings.h"
#include "platform/database.h"
#include "platform/folders.h"
#include "testenv.h"

using platform::Database;

namespace {

class ProgramDb : public TestEnv {};

TEST_F(ProgramDb, FirstStartInstallsVelkaronOwnerOnly) {
    EXPECT_EQ(data::decideEdition(), data::kEditionMirandex);
    EXPECT_TRUE(data::installDatabaseIfMissing());
    EXPECT_EQ(data::decideEdition(), data::kEditionVelkaron);
    EXPECT_FALSE(data::installDatabaseIfMissing());
    const QString p = path("velkaron.vkr");
    EXPECT_EQ(QFileInfo(p).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
    Database db;
    ASSERT_TRUE(db.open(p).ok());
    EXPECT_EQ(db.query("SELECT * FROM globaal").size(), 1u);
    EXPECT_FALSE(db.tableExists("metastock"));  // the upgrade creates it
}

TEST_F(ProgramDb, MirandexFileKeepsItsEdition) {
    data::g().edition = data::kEditionMirandex;
    ASSERT_TRUE(data::createInstalledDatabase(path("mirandex.vkr")).ok());
    EXPECT_FALSE(data::installDatabaseIfMissing());
    EXPECT_EQ(data::decideEdition(), data::kEditionMirandex);
    EXPECT_EQ(data::databasePath(), path("mirandex.vkr"));
}

TEST_F(ProgramDb, UpgradeOnAnOldDatabaseAndAgainOnACurrentOne) {
    installDatabase();
    Database db;
    ASSERT_TRUE(data::openProgramDatabase(db).ok());
    ASSERT_TRUE(db.exec("INSERT INTO history (ticker, naam, startdatum, einddatum, gelukt) "
                        "VALUES ('ABN.AS', ?, '2025-01-02', '2025-03-04', -1)",
                        {QString(150, 'n')})
                    .ok());
    const int first = data::upgradeSchema(db);
    EXPECT_EQ(first, 22 - 1);  // all but the drop of a metastock table that is not there yet
    for (const char* c : {"select10", "select14", "h6", "h12"})
        EXPECT_TRUE(db.columnExists("globaal", c)) << c;
    EXPECT_TRUE(db.query("SELECT select10, h7 FROM globaal").at(0).isNull(0));
    for (const char* t :
         {"metastock", "verworpen", "ddeservers", "ddetickers", "tbAgain", "tbAgain2"})
        EXPECT_TRUE(db.tableExists(t)) << t;
    auto type = db.scalar("SELECT type FROM pragma_table_info('history') WHERE name='naam'");
    EXPECT_EQ(std::get<QString>(*type), "CHAR(100)");
    auto hist = db.query("SELECT ticker, naam, startdatum, einddatum, gelukt FROM history");
    ASSERT_EQ(hist.size(), 1u);  // rows survive the rebuild, in column order
    EXPECT_EQ(hist[0].text(0), "ABN.AS");
    EXPECT_EQ(hist[0].text(1).size(), 100);
    EXPECT_EQ(hist[0].text(3), "2025-03-04");
    EXPECT_TRUE(hist[0].boolean(4));
    auto dde = db.query("SELECT id, ddename FROM ddeservers");
    ASSERT_EQ(dde.size(), 1u);
    EXPECT_EQ(dde[0].integer(0), 1);
    EXPECT_EQ(dde[0].text(1), "MT4");

    ASSERT_TRUE(db.exec("INSERT INTO metastock (ticker, map) VALUES ('A', '/x')").ok());
    ASSERT_TRUE(db.exec("INSERT INTO ddeservers (ddename) VALUES ('other')").ok());
    // Later starts: the adds fail silently, the folder table is emptied, the seed adds nothing.
    data::upgradeSchema(db);
    EXPECT_EQ(db.query("SELECT * FROM metastock").size(), 0u);
    EXPECT_EQ(db.query("SELECT * FROM ddeservers").size(), 2u);
    EXPECT_EQ(db.query("SELECT * FROM history").size(), 1u);
}

TEST_F(ProgramDb, VerworpenRefusesSymbolsLongerThanItsColumn) {
    installDatabase();
    Database db;
    ASSERT_TRUE(data::openProgramDatabase(db).ok());
    data::upgradeSchema(db);
    EXPECT_TRUE(db.exec("INSERT INTO verworpen (codeyahoo) VALUES (?)", {QString(25, 'A')}).ok());
    EXPECT_FALSE(db.exec("INSERT INTO verworpen (codeyahoo) VALUES (?)", {QString(26, 'A')}).ok());
}

}  // namespace
