/*
 * Checks that PackageImport turns exported quote folders and downloaded market packages into every
 * switched-on output format, and that it records one outcome per market. TestHost stands in for
 * the wizard page. It writes down the task and detail labels, presses Cancel when a chosen detail
 * appears, and either rebuilds the MetaStock folder table or stops the run. SetUp switches every
 * format off, and each test then switches on only the formats it checks. Each test writes quote
 * files or archives, runs the import, and compares bytes, file names, labels and outcomes. The
 * PackageMetaStock fixture checks the MetaStock path against a security placed beforehand.
 */
#include <QDir>
#include <functional>

#include "../export/exportenv.h"
#include "data/programdb.h"
#include "data/symboltable.h"
#include "export/bulkfiles.h"
#include "export/msdatabaseload.h"
#include "packagearchives.h"
#include "wizard/packageimport.h"
#include "wizard/wizardstate.h"

using namespace wizard;
using namespace packagetest;

namespace {

// The page as the import sees it: labels written down, Cancel pressed by the test.
class TestHost : public PackageHost {
  public:
    void setTask(const QString& text) override { task = text; }
    // Keeps both the current label and a history of every non-empty one, so the history lists only
    // labels that were actually shown. Cancel is set the moment the text equals cancelAt, which
    // makes it land while that file is being written.
    void setDetail(const QString& text) override {
        detail = text;
        if (!text.isEmpty()) details << text;
        if (!cancelAt.isEmpty() && cancelAt == text) cancel = true;
    }
    bool cancelRequested() const override { return cancel; }
    void yield() override { ++yields; }
    // Counts each read. With cancelMetaStockRead set, it raises stopDownload on the run state
    // instead of rebuilding the folder table, and the import then reports MetaStockNotRead.
    void readMetaStockFolders(data::RunState& run) override {
        ++metaStockReads;
        if (cancelMetaStockRead)
            run.stopDownload = true;
        else
            xport::FolderTableRebuild(run).run();
    }
    // The "unchanged" start values let a test tell a label that was never set from one that was
    // set to empty.
    QString task = "unchanged", detail = "unchanged";
    QStringList details;
    QString cancelAt;  // Cancel is pressed while this detail is shown
    bool cancel = false, cancelMetaStockRead = false;
    int yields = 0, metaStockReads = 0;
};

// One quote file whose rows each hit one rule of the reader. The expected outputs in the first
// test show what becomes of each row.
const QByteArray kRows =
    "Date,Open,High,Low,Close,Volume\r\n"
    "20240102,10.5,11,10,10.75,1500\r\n"
    "short,line\r\n"
    " ,1,2,3,4,5\r\n"
    "20240103,0,0,0,11.25,2000,99,extra\r\n"
    "20240104,0.0,12,11,11.5,0\n";

class PackageImportTest : public ExportEnv {
  protected:
    void SetUp() override {
        ExportEnv::SetUp();
        installDatabase();
        // Starts every test with all formats off, so none inherits a format from the defaults.
        formats({});
    }
    // Switches exactly the named formats on.
    void formats(std::initializer_list<bool data::Settings::*> on) {
        data::editSettings([&](data::Settings& s) {
            for (bool data::Settings::*f :
                 {&data::Settings::usePrn, &data::Settings::useAmibroker,
                  &data::Settings::useEasyCharts, &data::Settings::useMetastock,
                  &data::Settings::useStockguru, &data::Settings::useAscii, &data::Settings::useKbf,
                  &data::Settings::useAdvancedGet, &data::Settings::useVision,
                  &data::Settings::useVikingen, &data::Settings::useExcel})
                s.*f = false;
            for (bool data::Settings::*f : on) s.*f = true;
        });
    }
    // A package folder with these quote files, exported.
    MarketOutcome exportFiles(const std::vector<std::pair<QString, QByteArray>>& files) {
        // Every call uses the same pkg folder, so a later call overwrites files of the same name
        // from an earlier one.
        const QString dir = dir_.filePath("pkg") + '/';
        QDir().mkpath(dir);
        for (const auto& [name, content] : files) EXPECT_TRUE(writeBytes(dir + name, content));
        return run.exportPackageFolder(dir);
    }
    // Packages saved where the page saves its downloads, then imported.
    bool importPackages(const std::vector<std::pair<int, QByteArray>>& packages) {
        std::vector<DownloadedPackage> list;
        for (const auto& [flag, bytes] : packages) {
            // The code is "m" followed by the flag; for example, flag 3 becomes "m3", the name the
            // refusal log line carries.
            const QString code = QStringLiteral("m%1").arg(flag);
            EXPECT_TRUE(writeBytes(packages_.packageFile(code), bytes));
            list.push_back({flag, code});
        }
        return run.importPackages(list);
    }

