/*
 * Tests the writer that merges a downloaded history into the per-symbol quote files: new files,
 * merges with stored lines, line endings, full disks, foreign lines, two-digit years, skipped
 * rows, character bytes, the stop flag and file names. Each test feeds raw history text through
 * merge, which builds one writer for one layout and runs it, and then reads the written bytes
 * back. The fixture's runState is handed to every writer, so a stop flag set on it is seen by the
 * next merge. Error dialogs are collected by the environment and cleared per case before being
 * counted.
 */
#include <QFile>
#include <QTimer>

#include "export/clsschrijfstock.h"
#include "export/kbf.h"
#include "exportenv.h"
#include "testfiles.h"

using namespace xport;

namespace {

class HistoryMerge : public ExportEnv {
  protected:
    // A fresh writer is built on every call, so nothing set for one layout carries into the next
    // merge. At most one of the three switches is true; for StockguruPrn all three are false.
    // goraw runs only after the run state, switches, name and text are all set.
    void merge(QuoteFormat format, const QString& rawText, const QString& name = "ABN AMRO") {
        clsschrijfstock w;
        w.setRun(&runState);
        w.schrijfascii(format == QuoteFormat::Ascii);
        w.schrijfkbf(format == QuoteFormat::Kbf);
        w.schrijfGET(format == QuoteFormat::AdvancedGet);
        w.tname(name);
        w.raw(rawText);
        w.goraw();
    }
    // The symbol ABN.AS becomes the file name ABN_AS, its dot turned into an underscore.
    QString ascii() const { return folder("ascii") + "ABN_AS.asc"; }
    // Each writer reads its stop flag through setRun, so tests set stopDownload here to stop a
    // merge.
    data::RunState runState;  // the run the writer serves
};

// Each row is a symbol, an eight-digit date and five numbers, ended by CR LF.
const QString kThreeRows =
    "ABN.AS,20120801,1,1.5,0.5,1.25,100\r\n"
    "ABN.AS,20120802,2,2.5,1.5,2.25,200\r\n"
    "ABN.AS,20120803,3,3.5,2.5,3.25,300\r\n";

// The same three rows in three layouts: ASCII drops the symbol; Stockguru puts ABN_AS,D and a
// six-digit date before the numbers and 1 after; GET writes the date as mm/dd/yy and ends with 0.
// For example, 20120801 becomes 120801 in Stockguru and 08/01/12 in GET.
TEST_F(HistoryMerge, ANewFileTakesEveryRowInEachLayout) {
    merge(QuoteFormat::Ascii, kThreeRows);
    merge(QuoteFormat::StockguruPrn, kThreeRows);
    merge(QuoteFormat::AdvancedGet, kThreeRows);
    EXPECT_EQ(bytes(ascii()),
              "20120801,1,1.5,0.5,1.25,100\r\n"
              "20120802,2,2.5,1.5,2.25,200\r\n"
              "20120803,3,3.5,2.5,3.25,300\r\n");
    EXPECT_EQ(bytes(folder("stockguru") + "ABN_AS.prn"),
              "ABN_AS,D,120801,1,1.5,0.5,1.25,100,1\r\n"
              "ABN_AS,D,120802,2,2.5,1.5,2.25,200,1\r\n"
              "ABN_AS,D,120803,3,3.5,2.5,3.25,300,1\r\n");
    EXPECT_EQ(bytes(folder("get") + "ABN_AS.prn"),
              "08/01/12,1,1.5,0.5,1.25,100,0\r\n"
              "08/02/12,2,2.5,1.5,2.25,200,0\r\n"
              "08/03/12,3,3.5,2.5,3.25,300,0\r\n");
}

// A new file from a history out of date order, with a day twice: in order, the day's last row.
TEST_F(HistoryMerge, ANewFileFromAHistoryOutOfOrderTakesItsDaysInOrderOncePerDay) {
    const QString raw =
        "ABN.AS,20120803,3,3,3,3,3\r\nABN.AS,20120801,1,1,1,1,1\r\n"
        "ABN.AS,20120803,9,9,9,9,9\r\n";
    // The KBF file is checked to hold two 14-byte records, one per day, like the two ASCII lines.
    merge(QuoteFormat::Ascii, raw);
    merge(QuoteFormat::Kbf, raw);
    EXPECT_EQ(bytes(ascii()), "20120801,1,1,1,1,1\r\n20120803,9,9,9,9,9\r\n");
    EXPECT_EQ(bytes(folder("kbf") + "ABN_AS.kbf"),
              QByteArray("\x0c\x0c\x01\x00\x00\x01\x00\x00\x01\x00\x00\x00\x00\x01", 14) +
                  QByteArray("\x0c\x1c\x09\x00\x00\x09\x00\x00\x09\x00\x00\x00\x00\x09", 14));
}

// Stored lines need not be whole quotes: old1 stays because the history has no row for its day,
// while old2 and old3 are replaced. The shuffled days 4 to 6 land in order, and the last row is
// taken even without a line break.
TEST_F(HistoryMerge, OldAndNewLinesJoinOnePerDayInDateOrder) {
    put(ascii(), "20120801,old1\r\n20120802,old2\r\n20120803,old3\r\n");
    merge(QuoteFormat::Ascii,
          "ABN.AS,20120804,4,4,4,4,4\r\nABN.AS,20120802,2,2,2,2,2\r\n"
          "ABN.AS,20120806,6,6,6,6,6\r\nABN.AS,20120803,3,3,3,3,3\r\n"
          "ABN.AS,20120805,5,5,5,5,5");
    EXPECT_EQ(bytes(ascii()),
              "20120801,old1\r\n20120802,2,2,2,2,2\r\n20120803,3,3,3,3,3\r\n"
              "20120804,4,4,4,4,4\r\n20120805,5,5,5,5,5\r\n20120806,6,6,6,6,6\r\n");
}

TEST_F(HistoryMerge, ACatchUpThatRepeatsStoredDaysAddsTheNewOnes) {
    const QByteArray stored = "20120801,1,1,1,1,1\r\n20120802,2,2,2,2,2\r\n";
    put(ascii(), stored);
    merge(QuoteFormat::Ascii, "ABN.AS,20120802,2,2,2,2,2\r\nABN.AS,20120803,3,3,3,3,3\r\n");
    EXPECT_EQ(bytes(ascii()), stored + "20120803,3,3,3,3,3\r\n");
    // A history holding only a day already stored with the same values leaves the file as it was.
    merge(QuoteFormat::Ascii, "ABN.AS,20120801,1,1,1,1,1\r\n");
    EXPECT_EQ(bytes(ascii()), stored + "20120803,3,3,3,3,3\r\n");
    // A file with bare line feeds is written anew, every line ended by CR LF.
    put(ascii(), "20120801,1,1,1,1,1\n20120802,2,2,2,2,2\n");
    merge(QuoteFormat::Ascii, "ABN.AS,20120802,2,2,2,2,2\r\nABN.AS,20120803,3,3,3,3,3\r\n");
    EXPECT_EQ(bytes(ascii()), stored + "20120803,3,3,3,3,3\r\n");
}

// Every stored line ended by a bare LF gains its CR: the merged file outgrows the stored one
// and the history together.
TEST_F(HistoryMerge, ALongFileOfBareLineFeedsIsWrittenAnewWithCrLf) {
    // The loop runs day by day, so the 336 stored lines go through all twelve months for day 1,
    // then for day 2, and so on; expected runs month by month in date order.
    QByteArray stored, expected;
    for (int day = 1; day <= 28; ++day)
        for (int month = 1; month <= 12; ++month) {
            // For month 5 and day 15 this gives 20110000 + 500 + 15 = 20110515, the one day the
            // history replaces.
            const QByteArray date = QByteArray::number(20110000 + month * 100 + day);
            stored += date + ",9,9,9,9,9\n";
        }
    put(ascii(), stored);  // out of date order too
    merge(QuoteFormat::Ascii, "ABN.AS,20110515,1,1,1,1,1\r\n");
    for (int month = 1; month <= 12; ++month)
        for (int day = 1; day <= 28; ++day) {
            const QByteArray date = QByteArray::number(20110000 + month * 100 + day);
            expected += date + (date == "20110515" ? ",1,1,1,1,1\r\n" : ",9,9,9,9,9\r\n");
        }
    EXPECT_EQ(bytes(ascii()), expected);
}

TEST_F(HistoryMerge, AnAppendOnAFullDiskLeavesTheStoredFileByteForByte) {
    const QByteArray stored = "20120801,1,1,1,1,1\r\n20120802,2,2,2,2,2\r\n";
    // Each landed count is run on its own copy of the stored file; dialogs are cleared so exactly
    // one report is expected per run.
    for (qsizetype landed : {0, 5, 20, 25}) {
        dialogs().clear();
        put(ascii(), stored);
        {
            // The DiskFullAfter object lives only in this block, so it is gone before the file is
            // read back.
            DiskFullAfter full(0, landed);
            merge(QuoteFormat::Ascii,
                  "ABN.AS,20120802,2,2,2,2,2\r\nABN.AS,20120803,3,3,3,3,3\r\n"
                  "ABN.AS,20120804,4,4,4,4,4\r\n");
        }
        EXPECT_EQ(bytes(ascii()), stored) << landed;
        ASSERT_EQ(dialogs().shown().size(), 1u);
        EXPECT_EQ(dialogs().shown()[0].text,
                  "The file " + ascii() + " could not be written: Drive full");
    }
}

// Tracing the stored text: the header line, 0,junk and the empty line are dropped, 20120805,a
// gives way to the later 20120805,b, and 20120806 has no break, so it goes. The new 20120701 row
// comes first because it is older.
TEST_F(HistoryMerge, EdgesOfTheOldFile) {
    // Older than the first line, duplicate old days (the later wins), lines beginning with "<"
    // or "0," and empty lines dropped. A last line without its break is a cut write, however
    // whole it looks: it goes too (see the one-quote tests).
    put(ascii(), "<TICKER>,<DATE>\r\n20120805,a\r\n0,junk\r\n\r\n20120805,b\r\n20120806,6,6,6,6,6");
    merge(QuoteFormat::Ascii, "ABN.AS,20120701,1,1,1,1,1\r\n");
    EXPECT_EQ(bytes(ascii()), "20120701,1,1,1,1,1\r\n20120805,b\r\n");
    // An empty file takes the history.
    put(ascii(), "");
    merge(QuoteFormat::Ascii, "ABN.AS,20120701,1,1,1,1,1");
    EXPECT_EQ(bytes(ascii()), "20120701,1,1,1,1,1\r\n");
}

// badLine counts lines from one and is the number the dialog must name; the file's bytes must
// match content exactly afterwards.
TEST_F(HistoryMerge, AFileWithLinesOfAnotherLayoutIsLeftUntouchedAndReported) {
    const struct {
        QuoteFormat format;
        QString path;
        QByteArray content;
        int badLine;
    } cases[] = {
        {QuoteFormat::Ascii, ascii(), "Date,Open,High,Low,Close,Volume\r\n20120801,1,1,1,1,1\r\n",
         1},
        {QuoteFormat::Ascii, ascii(), "20120801,1,1,1,1,1\r\n2012-08-02,1,1,1,1,1\r\n", 2},
        {QuoteFormat::AdvancedGet, folder("get") + "ABN_AS.prn",
         "08/01/12,1,1,1,1,1,0\r\n8/2/2012,1\r\n", 2},
        {QuoteFormat::StockguruPrn, folder("stockguru") + "ABN_AS.prn",
         "   \r\nABN_AS;120801;1\r\n", 2},
    };
    for (const auto& c : cases) {
        dialogs().clear();
        put(c.path, c.content);
        merge(c.format, kThreeRows);
        EXPECT_EQ(bytes(c.path), c.content) << c.path.toStdString();
        ASSERT_EQ(dialogs().shown().size(), 1u);
        EXPECT_EQ(dialogs().shown()[0].text,
                  "The file " + c.path + " was left unchanged: its line " +
                      QString::number(c.badLine) + " is not a quote line this program writes");
    }
}

// In the two-digit layouts, 19 must sort before 20: 12/31/19 stays first and 01/02/20 is replaced
// by the history's 20200102 row. 20261214 goes after 12/11/26, and lines the history does not
// touch keep their text, such as a and c.
TEST_F(HistoryMerge, TwoDigitYearFilesMergeDaysSince2020) {
    put(folder("get") + "ABN_AS.prn", "12/31/19,a\r\n01/02/20,b\r\n12/11/26,c\r\n");
    put(folder("stockguru") + "ABN_AS.prn", "ABN_AS,D,191231,a\r\nABN_AS,D,200102,b\r\n");
    const QString history = "ABN.AS,20200102,2,2,2,2,2\r\nABN.AS,20261214,3,3,3,3,3\r\n";
    merge(QuoteFormat::AdvancedGet, history);
    merge(QuoteFormat::StockguruPrn, history);
    EXPECT_EQ(bytes(folder("get") + "ABN_AS.prn"),
              "12/31/19,a\r\n01/02/20,2,2,2,2,2,0\r\n12/11/26,c\r\n12/14/26,3,3,3,3,3,0\r\n");
    EXPECT_EQ(
        bytes(folder("stockguru") + "ABN_AS.prn"),
        "ABN_AS,D,191231,a\r\nABN_AS,D,200102,2,2,2,2,2,1\r\nABN_AS,D,261214,3,3,3,3,3,1\r\n");
}

// Rows dropped here: a blank symbol, date 0, only six fields and an empty line; the first and last
// rows remain.
TEST_F(HistoryMerge, RowsWithoutSymbolDateOrSevenFieldsAreSkipped) {
    merge(QuoteFormat::Ascii,
          "ABN.AS,20120801,1,1,1,1,1\r\n"
          " ,20120802,2,2,2,2,2\r\n"
          "ABN.AS,0,3,3,3,3,3\r\n"
          "ABN.AS,20120804,4,4,4,4\r\n"
          "\r\n"
          "ABN.AS,20120805,5,5,5,5,5\r\n");
    EXPECT_EQ(bytes(ascii()), "20120801,1,1,1,1,1\r\n20120805,5,5,5,5,5\r\n");
}

// The euro sign must come out as byte 0x80, its Windows-1252 code, and the lines ended by a bare
// LF or a lone CR come out ended by CR LF.
TEST_F(HistoryMerge, TextOutsideAsciiAndBareLineFeedsKeepTheirWindows1252Bytes) {
    const QString text = QStringLiteral(
        "ABN.AS,20120801,1,1.5,0.5,1.25,1\u20ac\nABN.AS,20120802,2,2,2,2,2\r\n"
        "ABN.AS,20120803,3,3,3,3,3\r");
    merge(QuoteFormat::Ascii, text);
    EXPECT_EQ(bytes(ascii()),
              "20120801,1,1.5,0.5,1.25,1\x80\r\n20120802,2,2,2,2,2\r\n20120803,3,3,3,3,3\r\n");
    // With long Stockguru names on, the name given to merge is used both as the file name and as
    // each line's symbol, É written as byte 0xC9.
    data::editSettings([&](data::Settings& s) { s.stockguruLongNames = true; });
    merge(QuoteFormat::StockguruPrn, text, QStringLiteral("\u00c9mile"));
    EXPECT_EQ(bytes(folder("stockguru") + "\u00c9mile.prn"),
              "\xc9mile,D,120801,1,1.5,0.5,1.25,1\x80,1\r\n\xc9mile,D,120802,2,2,2,2,2,1\r\n"
              "\xc9mile,D,120803,3,3,3,3,3,1\r\n");
}

// With the flag set before any merge, the stored ASCII line stays and neither Stockguru nor KBF
// gets a file.
TEST_F(HistoryMerge, TheStopFlagWritesNothing) {
    put(ascii(), "20120801,old\r\n");
    runState.stopDownload = true;
    merge(QuoteFormat::Ascii, kThreeRows);
    merge(QuoteFormat::StockguruPrn, kThreeRows);
    merge(QuoteFormat::Kbf, kThreeRows);
    EXPECT_EQ(bytes(ascii()), "20120801,old\r\n");
    EXPECT_TRUE(filesIn("stockguru").isEmpty());
    EXPECT_TRUE(filesIn("kbf").isEmpty());
}

// A stop during a long history is seen at the next line, a line that is no row too: after the
// last row the text file is written only when no line follows.
TEST_F(HistoryMerge, AStopDuringAHistoryIsSeenAtTheNextLine) {
    // 256 rows with dates from 20120101 upward, one more than a row count the writer yields at,
    // per the comment below.
    QString rows;
    for (int day = 0; day < 256; ++day)
        rows += QStringLiteral("ABN.AS,%1,1,1,1,1,1\r\n").arg(20120101 + day);
    // With nothing after the rows the file must be written; with a trailing non-row line the stop
    // is seen there and nothing is written.
    for (const auto& [after, written] : {std::pair{"", true}, std::pair{"no row\r\n", false}}) {
        // The file is removed so that its existence shows only what this pass wrote.
        QFile::remove(ascii());
        // The previous pass left the flag set by its timer, so it is cleared first.
        runState.stopDownload = false;
        // The writer lets the event loop run after every 256 rows: the stop comes then.
        QTimer::singleShot(0, [this] { runState.stopDownload = true; });
        merge(QuoteFormat::Ascii, rows + QLatin1String(after));
        EXPECT_EQ(QFile::exists(ascii()), written) << after;
    }
}

// A record for 20120802 is stored first; the history's row for that day must replace it, giving
// three records in date order, although the rows arrive out of order.
TEST_F(HistoryMerge, KbfTakesEveryRowAsARecordInDateOrder) {
    ASSERT_TRUE(
        writeKbfRecord(folder("kbf") + "ABN_AS.kbf", *makeKbfRecord(u"20120802", 9, 9, 9, 9)).ok());
    merge(QuoteFormat::Kbf,
          "ABN.AS,20120803,3,3,3,3,300\r\nABN.AS,20120801,1,1,1,1,100\r\n"
          "ABN.AS,20120802,2,2.5,1.5,2.25,200\r\n");
    const QByteArray expected =
        QByteArray("\x0c\x0c\x01\x00\x00\x01\x00\x00\x01\x00\x00\x00\x00\x64", 14) +
        QByteArray("\x0c\x14\x02\x00\x80\x01\x00\x80\x02\x00\x40\x00\x00\xc8", 14) +
        QByteArray("\x0c\x1c\x03\x00\x00\x03\x00\x00\x03\x00\x00\x01\x00\x2c", 14);
    EXPECT_EQ(bytes(folder("kbf") + "ABN_AS.kbf"), expected);
}

TEST_F(HistoryMerge, LongNamesAndPrnSymbols) {
    // The symbol PRN.AS gives the file name PR1_AS, not PRN_AS.
    merge(QuoteFormat::Ascii, "PRN.AS,20120801,1,1,1,1,1\r\n");
    EXPECT_EQ(filesIn("ascii"), QStringList{"PR1_AS.asc"});
    data::editSettings([&](data::Settings& s) { s.stockguruLongNames = true; });
    merge(QuoteFormat::StockguruPrn, "ABN.AS,20120801,1,1,1,1,1\r\n", "AlphaOmega");
    EXPECT_EQ(bytes(folder("stockguru") + "AlphaOmega.prn"), "AlphaOmega,D,120801,1,1,1,1,1,1\r\n");
}

}  // namespace
