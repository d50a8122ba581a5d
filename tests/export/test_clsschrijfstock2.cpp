/*
 * Tests that clsschrijfstock2 turns the column lists it gets from its I-setters into one line per
 * row, written through the history path into one file per symbol. The PackageWriter fixture builds
 * those lists from Row values, calls the setters in the package import's order and ends with
 * goraw. The tests cover which rows are dropped, the ascending order of the lines, that raw text
 * is ignored, that no rows create no file, file naming for PRN symbols and long names, and the KBF
 * price limit.
 */
#include "export/clsschrijfstock2.h"
#include "export/kbf.h"
#include "exportenv.h"

using namespace xport;

namespace {

// One input row; open, high, low and close all take `close`, and the volume is fixed.
struct Row {
    const char* symbol;
    const char* date;
    const char* close;
};

class PackageWriter : public ExportEnv {
  protected:
    // The package import's calling order for one format.
    void import(QuoteFormat format, const std::vector<Row>& rows) {
        // Parallel lists: entry i of each belongs to row i, and every volume is "100".
        QStringList symbols, dates, closes, volumes;
        for (const Row& r : rows) {
            symbols << r.symbol;
            dates << r.date;
            closes << r.close;
            volumes << "100";
        }
        clsschrijfstock2 w;
        w.schrijfascii(format == QuoteFormat::Ascii);
        w.schrijfkbf(format == QuoteFormat::Kbf);
        w.schrijfGET(format == QuoteFormat::AdvancedGet);
        // No names are given, so any long-name option has only the symbol to work from.
        w.Inaam(QStringList());
        w.Isymbool(symbols);
        w.Idatum(dates);
        // The close list also serves as open, high and low, so a row with close "2" writes
        // 2,2,2,2.
        w.Iopen(closes);
        w.Ihigh(closes);
        w.Ilow(closes);
        w.Iclose(closes);
        w.Ivolume(volumes);
        w.goraw();
    }
};

TEST_F(PackageWriter, RowsBecomeTheLinesOfTheHistoryPath) {
    import(QuoteFormat::Ascii, {{"abn.as", "20120802", "2"},
                                {"", "20120803", "3"},
                                {"abn.as", "0", "4"},
                                { "abn.as",
                                  "20120801",
                                  "1" }});
    // Lines come out in ascending date order whatever the row order; the row with date "0" is
    // dropped, and the row with no symbol does not reach this file.
    EXPECT_EQ(bytes(folder("ascii") + "abn_as.asc"),
              "20120801,1,1,1,1,100\r\n20120802,2,2,2,2,100\r\n");
}

TEST_F(PackageWriter, GorawThroughTheHistoryWriterWritesTheRowsNotTheRawText) {
    clsschrijfstock2 w;
    w.schrijfascii(true);
    w.Isymbool({"abn.as"});
    w.Idatum({"20120801"});
    for (auto set : {&clsschrijfstock2::Iopen, &clsschrijfstock2::Ihigh, &clsschrijfstock2::Ilow,
                     &clsschrijfstock2::Iclose})
        (w.*set)({"1"});
    w.Ivolume({"100"});
    w.raw("abn.as,20120901,9,9,9,9,900");
    // goraw is called through the base-class reference, and the rows set by the setters are still
    // written; the raw line's 1 September day never appears.
    clsschrijfstock& writer = w;  // as a caller holding either writer sees it
    writer.goraw();
    EXPECT_EQ(bytes(folder("ascii") + "abn_as.asc"), "20120801,1,1,1,1,100\r\n");
}

TEST_F(PackageWriter, NoRowsTouchNoFile) {
    import(QuoteFormat::Ascii, {});
    import(QuoteFormat::Kbf, {});
    // With empty lists goraw creates no file, not even an empty one, in either format.
    EXPECT_TRUE(filesIn("ascii").isEmpty());
    EXPECT_TRUE(filesIn("kbf").isEmpty());
}

TEST_F(PackageWriter, PrnSymbolsKeepPrnInTextFilesButNotInKbfFiles) {
    import(QuoteFormat::Ascii, {{ "prn.to", "20120801", "1" }});
    import(QuoteFormat::Kbf, {{ "prn.to", "20120801", "1" }});
    EXPECT_EQ(filesIn("ascii"), QStringList{"prn_to.asc"});
    // The same symbol gives "prn_to" in the text folder but "pr1_to" in the KBF folder.
    EXPECT_EQ(filesIn("kbf"), QStringList{"pr1_to.kbf"});
}

TEST_F(PackageWriter, KbfPricesUpTo65535AreKept) {
    import(QuoteFormat::Kbf, {{"x", "20120801", "40000"}, { "x", "20120802", "70000" }});
    // The expected file is exactly these 14 bytes; the row with close 70000 adds nothing to it.
    EXPECT_EQ(bytes(folder("kbf") + "x.kbf"),
              QByteArray("\x0c\x0c\x40\x9c\x00\x40\x9c\x00\x40\x9c\x00\x00\x00\x64", 14));
}

TEST_F(PackageWriter, LongNamesWithoutNamesFallBackToTheSymbol) {
    data::editSettings([&](data::Settings& s) {
        s.asciiLongNames = true;
        s.kbfLongNames = true;
    });
    import(QuoteFormat::Ascii, {{ "a.as", "20120801", "1" }});
    import(QuoteFormat::Ascii, {{ "b.as", "20120801", "1" }});
    import(QuoteFormat::Kbf, {{ "a.as", "20120801", "1" }});
    // With no names, each symbol gives its own file name ("a_as", "b_as") rather than both sharing
    // one empty long name.
    EXPECT_EQ(filesIn("ascii"), (QStringList{"a_as.asc", "b_as.asc"}));
    EXPECT_EQ(filesIn("kbf"), QStringList{"a_as.kbf"});
}

}  // namespace