    TestHost host;
    PackageFolder packages_;
    // Built from host and packages_, which works only because both are declared above it: members
    // are initialised in declaration order.
    PackageImport run{host, packages_};
};

TEST_F(PackageImportTest, TheRowsReachEveryFormatByteForByte) {
    formats({&data::Settings::usePrn, &data::Settings::useAmibroker, &data::Settings::useEasyCharts,
             &data::Settings::useStockguru, &data::Settings::useAscii,
             &data::Settings::useAdvancedGet, &data::Settings::useKbf, &data::Settings::useVision,
             &data::Settings::useVikingen});
    // The file name ABC_AS.asc gives the symbol abc.as, which appears in lower case in every
    // output.
    EXPECT_TRUE(exportFiles({{"ABC_AS.asc", kRows}}).importedWhole());

    const QByteArray header = "<TICKER>,<DTYYYYMMDD>,<OPEN>,<HIGH>,<LOW>,<CLOSE>,<VOL>\r\n";
    // The header line reads as date 0 and goes nowhere; short lines and a blank first field are
    // skipped; "0" prices take the close, "0.0" stays; fields after the sixth are dropped; a
    // bare LF ends a line.
    const QByteArray ami1 = header +
                            "abc.as,20240102,10.5,11,10,10.75,1500\r\n"
                            "abc.as,20240103,11.25,11.25,11.25,11.25,2000\r\n"
                            "abc.as,20240104,0.0,12,11,11.5,0\r\n";
    EXPECT_EQ(bytes(path("ami1.txt")), ami1);
    // The PRN format's history copy holds exactly the same bytes as ami1.txt.
    EXPECT_EQ(bytes(folder("prn") + "History-1.PRN"), ami1);
    const QByteArray adv =
        "abcas,240102,10.5,11,10,10.75,1500\r\n"
        "abcas,240103,11.25,11.25,11.25,11.25,2000\r\n"
        "abcas,240104,0.0,12,11,11.5,0\r\n";
    // The adv lines drop the dot from the symbol and write the date with a two-digit year.
    EXPECT_EQ(bytes(path("adv.txt")), adv);
    EXPECT_EQ(bytes(folder("ezy") + "EZYHistory-1.PRN"), adv);
    EXPECT_EQ(bytes(path("ami2.txt")),
              header +
                  "\"abc.as\",\"\",10.75,\"01/02/2024\",\"0.00\",0.00,10.5,11,10,1500\r\n"
                  "\"abc.as\",\"\",11.25,\"01/03/2024\",\"0.00\",0.00,11.25,11.25,11.25,2000\r\n"
                  "\"abc.as\",\"\",11.5,\"01/04/2024\",\"0.00\",0.00,0.0,12,11,0\r\n");
    EXPECT_EQ(bytes(folder("vision") + "history-1.vsn"),
              "0|8|precq\r\n"
              "7|VKAS|abc.as|||20240102|10.5|11|10|10.75|1500\r\n"
              "7|VKAS|abc.as|||20240103|11.25|11.25|11.25|11.25|2000\r\n"
              "7|VKAS|abc.as|||20240104|0.0|12|11|11.5|0\r\n");
    EXPECT_EQ(bytes(folder("vikingen") + "H-1.txt"),
              "%I2\r\n"
              "+abc_as,\r\n#20240102\r\nabc_as,11,10,10.75,1500,,10.5\r\n"
              "+abc_as,\r\n#20240103\r\nabc_as,11.25,11.25,11.25,2000,,11.25\r\n"
              "+abc_as,\r\n#20240104\r\nabc_as,12,11,11.5,0,,0.0\r\n");
    EXPECT_EQ(bytes(folder("stockguru") + "abc_as.prn"),
              "abc_as,D,240102,10.5,11,10,10.75,1500,1\r\n"
              "abc_as,D,240103,11.25,11.25,11.25,11.25,2000,1\r\n"
              "abc_as,D,240104,0.0,12,11,11.5,0,1\r\n");
    EXPECT_EQ(bytes(folder("ascii") + "abc_as.asc"),
              "20240102,10.5,11,10,10.75,1500\r\n"
              "20240103,11.25,11.25,11.25,11.25,2000\r\n"
              "20240104,0.0,12,11,11.5,0\r\n");
    EXPECT_EQ(bytes(folder("get") + "abc_as.prn"),
              "01/02/24,10.5,11,10,10.75,1500,0\r\n"
              "01/03/24,11.25,11.25,11.25,11.25,2000,0\r\n"
              "01/04/24,0.0,12,11,11.5,0,0\r\n");
    // Only the name of the KBF file is checked, not its bytes.
    EXPECT_EQ(filesIn("kbf"), QStringList{"abc_as.kbf"});
    // The labels as the page shows them, and empty at the end.
    EXPECT_EQ(host.details,
              (QStringList{"Writing abc.as to .prn...", "Writing abc.as to Stockguru...",
                           "Writing abc.as to ASCII...", "Writing abc.as to KBF...",
                           "Writing abc.as to PRN...", "Writing abc.as quotes to Vision...",
                           "Writing abc.as to Vikingen...", "Exporting to Amibroker...",
                           "Exporting to PRN...", "Exporting to PRN..."}));
    EXPECT_EQ(host.task, "");  // each file clears the task label at its end
}

TEST_F(PackageImportTest, ZeroPricesStayWithoutTheBulkFormatsAndOpenInterestFollowsTheSetting) {
    formats({&data::Settings::useVision});
    // With only Vision on, the three zero prices are written as they stand instead of taking the
    // close.
    EXPECT_TRUE(exportFiles({{"abc_as.asc", "20240103,0,0,0,11.25,2000\r\n"}}).importedWhole());
    EXPECT_EQ(bytes(folder("vision") + "history-1.vsn"),
              "0|8|precq\r\n7|VKAS|abc.as|||20240103|0|0|0|11.25|2000\r\n");

    formats({&data::Settings::usePrn});  // PRN alone writes the adv and ami2 lines too
    // With open interest set to "1", ami1 and ami2 lines end in an extra ",0", while the adv line
    // below keeps its seven fields.
    data::editSettings([](data::Settings& s) { s.prnOpenInterest = "1"; });
    EXPECT_TRUE(exportFiles({{"abc_as.asc", "20240103,1,2,0.5,1.5,100\r\n"}}).importedWhole());
    EXPECT_TRUE(bytes(path("ami1.txt")).endsWith("abc.as,20240103,1,2,0.5,1.5,100,0\r\n"));
    EXPECT_TRUE(bytes(path("ami2.txt")).endsWith(",1,2,0.5,100,0\r\n"));
    EXPECT_EQ(bytes(path("adv.txt")), "abcas,240103,1,2,0.5,1.5,100\r\n");
}

TEST_F(PackageImportTest, Pr1NamesAndLongSymbolsForVikingen) {
    formats({&data::Settings::usePrn, &data::Settings::useVikingen});
    // A name ending in _PR1 gives the symbol abcdefghijkl.prn in ami1 and abcdefghijkl.pr1 in the
    // label.
    EXPECT_TRUE(
        exportFiles({{"ABCDEFGHIJKL_PR1.asc", "20240103,1,2,0.5,1.5,100\r\n"}}).importedWhole());
    EXPECT_TRUE(
        bytes(path("ami1.txt")).endsWith("\nabcdefghijkl.prn,20240103,1,2,0.5,1.5,100\r\n"));
    // Vikingen cuts the twelve-letter symbol to its first eleven letters, abcdefghijk.
    EXPECT_EQ(bytes(folder("vikingen") + "H-1.txt"),
              "%I2\r\n+abcdefghijk,\r\n#20240103\r\nabcdefghijk,2,0.5,1.5,100,,1\r\n");
    EXPECT_EQ(host.details.first(), "Writing abcdefghijkl.pr1 to .prn...");
}

TEST_F(PackageImportTest, ASecondImportOfAFileAppendsBulkLinesAndMergesPerSymbolFiles) {
    formats({&data::Settings::usePrn, &data::Settings::useStockguru});
    // Opens the bulk files once, so both imports below append to the same ami1.txt. closeBulkFiles
    // must run before it is read.
    ASSERT_TRUE(xport::startBulkFiles(run.runState(), xport::BulkWriter::PackageImport));
    const QString file = dir_.filePath("abc_as.asc");
    ASSERT_TRUE(writeBytes(file, "20240103,1,2,0.5,1.5,100\r\n"));
    // An empty string from importAscFile means the file was imported.
    EXPECT_EQ(run.importAscFile(file, "abc.as"), "");
    EXPECT_EQ(run.importAscFile(file, "abc.as"), "");
    xport::closeBulkFiles(run.runState(), xport::BulkFamily::CurrentQuotes);
    EXPECT_EQ(bytes(path("ami1.txt")).count("abc.as,20240103"), 2);
    // The per-symbol StockGuru file merges the repeated date into one line, unlike the bulk file.
    EXPECT_EQ(bytes(folder("stockguru") + "abc_as.prn"), "abc_as,D,240103,1,2,0.5,1.5,100,1\r\n");
    // Empty and blank files and files without a row write nothing and leave the labels.
    host.details.clear();
    for (const QByteArray& content :
         {QByteArray(), QByteArray(" \r\n\r\n"), QByteArray("a,b\r\n")}) {
        ASSERT_TRUE(writeBytes(file, content));
        EXPECT_EQ(run.importAscFile(file, "abc.as"), "");
    }
    EXPECT_TRUE(host.details.isEmpty());
    EXPECT_EQ(host.detail, "");
    // A file that cannot be read says so, and the log has it.
    EXPECT_FALSE(run.importAscFile(dir_.filePath("gone.asc"), "gone").isEmpty());
}

TEST_F(PackageImportTest, SymbolsTakeTheSymbolTablesSpellingInPerSymbolFilesOnly) {
    {
        // Under a market the shipped table lacks, as the list set-up stores them.
        platform::Database db;
        ASSERT_TRUE(data::openProgramDatabase(db).ok());
        ASSERT_TRUE(data::insertSymbol(db, "ABC.AS", "Abc Corp", 94, "Stock").ok());
    }
    formats({&data::Settings::usePrn, &data::Settings::useStockguru, &data::Settings::useAscii});
    // With long names on, the ASCII file is named after the symbol's name in the table, "Abc
    // Corp".
    data::editSettings([](data::Settings& s) { s.asciiLongNames = true; });
    EXPECT_TRUE(exportFiles({{"abc_as.asc", "20240103,1,2,0.5,1.5,100\r\n"}}).importedWhole());
    // The later daily quotes of ABC.AS go to ABC_AS.prn: the package history joins them there.
    EXPECT_EQ(filesIn("stockguru"), QStringList{"ABC_AS.prn"});
    EXPECT_EQ(bytes(folder("stockguru") + "ABC_AS.prn"), "ABC_AS,D,240103,1,2,0.5,1.5,100,1\r\n");
    EXPECT_EQ(filesIn("ascii"), QStringList{"Abc Corp.asc"});
    // The bulk file keeps the package's lower-case spelling, not the table's.
    EXPECT_TRUE(bytes(path("ami1.txt")).endsWith("\nabc.as,20240103,1,2,0.5,1.5,100\r\n"));
}

TEST_F(PackageImportTest, EachMarketKeepsItsOutcome) {
    formats({&data::Settings::usePrn});
    data::editSettings([](data::Settings& s) { s.logToFile = -1; });
    const QByteArray good = archiveBytes({file("abc_as.asc", "20240103,1,2,0.5,1.5,100\r\n")});
    // Flag 1 is a good zip, 2 a zip without quote files, 3 a zip with an entry that climbs out of
    // the folder, 4 bytes that start like a program but hold no archive, and 6 a 7z. Flag 5 is
    // never given.
    EXPECT_TRUE(importPackages({
        {1, good},
        {2, archiveBytes({file("readme.txt", "no quotes")})},
        {3, archiveBytes({file("a.asc", "20240103,1,1,1,1,1\r\n"), file("../b.asc", "x")})},
        {4, "MZ no archive"},
        {6, archiveBytes({file("abc_as.asc", "20240103,1,2,0.5,1.5,100\r\n")}, Form::SevenZip)},
    }));
    const struct {
        int flag;
        MarketOutcome::Kind kind;
    } expected[] = {{1, MarketOutcome::ImportedWhole},
                    {2, MarketOutcome::NoQuoteFiles},
                    {3, MarketOutcome::Refused},
                    {4, MarketOutcome::Damaged},
                    {6, MarketOutcome::ImportedWhole}};
    for (const auto& e : expected) {
        SCOPED_TRACE(e.flag);
        const MarketOutcome* o = packages_.outcome(e.flag);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->kind, e.kind) << o->why.toStdString();
        // The reason is empty exactly when the market was imported whole.
        EXPECT_EQ(o->why.isEmpty(), o->importedWhole());
    }
    // Each exported package got its own copy; refused and damaged ones none.
    EXPECT_EQ(filesIn("prn"), (QStringList{"History-1.PRN", "History-2.PRN", "History-3.PRN"}));
    EXPECT_TRUE(logText().contains("package import: m3: refused: the name ../b.asc"));
    // A flag that was not in the list has no outcome at all.
    EXPECT_EQ(packages_.outcome(5), nullptr);
}

