/*
 * Tests writeCurrentQuotes, which passes a batch of quote rows through each switched-on export
 * block in a fixed order. The tests check the bytes of the files it leaves, the status texts, the
 * log's block lines and the changes it makes to the rows. The Writing fixture, built on
 * WritingEnv, supplies the run context, file paths and dialog answers. A test switches formats on
 * in the settings, builds rows with row() and batch(), writes, and calls closeBulkFiles before
 * reading the bulk files, since they stay open across batches and get one header. The workbook
 * writer finishes on its own, so sheetAfter waits for it.
 */
#include <QDeadlineTimer>
#include <QLocale>
#include <cmath>
#include <random>

#include "data/errorlog.h"
#include "export/excel.h"
#include "export/kbf.h"
#include "export/quotefiles.h"
#include "platform/events.h"
#include "platform/textfile.h"
#include "platform/workbook.h"
#include "writingenv.h"

using data::g;
using download::QuoteRows;
using download::writeCurrentQuotes;

namespace {

// The US locale gives the workbook's numbers a dot and a thousands comma, as in "12.50" and
// "15,000".
const QLocale kUs(QLocale::English, QLocale::UnitedStates);

class Writing : public WritingEnv {
  protected:
    void SetUp() override {
        WritingEnv::SetUp();
        data::editSettings([&](data::Settings& s) { s.logToFile = -1; });
    }

    // The snapshot of the line tests: a zero open and low, a zero close, a row without a date,
    // a symbol with two dots and a long name, an index.
    static QuoteRows snapshot() {
        // The numbers after the date are open, high, low, close and volume, as the ami1 lines
        // show; the optional last argument is a time text, which ami2 writes in place of 17:35.
        return batch({
            row("ABN.AS", "ABN AMRO", 20410314, 0, 12.5, 0, 12, 15000),
            row("ZERO.AS", "Zero", 20410314, 0, 0, 0, 0, 100),
            row("NODATE.AS", "No Date", 0, 1, 2, 0.5, 1.5, 10),
            row("ABCDEFGH.B.XY", "Alpha Beta Gamma Delta Epsilon Zeta", 20410314, 1.25, 1.5, 1.125,
                1.375, 2500000, "4:00pm"),
            row("^DJI", "Dow Jones", 20410314, 33000.12, 33100.5, 32950.25, 33050.75, 0),
        });
    }

