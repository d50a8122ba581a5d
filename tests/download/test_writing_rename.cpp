/*
 * Tests that renaming a symbol renames its export files. Each enabled per-symbol format's file is
 * moved to the new name, or merged by date into an existing file of that name. Files of
 * switched-off formats and files named after the security are left in place. Pairs that cannot be
 * read as quote files are kept as they are. The MetaStock security is renamed as well. Each test
 * picks formats through `only`, writes files with `put`, calls `renameExportFiles` with the
 * fixture's `runState` and checks the folders afterwards.
 */
#include <QFile>

#include "export/kbf.h"
#include "writingenv.h"

using data::g;
using download::renameExportFiles;

namespace {

class Renaming : public WritingEnv {
  protected:
    void SetUp() override {
        WritingEnv::SetUp();
        data::editSettings([&](data::Settings& s) { s.logToFile = -1; });
    }
    // Builds one binary KBF record, passing close+1 and close-1 ahead of close; kbf(20410312, 1.5,
    // 100) passes 2.5, 0.5 and 1.5. A failed build is flagged and yields an empty array, so later
    // comparisons fail instead of dereferencing an empty optional.
    static QByteArray kbf(int date, double close, double volume) {
        const auto r = xport::makeKbfRecord(date, close + 1, close - 1, close, volume);
        EXPECT_TRUE(r.has_value());
        return r ? QByteArray(reinterpret_cast<const char*>(r->bytes.data()), r->bytes.size())
                 : QByteArray();
    }
    // Every per-symbol format off, then the one given on.
    static void only(bool data::Settings::*on) {
        data::editSettings([&](data::Settings& s) {
            // The chained assignment clears all four flags, so only the member set next is on;
            // useMetastock is not touched here.
            s.useAscii = s.useStockguru = s.useKbf = s.useAdvancedGet = false;
            s.*on = true;
        });
    }
};

using G = data::Settings;

// OLD.AS becomes NEW.AS: the old file is moved, or merged by date into an existing new file whose
// line wins a shared day; the old file goes either way.
TEST_F(Renaming, EachFormatsFileIsMovedOrMergedByDate) {
    // kbf13old and kbf13new share 20410313, so the merge cases show which file's record survives a
    // shared day.
    const QByteArray kbf12 = kbf(20410312, 1.5, 100), kbf13old = kbf(20410313, 1.6, 200),
                     kbf13new = kbf(20410313, 9, 900), kbf14 = kbf(20410314, 3.5, 300);
    const struct {
        bool G::*on;
        const char* folder;
        const char* ext;
        QByteArray oldFile, newFile, expected;  // newFile empty: there is none
    } cases[] = {
        {&G::useAscii, "ascii", ".asc", "20410312,1,2,0.5,1.5,100\r\n20410313,1,2,0.5,1.6,200\r\n",
         "", "20410312,1,2,0.5,1.5,100\r\n20410313,1,2,0.5,1.6,200\r\n"},
        {&G::useAscii, "ascii", ".asc", "20410312,1,2,0.5,1.5,100\r\n20410313,1,2,0.5,1.6,200\r\n",
         "20410313,9,9,9,9,900\r\n20410314,3,4,2,3.5,300\r\n",
         "20410312,1,2,0.5,1.5,100\r\n20410313,9,9,9,9,900\r\n20410314,3,4,2,3.5,300\r\n"},
        // StockGuru lines name the security: the carried lines take the new name.
        {&G::useStockguru, "stockguru", ".prn",
         "OLD_AS,D,410312,1,2,0.5,1.5,100,1\r\nOLD_AS,D,410313,1,2,0.5,1.6,200,1\r\n", "",
         "NEW_AS,D,410312,1,2,0.5,1.5,100,1\r\nNEW_AS,D,410313,1,2,0.5,1.6,200,1\r\n"},
        {&G::useStockguru, "stockguru", ".prn",
         "OLD_AS,D,410312,1,2,0.5,1.5,100,1\r\nOLD_AS,D,410313,1,2,0.5,1.6,200,1\r\n",
         "NEW_AS,D,410313,9,9,9,9,900,1\r\nNEW_AS,D,410314,3,4,2,3.5,300,1\r\n",
         "NEW_AS,D,410312,1,2,0.5,1.5,100,1\r\nNEW_AS,D,410313,9,9,9,9,900,1\r\n"
         "NEW_AS,D,410314,3,4,2,3.5,300,1\r\n"},
        {&G::useAdvancedGet, "get", ".prn", "03/12/41,1,2,0.5,1.5,100,0\r\n",
         "03/14/41,3,4,2,3.5,300,0\r\n03/12/41,9,9,9,9,900,0\r\n",
         "03/12/41,9,9,9,9,900,0\r\n03/14/41,3,4,2,3.5,300,0\r\n"},
        {&G::useKbf, "kbf", ".kbf", kbf12 + kbf13old, "", kbf12 + kbf13old},
        {&G::useKbf, "kbf", ".kbf", kbf12 + kbf13old, kbf13new + kbf14, kbf12 + kbf13new + kbf14},
    };
    // Each case runs with a different format switched on, in that format's own folder.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + (c.newFile.isEmpty() ? " move" : " merge"));
        only(c.on);
        const QString oldPath = exportFolder(c.folder) + "OLD_AS" + c.ext;
        const QString newPath = exportFolder(c.folder) + "NEW_AS" + c.ext;
        // A move case must find no NEW_AS file, so the result left by an earlier case of the same
        // folder is removed first.
        QFile::remove(newPath);
        put(oldPath, c.oldFile);
        if (!c.newFile.isEmpty()) put(newPath, c.newFile);
        // The symbols carry a dot while the files on disk use an underscore, so OLD.AS is looked
        // up as OLD_AS plus the extension.
        renameExportFiles("OLD.AS", "NEW.AS", runState);
        EXPECT_EQ(bytes(newPath), c.expected);
        EXPECT_FALSE(QFile::exists(oldPath));
    }
    // No case, move or merge, may show a message box.
    EXPECT_TRUE(dialogs().shown().empty());
}