TEST_F(PackageImportTest, ChosenMarketsWithASavedPackageAreImportedInFlagOrder) {
    WizardState state;
    // Flags 1, 5, 9, 13 and 16 are chosen; only packages saved on disk for chosen flags come back.
    for (int flag : {1, 5, 9, 13, 16}) state.wizardMarkets[flag] = true;
    for (const char* code : {"ft1", "udj", "gin"})  // gin was not chosen
        ASSERT_TRUE(writeBytes(packages_.packageFile(code), "x"));
    const std::vector<DownloadedPackage> list = downloadedPackages(state, packages_);
    ASSERT_EQ(list.size(), 2u);  // sst (flag 9) was chosen but not saved
    // The list runs in flag order: udj belongs to flag 1 and ft1 to flag 13, whatever order the
    // files were saved in.
    EXPECT_EQ(list[0].flag, 1);
    EXPECT_EQ(list[0].code, "udj");
    EXPECT_EQ(list[1].flag, 13);
    EXPECT_EQ(list[1].code, "ft1");
}

TEST_F(PackageImportTest, FailedWritesAFullDiskAndACancelledMetaStockReadAreNotComplete) {
    formats({&data::Settings::useStockguru});
    const QByteArray good = archiveBytes({file("abc_as.asc", "20240103,1,2,0.5,1.5,100\r\n")});
    // The StockGuru folder lies under a file: nothing can be written there.
    ASSERT_TRUE(writeBytes(dir_.filePath("blocker"), "x"));
    data::editSettings(
        [&](data::Settings& s) { s.folderStockguru = dir_.filePath("blocker/sg/"); });
    EXPECT_TRUE(importPackages({{1, good}}));
    EXPECT_EQ(packages_.outcome(1)->kind, MarketOutcome::NotWritten);
    EXPECT_TRUE(packages_.outcome(1)->why.contains("StockGuru PRN"))
        << packages_.outcome(1)->why.toStdString();

    // A program database without the MetaStock folder table: the symbol's folders are unknown.
    formats({&data::Settings::useMetastock});
    // The host's read runs the real folder-table rebuild here, but the symbol's folders stay
    // unknown, so nothing is written.
    EXPECT_TRUE(importPackages({{5, good}}));
    EXPECT_EQ(packages_.outcome(5)->kind, MarketOutcome::NotWritten);
    EXPECT_TRUE(packages_.outcome(5)->why.contains("MetaStock"));

    formats({&data::Settings::usePrn});
    {
        // The disk reports full from the first write onward, until this scope ends.
        DiskFullAfter full(0);
        EXPECT_TRUE(importPackages({{2, good}}));
    }
    EXPECT_EQ(packages_.outcome(2)->kind, MarketOutcome::DiskFull);
    ASSERT_FALSE(dialogs().shown().empty());
    EXPECT_TRUE(dialogs().shown().back().text.startsWith("The disk is full: "));
    EXPECT_EQ(dialogs().shown().back().title, "Error message");

    formats({&data::Settings::usePrn, &data::Settings::useMetastock});
    host.cancelMetaStockRead = true;
    EXPECT_TRUE(importPackages({{3, good}}));
    // Two reads: one for flag 5 and one for flag 3, the two runs with MetaStock on.
    EXPECT_EQ(host.metaStockReads, 2);  // one per run with MetaStock on
    EXPECT_EQ(packages_.outcome(3)->kind, MarketOutcome::MetaStockNotRead);
    // No run in this test exported whole, so no PRN copy was made.
    EXPECT_TRUE(filesIn("prn").isEmpty());  // nothing exported
}