    // The log's block lines in order.
    QStringList blockLogLines() const {
        QStringList out;
        // Only the lines that start "writing to " or "end writing to " are kept, so no other log
        // line can upset the comparison with kEveryBlock.
        for (const QString& l : platform::splitLines(logText()))
            if (l.startsWith("writing to ") || l.startsWith("end writing to ")) out << l;
        return out;
    }
    // A run's workbook with its Excel writer.
    QString newWorkbook(xport::ewriter& excel) {
        EXPECT_TRUE(xport::installExcelTemplate().ok());
        const QString workbook = xport::newExcelFile(runState, false);
        EXPECT_FALSE(workbook.isEmpty());
        excel.setRun(&runState);
        excel.setNumberLocale(kUs);
        excel.filename(workbook);
        // The context points at the caller's writer, so that writer must stay alive while the
        // context is used.
        context.excel = &excel;
        return workbook;
    }
    // The rows of the sheet once the writer is done (a time limit keeps a fault from hanging).
    static QList<QStringList> sheetAfter(const xport::ewriter& excel, const QString& workbook) {
        // Yields events for up to 20 seconds so the writer can finish; a writer that is still busy
        // fails the next check instead of hanging the test.
        QDeadlineTimer limit(20000);
        while (excel.Busy() && !limit.hasExpired()) platform::yieldEvents();
        EXPECT_FALSE(excel.Busy());
        platform::Workbook wb;
        QList<QStringList> rows;
        // A workbook that cannot be loaded gives no rows, which fails the caller's size check; a
        // missing sheet gives index -1, and the loop reads nothing.
        if (!platform::Workbook::load(workbook, &wb).ok()) return rows;
        const int sheet = wb.sheetIndex("Blad1");
        for (int r = 0; sheet >= 0 && r < wb.rowCount(sheet); ++r) rows << wb.rowTexts(sheet, r);
        return rows;
    }
    // Counts the five current-quote bulk files still open at their own path, each adding 0 or 1; 0
    // means every one is closed.
    int openBulkFiles() {
        int open = 0;
        for (xport::BulkFile f :
             {xport::BulkFile::Ami1, xport::BulkFile::Ami2, xport::BulkFile::Adv,
              xport::BulkFile::Vision, xport::BulkFile::Vikingen}) {
            const data::OpenBulkFile& b =
                xport::bulkFile(runState, xport::BulkFamily::CurrentQuotes, f);
            open += b.isOpenAs(b.path);
        }
        return open;
    }
};

// ami1 starts with this header; ami2 repeats it after its block of directive lines.
const QByteArray kAmi1Header = "<TICKER>,<DTYYYYMMDD>,<OPEN>,<HIGH>,<LOW>,<CLOSE>,<VOL>\r\n";
const QByteArray kAmi2Preamble =
    "$FORMAT Ticker,FullName,Close,Date_MDY,Skip,Skip,Open,High,Low,Volume\r\n"
    "$SKIPLINES 0\r\n$SEPARATOR ,\r\n$DEBUG 1\r\n$CONT 1\r\n$CONT 1\r\n$GROUP 1\r\n$MARKET 3\r\n"
    "$BREAKONERR 0\r\n$STRICT 1\r\n$VOLFACTOR 0.01\r\n$AUTOADD 1\r\n" +
    kAmi1Header;

// The log lines of every block, in the order the blocks run (the log writes lower case).
const QStringList kEveryBlock = {"writing to excel",      "end writing to excel",
                                 "writing to prn",        "end writing to prn",
                                 "writing to metastock",  "end writing to metastock",
                                 "writing to stockguru",  "end writing to stockguru",
                                 "writing to ascii",      "end writing to ascii",
                                 "writing to kbf",        "end writing to kbf",
                                 "writing to get",        "end writing to get",
                                 "writing to vision2000", "end writing to vision2000",
                                 "writing to vikingen",   "end writing to vikingen"};

TEST_F(Writing, BulkVisionAndVikingenLinesAreByteExactWhateverTheDecimalMark) {
    data::editSettings([&](data::Settings& s) { s.usePrn = s.useVision = s.useVikingen = true; });
    const QLocale before;
    // One pass with the C locale and one with a German default, whose decimal mark is a comma;
    // each pass expects the same bytes, so the default locale must not reach the writers.
    for (const QLocale& mark : {QLocale::c(), QLocale(QLocale::German, QLocale::Germany)}) {
        SCOPED_TRACE(mark.name().toStdString());
        QLocale::setDefault(mark);
        // Fresh run files on each pass, so the second pass does not add to the first one's files.
        newRunFiles();
        QuoteRows rows = snapshot();
        EXPECT_TRUE(writeCurrentQuotes(rows, context));
        // Closing writes the bulk files out before their bytes are read.
        xport::closeBulkFiles(runState, xport::BulkFamily::CurrentQuotes);

        // ami1 skips NODATE.AS, the row without a date, and writes a zero open or low as the
        // close: ABN.AS's 0 open and 0 low become 12, while ZERO.AS keeps its zeros because its
        // close is 0 as well.
        EXPECT_EQ(bytes(path("ami1.txt")),
                  kAmi1Header +
                      "ABN.AS,20410314,12,12.5,12,12,15000\r\n"
                      "ZERO.AS,20410314,0,0,0,0,100\r\n"
                      "ABCDEFGH.B.XY,20410314,1.25,1.5,1.125,1.375,2500000\r\n"
                      "^DJI,20410314,33000.12,33100.5,32950.25,33050.75,0\r\n");
        // No line for a close of 0.
        EXPECT_EQ(bytes(path("adv.txt")),
                  "ABNAS,410314,12.0000,12.5000,12.0000,12.0000,15000\r\n"
                  "ABCDEFGHBXY,410314,1.2500,1.5000,1.1250,1.3750,2500000\r\n"
                  "^DJI,410314,33000.1200,33100.5000,32950.2500,33050.7500,0\r\n");
        // ami2 quotes its texts, puts the close first and dates as MM/dd/yyyy, and writes 17:35
        // where a row has no time of its own.
        EXPECT_EQ(
            bytes(path("ami2.txt")),
            kAmi2Preamble +
                "\"ABN.AS\",\"ABN AMRO\",12,\"03/14/2041\",\"17:35\",0.00,12,12.5,12,15000\r\n"
                "\"ZERO.AS\",\"Zero\",0,\"03/14/2041\",\"17:35\",0.00,0,0,0,100\r\n"
                "\"ABCDEFGH.B.XY\",\"Alpha Beta Gamma Delta Epsilon Zeta\",1.375,"
                "\"03/14/2041\",\"4:00pm\",0.00,1.25,1.5,1.125,2500000\r\n"
                "\"^DJI\",\"Dow Jones\",33050.75,\"03/14/2041\",\"17:35\",0.00,33000.12,"
                "33100.5,32950.25,0\r\n");
        // The file starts with its own first line, then gives one line per dated row; the
        // date-less row is left out here too.
        EXPECT_EQ(bytes(context.files.vision),
                  "0|8|precq\r\n"
                  "7|VKAS|ABN.AS|ABN AMRO||20410314|12|12.5|12|12|15000\r\n"
                  "7|VKAS|ZERO.AS|Zero||20410314|0|0|0|0|100\r\n"
                  "7|VKB.XY|ABCDEFGH.B.XY|Alpha Beta Gamma Delta Epsilon Zeta||20410314|1.25|1.5|"
                  "1.125|1.375|2500000\r\n"
                  "7|VKIDX|^DJI|Dow Jones||20410314|33000.12|33100.5|32950.25|33050.75|0\r\n");
        // Dots become underscores, and the symbol and name are cut, here to 11 and 30 characters:
        // ABCDEFGH.B.XY becomes ABCDEFGH_B_, and the open moves to the end of the price line.
        EXPECT_EQ(bytes(context.files.vikingen),
                  "%I2\r\n"
                  "+ABN_AS,ABN AMRO\r\n#20410314\r\nABN_AS,12.5,12,12,15000,,12\r\n"
                  "+ZERO_AS,Zero\r\n#20410314\r\nZERO_AS,0,0,0,100,,0\r\n"
                  "+ABCDEFGH_B_,Alpha Beta Gamma Delta Epsilon\r\n#20410314\r\n"
                  "ABCDEFGH_B_,1.5,1.125,1.375,2500000,,1.25\r\n"
                  "+^DJI,Dow Jones\r\n#20410314\r\n^DJI,33100.5,32950.25,33050.75,0,,33000.12\r\n");
        // One status for each switched-on bulk block, in block order.
        EXPECT_EQ(statuses,
                  QStringList({"Writing 7 quotes to .prn...", "Writing 7 quotes to Vision...",
                               "Writing 7 quotes to Vikingen..."}));
        statuses.clear();
    }
    // Restores the default locale so later tests do not inherit the German comma.
    QLocale::setDefault(before);
}

// Every price and volume reads as the export's decimal text of its value, whatever its size
// and number of decimals: whole numbers, prices of a few decimals, values just below and above
// 2^19, of more than ten decimals, tiny, negative and huge ones.
TEST_F(Writing, NumbersAreWrittenAsTheirDecimalTexts) {
    data::editSettings([&](data::Settings& s) { s.usePrn = true; });
    // Seed 11 gives the same 500 values on every run: each is a multiple of 0.001 up to 2000,
    // scaled by a power of ten from 1e-8 to 1e7, and every third one is rounded to hundredths.
    std::mt19937_64 random(11);
    std::vector<double> values = {0.1,       0.3,    1e-11,       4e-11,          6e-11,
                                  -0.25,     -1e-12, 524287.9999, 524288.125,     1e15 + 0.5,
                                  123456789, 1e20,   2.5e-10,     0.123456789012, 1.0 / 3,
                                  33050.75,  1e300,  -7,          999999.99};
    for (int i = 0; i < 500; ++i) {
        const double magnitude = std::pow(10.0, static_cast<int>(random() % 16) - 8);
        const double v = static_cast<double>(random() % 2000001) / 1000 * magnitude;
        values.push_back(i % 3 == 0 ? std::round(v * 100) / 100 : v);
    }
    QByteArray expected = kAmi1Header;
    // Rows are filled 120 at a time, the slots of one batch, so the 519 values take five batches
    // written to one open file.
    for (size_t at = 0; at < values.size(); at += 120) {
        QuoteRows rows;
        for (size_t k = 0; k < 120 && at + k < values.size(); ++k) {
            const double v = values[at + k];
            // The five fields are v, v/3, 7v, -v and v, so each value gives numbers of different
            // size and sign; the expected text comes from decimalText for each field.
            rows[k] = row("S" + QString::number(at + k), "N", 20410314, v, v / 3, v * 7, -v, v);
            expected += QString("S%1,20410314").arg(at + k).toLatin1();
            for (double n : {v, v / 3, v * 7, -v, v})
                expected += ',' + xport::decimalText(n).toLatin1();
            expected += "\r\n";
        }
        ASSERT_TRUE(writeCurrentQuotes(rows, context));
    }
    // One close after all the batches, so ami1 has a single header followed by every row.
    xport::closeBulkFiles(runState, xport::BulkFamily::CurrentQuotes);
    EXPECT_EQ(bytes(path("ami1.txt")), expected);
}

TEST_F(Writing, OpenInterestEndsTheAmi1AndAmi2LinesOnly) {
    data::editSettings([&](data::Settings& s) {
        s.useEasyCharts = true;  // any one of the three switches writes all three files
        // "1" adds a trailing 0 to the ami1 and ami2 lines, as in ",900,0", while the adv line
        // stays unchanged.
        s.prnOpenInterest = "1";
    });
    QuoteRows rows = batch({row("KPN.AS", "KPN", 20410314, 2.5, 2.75, 2.25, 2.5, 900)});
    ASSERT_TRUE(writeCurrentQuotes(rows, context));
    xport::closeBulkFiles(runState, xport::BulkFamily::CurrentQuotes);
    EXPECT_EQ(bytes(path("ami1.txt")), kAmi1Header + "KPN.AS,20410314,2.5,2.75,2.25,2.5,900,0\r\n");
    EXPECT_EQ(bytes(path("adv.txt")), "KPNAS,410314,2.5000,2.7500,2.2500,2.5000,900\r\n");
    EXPECT_EQ(bytes(path("ami2.txt")),
              kAmi2Preamble +
                  "\"KPN.AS\",\"KPN\",2.5,\"03/14/2041\",\"17:35\",0.00,2.5,2.75,2.25,900,0\r\n");
    // The Vision 2000 and Vikingen files belong to their own switches.
    EXPECT_EQ(bytes(context.files.vision), "0|8|precq\r\n");
    EXPECT_EQ(bytes(context.files.vikingen), "%I2\r\n");
}

TEST_F(Writing, ZeroPricesAreReplacedForTheLaterBlocksOnlyByTheBulkBlock) {
    const struct {
        bool bulk;
        QByteArray asciiLine;
    } cases[] = {
        {true, "20410314,12,12.5,12,12,15000\r\n"},
        {false, "20410314,0,12.5,0,12,15000\r\n"},
    };
    // The ascii file is removed first in each case, so the line read belongs to that case alone.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bulk);
        QFile::remove(exportFolder("ascii") + "ABN_AS.asc");
        data::editSettings([&](data::Settings& s) {
            s.usePrn = c.bulk;
            s.useAscii = true;
        });
        QuoteRows rows = batch({row("ABN.AS", "ABN AMRO", 20410314, 0, 12.5, 0, 12, 15000)});
        ASSERT_TRUE(writeCurrentQuotes(rows, context));
        EXPECT_EQ(bytes(exportFolder("ascii") + "ABN_AS.asc"), c.asciiLine);
        // The bulk block changes the batch in place: a 0 open and a 0 low become the close, 12,
        // and the ascii block after it writes those values; without the bulk block the zeros stay.
        EXPECT_EQ(rows[0].open, c.bulk ? 12 : 0);
        EXPECT_EQ(rows[0].low, c.bulk ? 12 : 0);
    }
}

