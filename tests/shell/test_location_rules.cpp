/*
 * Tests the rules behind the export location dialog: the per-format data from exportFormat, the
 * frame layouts from arrangeFrames, the menu marks set by ExportMenu, the list index helpers,
 * loadLocation and storeExportSettings. A table of Row values drives one parameterised test over
 * eleven export codes. That test checks each code's captions, heights and menu item, and what
 * storeExportSettings writes to the settings and the stored columns with the switch on and off.
 * The other tests cover the refusals that return StoreResult::Stays: a MetaStock root that is a
 * file system root or the home folder, a folder that takes no file, and a settings row that cannot
 * be written. They also cover the emptying of the MetaStock folder cache when the root changes,
 * and lists with no chosen entry keeping their stored values.
 */
#include <QDir>
#include <QFile>

#include "data/settings.h"
#include "shell/locationrules.h"
#include "test_location_env.h"

namespace {

using data::Settings;
using shell::FrameLayout;

// One row of the export format table as the user meets it: captions, the menu item, the stored
// columns and the dialog's outer height with the switch on and off.
struct Row {
    // The export code passed to exportFormat, arrangeFrames and storeExportSettings.
    char code;
    const char* label1;
    const char* label2;
    // Name of the ExportMenu item found through exportMenuIndex.
    const char* menuItem;
    // Stored column holding the format's on/off switch, read with number().
    const char* switchColumn;
    // Stored column for the chosen folder, which is kept with its final separator.
    const char* folderColumn;     // "" none
    const char* longNamesColumn;  // "" none
    // Pointer to the Settings flag for long names; it is nullptr exactly where longNamesColumn is
    // empty, so the check guarded by that column never dereferences a null member.
    bool data::Settings::*longNames;
    // Whether exportFormat reports LongNamesBox::Shown for this code.
    bool boxShown;
    // Outer dialog heights in twips from arrangeFrames with the switch on and off; for 'A' both
    // are 2970.
    int heightOn, heightOff;
};

// clang-format off
const Row kRows[] = {
    {'A', "Export to Amibroker-format", "", "menuamibroker", "selectamibroker", "", "", nullptr, false, 2970, 2970},
    {'M', "Export to Metastock-format", "Choose location of Metastock files", "menumetastock", "selectmetastock", "metastock", "", nullptr, false, 8115, 1700},
    {'S', "One PRN-file per Symbol", "Choose location of PRN-files", "menustockguru", "selectstockguru", "stockguru", "select3", &Settings::stockguruLongNames, true, 6895, 1700},
    {'P', "One PRN-file for all Symbols", "Choose location of PRN-file", "MenuPRN", "selectprn", "prn", "select4", &Settings::prnLongNames, false, 8115, 1700},
    {'C', "Export to ASCII-format", "Choose location of ASCII-files", "menuascii", "select1", "h1", "select5", &Settings::asciiLongNames, true, 6895, 1700},
    {'K', "Export to KBF-format", "Choose location of KBF-files", "menukbf", "select2", "h2", "select6", &Settings::kbfLongNames, true, 6895, 1700},
    {'E', "Export to Excel-format", "Choose location of Excel-XLS files", "menuexcel", "selectexcel", "excel", "", nullptr, false, 6895, 1700},
    {'V', "Export to Vision2000-format", "Choose location of VSN-files", "menuVision", "select7", "h3", "", nullptr, false, 6895, 1700},
    {'I', "One TXT-file for all Symbols", "Choose location of TXT-file", "menuVikingen", "select8", "h5", "select9", &Settings::vikingenLongNames, false, 6895, 1700},
    {'G', "One PRN-file for all Symbols", "Choose location of PRN-files", "menuADV", "select10", "h7", "select11", &Settings::easyChartsLongNames, false, 6895, 1700},
    {'D', "One PRN-file per Symbol", "Choose location of PRN-files", "menuGet", "select12", "h8", "select13", &Settings::advancedGetLongNames, true, 6895, 1700},
};
// clang-format on

void PrintTo(const Row& row, std::ostream* os) { *os << row.code; }

// Each instance receives one Row through GetParam.
class FormatRow : public ShellEnv, public ::testing::WithParamInterface<Row> {};

TEST_P(FormatRow, CaptionsHeightsAndWhatOkStores) {
    const Row& r = GetParam();
    const QChar code = QLatin1Char(r.code);
    const shell::ExportFormat* f = shell::exportFormat(code);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(QString::fromLatin1(f->label1), r.label1);
    EXPECT_EQ(QString::fromLatin1(f->label2), r.label2);
    EXPECT_EQ(f->box == shell::LongNamesBox::Shown, r.boxShown);
    EXPECT_EQ(shell::arrangeFrames(code, true).heightTwips, r.heightOn);
    EXPECT_EQ(shell::arrangeFrames(code, false).heightTwips, r.heightOff);
    // A negative index would mean the code has no menu item, so the assert stops the test there.
    const int menu = shell::exportMenuIndex(code);
    ASSERT_GE(menu, 0);
    shell::ExportMenu exportMenu;
    EXPECT_EQ(exportMenu.item(menu).name, r.menuItem);

    // Switched on with a folder and long names.
    const QString chosen = folder(QStringLiteral("out"));
    shell::LocationChoice on;
    on.switchOn = true;
    // The folder list gives the path without its final separator; the stored column is expected to
    // have it added (chosen keeps it).
    on.folder = QDir::cleanPath(chosen);  // as the folder list gives it
    on.longNames = true;
    on.amiGroup = 4;
    on.amiMarket = 5;
    on.prnExtension = QStringLiteral(".TXT");
    ASSERT_EQ(shell::storeExportSettings(code, on, &exportMenu), shell::StoreResult::Closes);
    const shell::ExportMenuItem& item = exportMenu.item(menu);
    // A format switched on gets the "{img:13}" mark; switched off it gets "{img:12}", as checked
    // below.
    EXPECT_TRUE(item.caption.startsWith("{img:13}")) << item.caption.toStdString();
    EXPECT_TRUE(data::settings().*f->useSwitch);
    EXPECT_NE(number(r.switchColumn), 0);
    // An empty column text has '\0' as its first character, so rows without a folder column skip
    // this block.
    if (*r.folderColumn) {
        EXPECT_EQ(column(r.folderColumn), chosen);  // with its final separator
        EXPECT_EQ(data::settings().*f->folder, chosen);
    }
    if (*r.longNamesColumn) {
        // The hidden boxes of P and I keep the stored flag; the others take the box.
        const bool expected = r.code != 'P' && r.code != 'I';
        EXPECT_EQ(data::settings().*r.longNames, expected);
        EXPECT_EQ(number(r.longNamesColumn) != 0, expected);
    }

    // Switched off: the mark goes back, the check mark is cleared.
    exportMenu.item(menu).checked = true;
    on.switchOn = false;
    ASSERT_EQ(shell::storeExportSettings(code, on, &exportMenu), shell::StoreResult::Closes);
    EXPECT_TRUE(item.caption.startsWith("{img:12}"));
    EXPECT_FALSE(item.checked);
    EXPECT_FALSE(data::settings().*f->useSwitch);
    EXPECT_EQ(number(r.switchColumn), 0);
    EXPECT_TRUE(dialogs().shown().empty());
}

// Each case is named by its one-character code, so a failing row reads for example as
// .../FormatRow.CaptionsHeightsAndWhatOkStores/M.
INSTANTIATE_TEST_SUITE_P(Formats, FormatRow, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& p) {
                             return std::string(1, p.param.code);
                         });