// The files are found under the names the writers give them.
TEST_F(Renaming, FilesAreFoundByTheWritersNames) {
    // Only ASCII is on, so each case exercises the name mapping of a single writer.
    only(&G::useAscii);
    const struct {
        const char *oldSymbol, *newSymbol, *oldFile, *newFile;
    } cases[] = {
        {"AB?C.AS", "ABC2.AS", "ABC_AS.asc", "ABC2_AS.asc"},
        {"PRN.AX", "PRNQ.AX", "PR1_AX.asc", "PR1Q_AX.asc"},
        {"sprn.ax", "sprnb.ax", "spr1_ax.asc", "spr1b_ax.asc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.oldSymbol);
        // The expected names show the mapping: "?" is dropped, PRN becomes PR1, and the lowercase
        // sprn becomes spr1, with the added letters kept.
        put(exportFolder("ascii") + c.oldFile, "20410312,1,2,0.5,1.5,100\r\n");
        renameExportFiles(c.oldSymbol, c.newSymbol, runState);
        EXPECT_EQ(bytes(exportFolder("ascii") + c.newFile), "20410312,1,2,0.5,1.5,100\r\n");
        EXPECT_FALSE(QFile::exists(exportFolder("ascii") + c.oldFile));
    }
}

// With long names on, the ASCII writer does not name files by symbol, so even OLD_AS.asc stays;
// StockGuru is off, so its file stays too.
TEST_F(Renaming, SwitchedOffFormatsAndFilesNamedAfterTheSecurityStay) {
    data::editSettings([&](data::Settings& s) {
        s.useAscii = true;
        s.asciiLongNames = true;  // the file is named after the security name, not the symbol
        s.useStockguru = false;
    });
    const QByteArray line = "20410312,1,2,0.5,1.5,100\r\n";
    put(exportFolder("ascii") + "ABNAMRO.asc", line);
    put(exportFolder("ascii") + "OLD_AS.asc", line);
    put(exportFolder("stockguru") + "OLD_AS.prn", "OLD_AS,D,410312,1,2,0.5,1.5,100,1\r\n");
    renameExportFiles("OLD.AS", "NEW.AS", runState);
    // entryList sorts by name by default, so the expected list is in alphabetical order.
    EXPECT_EQ(QDir(exportFolder("ascii")).entryList(QDir::Files),
              QStringList({"ABNAMRO.asc", "OLD_AS.asc"}));
    EXPECT_EQ(QDir(exportFolder("stockguru")).entryList(QDir::Files), QStringList({"OLD_AS.prn"}));
}

// Files the merge cannot read as quote files are both kept as they are, without a message.
TEST_F(Renaming, FilesThatCannotBeMergedAreBothKept) {
    // The cases are a header-only new file, an old file that is not a quote line, and a KBF file
    // cut to 13 bytes of a record.
    const struct {
        bool G::*on;
        const char* folder;
        const char* ext;
        QByteArray oldFile, newFile;
    } cases[] = {
        {&G::useAscii, "ascii", ".asc", "20410312,1,2,0.5,1.5,100\r\n", "Date,Open\r\n"},
        {&G::useAscii, "ascii", ".asc", "not a quote\r\n", "20410314,3,4,2,3.5,300\r\n"},
        {&G::useKbf, "kbf", ".kbf", kbf(20410312, 1.5, 100), kbf(20410314, 3, 1).left(13)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.oldFile.toStdString());
        only(c.on);
        const QString oldPath = exportFolder(c.folder) + "OLD_AS" + c.ext;
        const QString newPath = exportFolder(c.folder) + "NEW_AS" + c.ext;
        put(oldPath, c.oldFile);
        put(newPath, c.newFile);
        renameExportFiles("OLD.AS", "NEW.AS", runState);
        // Neither file is changed or removed when the merge fails.
        EXPECT_EQ(bytes(oldPath), c.oldFile);
        EXPECT_EQ(bytes(newPath), c.newFile);
    }
    EXPECT_TRUE(dialogs().shown().empty());
    // The failure shows no message box but does write a line to the log.
    EXPECT_TRUE(logText().contains("cannot be merged"));
}

// The MetaStock security keeps its name and records under the new symbol, with the run's
// context and without one; the ASCII file goes along.
TEST_F(Renaming, TheMetaStockSecurityIsRenamedWithItsFiles) {
    // Runs once with a MetaStockRun and once with a null run pointer.
    for (const bool withRun : {true, false}) {
        SCOPED_TRACE(withRun);
        // Each pass uses its own folder, so the second pass does not meet the NEW.AS left by the
        // first.
        const QString folder = MetaStockEnv::folder(withRun ? "run" : "norun");
        addSecurity(folder, "OLD.AS", "Old Name", {20410312, 20410313});
        // The folder table is rebuilt so that the rename can find where OLD.AS lives.
        rebuildTable();
        data::editSettings([&](data::Settings& s) { s.useMetastock = true; });
        only(&G::useAscii);
        put(exportFolder("ascii") + "OLD_AS.asc", "20410312,1,2,0.5,1.5,100\r\n");
        {
            // The run object is destroyed at the end of this block, before the folder is read
            // back.
            std::unique_ptr<xport::MetaStockRun> run;
            if (withRun) run = std::make_unique<xport::MetaStockRun>();
            renameExportFiles("OLD.AS", "NEW.AS", runState, run.get());
        }
        EXPECT_EQ(symbolsIn(folder), "NEW.AS");
        EXPECT_EQ(nameOf(folder, "NEW.AS"), "Old Name");
        EXPECT_EQ(datesOf(folder, "NEW.AS"), (std::vector<qint32>{20410312, 20410313}));
        EXPECT_TRUE(QFile::exists(exportFolder("ascii") + "NEW_AS.asc"));
        // Removes the renamed ASCII file so that the next pass starts without a NEW_AS.asc.
        QFile::remove(exportFolder("ascii") + "NEW_AS.asc");
    }
    // MetaStock switched off: the security keeps its symbol.
    const QString off = MetaStockEnv::folder("off");
    addSecurity(off, "OLD.AS", "Old Name");
    rebuildTable();
    // With MetaStock off, the security in this folder is expected to keep its symbol.
    data::editSettings([&](data::Settings& s) { s.useMetastock = false; });
    renameExportFiles("OLD.AS", "NEW.AS", runState);
    EXPECT_EQ(symbolsIn(off), "OLD.AS");
}

}  // namespace
