/*
 * Tests lists::clslijst against ListsEnv's installed database. The fixture adds three symbols on
 * market 89 with some list3 and list4 flags set. The tests check that downloaden sets one flag and
 * returns the stored name, that addtodatabase1 adds symbols but refuses one already stored in
 * another letter case, that leegLijsten clears a single list, and that ExportFormats switches the
 * wizard's formats and points their folders. Failures are checked through the log and through an
 * empty record of dialogs; wizardSubFolder is tested on its own.
 */
#include <QFileInfo>
#include <array>

#include "importexport_env.h"
#include "lists/clslijst.h"

namespace {

class ClsLijst : public ListsEnv {
  protected:
    void SetUp() override {
        ListsEnv::SetUp();
        // These become rows 1 to 3 of fondsen, which the rowid > 3 query further down relies on.
        addSymbol("ABC.AS", "ABC Holding", 89, "Stock", {"list3"});
        addSymbol("O'NEIL", "O'Neil Inc", 89, "Stock");
        addSymbol("DEF.AS", "DEF", 89, "Stock", {"list3", "list4"});
    }
    // Rows come back in insertion order, -1 meaning on and 0 off; before any test runs, DEF.AS
    // reads "DEF.AS|-1|-1".
    Rows flags() { return rows("SELECT codeyahoo, list3, list4 FROM fondsen ORDER BY rowid"); }
};

TEST_F(ClsLijst, DownloadenSetsOneFlagAndReturnsTheStoredName) {
    lists::clslijst l;
    ASSERT_TRUE(l.openStatus().ok());
    EXPECT_EQ(l.downloaden("abc.as", true, 4), "ABC Holding");  // any letter case
    EXPECT_EQ(l.downloaden("DEF.AS", false, 3), "DEF");
    EXPECT_EQ(l.downloaden("O'NEIL", true, 3), "O'Neil Inc");  // a quote is a character
    // Traced: ABC.AS went from -1|0 to -1|-1 (list4 on), DEF.AS from -1|-1 to 0|-1 (list3 off),
    // and O'NEIL from 0|0 to -1|0 (list3 on).
    EXPECT_EQ(flags(), (Rows{"ABC.AS|-1|-1", "O'NEIL|-1|0", "DEF.AS|0|-1"}));

    const Rows before = flags();
    // An empty symbol, an unknown symbol, list 0 and list 17 all give an empty name and leave
    // every flag as it was.
    EXPECT_EQ(l.downloaden("", true, 4), "");
    EXPECT_EQ(l.downloaden("NOPE", true, 4), "");
    EXPECT_EQ(l.downloaden("ABC.AS", false, 0), "");
    EXPECT_EQ(l.downloaden("ABC.AS", false, 17), "");
    EXPECT_EQ(flags(), before);
    EXPECT_TRUE(logText().contains("list 17 does not exist"));
}

TEST_F(ClsLijst, AddToDatabase1TypesIndicesAndKeepsNamesAsGiven) {
    lists::clslijst l;
    struct Case {
        const char* symbol;
        const char* type;
    };
    // The expected rows below show the type that clslijst stores: Indices for ^AEX and omxs30.st,
    // Stock for IBM and X'Y.
    for (const Case c : {Case{"^AEX", "Indices"},
                         {"omxs30.st", "Indices"},
                         {"OMXS30.ST", "Indices"},  // refused: already there in other case
                         {"IBM", "Stock"},
                         {"X'Y", "Stock"}})
        l.addtodatabase1(c.symbol, QStringLiteral("Name of ") + c.symbol + "'s", "89");
    // Skips the fixture's three rows; OMXS30.ST is absent, and each name keeps its apostrophe.
    EXPECT_EQ(rows("SELECT codeyahoo, naamyahoo, marktid, typeyahoo FROM fondsen WHERE rowid > 3 "
                   "ORDER BY rowid"),
              (Rows{"^AEX|Name of ^AEX's|89|Indices", "omxs30.st|Name of omxs30.st's|89|Indices",
                    "IBM|Name of IBM's|89|Stock", "X'Y|Name of X'Y's|89|Stock"}));

    // A known symbol stays as it is; a failure is only logged.
    l.addtodatabase1("abc.as", "Other", "1");
    l.addtodatabase1("", "Nothing", "1");
    // A market id that is not a number, like an empty symbol, adds no row.
    l.addtodatabase1("NUM", "Bad market", "x");
    EXPECT_EQ(rows("SELECT codeyahoo, naamyahoo, marktid FROM fondsen WHERE codeyahoo IN "
                   "('ABC.AS', '', 'NUM')"),
              Rows{"ABC.AS|ABC Holding|89"});
    EXPECT_TRUE(logText().contains("symbol abc.as not added"));
    EXPECT_TRUE(dialogs().shown().empty());
}

TEST_F(ClsLijst, LeegLijstenEmptiesOnlyThatList) {
    lists::clslijst l;
    // Clears list3 on every row and leaves list4 alone, so DEF.AS keeps its list4 flag.
    l.leegLijsten(3);
    EXPECT_EQ(flags(), (Rows{"ABC.AS|0|0", "O'NEIL|0|0", "DEF.AS|0|-1"}));
    l.leegLijsten(3);  // already empty
    // Lists 0 and 17 do not exist; these calls change nothing and show no dialog.
    l.leegLijsten(0);
    l.leegLijsten(17);
    EXPECT_EQ(flags(), (Rows{"ABC.AS|0|0", "O'NEIL|0|0", "DEF.AS|0|-1"}));
    EXPECT_TRUE(dialogs().shown().empty());
}

// The wizard's formats: exactly the chosen ones switched on, each chosen format's folder column
// and variable at its sub-folder of the main folder (one separator, whatever the main folder
// ends with, and one at the end); the others keep their folders.
TEST_F(ClsLijst, ExportFormatsSwitchesTheChosenFormatsAndPointsTheirFolders) {
    // The columns are in the order of the chosen array's indices: index 1 is selectamibroker and
    // index 2 is select2.
    const char* kSelects =
        "SELECT selectamibroker, select2, selectmetastock, selectexcel, selectstockguru, "
        "select7, selectprn, select8, select1, select12, select10 FROM globaal";
    const char* kFolders =
        "SELECT h2, metastock, excel, stockguru, h3, prn, h5, h1, h8, h7 FROM globaal";
    exec(
        "UPDATE globaal SET selectamibroker = -1, select7 = -1, h3 = '/old/vision/', h1 = "
        "'/old/ascii/'");
    data::editSettings([](data::Settings& s) { s.folderVision = "/old/vision/"; });
    const QString main = dir_.filePath("Data");
    // A main folder with and without a trailing slash must give the same rows.
    for (const QString& given : {main, main + "/"}) {
        SCOPED_TRACE(given.toStdString());
        std::array<bool, 17> chosen{};
        // Indices 2, 3, 9 and 11 switch on select2, selectmetastock, select1 and select10, the
        // second, third, ninth and eleventh columns of kSelects.
        chosen[2] = chosen[3] = chosen[9] = chosen[11] = true;
        lists::clslijst l;
        EXPECT_TRUE(l.ExportFormats(chosen, given).ok());
        EXPECT_EQ(rows(kSelects), Rows{"0|-1|-1|0|0|0|0|0|-1|0|-1"});
        const std::string d = main.toStdString();
        EXPECT_EQ(rows(kFolders), Rows{d + "/Hermes KBF/|" + d + "/Metastock/|||/old/vision/|||" +
                                       d + "/ASCII/||" + d + "/EasyCharts/"});
        EXPECT_EQ(data::settings().folderAscii, main + "/ASCII/");
        EXPECT_EQ(data::settings().folderMetastock, main + "/Metastock/");
        EXPECT_EQ(data::settings().folderVision, "/old/vision/");
        EXPECT_TRUE(QFileInfo(main + "/Hermes KBF").isDir());  // the only folder made here
        EXPECT_FALSE(QFileInfo(main + "/ASCII").exists());
        // Restores h1 so that the second pass starts from the same row.
        exec("UPDATE globaal SET h1 = '/old/ascii/'");
    }

    // Only AmiBroker, then none: no folder changes.
    std::array<bool, 17> ami{};
    ami[1] = true;
    lists::clslijst l;
    EXPECT_TRUE(l.ExportFormats(ami, main).ok());
    EXPECT_EQ(rows(kSelects), Rows{"-1|0|0|0|0|0|0|0|0|0|0"});
    // All false switches every format off; the folder columns keep what they held.
    EXPECT_TRUE(l.ExportFormats(std::array<bool, 17>{}, main).ok());
    EXPECT_EQ(rows(kSelects), Rows{"0|0|0|0|0|0|0|0|0|0|0"});
    EXPECT_EQ(rows("SELECT h1 FROM globaal"), Rows{"/old/ascii/"});
}

// A settings row that cannot be written is an error for the caller to report; the folder
// variables point at the new folders all the same.
TEST_F(ClsLijst, ExportFormatsReportsARowItCannotWrite) {
    lists::clslijst l;
    // Dropping the table through clslijst's own connection makes its write of the settings row
    // fail.
    ASSERT_TRUE(l.db().exec("DROP TABLE globaal").ok());
    std::array<bool, 17> chosen{};
    chosen[9] = true;
    EXPECT_FALSE(l.ExportFormats(chosen, "/x/Data").ok());
    // The folder variable is updated before the failed write and is not rolled back.
    EXPECT_EQ(data::settings().folderAscii, "/x/Data/ASCII/");
    EXPECT_TRUE(logText().contains("export formats not stored"));
}

// Any number of trailing separators collapse into one, no separator is added at the end, and the
// root folder gives "/ASCII".
TEST(WizardSubFolder, OneSeparator) {
    EXPECT_EQ(lists::wizardSubFolder("/a/Data", "ASCII"), "/a/Data/ASCII");
    EXPECT_EQ(lists::wizardSubFolder("/a/Data/", "ASCII"), "/a/Data/ASCII");
    EXPECT_EQ(lists::wizardSubFolder("/a/Data//", "ASCII"), "/a/Data/ASCII");
    EXPECT_EQ(lists::wizardSubFolder("/", "ASCII"), "/ASCII");
}

}  // namespace
