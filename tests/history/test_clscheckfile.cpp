/*
 * Checks how clsCheckFile finds the last quote date of a symbol: after yTicker, yName and
 * startCheck(), it sets startDate to a date written as yyyymmdd and sets noData when none is
 * found. The CheckFile fixture points the ASCII, Stockguru and Advanced GET folders into the
 * temporary tree, and each test turns on only the formats it wants. Across the enabled formats the
 * earliest last date wins, and an enabled format without a dated file gives noData. Files must
 * carry the names the quote writer gives them, and CheckMetaStock adds intraday security folders
 * to the search.
 */
#include <QDir>
#include <QFile>

#include "../export/metastockenv.h"
#include "data/globals.h"
#include "export/clsschrijfstock.h"
#include "history/clscheckfile.h"

namespace {

using history::clsCheckFile;
using xport::QuoteFormat;

// Per-symbol export folders in the temporary tree; only the formats a test switches on count.
class CheckFile : public TestEnv {
  protected:
    // Each of the three format folders lives under dir_, and the application title is set for the
    // run.
    void SetUp() override {
        TestEnv::SetUp();
        data::Globals& g = data::g();
        data::editSettings([&](data::Settings& v) {
            v.folderAscii = folder("ascii");
            v.folderStockguru = folder("stockguru");
            v.folderAdvancedGet = folder("get");
            v.logToFile = -1;
        });
        g.appTitle = "Velkaron";
    }

    // Returns the folder path with a trailing slash and creates it, so it serves both to build
    // file paths and to recreate a folder after removal.
    QString folder(const QString& name) {
        const QString path = dir_.filePath(name) + QLatin1Char('/');
        QDir().mkpath(path);
        return path;
    }

    // A failed open ends only this helper, not the calling test, and nothing is written.
    static void put(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
        f.write(bytes);
    }

