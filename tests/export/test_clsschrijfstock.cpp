#include <QFile>

#include "data/errorlog.h"
#include "export/bulkfiles.h"
#include "export/clsschrijfstock.h"
#include "export/kbf.h"
#include "exportenv.h"

using namespace xport;

namespace {

struct Quote {
    const char* date;
    const char* close;
};

class OneQuote : public ExportEnv {
  protected:
    // Sets the properties in the order the current-quote run sets them, then merges.
    void write(QuoteFormat format, const QString& symbol, const char* date,
               const char* close = "12.3", const QString& name = "ABN AMRO",
               data::RunState* run = nullptr) {
        clsschrijfstock w;
        w.setRun(run);
        w.schrijfascii(format == QuoteFormat::Ascii);
        w.schrijfkbf(format == QuoteFormat::Kbf);
        w.schrijfGET(format == QuoteFormat::AdvancedGet);
        w.tname(name);
        w.ticker(symbol);
        w.tDate(QString::fromLatin1(date));
        w.topen("12.10");
        w.thigh("12.5");
        w.tlow("12,05");
        w.tclose(QString::fromLatin1(close));
        w.tvolume("1234567");
        w.go();
    }
    QString ascii() const { return folder("ascii") + "ABN_AS.asc"; }
};

TEST_F(OneQuote, ANewFileHoldsOneLineOfItsLayout) {
    const struct {
        QuoteFormat format;
        const char* folder;
        const char* file;
        const char* content;
    } cases[] = {
        {QuoteFormat::StockguruPrn, "stockguru", "ABN_AS.prn",
         "ABN_AS,D,120827,12.10,12.5,12.05,12.3,1234567,1\r\n"},
        {QuoteFormat::Ascii, "ascii", "ABN_AS.asc", "20120827,12.10,12.5,12.05,12.3,1234567\r\n"},
        {QuoteFormat::AdvancedGet, "get", "ABN_AS.prn",
         "08/27/12,12.10,12.5,12.05,12.3,1234567,0\r\n"},
    };
    for (const auto& c : cases) {
        write(c.format, "ABN.AS", "20120827");
        EXPECT_EQ(bytes(folder(c.folder) + c.file), QByteArray(c.content)) << c.file;
    }
    write(QuoteFormat::Kbf, "ABN.AS", "20120827");
    EXPECT_EQ(bytes(folder("kbf") + "ABN_AS.kbf").size(), kKbfRecordSize);
    EXPECT_TRUE(dialogs().shown().empty());
}

TEST_F(OneQuote, DateZeroWritesNothing) {
    write(QuoteFormat::Ascii, "ABN.AS", "0");
    write(QuoteFormat::Ascii, "ABN.AS", "N/A");
    EXPECT_TRUE(filesIn("ascii").isEmpty());
    EXPECT_TRUE(dialogs().shown().empty());
}

TEST_F(OneQuote, MergesByDateInEveryTextFormat) {
    // Days written out of order end up ascending, one line per day, the latest quote of a
    // day in place of the earlier one.
    const struct {
        QuoteFormat format;
        QString file;
        const char* expected;
    } cases[] = {
        {QuoteFormat::Ascii, folder("ascii") + "ABN_AS.asc",
         "20120801,12.10,12.5,12.05,1,1234567\r\n"
         "20120802,12.10,12.5,12.05,2,1234567\r\n"
         "20120803,12.10,12.5,12.05,33,1234567\r\n"
         "20120806,12.10,12.5,12.05,6,1234567\r\n"},
        {QuoteFormat::StockguruPrn, folder("stockguru") + "ABN_AS.prn",
         "ABN_AS,D,120801,12.10,12.5,12.05,1,1234567,1\r\n"
         "ABN_AS,D,120802,12.10,12.5,12.05,2,1234567,1\r\n"
         "ABN_AS,D,120803,12.10,12.5,12.05,33,1234567,1\r\n"
         "ABN_AS,D,120806,12.10,12.5,12.05,6,1234567,1\r\n"},
        {QuoteFormat::AdvancedGet, folder("get") + "ABN_AS.prn",
         "08/01/12,12.10,12.5,12.05,1,1234567,0\r\n"
         "08/02/12,12.10,12.5,12.05,2,1234567,0\r\n"
         "08/03/12,12.10,12.5,12.05,33,1234567,0\r\n"
         "08/06/12,12.10,12.5,12.05,6,1234567,0\r\n"},
    };
    for (const auto& c : cases) {
        write(c.format, "ABN.AS", "20120803", "3");
        write(c.format, "ABN.AS", "20120806", "6");   // newer: appended
        write(c.format, "ABN.AS", "20120801", "1");   // older than all: first
        write(c.format, "ABN.AS", "20120802", "2");   // between: after the earlier day
        write(c.format, "ABN.AS", "20120803", "33");  // same day: replaced
        EXPECT_EQ(bytes(c.file), QByteArray(c.expected)) << c.file.toStdString();
    }
}

TEST_F(OneQuote, DaysSince2020KeepTheirPlaceInTwoDigitYearFormats) {
    // A fixed 00-19 pivot read 2021 and 2026 as 1921 and 1926: a same-day quote was appended
    // a second time instead of replacing its line.
    for (QuoteFormat format : {QuoteFormat::AdvancedGet, QuoteFormat::StockguruPrn}) {
        write(format, "X", "20211231", "1");
        write(format, "X", "20261211", "2");
        write(format, "X", "20261211", "3");
        write(format, "X", "20240102", "4");
    }
    EXPECT_EQ(bytes(folder("get") + "X.prn"),
              "12/31/21,12.10,12.5,12.05,1,1234567,0\r\n"
              "01/02/24,12.10,12.5,12.05,4,1234567,0\r\n"
              "12/11/26,12.10,12.5,12.05,3,1234567,0\r\n");
    EXPECT_EQ(bytes(folder("stockguru") + "X.prn"),
              "X,D,211231,12.10,12.5,12.05,1,1234567,1\r\n"
              "X,D,240102,12.10,12.5,12.05,4,1234567,1\r\n"
              "X,D,261211,12.10,12.5,12.05,3,1234567,1\r\n");
}

TEST_F(OneQuote, AFileOfBareLineFeedsOrWithAnEmptyLastLine) {
    put(ascii(), "20120801,1,1,1,1,1\n20120803,3,3,3,3,3\n");
    write(QuoteFormat::Ascii, "ABN.AS", "20120802", "2");  // a rewrite ends every line
    EXPECT_EQ(bytes(ascii()),
              "20120801,1,1,1,1,1\r\n20120802,12.10,12.5,12.05,2,1234567\r\n"
              "20120803,3,3,3,3,3\r\n");

    put(ascii(), "20120803,3,3,3,3,3\r\n\r\n");  // the empty line reads as an early day
    write(QuoteFormat::Ascii, "ABN.AS", "20120802", "2");
    EXPECT_EQ(bytes(ascii()), "20120803,3,3,3,3,3\r\n\r\n20120802,12.10,12.5,12.05,2,1234567\r\n");

    put(ascii(), "");  // an empty file takes the line as its first
    write(QuoteFormat::Ascii, "ABN.AS", "20120802", "2");
    EXPECT_EQ(bytes(ascii()), "20120802,12.10,12.5,12.05,2,1234567\r\n");
}

// A last line cut off while it was written (in its date, among its prices, after a field's
// comma, inside its last number, or between the CR and the LF of its break): the next quote and
// the next history find the file mended first, a line without its break dropped with a log line
// naming the file, a line that lost only its LF kept whole. Every line this program writes ends
// with CR LF, so a last line without one is cut, however whole it looks. Never a message, never
// the cut text inside the data.
TEST_F(OneQuote, ACutLastLineNeverStaysInsideTheData) {
    const QString prn = folder("stockguru") + "ABN_AS.prn", get = folder("get") + "ABN_AS.prn";
    const struct {
        QuoteFormat format;
        QString path;
        QByteArray first;  // a whole line before the last
        const char* last;
        bool kept;
        QByteArray quote, history;  // the line each path writes for 3 August
    } cases[] = {
        {QuoteFormat::Ascii, ascii(), "20120801,1,1,1,1,1\r\n", "2012", false,
         "20120803,12.10,12.5,12.05,12.3,1234567\r\n", "20120803,3,3,3,3,3\r\n"},
        {QuoteFormat::Ascii, ascii(), "20120801,1,1,1,1,1\r\n", "20120802,2,2", false,
         "20120803,12.10,12.5,12.05,12.3,1234567\r\n", "20120803,3,3,3,3,3\r\n"},
        {QuoteFormat::Ascii, ascii(), "20120801,1,1,1,1,1\r\n", "20120802,2,2,2,2,", false,
         "20120803,12.10,12.5,12.05,12.3,1234567\r\n", "20120803,3,3,3,3,3\r\n"},
        {QuoteFormat::Ascii, ascii(), "20120801,1,1,1,1,1\r\n", "20120802,2,2,2,10.50,1", false,
         "20120803,12.10,12.5,12.05,12.3,1234567\r\n", "20120803,3,3,3,3,3\r\n"},
        {QuoteFormat::Ascii, ascii(), "", "20120802,2,2,2,10.50,1", false,
         "20120803,12.10,12.5,12.05,12.3,1234567\r\n", "20120803,3,3,3,3,3\r\n"},
        {QuoteFormat::Ascii, ascii(), "20120801,1,1,1,1,1\r\n", "20120802,2,2,2,2,2\r", true,
         "20120803,12.10,12.5,12.05,12.3,1234567\r\n", "20120803,3,3,3,3,3\r\n"},
        {QuoteFormat::StockguruPrn, prn, "ABN_AS,D,120801,1,1,1,1,1,1\r\n",
         "ABN_AS,D,120802,2,2,2,10.50,2,1", false,
         "ABN_AS,D,120803,12.10,12.5,12.05,12.3,1234567,1\r\n", "ABN_AS,D,120803,3,3,3,3,3,1\r\n"},
        {QuoteFormat::AdvancedGet, get, "08/01/12,1,1,1,1,1,0\r\n", "08/02/12,2,2,2,10.50,2,0",
         false, "08/03/12,12.10,12.5,12.05,12.3,1234567,0\r\n", "08/03/12,3,3,3,3,3,0\r\n"},
    };
    data::editSettings([](data::Settings& s) { s.logToFile = 1; });
    for (const auto& c : cases) {
        for (const bool wholeHistory : {false, true}) {
            const std::string what = std::string(c.last) + (wholeHistory ? " history" : " quote");
            QFile::remove(data::logFilePath());
            put(c.path, c.first + c.last);
            if (wholeHistory) {
                clsschrijfstock w;
                w.schrijfascii(c.format == QuoteFormat::Ascii);
                w.schrijfGET(c.format == QuoteFormat::AdvancedGet);
                w.tname("ABN AMRO");
                w.raw("ABN.AS,20120803,3,3,3,3,3\r\n");
                w.goraw();
            } else {
                write(c.format, "ABN.AS", "20120803");
            }
            QByteArray kept = c.last;
            kept.replace("\r", "\r\n");
            EXPECT_EQ(bytes(c.path), c.first + (c.kept ? kept : QByteArray()) +
                                         (wholeHistory ? c.history : c.quote))
                << what;
            EXPECT_EQ(logText().contains(("cut last line dropped from " + c.path).toLower()),
                      !c.kept)
                << what;
            EXPECT_TRUE(dialogs().shown().empty()) << what;
        }
    }
}

// A rewrite killed before its rename leaves its write-aside file beside the file, and appends
// to that file never remove it. A run's first write into a folder removes those whose writers
// have gone, of whichever file; one of a running process stays. Once per run and folder: one
// left later waits for the next run.
TEST_F(OneQuote, ARunsFirstWriteIntoAFolderRemovesStaleWriteAsideFiles) {
    const QString gone = QString::number(goneProcessId());
    const QString killed = folder("ascii") + "KPN.asc.new" + gone + "-0";
    const QString running = folder("ascii") + "KPN.asc.new1-0";
    put(killed, QByteArray(100000, 'x'));
    put(running, "still being written");

    data::RunState run;
    write(QuoteFormat::Ascii, "ABN.AS", "20120801", "1", "ABN AMRO", &run);
    EXPECT_FALSE(QFile::exists(killed));
    EXPECT_TRUE(QFile::exists(running));
    put(killed, "left during the run");
    write(QuoteFormat::Ascii, "ABN.AS", "20120802", "2", "ABN AMRO", &run);
    EXPECT_TRUE(QFile::exists(killed));

    // The next run's history into the same folder.
    data::RunState next;
    clsschrijfstock history;
    history.setRun(&next);
    history.schrijfascii(true);
    history.tname("ABN AMRO");
    history.raw("ABN.AS,20120803,3,3,3,3,3\r\n");
    history.goraw();
    EXPECT_FALSE(QFile::exists(killed));
    EXPECT_TRUE(QFile::exists(running));
    EXPECT_EQ(bytes(ascii()),
              "20120801,12.10,12.5,12.05,1,1234567\r\n20120802,12.10,12.5,12.05,2,1234567\r\n"
              "20120803,3,3,3,3,3\r\n");

    // KBF records, and the run's bulk files in the program folder (where a start killed while
    // it wrote the workbook template left its file).
    const QString kbfAside = folder("kbf") + "KPN.kbf.new" + gone + "-1";
    const QString bulkAside = programFolder() + "/excel.vkr.new" + gone + "-0";
    put(kbfAside, "half");
    put(bulkAside, "half");
    data::RunState third;
    write(QuoteFormat::Kbf, "ABN.AS", "20120803", "3", "ABN AMRO", &third);
    EXPECT_FALSE(QFile::exists(kbfAside));
    ASSERT_TRUE(startBulkFiles(third, BulkWriter::History));
    closeBulkFiles(third, BulkFamily::History);
    EXPECT_FALSE(QFile::exists(bulkAside));
    EXPECT_TRUE(dialogs().shown().empty());
}

TEST_F(OneQuote, AHeaderLineStaysFirst) {
    put(ascii(), "Date,Open,High,Low,Close,Volume\r\n20120803,3,3,3,3,3\r\n");
    write(QuoteFormat::Ascii, "ABN.AS", "20120801", "1");
    EXPECT_EQ(bytes(ascii()),
              "Date,Open,High,Low,Close,Volume\r\n"
              "20120801,12.10,12.5,12.05,1,1234567\r\n20120803,3,3,3,3,3\r\n");
}

TEST_F(OneQuote, FileNames) {
    write(QuoteFormat::Ascii, "PRN.AS", "20120827");
    write(QuoteFormat::Ascii, "A?B", "20120827");
    write(QuoteFormat::Ascii, "Prn.X", "20120827");
    EXPECT_EQ(filesIn("ascii"), (QStringList{"AB.asc", "PR1_AS.asc", "Prn_X.asc"}));

    clsschrijfstock w;
    w.ticker("PRN.AS");
    w.tDate("20120827");
    w.go();
    EXPECT_EQ(w.tickerText(), "PR1_AS");  // the replaced form is kept
}

TEST_F(OneQuote, LongNamesUseTheReducedSecurityName) {
    data::editSettings([&](data::Settings& s) {
        s.asciiLongNames = true;
        s.stockguruLongNames = true;
    });
    write(QuoteFormat::Ascii, "ABN.AS", "20120827", "12.3", "Alpha & Omega N.V.");
    write(QuoteFormat::StockguruPrn, "ABN.AS", "20120827", "12.3", "Alpha & Omega N.V.");
    EXPECT_EQ(filesIn("ascii"), QStringList{"AlphaOmegaNV.asc"});
    EXPECT_EQ(bytes(folder("stockguru") + "AlphaOmegaNV.prn"),
              "AlphaOmegaNV,D,120827,12.10,12.5,12.05,12.3,1234567,1\r\n");
}

TEST_F(OneQuote, NamesFromOutsideNeverLeaveTheFolderOrMakeAnEmptyName) {
    write(QuoteFormat::Ascii, "../../evil", "20120827");
    write(QuoteFormat::StockguruPrn, "..\\x,y\r\n", "20120827");
    EXPECT_EQ(filesIn("ascii"), QStringList{"____evil.asc"});
    EXPECT_EQ(bytes(folder("stockguru") + "__xy.prn"),
              "__xy,D,120827,12.10,12.5,12.05,12.3,1234567,1\r\n");
    data::editSettings([&](data::Settings& s) { s.asciiLongNames = true; });
    write(QuoteFormat::Ascii, "ABN.AS", "20120828", "1", "---");  // nothing left of the name
    EXPECT_EQ(filesIn("ascii"), QStringList{"____evil.asc"});
    EXPECT_TRUE(dialogs().shown().empty());
}

TEST_F(OneQuote, AKbfFileWithABrokenRecordIsReportedAndKept) {
    put(folder("kbf") + "ABN_AS.kbf", QByteArray(15, 'x'));
    write(QuoteFormat::Kbf, "ABN.AS", "20120827");
    ASSERT_EQ(dialogs().shown().size(), 1u);
    EXPECT_EQ(dialogs().shown()[0].text, "The file " + folder("kbf") + "ABN_AS.kbf is corrupt");
    EXPECT_EQ(dialogs().shown()[0].title, "Velkaron");
    EXPECT_EQ(bytes(folder("kbf") + "ABN_AS.kbf"), QByteArray(15, 'x'));
}

TEST_F(OneQuote, AFailedAppendIsReportedNotLostSilently) {
    QFile::link("/dev/full", ascii());  // every write fails as on a full disk
    write(QuoteFormat::Ascii, "ABN.AS", "20120827");
    ASSERT_EQ(dialogs().shown().size(), 1u);
    EXPECT_TRUE(
        dialogs().shown()[0].text.startsWith("The file " + ascii() + " could not be written"));
}

}  // namespace