TEST_F(PackageImportTest, CancelLetsTheFileBeingWrittenFinishAndStopsBeforeTheNext) {
    formats({&data::Settings::usePrn, &data::Settings::useStockguru});
    // Cancel is pressed during the first format of the first file, a_as.
    host.cancelAt = "Writing a.as to .prn...";
    const QByteArray row = "20240103,1,2,0.5,1.5,100\r\n";
    // A cancelled run returns false, and the market not yet reached is marked Cancelled as well.
    EXPECT_FALSE(importPackages({{1, archiveBytes({file("a_as.asc", row), file("b_as.asc", row)})},
                                 {2, archiveBytes({file("c_as.asc", row)})}}));
    EXPECT_EQ(packages_.outcome(1)->kind, MarketOutcome::Cancelled);
    EXPECT_EQ(packages_.outcome(2)->kind, MarketOutcome::Cancelled);
    // a_as still finishes its StockGuru file, and b_as never starts.
    EXPECT_EQ(filesIn("stockguru"), QStringList{"a_as.prn"});
    EXPECT_FALSE(bytes(path("ami1.txt")).contains("b.as"));
    EXPECT_TRUE(filesIn("prn").isEmpty());  // no copy of a cancelled folder
}

}  // namespace

#include "../export/metastockenv.h"

