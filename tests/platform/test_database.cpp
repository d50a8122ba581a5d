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

// Reading a statement's columns one by one gives what its rows give.
TEST_F(DatabaseTest, ColumnsReadOneByOneAsTheRowHasThem) {
    platform::Status st;
    platform::Statement s = db.prepare(
        "SELECT 'Ünïcode', 42, 1.5, NULL, 1e20, x'414243' UNION ALL "
        "SELECT '', -7, 0.1, 'x', 3, NULL",
        &st);
    ASSERT_TRUE(st.ok());
    int rows = 0;
    while (s.next()) {
        ++rows;
        const platform::DbRow row = s.row();
        for (int i = 0; i < row.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(s.value(i), row.value(i));
            EXPECT_EQ(s.isNull(i), row.isNull(i));
            EXPECT_EQ(s.text(i), row.text(i));
        }
    }
    EXPECT_TRUE(s.status().ok());
    EXPECT_EQ(rows, 2);
}

// exec, query and scalar keep their statements between calls: a kept statement must start
// each call without the values or the position of the call before.
TEST_F(DatabaseTest, KeptStatementsStartEachCallAfresh) {
    const QString insert = "INSERT INTO f (code, name) VALUES (?1, ?2)";
    const int kept = db.keptStatements();
    ASSERT_TRUE(db.exec(insert, {"a", "first"}).ok());
    ASSERT_TRUE(db.exec(insert, {"b"}).ok());  // ?2 unbound: Null, not "first"
    EXPECT_EQ(db.keptStatements(), kept + 1);
    const auto names = db.query("SELECT code, name FROM f ORDER BY code");
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[1].text(0), "b");
    EXPECT_TRUE(names[1].isNull(1));

    // scalar stops after the first row; the next call starts from the first row again.
    for (int i = 0; i < 2; ++i) {
        const auto first = db.scalar("SELECT code FROM f ORDER BY code");
        ASSERT_TRUE(first.has_value());
        EXPECT_EQ(std::get<QString>(*first), "a");
    }
    // A failed statement is not kept: the same text runs again once its cause is gone.
    EXPECT_FALSE(db.exec(insert, {"A"}).ok());  // the key compares without case
    ASSERT_TRUE(db.exec("DELETE FROM f WHERE code = 'a'").ok());
    EXPECT_TRUE(db.exec(insert, {"A"}).ok());
    EXPECT_EQ(db.changes(), 1);
}

// A statement stopped after its first row, or kept, holds no lock on the file: another
// connection can write at once.
TEST_F(DatabaseTest, KeptStatementsLeaveTheFileToOtherConnections) {
    ASSERT_TRUE(db.exec("INSERT INTO f (code) VALUES ('a'), ('b')").ok());
    (void)db.query("SELECT code FROM f");
    (void)db.scalar("SELECT code FROM f ORDER BY code");
    Database other;
    Database::Options o;
    o.busyTimeoutMs = 0;
    ASSERT_TRUE(other.open(dir.filePath("t.db"), o).ok());
    EXPECT_TRUE(other.exec("BEGIN EXCLUSIVE").ok());
    EXPECT_TRUE(other.exec("INSERT INTO f (code) VALUES ('c')").ok());
    EXPECT_TRUE(other.exec("COMMIT").ok());
}

// A kept statement follows the table it reads when the table changes or goes.
TEST_F(DatabaseTest, KeptStatementsFollowSchemaChanges) {
    const QString all = "SELECT * FROM g";
    ASSERT_TRUE(db.exec("CREATE TABLE g (a INTEGER)").ok());
    ASSERT_TRUE(db.exec("INSERT INTO g VALUES (1)").ok());
    EXPECT_EQ(db.query(all).at(0).size(), 1);
    ASSERT_TRUE(db.exec("ALTER TABLE g ADD COLUMN b TEXT").ok());
    EXPECT_EQ(db.query(all).at(0).size(), 2);
    ASSERT_TRUE(db.exec("DROP TABLE g").ok());
    platform::Status st;
    EXPECT_TRUE(db.query(all, {}, &st).empty());
    EXPECT_FALSE(st.ok());
    ASSERT_TRUE(db.exec("CREATE TABLE g (c TEXT)").ok());
    ASSERT_TRUE(db.exec("INSERT INTO g VALUES ('x')").ok());
    const auto rows = db.query(all, {}, &st);
    ASSERT_TRUE(st.ok());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].text("c"), "x");
}

// More texts than the connection keeps: the longest unused goes and every call still runs. The
// keeping moves with the connection and ends with it.
TEST_F(DatabaseTest, KeepingIsBoundedAndEndsWithTheConnection) {
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < Database::kKeptStatements + 10; ++i) {
            const auto v = db.scalar(QStringLiteral("SELECT %1").arg(i));
            ASSERT_TRUE(v.has_value());
            EXPECT_EQ(std::get<std::int64_t>(*v), i);
        }
    EXPECT_EQ(db.keptStatements(), Database::kKeptStatements);
    Database moved = std::move(db);
    EXPECT_EQ(moved.keptStatements(), Database::kKeptStatements);
    EXPECT_EQ(db.keptStatements(), 0);
    EXPECT_EQ(moved.query("SELECT code FROM f").size(), 0u);
    moved.close();
    EXPECT_EQ(moved.keptStatements(), 0);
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