    // Runs one check on a fresh object and returns it so startDate and noData can be read.
    static clsCheckFile check(const QString& symbol, const QString& name = {}) {
        clsCheckFile c;
        c.yTicker = symbol;
        c.yName = name;
        c.startCheck();
        return c;
    }
};

TEST_F(CheckFile, LastDateOfEachFormatsFile) {
    using data::Settings;
    struct Case {
        const char* what;
        bool data::Settings::*format;
        const char* file;  // in the format's folder; nullptr: none
        QByteArray text;
        // The file's content; for the missing-file case it is empty and never written.
        const char* startDate;  // "" with noData
    };
    // The test clock stands in 2041: two-digit years up to 42 are this century, 43 on the last.
    const Case cases[] = {
        {"ascii", &Settings::useAscii, "IBM.asc", "20120820,1,2,3,4,5\r\n20120824,1,2,3,4,5\r\n",
         "20120824"},
        {"ascii without a final line break", &Settings::useAscii, "IBM.asc", "20120824,1,2,3,4,5",
         "20120824"},
        {"stockguru this century", &Settings::useStockguru, "IBM.prn",
         "IBM,D,120824,1,2,3,4,5,1\r\n", "20120824"},
        {"stockguru 2025, not 1925", &Settings::useStockguru, "IBM.prn",
         "IBM,D,250103,1,2,3,4,5,1\r\n", "20250103"},
        {"stockguru last century", &Settings::useStockguru, "IBM.prn",
         "IBM,D,991231,1,2,3,4,5,1\r\n", "19991231"},
        {"stockguru next year", &Settings::useStockguru, "IBM.prn", "IBM,D,420102,1,2,3,4,5,1\r\n",
         "20420102"},
        {"stockguru past next year", &Settings::useStockguru, "IBM.prn",
         "IBM,D,430102,1,2,3,4,5,1\r\n", "19430102"},
        {"advanced get this century", &Settings::useAdvancedGet, "IBM.prn",
         "08/24/12,1,2,3,4,5,0\r\n", "20120824"},
        {"advanced get 2030", &Settings::useAdvancedGet, "IBM.prn", "01/02/30,1,2,3,4,5,0\r\n",
         "20300102"},
        {"advanced get last century", &Settings::useAdvancedGet, "IBM.prn",
         "12/31/99,1,2,3,4,5,0\r\n", "19991231"},
        {"a trailing line that is no quote", &Settings::useAscii, "IBM.asc",
         "20120824,1,2,3,4,5\r\nend of data\r\n\r\n", "20120824"},
        {"a field that reads as no day", &Settings::useAscii, "IBM.asc",
         "20120824,1,2,3,4,5\r\n20121340,1,2,3,4,5\r\n", "20120824"},
        {"header only", &Settings::useAscii, "IBM.asc",
         "<DTYYYYMMDD>,<OPEN>,<HIGH>,<LOW>,<CLOSE>,<VOL>\r\n", ""},
        {"short first fields only", &Settings::useAscii, "IBM.asc", "2012,1\r\n", ""},
        {"empty file", &Settings::useStockguru, "IBM.prn", "", ""},
        {"missing file", &Settings::useAdvancedGet, nullptr, "", ""},
    };
    // Each case turns on its own format alone, so a file from another format cannot take part.
    for (const Case& c : cases) {
        data::editSettings([&](data::Settings& v) {
            v.useAscii = v.useStockguru = v.useAdvancedGet = v.useMetastock = false;
            v.*c.format = true;
        });
        // Removing all three folders first keeps the previous case's file from being read.
        for (const char* f : {"ascii", "stockguru", "get"}) QDir(folder(f)).removeRecursively();
        const QString where = c.format == &Settings::useAscii       ? folder("ascii")
                              : c.format == &Settings::useStockguru ? folder("stockguru")
                                                                    : folder("get");
        if (c.file) put(where + c.file, c.text);
        const clsCheckFile result = check("IBM");
        EXPECT_EQ(result.startDate, c.startDate) << c.what;
        // noData must be set exactly when startDate is empty.
        EXPECT_EQ(result.noData, std::string(c.startDate).empty()) << c.what;
    }
}

TEST_F(CheckFile, TheEarliestFormatWinsAndAMissingOneMeansNoData) {
    const data::Settings& g = data::settings();
    data::editSettings([&](data::Settings& s) { s.useAscii = s.useStockguru = true; });
    // ASCII holds 20120824 and Stockguru 20120820, so the earlier 20120820 wins.
    put(g.folderAscii + "IBM.asc", "20120824,1,2,3,4,5\r\n");
    put(g.folderStockguru + "IBM.prn", "IBM,D,120820,1,2,3,4,5,1\r\n");
    clsCheckFile both = check("IBM");
    EXPECT_EQ(both.startDate, "20120820");
    EXPECT_FALSE(both.noData);

    data::editSettings([&](data::Settings& s) {
        // With Advanced GET on but no file for it, the result is noData even though the other two
        // hold dates.
        s.useAdvancedGet = true;  // no file of it
    });
    clsCheckFile missing = check("IBM");
    EXPECT_EQ(missing.startDate, "");
    EXPECT_TRUE(missing.noData);

    // A file without any dated line is no data either, whatever the others hold.
    data::editSettings([&](data::Settings& s) { s.useAdvancedGet = false; });
    // Advanced GET is off again, and Stockguru now holds only a header, so that file alone makes
    // noData.
    put(g.folderStockguru + "IBM.prn", "Symbol,Per,Date\r\n");
    EXPECT_TRUE(check("IBM").noData);
}

TEST_F(CheckFile, FilesAreNamedAsTheWritersNameThem) {
    const data::Settings& g = data::settings();
    struct Case {
        const char* symbol;
        const char* name;
        bool asciiLongNames;
        const char* asciiFile;
        const char* stockguruFile;
    };
    // "." becomes "_" and "?" goes, "prn" is renamed pr1, "/" and ":" are dropped, and long ASCII
    // names come from the name without spaces or punctuation.
    const Case cases[] = {
        {"AB.C?D", "", false, "AB_CD.asc", "AB_CD.prn"},
        {"prn.L", "", false, "pr1_L.asc", "pr1_L.prn"},
        {"A/B:C", "", false, "ABC.asc", "ABC.prn"},
        {"IBM", "Intl. Business: Machines", true, "IntlBusinessMachines.asc", "IBM.prn"},
    };
    data::editSettings([&](data::Settings& s) { s.useAscii = s.useStockguru = true; });
    for (const Case& c : cases) {
        data::editSettings([&](data::Settings& s) { s.asciiLongNames = c.asciiLongNames; });
        put(g.folderAscii + c.asciiFile, "20120824,1,2,3,4,5\r\n");
        // The Stockguru date 20120823 is earlier than the ASCII 20120824, so it is the expected
        // result for every case.
        put(g.folderStockguru + c.stockguruFile, "X,D,120823,1,2,3,4,5,1\r\n");
        clsCheckFile r = check(c.symbol, c.name);
        EXPECT_EQ(r.startDate, "20120823") << c.symbol;
        EXPECT_FALSE(r.noData) << c.symbol;
    }
}

TEST_F(CheckFile, FindsWhatTheQuoteWriterWrote) {
    const data::Settings& g = data::settings();
    const char* const symbol = "BRK/B.prn?";
    const char* const name = "Berkshire: \"B\" shares";
    // Every format is tried with short and long names, with the folders emptied and recreated each
    // time.
    for (const bool longNames : {false, true}) {
        for (const QuoteFormat format :
             {QuoteFormat::Ascii, QuoteFormat::StockguruPrn, QuoteFormat::AdvancedGet}) {
            data::editSettings([&](data::Settings& s) {
                s.useAscii = format == QuoteFormat::Ascii;
                s.useStockguru = format == QuoteFormat::StockguruPrn;
                s.useAdvancedGet = format == QuoteFormat::AdvancedGet;
                s.asciiLongNames = s.stockguruLongNames = s.advancedGetLongNames = longNames;
            });
            for (const char* f : {"ascii", "stockguru", "get"}) {
                QDir(folder(f)).removeRecursively();
                folder(f);
            }
            // Two days are written through the quote writer, so the check must find the later one
            // under the writer's file name.
            for (const char* day : {"20250102", "20250103"}) {
                xport::clsschrijfstock w;
                w.schrijfascii(g.useAscii);
                w.schrijfGET(g.useAdvancedGet);
                w.ticker(symbol);
                w.tname(name);
                w.tDate(day);
                w.topen("1");
                w.thigh("2");
                w.tlow("0.5");
                w.tclose("1.5");
                w.tvolume("100");
                w.go();
            }
            clsCheckFile r = check(symbol, name);
            EXPECT_EQ(r.startDate, "20250103") << static_cast<int>(format) << longNames;
            EXPECT_FALSE(r.noData);
        }
    }
}

TEST_F(CheckFile, ReadsBackwardsPastLongTails) {
    const data::Settings& g = data::settings();
    data::editSettings([&](data::Settings& s) { s.useAscii = true; });
    QByteArray text;
    // Twenty-eight dated lines from 20120201 to 20120228.
    for (int day = 1; day <= 28; ++day)
        text += QByteArray("201202") + QByteArray::number(day).rightJustified(2, '0') +
                ",1,2,3,4,5\r\n";
    // A tail of foreign lines several blocks long, one of them longer than any quote line.
    for (int i = 0; i < 400; ++i) text += "not a quote line at all\r\n";
    text += QByteArray(10000, 'x') + "\r\n";
    // The tail ends in many short lines after one 10000-byte line, so a backward search must step
    // past all of them to reach 20120228.
    for (int i = 0; i < 300; ++i) text += "-\r\n";
    put(g.folderAscii + "IBM.asc", text);
    EXPECT_EQ(check("IBM").startDate, "20120228");

    // A file that is one overlong line before its only dated line... and after it.
    put(g.folderAscii + "IBM.asc",
        QByteArray(9000, 'y') + "\r\n20120301,1,2,3,4,5\r\n" + QByteArray(9000, 'z'));
    EXPECT_EQ(check("IBM").startDate, "20120301");
}

TEST_F(CheckFile, AMissingFolderOrUnreadableFileIsNoDataWithALogLine) {
    const data::Settings& g = data::settings();
    data::editSettings([&](data::Settings& s) { s.useAscii = true; });
    // A folder whose path runs through a file: no folder can be there, also for root.
    put(dir_.filePath("plain"), "x");
    data::editSettings(
        [&](data::Settings& s) { s.folderAscii = dir_.filePath("plain") + "/ascii/"; });
    clsCheckFile gone = check("IBM");
    EXPECT_TRUE(gone.noData);
    EXPECT_EQ(gone.startDate, "");
    EXPECT_TRUE(logText().contains("folder missing")) << logText().toStdString();

    // A file the system refuses to read: a write-only kernel attribute, refused to root too,
    // or where there is none a file without read permission.
    data::editSettings([&](data::Settings& s) { s.folderAscii = folder("ascii"); });
    // Either a symbolic link to a write-only kernel file or a file with only owner write
    // permission; as root the second would still be readable, so the test is skipped.
    const QString file = g.folderAscii + "IBM.asc";
    const QString writeOnly = "/sys/bus/pci/rescan";
    if (QFile::exists(writeOnly)) {
        ASSERT_TRUE(QFile::link(writeOnly, file));
    } else if (!runsAsRoot()) {
        put(file, "20120824,1,2,3,4,5\r\n");
        QFile(file).setPermissions(QFileDevice::WriteOwner);
    } else {
        GTEST_SKIP() << "as root without a write-only attribute no file refuses reading";
    }
    clsCheckFile unreadable = check("IBM");
    EXPECT_TRUE(unreadable.noData);
    EXPECT_TRUE(logText().contains("file not read")) << logText().toStdString();
}

// ---- MetaStock ---------------------------------------------------------------------------------

class CheckMetaStock : public MetaStockEnv {
  protected:
    // The ASCII folder is set up alongside the MetaStock folders from MetaStockEnv so the last
    // test can turn ASCII on.
    void SetUp() override {
        MetaStockEnv::SetUp();
        data::editSettings(
            [&](data::Settings& s) { s.folderAscii = dir_.filePath("ascii") + "/"; });
        QDir().mkpath(data::settings().folderAscii);
    }
};

TEST_F(CheckMetaStock, TheEarliestLastDateOverTheFoldersThatHoldTheSymbol) {
    // The last dates are 20240105 in a and 20240103 in b; the earliest, 20240103, is expected.
    const QString a = folder("a"), b = folder("b");
    addSecurity(a, "AB.CD", "Ab", {20231229, 20240105});
    addSecurity(b, "AB.CD", "Ab", {20231228, 20240103});
    addSecurity(a, "EMPTY", "Empty");
    rebuildTable();

    clsCheckFile held;
    held.yTicker = "AB.C?D";  // "?" goes for the MetaStock symbol, "." stays
    held.startCheck();
    EXPECT_EQ(held.startDate, "20240103");
    EXPECT_FALSE(held.noData);
    // startCheck rewrites yTicker to the symbol as found, with "." turned into "_" and "?"
    // dropped.
    EXPECT_EQ(held.yTicker, "AB_CD");

    // A security without bars and an absent symbol both give noData with an empty date.
    for (const char* symbol : {"EMPTY", "NONE"}) {
        clsCheckFile none;
        none.yTicker = symbol;
        none.startCheck();
        EXPECT_TRUE(none.noData) << symbol;
        EXPECT_EQ(none.startDate, "") << symbol;
    }

    // With ASCII on as well the earlier of the two counts.
    data::editSettings([&](data::Settings& s) { s.useAscii = true; });
    // The ASCII file's 20231227 is earlier than MetaStock's 20240103, so it wins.
    QFile f(data::settings().folderAscii + "AB_CD.asc");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("20231227,1,2,3,4,5\r\n");
    f.close();
    clsCheckFile both;
    both.yTicker = "AB.C?D";
    both.startCheck();
    EXPECT_EQ(both.startDate, "20231227");
}

}  // namespace