using ExportMenuMarks = ShellEnv;

TEST_F(ExportMenuMarks, LoadedSwitchesMarkTheItems) {
    shell::ExportMenu menu;
    // Item 0 is the Excel entry and item 2 the MetaStock entry; both start checked.
    menu.item(0).checked = menu.item(2).checked = true;
    data::editSettings([](data::Settings& s) { s.useExcel = true; });
    // showSwitches marks every item from its current switch: an item that is on keeps its check
    // mark, while one that is off loses it.
    menu.showSwitches();
    EXPECT_EQ(menu.item(0).caption, "{img:13}&Excel XLS");
    EXPECT_EQ(menu.item(2).caption, "{img:12}&Metastock");
    EXPECT_TRUE(menu.item(0).checked);
    EXPECT_FALSE(menu.item(2).checked);  // off: its check mark goes
    // A later load (after the Easy Configuration) takes the mark of a format now off away.
    data::editSettings([](data::Settings& s) {
        s.useExcel = false;
        s.useMetastock = true;
    });
    // A second call after the switches change swaps both marks, so the marks follow each load
    // rather than only the first.
    menu.showSwitches();
    EXPECT_EQ(menu.item(0).caption, "{img:12}&Excel XLS");
    EXPECT_EQ(menu.item(2).caption, "{img:13}&Metastock");
}

