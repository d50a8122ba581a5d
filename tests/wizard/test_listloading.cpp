#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "data/globals.h"
#include "data/programdb.h"
#include "data/settings.h"
#include "lists/clslijst.h"
#include "platform/database.h"
#include "platform/metalib.h"
#include "wizard/listloading.h"
#include "wizardtest.h"

using namespace wizard;

namespace {

// The lines of a list file: CR LF, else LF; fields at every comma.
TEST(ListLines, SplitAndFields) {
    EXPECT_EQ(splitListLines("A,a\r\nB,b\r\nC,c\r\n"), (QStringList{"A,a", "B,b", "C,c", ""}));
    EXPECT_EQ(splitListLines("A,a\nB,b\nC,c\n"), (QStringList{"A,a", "B,b", "C,c", ""}));
    // Mixed: split at CR LF only, a bare LF stays inside its line.
    EXPECT_EQ(splitListLines("A,a\nB,b\r\nC,c"), (QStringList{"A,a\nB,b", "C,c"}));

    const std::vector<ListEntry> e =
        listEntries("^AEX,AEX index,extra\r\nno comma\r\n\r\n,no symbol\r\nABC.AS,ABC\r\n");
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0].symbol, "^AEX");
    EXPECT_EQ(e[0].name, "AEX index");
    EXPECT_EQ(e[1].line, 4);
    EXPECT_EQ(e[1].symbol, "ABC.AS");
    EXPECT_EQ(e[1].name, "ABC");
}

TEST(ListLines, FolderLimitOfTheChosenVersion) {
    WizardState s;
    EXPECT_EQ(chosenFolderLimit(s), std::nullopt);
    const int limits[] = {255, 255, 2000, 6000};
    for (int c : {1, 2, 3, 4}) {
        WizardState one;
        one.wizardMetastockVersion[size_t(c)] = true;
        EXPECT_EQ(chosenFolderLimit(one), limits[c - 1]) << c;
    }
    s.wizardMetastockVersion[4] = s.wizardMetastockVersion[1] = true;  // the higher one wins
    EXPECT_EQ(chosenFolderLimit(s), 6000);
}

class ListLoading : public TestEnv {
  protected:
    void SetUp() override {
        TestEnv::SetUp();
        installDatabase();
        data::openDatabaseAndLoadSettings();  // the upgraded schema
        data::editSettings([](data::Settings& s) { s.logToFile = 1; });
        state.wizardDataFolder = dir_.filePath("deep/er/Data");
    }

    // Securities per folder, as the MetaStock library reads them.
    int securities(const QString& folder) {
        platform::metalib::metaReader r;
        if (!r.openFolder(folder).ok()) return -1;
        return r.securityCount();
    }
    QStringList listed(int list) {
        platform::Database db;
        EXPECT_TRUE(data::openProgramDatabase(db).ok());
        QStringList out;
        for (const auto& row :
             db.query(QStringLiteral("SELECT codeyahoo, naamyahoo, marktid FROM fondsen WHERE "
                                     "list%1 <> 0 ORDER BY rowid")
                          .arg(list)))
            out << row.text(0) + "|" + row.text(1) + "|" + row.text(2);
        return out;
    }
    void load(const QString& text, const QString& folderName = "Dow Jones Industrial") {
        lists::clslijst list;
        ASSERT_TRUE(list.openStatus().ok());
        loadListPackage(list, state, host, text, 1, folderName, "91");
    }
    static QString lines(const QString& prefix, int count, const QString& end = "\r\n") {
        QString text;
        for (int i = 0; i < count; ++i)
            text +=
                prefix + QString::number(i) + "," + prefix + " name " + QString::number(i) + end;
        return text;
    }

    WizardState state;
    ListLoadHost host;
};

