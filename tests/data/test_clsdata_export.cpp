/*
 * Checks clsData::Export, which writes the symbols of one numbered list to a text file and can
 * report progress through a callback. Each symbol becomes one line, with the chosen columns joined
 * by commas and ended by CRLF. The set-up fills lists 2 and 5 with awkward rows, and each test
 * reads the file back as raw bytes. Bad list numbers and unwritable paths must fail without a
 * dialog. An empty list shows one message and leaves an existing file alone.
 */
#include <QFile>

#include "clsdata_fixture.h"

using data::clsData;

namespace {

class ListExportTest : public ClsDataTest {
  protected:
    void SetUp() override {
        ClsDataTest::SetUp();
        // List 2: an index, a stock with a comma in its name, a symbol whose market row is gone
        // and a name outside ASCII; list 5 holds a symbol of list 2 as well.
        exec("INSERT INTO markt (id, Market) VALUES (5, 'Amsterdam')");
        exec(
            "INSERT INTO fondsen (marktid, codeyahoo, naamyahoo, list2) VALUES "
            "(89, '^AEX', 'AEX-INDEX', -1), (5, 'ABC.AS', 'ABC Holding, Inc.', -1), "
            "(77, 'LOST.PA', 'Lost \"SA\"', -1), (5, 'SOC.PA', 'Société Générale', -1), "
            "(5, 'OUT.AS', 'Not listed', 0)");
        exec("UPDATE fondsen SET list5 = -1 WHERE codeyahoo = 'ABC.AS'");
        file_ = path("list.txt");
    }
    // Returns "<missing>" when the file cannot be opened, so a test that expects content fails
    // with a readable difference rather than an empty string.
    std::string fileBytes() const {
        QFile f(file_);
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : "<missing>";
    }
    QString file_;
};

TEST_F(ListExportTest, WritesTheChosenColumnsInTheirOrder) {
    clsData d;
    Rows progress;
    ASSERT_TRUE(d.Export(file_, 2, {"Symbol", "Name"}, [&](const QString& t) {
                     progress.push_back(t.toStdString());
                 }).ok());
    // Commas inside a name are dropped rather than quoted. OUT.AS is absent because its list2 flag
    // is 0.
    EXPECT_EQ(fileBytes(), std::string("^AEX,Amsterdam AEX\r\n"
                                       "ABC.AS,ABC Holding Inc.\r\n"
                                       "SOC.PA,Soci\xE9t\xE9 G\xE9n\xE9rale\r\n"));
    // LOST.PA's market row is gone: it is neither written nor counted.
    EXPECT_EQ(progress,
              (Rows{"Exporting 1 of 3", "Exporting 2 of 3", "Exporting 3 of 3", "3 Exported"}));

    // A second export overwrites the file, and the columns follow the requested order, not the
    // table's.
    ASSERT_TRUE(d.Export(file_, 2, {"Name", "Market", "Symbol"}).ok());
    EXPECT_EQ(fileBytes(), std::string("Amsterdam AEX,Indices,^AEX\r\n"
                                       "ABC Holding Inc.,Amsterdam,ABC.AS\r\n"
                                       "Soci\xE9t\xE9 G\xE9n\xE9rale,Amsterdam,SOC.PA\r\n"));
}

TEST_F(ListExportTest, OneColumnOrAnUnknownOne) {
    clsData d;
    ASSERT_TRUE(d.Export(file_, 5, {"Market"}).ok());
    EXPECT_EQ(fileBytes(), std::string("Amsterdam\r\n"));
    // Column names match only exactly, so "symbol" and "Type" are unknown. Each still takes an
    // empty field, so the line keeps three fields.
    ASSERT_TRUE(d.Export(file_, 5, {"Symbol", "symbol", "Type"}).ok());
    EXPECT_EQ(fileBytes(), std::string("ABC.AS,,\r\n"));
}

TEST_F(ListExportTest, AnEmptyListOnlySaysSo) {
    QFile f(file_);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("keep me\r\n");
    f.close();
    clsData d;
    ASSERT_TRUE(d.Export(file_, 7, {"Symbol"}).ok());
    ASSERT_EQ(dialogs().shown().size(), 1u);
    EXPECT_EQ(dialogs().shown()[0].text, "List 7 is empty");
    EXPECT_EQ(dialogs().shown()[0].title, "Velkaron");
    EXPECT_EQ(dialogs().shown()[0].buttons, platform::Buttons::Ok);
    // The existing file is neither truncated nor rewritten, and the call still counts as success.
    EXPECT_EQ(fileBytes(), std::string("keep me\r\n"));
}

TEST_F(ListExportTest, BadListOrFileIsAnErrorAndWritesNothing) {
    clsData d;
    // Lists 0 and 17 fall outside the accepted range. A missing folder fails when the file is
    // created.
    EXPECT_FALSE(d.Export(file_, 0, {"Symbol"}).ok());
    EXPECT_FALSE(d.Export(file_, 17, {"Symbol"}).ok());
    EXPECT_FALSE(d.Export(path("no/such/folder/list.txt"), 2, {"Symbol"}).ok());
    EXPECT_FALSE(QFile::exists(file_));
    EXPECT_TRUE(dialogs().shown().empty());
}

}  // namespace