TEST(LocationLayout, FramesPerCodeAndSwitch) {
    // frames 1-5, Frame2's top, height
    EXPECT_EQ(shell::arrangeFrames('A', true),
              (FrameLayout{true, false, false, false, true, 0, 2970}));
    // 'T' is the folder prompt: it shows frame 2 alone, at top 480, and is 6500 twips high.
    EXPECT_EQ(shell::arrangeFrames('T', false),
              (FrameLayout{false, true, false, false, false, 480, 6500}));
    // M on shows frames 1 to 3 with frame 2 at 2520 and is 8115 twips high; off it shrinks to
    // frame 1 alone at 1700.
    EXPECT_EQ(shell::arrangeFrames('M', true),
              (FrameLayout{true, true, true, false, false, 2520, 8115}));
    EXPECT_EQ(shell::arrangeFrames('M', false),
              (FrameLayout{true, false, false, false, false, 0, 1700}));
    // P uses frame 4 where M uses frame 3, and frame 4 stays visible with the switch off.
    EXPECT_EQ(shell::arrangeFrames('P', true),
              (FrameLayout{true, true, false, true, false, 2520, 8115}));
    EXPECT_EQ(shell::arrangeFrames('P', false),
              (FrameLayout{true, false, false, true, false, 0, 1700}));
    // V has no third or fourth frame, so frame 2 sits higher, at 1260, in a 6895-twip dialog.
    EXPECT_EQ(shell::arrangeFrames('V', true),
              (FrameLayout{true, true, false, false, false, 1260, 6895}));
}

TEST(LocationLists, StoredValuesSelectEntries) {
    // Ids are parsed as numbers and rounded, so " 7.6" gives 8. Values from 0 up to 255 are kept,
    // and 256 or a negative id gives -1, meaning no entry.
    EXPECT_EQ(shell::amiIdIndex("1"), 1);
    EXPECT_EQ(shell::amiIdIndex(" 7.6"), 8);
    EXPECT_EQ(shell::amiIdIndex("255"), 255);
    EXPECT_EQ(shell::amiIdIndex("256"), -1);
    EXPECT_EQ(shell::amiIdIndex("-1"), -1);
    EXPECT_EQ(shell::amiGroupEntry(12), "Group 12");
    EXPECT_EQ(shell::amiMarketEntry(0), "Market 0");
    // Extension lookup matches case exactly: "CSV" gives index 3, but "csv" and "" give -1.
    EXPECT_EQ(shell::prnExtensionIndex("PRN"), 0);
    EXPECT_EQ(shell::prnExtensionIndex("CSV"), 3);
    EXPECT_EQ(shell::prnExtensionIndex("csv"), -1);
    EXPECT_EQ(shell::prnExtensionIndex(""), -1);
    // Only the offered limits 255, 2000 and 6000 are kept; any other value, including 0 and 1000,
    // becomes 999999.
    for (int limit : {255, 2000, 6000}) EXPECT_EQ(shell::folderLimitChoice(limit), limit);
    for (int limit : {0, 1000, 999999}) EXPECT_EQ(shell::folderLimitChoice(limit), 999999);
}

using LocationStore = ShellEnv;

// folderKbf points at a folder that does not exist, folderVision at one that does, and folderExcel
// is empty.
TEST_F(LocationStore, TheLoadWritesMissingFoldersBackAsTheHomeFolder) {
    const data::Settings& g = data::settings();
    const QString kept = folder(QStringLiteral("vision"));
    data::editSettings([&](data::Settings& s) {
        s.folderVision = kept;
        s.folderKbf = dir_.filePath(QStringLiteral("gone")) + QLatin1Char('/');
        s.folderExcel.clear();
    });
    // Loading 'K' replaces the missing folder with home, both in the result and in column h2 and
    // the settings; the existing Vision folder is left as it was.
    const shell::LocationLoad l = shell::loadLocation('K');
    EXPECT_EQ(l.folder, home);
    EXPECT_EQ(l.caption, "Export to KBF-format");
    EXPECT_EQ(column("h2"), home);
    EXPECT_EQ(column("h3"), kept);
    EXPECT_EQ(column("metastock"), metaRoot);
    EXPECT_EQ(g.folderKbf, home);
    // An empty folder opens at the home folder.
    EXPECT_EQ(shell::loadLocation('E').folder, home);
}