// The main folder is made with its missing parents, one sub-folder per chosen format in format
// order; the use flags follow the choice exactly.
TEST_F(ListLoading, ExportFoldersAndUseFlags) {
    data::editSettings([](data::Settings& s) { s.useExcel = s.useVision = true; });
    state.wizardFormats[1] = state.wizardFormats[3] = state.wizardFormats[9] = true;
    EXPECT_EQ(createExportFolders(state), QStringList{});
    const QString d = state.wizardDataFolder;
    EXPECT_EQ(state.wizardFoldersCreated, (QStringList{d + "/Metastock", d + "/ASCII"}));
    EXPECT_TRUE(QFileInfo(d + "/ASCII").isDir());
    const data::Settings& s = data::settings();
    EXPECT_TRUE(s.useAmibroker && s.useMetastock && s.useAscii);
    EXPECT_FALSE(s.useExcel || s.useVision || s.useKbf || s.usePrn);

    // AmiBroker alone: no sub-folder.
    WizardState ami;
    ami.wizardDataFolder = d;
    ami.wizardFormats[1] = true;
    EXPECT_EQ(createExportFolders(ami), QStringList{});
    EXPECT_TRUE(ami.wizardFoldersCreated.isEmpty());
    EXPECT_TRUE(data::settings().useAmibroker);
    EXPECT_FALSE(data::settings().useAscii);
}