TEST_F(Writing, EveryBlockRunsInOrderWithItsLogLinesStatusAndFiles) {
    data::editSettings([](data::Settings& s) {
        s.useExcel = s.usePrn = s.useMetastock = s.useStockguru = s.useAscii = s.useKbf =
            s.useAdvancedGet = s.useVision = s.useVikingen = true;
    });
    xport::ewriter excel;
    const QString workbook = newWorkbook(excel);
    xport::MetaStockRun run;
    context.metaStock = &run;

    QuoteRows rows;
    // Only the open is 0 here, so the later blocks show whether they got the filled-in value.
    rows[0] = row("ABN.AS", "ABN AMRO", 20410314, 0, 12.5, 11.5, 12, 15000);
    rows[1] = row("NODATE.AS", "No Date", 0, 1, 2, 0.5, 1.5, 10);
    ASSERT_TRUE(writeCurrentQuotes(rows, context));

    // Every block runs, in the order kEveryBlock lists, each opening and closing its own log line.
    EXPECT_EQ(blockLogLines(), kEveryBlock);
    EXPECT_EQ(statuses,
              QStringList({"Writing 7 quotes to Excel...", "Writing 7 quotes to .prn...",
                           "Writing 0 quotes to Metastock...", "Writing 1 quotes to Metastock...",
                           "Writing 0 quotes to Stockguru...", "Writing 1 quotes to Stockguru...",
                           "Writing 0 quotes to ASCII...", "Writing 1 quotes to ASCII...",
                           "Writing 0 quotes to KBF...", "Writing 1 quotes to KBF...",
                           "Writing 0 quotes to PRN...", "Writing 1 quotes to PRN...",
                           "Writing 7 quotes to Vision...", "Writing 7 quotes to Vikingen..."}));

    // The per-symbol writers and MetaStock see the open the bulk block filled in; the row
    // without a date is theirs to judge and gives no line.
    EXPECT_EQ(bytes(exportFolder("stockguru") + "ABN_AS.prn"),
              "ABN_AS,D,410314,12,12.5,11.5,12,15000,1\r\n");
    EXPECT_EQ(bytes(exportFolder("ascii") + "ABN_AS.asc"), "20410314,12,12.5,11.5,12,15000\r\n");
    EXPECT_EQ(bytes(exportFolder("get") + "ABN_AS.prn"), "03/14/41,12,12.5,11.5,12,15000,0\r\n");
    // A single dated row gives one KBF record, so the file is exactly one record long.
    EXPECT_EQ(bytes(exportFolder("kbf") + "ABN_AS.kbf").size(), xport::kKbfRecordSize);
    EXPECT_FALSE(QFile::exists(exportFolder("ascii") + "NODATE_AS.asc"));
    // The MetaStock records are read only after the run releases its folders.
    run.releaseFolders();
    const auto records = MetaStockEnv::records(root, "ABN.AS");
    ASSERT_TRUE(records && records->size() == 1);
    EXPECT_EQ(records->front().date, 20410314);
    // The record's open is 12, not 0, as the bulk block left it.
    EXPECT_EQ(records->front().open, 12.0f);

    // The Excel writer got the rows as downloaded, the open still 0, before any substitution.
    const QList<QStringList> sheet = sheetAfter(excel, workbook);
    // The sheet has both rows, the date-less one included, and shows the open still as 0.00.
    ASSERT_EQ(sheet.size(), 2);
    EXPECT_EQ(sheet[0], QStringList({"ABN.AS", "ABN AMRO", "20410314", "0.00", "12.50", "11.50",
                                     "12.00", "15,000"}));
    EXPECT_EQ(sheet[1].value(0), "NODATE.AS");
}

