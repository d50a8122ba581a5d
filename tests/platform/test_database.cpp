#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <limits>

#include "platform/database.h"

using platform::Database;
using platform::DbParams;

namespace {

class DatabaseTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Database::Options o;
        o.createIfMissing = true;
        ASSERT_TRUE(db.open(dir.filePath("t.db"), o).ok());
        ASSERT_TRUE(db.execScript("CREATE TABLE f (code TEXT COLLATE NOCASE UNIQUE, name TEXT, "
                                  "flag INTEGER NOT NULL DEFAULT 0);")
                        .ok());
    }
    QTemporaryDir dir;
    Database db;
};

TEST_F(DatabaseTest, BoundValuesAreStoredAsGivenNeverAsSql) {
    const QString hostile = "x'); DROP TABLE f; --";
    ASSERT_TRUE(
        db.exec("INSERT INTO f (code, name, flag) VALUES (?, ?, ?)", {hostile, "O'Neil", true})
            .ok());
    auto rows = db.query("SELECT code, name, flag FROM f WHERE code = ?", {hostile});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].text(0), hostile);
    EXPECT_EQ(rows[0].text("NAME"), "O'Neil");
    EXPECT_EQ(rows[0].integer(2), -1);  // True is stored as -1
    EXPECT_TRUE(rows[0].boolean("flag"));
    EXPECT_TRUE(db.tableExists("F"));
}

TEST_F(DatabaseTest, NocaseKeyRefusesDuplicateInAnyCaseAndReportsNoChange) {
    ASSERT_TRUE(db.exec("INSERT INTO f (code) VALUES (?)", {"^AEX"}).ok());
    EXPECT_EQ(db.changes(), 1);
    auto st = db.exec("INSERT INTO f (code) VALUES (?)", {"^aex"});
    EXPECT_FALSE(st.ok());
    EXPECT_EQ(st.number(), platform::err::kDatabase);
    EXPECT_EQ(db.exec("UPDATE f SET name = ? WHERE code = ?", {"n", "nothing"}).ok(), true);
    EXPECT_EQ(db.changes(), 0);
    EXPECT_EQ(db.query("SELECT * FROM f WHERE code LIKE ?", {"^a%"}).size(), 1u);
}

TEST_F(DatabaseTest, TransactionRollsBackUnlessCommitted) {
    {
        platform::Transaction t(db);
        ASSERT_TRUE(db.exec("INSERT INTO f (code) VALUES ('a')").ok());
    }
    EXPECT_EQ(db.query("SELECT * FROM f").size(), 0u);
    {
        platform::Transaction t(db);
        ASSERT_TRUE(db.exec("INSERT INTO f (code) VALUES ('a')").ok());
        ASSERT_TRUE(t.commit().ok());
    }
    EXPECT_EQ(db.query("SELECT * FROM f").size(), 1u);
}

TEST_F(DatabaseTest, NullsAndErrorsReachTheCaller) {
    ASSERT_TRUE(db.exec("INSERT INTO f (code, name) VALUES (?, ?)", {"a", platform::kNull}).ok());
    auto rows = db.query("SELECT name FROM f");
    EXPECT_TRUE(rows[0].isNull(0));
    platform::Status st;
    db.query("SELECT nope FROM f", {}, &st);
    EXPECT_FALSE(st.ok());
    EXPECT_FALSE(st.description().isEmpty());
}

// A real too large for a whole number reads as 0 instead of reaching the cast.
TEST(DbRowConversion, RealsBeyondAWholeNumberReadAsZero) {
    const auto row = [](double d) { return platform::DbRow({}, {platform::DbValue(d)}); };
    EXPECT_EQ(row(-12.9).integer(0), -12);
    for (double d : {1e300, -1e300, std::numeric_limits<double>::infinity(),
                     std::numeric_limits<double>::quiet_NaN()})
        EXPECT_EQ(row(d).integer(0), 0) << d;
}

TEST(DatabaseOpen, MissingFileOrGarbageFailsWithoutCreatingAnything) {
    QTemporaryDir dir;
    Database db;
    auto st = db.open(dir.filePath("missing.vkr"));
    EXPECT_EQ(st.number(), platform::err::kFileNotFound);
    EXPECT_FALSE(QFile::exists(dir.filePath("missing.vkr")));

    QFile junk(dir.filePath("junk.vkr"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(4096, 'x'));
    junk.close();
    EXPECT_FALSE(db.open(dir.filePath("junk.vkr")).ok());
    EXPECT_FALSE(db.isOpen());
}

}  // namespace