// A folder that cannot be made (its parent is a file) is not listed as created but returned.
TEST_F(ListLoading, FoldersThatCannotBeMadeAreNamed) {
    QFile file(dir_.filePath("file"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    state.wizardDataFolder = dir_.filePath("file/Data");
    state.wizardFormats[9] = true;
    EXPECT_EQ(createExportFolders(state), QStringList{state.wizardDataFolder});
    EXPECT_TRUE(state.wizardFoldersCreated.isEmpty());
    EXPECT_TRUE(data::settings().useAscii);

    // The main folder exists, one sub-folder's place is taken by a file.
    state.wizardDataFolder = dir_.filePath("Data2");
    QDir().mkpath(state.wizardDataFolder);
    QFile taken(state.wizardDataFolder + "/ASCII");
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.close();
    state.wizardFormats[3] = true;
    EXPECT_EQ(createExportFolders(state), QStringList{state.wizardDataFolder + "/ASCII"});
    EXPECT_EQ(state.wizardFoldersCreated, QStringList{state.wizardDataFolder + "/Metastock"});
}

// Without MetaStock the list is emptied and refilled and no MetaStock folder is touched; without
// a version choice "metaversion" stays as it is.
TEST_F(ListLoading, ListWithoutMetastock) {
    data::saveSetting("metaversion", "2000");
    load("AAA,Old\r\n");
    load("^AEX,AEX\nBBB.AS,B'b\n,empty\nno comma\n");
    EXPECT_EQ(listed(1), (QStringList{"^AEX|AEX|91", "BBB.AS|B'b|91"}));
    EXPECT_EQ(data::getSetting("metaversion", ""), "2000");
    EXPECT_FALSE(QFileInfo(state.wizardDataFolder + "/Metastock").exists());
    EXPECT_TRUE(state.wizardFoldersCreated.isEmpty());
}

// Every market of the wizard is installed under its id. A database that lacks the list's market
// gets it before its symbols are filed under it; a row the user has under that id keeps its name.
TEST_F(ListLoading, MarketRowOfTheList) {
    platform::Database db;
    ASSERT_TRUE(data::openProgramDatabase(db).ok());
    const auto marketName = [&db](const QString& id) {
        const auto rows = db.query("SELECT Market FROM markt WHERE id = ?", {id.toLongLong()});
        return (rows.size() == 1 ? rows.front().text(0) : QString("%1 rows").arg(rows.size()))
            .toStdString();
    };
    for (const WizardMarket& m : kWizardMarkets)
        if (m.listNumber != 0) {
            EXPECT_NE(marketName(m.marketId), "0 rows") << m.marketId;
        }

    ASSERT_TRUE(db.exec("DELETE FROM markt WHERE id = 91").ok());
    load("AAA,Aaa\r\n");
    EXPECT_EQ(marketName("91"), "NYSE");
    EXPECT_EQ(listed(1), QStringList{"AAA|Aaa|91"});

    ASSERT_TRUE(db.exec("UPDATE markt SET Market = 'My US shares' WHERE id = 91").ok());
    load("BBB,Bbb\r\n");
    EXPECT_EQ(marketName("91"), "My US shares");
    EXPECT_EQ(listed(1), QStringList{"BBB|Bbb|91"});
}

// With MetaStock and the limit 255: 255 symbol lines go wholly into the list folder, also when
// blank lines and a missing final line end give other counts of line ends; 256 go into letter
// folders, "A0" filled to the limit before "A1", and symbols without a letter into "00". Names
// reach MetaStock cut to 44 characters and the symbol table whole; "metaversion" is written with
// its leading blank.
TEST_F(ListLoading, MetastockFolderPlacement) {
    state.wizardFormats[3] = true;
    state.wizardMetastockVersion[2] = true;
    const QString l = state.wizardDataFolder + "/Metastock/Dow Jones Industrial";

    QString whole = lines("W", 200) + "\r\n\r\n" + lines("V", 55);
    whole.chop(2);  // no final line end
    load(whole);
    EXPECT_EQ(securities(l), 255);
    EXPECT_EQ(state.wizardFoldersCreated, QStringList{l});
    EXPECT_EQ(data::getSetting("metaversion", ""), " 255");
    EXPECT_EQ(listed(1).size(), 255);

    state.wizardFoldersCreated.clear();
    const QString longName = QString(60, 'n');
    load(lines("A", 300) + "^DJI," + longName + "\r\n7UP,Seven\r\n");
    EXPECT_FALSE(QFileInfo(l + "/W0").exists());
    EXPECT_EQ(securities(l), 0);  // rebuilt: the earlier securities are gone
    EXPECT_EQ(securities(l + "/A0"), 255);
    EXPECT_EQ(securities(l + "/A1"), 45);
    EXPECT_EQ(securities(l + "/00"), 2);
    EXPECT_EQ(state.wizardFoldersCreated, (QStringList{l, l + "/A0", l + "/A1", l + "/00"}));
    platform::metalib::metaReader r;
    ASSERT_TRUE(r.openFolder(l + "/00").ok());
    ASSERT_TRUE(r.findSymbol("^DJI").ok());
    EXPECT_EQ(r.securityName(), longName.left(44));
    EXPECT_TRUE(listed(1).contains("^DJI|" + longName + "|91"));
}

// A letter folder that cannot be made skips that symbol's security with a log line; the next
// symbols still get theirs, and none goes into another symbol's folder.
TEST_F(ListLoading, ALetterFolderThatCannotBeMadeSkipsItsSymbol) {
    state.wizardFormats[3] = true;
    state.wizardMetastockVersion[1] = true;
    const QString l = state.wizardDataFolder + "/Metastock/Dow Jones Industrial";
    QDir().mkpath(l);
    // "B0" made a file after the rebuild's delete: hook in through the first symbol's yield.
    struct Host : ListLoadHost {
        QString path;
        void yield() override {
            if (QFileInfo(path).exists() || !QFileInfo(QFileInfo(path).path()).isDir()) return;
            QFile f(path);
            (void)f.open(QIODevice::WriteOnly);
        }
    } blocking;
    blocking.path = l + "/B0";
    lists::clslijst list;
    loadListPackage(list, state, blocking, lines("A", 255) + "B1,b\r\nC1,c\r\n", 1,
                    "Dow Jones Industrial", "91");
    EXPECT_EQ(securities(l + "/A0"), 255);
    EXPECT_EQ(securities(l + "/C0"), 1);
    EXPECT_FALSE(QFileInfo(l + "/B0").isDir());
    EXPECT_FALSE(state.wizardFoldersCreated.contains(l + "/B0"));
    EXPECT_TRUE(logText().contains("no security for b1")) << logText().toStdString();
}

// Only a folder below the wizard's MetaStock root is deleted and rebuilt.
TEST_F(ListLoading, NoFolderOutsideTheMetastockRootIsDeleted) {
    state.wizardFormats[3] = true;
    state.wizardMetastockVersion[3] = true;
    const QString outside = dir_.filePath("deep/er/keep");
    QDir().mkpath(outside);
    QFile kept(outside + "/precious.txt");
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    kept.close();
    load("AAA,A\r\n", "../../keep");
    EXPECT_TRUE(QFileInfo(outside + "/precious.txt").exists());
    EXPECT_TRUE(logText().contains("not deleted"));
    EXPECT_EQ(listed(1), QStringList{"AAA|A|91"});
}

}  // namespace