TEST_F(Writing, AnEmptyBatchLogsEveryBlockAndOpensNoFile) {
    data::editSettings([](data::Settings& s) {
        s.useExcel = s.usePrn = s.useMetastock = s.useStockguru = s.useAscii = s.useKbf =
            s.useAdvancedGet = s.useVision = s.useVikingen = true;
    });
    xport::ewriter excel;
    const QString workbook = newWorkbook(excel);
    QuoteRows rows;
    ASSERT_TRUE(writeCurrentQuotes(rows, context));
    EXPECT_EQ(blockLogLines(), kEveryBlock);
    EXPECT_EQ(statuses,
              QStringList({"Writing 7 quotes to Excel...", "Writing 7 quotes to .prn...",
                           "Writing 7 quotes to Vision...", "Writing 7 quotes to Vikingen..."}));
    EXPECT_TRUE(excel.Busy());  // handed the 120 empty slots all the same
    EXPECT_TRUE(sheetAfter(excel, workbook).isEmpty());
    // No bulk file is left open; ami1 holds only its header and the vikingen file only its first
    // line.
    EXPECT_EQ(openBulkFiles(), 0);
    EXPECT_EQ(bytes(path("ami1.txt")), kAmi1Header);
    EXPECT_EQ(bytes(context.files.vikingen), "%I2\r\n");
    // An empty batch writes no per-symbol file.
    for (const char* f : {"stockguru", "ascii", "kbf", "get"})
        EXPECT_TRUE(QDir(exportFolder(f)).isEmpty(QDir::Files)) << f;
}

