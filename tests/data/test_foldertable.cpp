/*
 * Tests the folder table functions against the fixture's check_ database. Rows are added in bulk
 * through a FolderRowInserter inside a transaction or one at a time, looked up by ticker without
 * case in table order, renamed by map, and walked in full. In the failure test the fixture refuses
 * writes or the table is dropped, and each function must then report a failing status.
 */
#include <gtest/gtest.h>

#include "clsdata_fixture.h"
#include "data/foldertable.h"

namespace {

using FolderTable = ClsDataTest;

// Joins ticker and map with '|' so whole row lists compare against Rows in one expectation.
std::vector<std::string> joined(const std::vector<data::FolderRow>& rows) {
    std::vector<std::string> out;
    for (const data::FolderRow& r : rows) out.push_back((r.ticker + "|" + r.map).toStdString());
    return out;
}

TEST_F(FolderTable, ReadsByTickerWithoutCaseInTableOrderAndRenamesByMap) {
    {
        platform::Transaction t(check_);
        data::FolderRowInserter insert(check_);
        ASSERT_TRUE(insert.status().ok());
        for (const char* row : {"abc|/m/F2.DAT", "XYZ|/m/F1.DAT", "ABC|/n/F1.DAT"}) {
            const QStringList parts = QString::fromLatin1(row).split('|');
            ASSERT_TRUE(insert.insert(parts[0], parts[1]).ok());
        }
        ASSERT_TRUE(t.commit().ok());
    }
    // A ticker containing a quote is stored and read back unchanged.
    ASSERT_TRUE(data::insertFolderRow(check_, "O'NEIL", "/m/F3.DAT").ok());

    std::vector<data::FolderRow> rows;
    // "Abc" matches both "abc" and "ABC" but not "XYZ", and the rows come back in insertion order.
    ASSERT_TRUE(data::folderRowsOf(check_, "Abc", &rows).ok());
    EXPECT_EQ(joined(rows), (Rows{"abc|/m/F2.DAT", "ABC|/n/F1.DAT"}));
    ASSERT_TRUE(data::folderRowsOf(check_, "o'neil", &rows).ok());
    EXPECT_EQ(joined(rows), (Rows{"O'NEIL|/m/F3.DAT"}));

    // The rename changes the ticker of each row with that map and keeps its place in the table
    // order.
    ASSERT_TRUE(data::renameFolderRows(check_, "/n/F1.DAT", "NEW").ok());
    std::vector<data::FolderRow> all;
    ASSERT_TRUE(data::forEachFolderRow(check_, [&](const QString& ticker, const QString& map) {
                    all.push_back({ticker, map});
                }).ok());
    EXPECT_EQ(joined(all),
              (Rows{"abc|/m/F2.DAT", "XYZ|/m/F1.DAT", "NEW|/n/F1.DAT", "O'NEIL|/m/F3.DAT"}));
}

TEST_F(FolderTable, FailuresReachTheCaller) {
    exec("INSERT INTO metastock (ticker, map) VALUES ('A', '/m/F1.DAT')");
    // From here on the fixture makes the database reject INSERT and UPDATE on this table.
    refuse("metastock", "INSERT");
    refuse("metastock", "UPDATE");
    EXPECT_FALSE(data::insertFolderRow(check_, "B", "/m/F2.DAT").ok());
    data::FolderRowInserter insert(check_);
    ASSERT_TRUE(insert.status().ok());
    EXPECT_FALSE(insert.insert("B", "/m/F2.DAT").ok());
    EXPECT_FALSE(insert.insert("C", "/m/F3.DAT").ok());  // the statement is usable again
    EXPECT_FALSE(data::renameFolderRows(check_, "/m/F1.DAT", "Z").ok());

    exec("DROP TABLE metastock");
    // The vector is filled beforehand to show that a failing lookup still empties it.
    std::vector<data::FolderRow> rows{{"stale", "row"}};
    EXPECT_FALSE(data::folderRowsOf(check_, "A", &rows).ok());
    EXPECT_TRUE(rows.empty());
    EXPECT_FALSE(data::forEachFolderRow(check_, [](const QString&, const QString&) {}).ok());
    // Once the table is gone, even preparing an inserter fails, and the status says so.
    EXPECT_FALSE(data::FolderRowInserter(check_).status().ok());
}

}  // namespace