TEST_F(LocationStore, ThePromptStartsAtItsStartFolderOrTheRoot) {
    data::RunState run;
    run.askName = QStringLiteral("Acme Corp");
    // For 'T' the caption comes from askName, and the switch always reads as on.
    shell::LocationLoad l = shell::loadLocation('T', &run);
    EXPECT_EQ(QDir::cleanPath(l.folder), QDir::cleanPath(metaRoot));
    EXPECT_EQ(l.caption, "Choose folder of Acme Corp");
    EXPECT_TRUE(l.switchOn);
    run.askStartFolder = folder(QStringLiteral("start"));
    // A start folder in the run takes precedence over the MetaStock root.
    EXPECT_EQ(shell::loadLocation('T', &run).folder, run.askStartFolder);
}

TEST_F(LocationStore, TheMetaStockRootIsNeitherAFileSystemRootNorTheHomeFolder) {
    // The file system root and the home folder, with or without a final separator, are refused;
    // folders below home are not.
    EXPECT_TRUE(shell::isRefusedMetaStockRoot("/"));
    EXPECT_TRUE(shell::isRefusedMetaStockRoot(home));
    EXPECT_TRUE(shell::isRefusedMetaStockRoot(QDir::cleanPath(home)));
    EXPECT_FALSE(shell::isRefusedMetaStockRoot(home + "Data"));
    EXPECT_FALSE(shell::isRefusedMetaStockRoot(home + "Data/Deeper/"));

    shell::LocationChoice c;
    c.switchOn = true;
    c.folder = home;
    // Switched on, the home folder is refused with one message, and neither the switch nor the
    // folder column is stored.
    EXPECT_EQ(shell::storeExportSettings('M', c, nullptr), shell::StoreResult::Stays);
    ASSERT_EQ(texts().size(), 1u);
    EXPECT_EQ(texts()[0],
              "It is not possible to choos the root-folder\r\n       Please choose another folder");
    EXPECT_FALSE(data::settings().useMetastock);
    EXPECT_EQ(column("metastock"), "");  // nothing stored

    // Switched off, the home folder is stored without a word.
    c.switchOn = false;
    // Switched off, no root check is made, so home is stored and no second message appears.
    EXPECT_EQ(shell::storeExportSettings('M', c, nullptr), shell::StoreResult::Closes);
    EXPECT_EQ(column("metastock"), home);
    EXPECT_EQ(texts().size(), 1u);

    // One level below is accepted, with its separator.
    c.switchOn = true;
    c.folder = home + "Data";
    EXPECT_EQ(shell::storeExportSettings('M', c, nullptr), shell::StoreResult::Closes);
    // The accepted folder is stored with a "/" added.
    EXPECT_EQ(column("metastock"), home + "Data/");
    EXPECT_TRUE(data::settings().useMetastock);
}

TEST_F(LocationStore, AnotherMetaStockRootEmptiesTheFolderCache) {
    // Counts the rows of one table through the fixture's database connection.
    const auto rows = [&](const char* table) {
        return db.query(QStringLiteral("SELECT count(*) FROM %1").arg(table)).front().integer(0);
    };
    // Puts one row in each of the two cache tables, metastock and mappen, both pointing into the
    // current root.
    const auto fill = [&] {
        ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO metastock (ticker, map) VALUES ('A', ?)"),
                            {metaRoot + "F1.DAT"})
                        .ok());
        ASSERT_TRUE(
            db.exec(QStringLiteral("INSERT INTO mappen (map) VALUES (?)"), {metaRoot}).ok());
    };
    fill();
    shell::LocationChoice c;
    c.switchOn = true;
    c.folder = QDir::cleanPath(metaRoot);
    ASSERT_EQ(shell::storeExportSettings('M', c, nullptr), shell::StoreResult::Closes);
    // The cleaned root equals the stored root once the separator is added, so the cache rows stay.
    EXPECT_EQ(rows("metastock"), 1);  // the same root keeps it

    // The upper-case text counts as another root, so the comparison is case sensitive, and both
    // cache tables are emptied.
    c.folder = QDir::cleanPath(metaRoot).toUpper();  // another folder here
    ASSERT_EQ(shell::storeExportSettings('M', c, nullptr), shell::StoreResult::Closes);
    EXPECT_EQ(rows("metastock"), 0);
    EXPECT_EQ(rows("mappen"), 0);
    EXPECT_EQ(data::settings().folderMetastock, QDir::cleanPath(metaRoot).toUpper() + "/");
}