// A bulk file that cannot be opened (a folder in its place) goes to the error dialog.
TEST_F(Writing, AbortEndsTheBatchAndClosesEveryFileIgnoreGoesOn) {
    data::editSettings(
        [&](data::Settings& s) { s.usePrn = s.useAscii = s.useVision = s.useVikingen = true; });
    // Each case breaks one bulk file and gives one answer, then states the expected result,
    // whether ascii was written, and the lines ami2 holds after its preamble.
    const struct {
        const char* broken;  // "ami1" or "vikingen"
        platform::Answer answer;
        bool result;
        bool asciiWritten;
        QByteArray ami2Lines;  // after the preamble
    } cases[] = {
        {"ami1", platform::Answer::Abort, false, false, ""},
        {"ami1", platform::Answer::Ignore, true, true,
         "\"KPN.AS\",\"KPN\",2.5,\"03/14/2041\",\"17:35\",0.00,2.5,2.75,2.25,900\r\n"},
        {"vikingen", platform::Answer::Abort, false, true,
         "\"KPN.AS\",\"KPN\",2.5,\"03/14/2041\",\"17:35\",0.00,2.5,2.75,2.25,900\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.broken) + " " + std::to_string(int(c.answer)));
        // Removes a folder left at ami1.txt by an earlier case; it does nothing while that path is
        // a file.
        QDir().rmdir(path("ami1.txt"));
        newRunFiles();
        QFile::remove(exportFolder("ascii") + "KPN_AS.asc");
        // The log is removed so that the check for "end writing to vikingen" sees only this case.
        QFile::remove(data::logFilePath());
        if (QByteArray(c.broken) == "ami1") {
            QFile::remove(path("ami1.txt"));
            // A folder in place of ami1.txt makes opening that bulk file fail.
            ASSERT_TRUE(QDir().mkdir(path("ami1.txt")));
        } else {
            // The path lies under the vision file, which is a file, so no file can be created
            // there.
            context.files.vikingen = context.files.vision + "/C0315-1.txt";  // under a file
        }
        dialogs().clear();
        dialogs().answer(c.answer);
        QuoteRows rows = batch({row("KPN.AS", "KPN", 20410314, 2.5, 2.75, 2.25, 2.5, 900)});
        // Abort makes writeCurrentQuotes return false, while Ignore lets it go on and return true.
        EXPECT_EQ(writeCurrentQuotes(rows, context), c.result);
        ASSERT_EQ(dialogs().shown().size(), 1u);
        EXPECT_EQ(dialogs().shown()[0].buttons, platform::Buttons::AbortRetryIgnore);
        // Abort at ami1 stops before the ascii block; the vikingen failure comes after it, so
        // ascii was already written.
        EXPECT_EQ(QFile::exists(exportFolder("ascii") + "KPN_AS.asc"), c.asciiWritten);
        // After Abort at ami1, ami2 holds only its preamble; after Ignore, or when vikingen fails,
        // it also has the KPN line.
        EXPECT_EQ(bytes(path("ami2.txt")), kAmi2Preamble + c.ami2Lines);
        // Abort leaves the block unfinished and every file closed.
        EXPECT_EQ(logText().contains("end writing to vikingen"), c.result);
        if (!c.result) {
            EXPECT_EQ(openBulkFiles(), 0);
        }
        // Closes whatever is still open, so the next case starts from closed files.
        xport::closeBulkFiles(runState, xport::BulkFamily::CurrentQuotes);
    }
}

}  // namespace