namespace {

// Gives the MetaStock environment its own test name; it adds nothing of its own.
class PackageMetaStock : public MetaStockEnv {};

TEST_F(PackageMetaStock, RowsWithoutADateNeverReachMetaStockAndASecondImportAddsNothing) {
    data::g().easyConfigRunning = true;  // as throughout the wizard
    addSecurity(root, "ABC.AS", "Abc");  // placed by the list set-up beforehand
    TestHost host;
    PackageFolder packages;
    PackageImport run(host, packages);
    // abc_as.asc has a header line and belongs to the placed symbol; new_as.asc belongs to a
    // symbol that no folder holds.
    const QByteArray zip = archiveBytes({file("abc_as.asc",
                                              "Date,Open,High,Low,Close,Volume\r\n"
                                              "20240102,1,2,0.5,1.5,100\r\n"
                                              "20240103,1,2,0.5,1.5,100\r\n"),
                                         file("new_as.asc", "20240102,1,2,0.5,1.5,100\r\n")});
    // The same package is imported twice, and the second import must leave the same two dates with
    // no duplicates.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(writeBytes(packages.packageFile("udj"), zip));
        EXPECT_TRUE(run.importPackages({{1, "udj"}}));
        EXPECT_TRUE(packages.outcome(1)->importedWhole()) << packages.outcome(1)->why.toStdString();
        EXPECT_EQ(datesOf(root, "ABC.AS"), (std::vector<qint32>{20240102, 20240103}));
    }
    EXPECT_EQ(host.metaStockReads, 2);
    EXPECT_EQ(symbolsIn(root), "ABC.AS");  // a symbol no folder holds is left alone
    // The header line is dropped before MetaStock, so no "not a date" complaint is ever logged.
    EXPECT_FALSE(logText().contains("not a date")) << logText().toStdString();
    data::g().easyConfigRunning = false;
}

}  // namespace