TEST_F(LocationStore, ListsWithoutAChosenEntryKeepTheStoredValues) {
    const data::Settings& g = data::settings();
    data::saveSetting("amigroup", "7");
    data::editSettings([&](data::Settings& s) {
        s.amiGroupId = "7";
        s.amiMarketId = "3";
        s.prnExtension = "ASC";
    });
    shell::LocationChoice c;
    c.switchOn = false;
    // amiGroup -1 means no entry was chosen, so the stored "7" stays; amiMarket 9 is a real choice
    // and replaces "3".
    c.amiGroup = -1;
    c.amiMarket = 9;
    ASSERT_EQ(shell::storeExportSettings('A', c, nullptr), shell::StoreResult::Closes);
    EXPECT_EQ(data::getSetting("amigroup", ""), "7");
    EXPECT_EQ(g.amiGroupId, "7");
    EXPECT_EQ(data::getSetting("amimarket", ""), "9");
    EXPECT_EQ(g.amiMarketId, "9");

    c.folder = folder("prn");
    c.openInterestNo = true;
    // No extension is chosen here, so "ASC" stays. openInterestNo set to true stores "0" in h11.
    ASSERT_EQ(shell::storeExportSettings('P', c, nullptr), shell::StoreResult::Closes);
    EXPECT_EQ(g.prnExtension, "ASC");
    EXPECT_EQ(column("h12"), "ASC");
    EXPECT_EQ(column("h11"), "0");
    // A chosen ".CSV" is stored without its dot, and openInterestNo set to false stores "1".
    c.prnExtension = ".CSV";
    c.openInterestNo = false;
    ASSERT_EQ(shell::storeExportSettings('P', c, nullptr), shell::StoreResult::Closes);
    EXPECT_EQ(column("h12"), "CSV");
    EXPECT_EQ(column("h11"), "1");
    EXPECT_EQ(g.prnOpenInterest, "1");
}

TEST_F(LocationStore, ASettingsRowThatCannotBeWrittenKeepsTheDialogOpenOnAbort) {
    // Dropping the settings table makes the settings row write fail.
    ASSERT_TRUE(db.exec(QStringLiteral("DROP TABLE globaal")).ok());
    // Answering Abort to the write-error question keeps the dialog open rather than closing it.
    dialogs().answer(platform::Answer::Abort);
    shell::LocationChoice c;
    c.switchOn = true;
    c.folder = folder("vision");
    EXPECT_EQ(shell::storeExportSettings('V', c, nullptr), shell::StoreResult::Stays);
    ASSERT_EQ(dialogs().shown().size(), 1u);
    EXPECT_EQ(dialogs().shown()[0].buttons, platform::Buttons::AbortRetryIgnore);
}

}  // namespace

namespace {

// A switched-on format's folder that takes no file (a path under a file, so that root is refused
// too) is refused before anything is stored; switched off, it is stored as before.
TEST_F(LocationStore, AFolderThatTakesNoFileIsRefusedBeforeItIsStored) {
    // A plain file named after the ascii folder plus "-blocker"; a folder below it can never be
    // made.
    const QString blocker = QDir::cleanPath(folder("ascii")) + "-blocker";
    {
        QFile f(blocker);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    shell::LocationChoice c;
    c.switchOn = true;
    c.folder = blocker + "/ascii";
    // Refused before anything is stored: the message names the folder with its final separator,
    // useAscii stays off and h1 is not set to it.
    EXPECT_EQ(shell::storeExportSettings('C', c, nullptr), shell::StoreResult::Stays);
    ASSERT_EQ(texts().size(), 1u);
    EXPECT_EQ(texts()[0], "The folder cannot be written:\r\n" + blocker +
                              "/ascii/\r\nChoose another folder, or make one with New. "
                              "Nothing was stored.");
    EXPECT_FALSE(data::settings().useAscii);
    EXPECT_NE(column("h1"), blocker + "/ascii/");

    // A real folder for the same code is accepted and adds no message.
    c.folder = folder("ascii");
    EXPECT_EQ(shell::storeExportSettings('C', c, nullptr), shell::StoreResult::Closes);
    EXPECT_TRUE(data::settings().useAscii);
    EXPECT_EQ(texts().size(), 1u);
}

}  // namespace
