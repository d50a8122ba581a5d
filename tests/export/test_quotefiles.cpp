/*
 * Tests the helpers that name export quote files and format their lines. symbolBaseName turns a
 * symbol into a file base name, and safeBaseName strips anything that could leave the export
 * folder. quoteFilePath joins the format's folder setting, the base name and the extension. The
 * line builders and lineDate write and read the dated lines of the Ascii, AdvancedGet and
 * StockguruPrn text formats.
 */
#include "export/quotefiles.h"
#include "exportenv.h"

using namespace xport;

namespace {

class QuoteFiles : public ExportEnv {};

// Dots become underscores and "?" is dropped. "PRN" and "prnx" get a "1" for their "N", while
// "Prn.X" keeps its letters. Index symbols with "^" or "=" pass through unchanged.
TEST(QuoteFileNames, SymbolBaseNames) {
    const struct {
        const char* symbol;
        const char* base;
    } cases[] = {
        {"ABN.AS", "ABN_AS"},
        {"PRN.AS", "PR1_AS"},
        {"A?B", "AB"},
        {"Prn.X", "Prn_X"},
        {"prnx", "pr1x"},
        {"^DJI", "^DJI"},
        {"EURUSD=X", "EURUSD=X"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(symbolBaseName(QString::fromLatin1(c.symbol)), QString::fromLatin1(c.base))
            << c.symbol;
    // With the second argument false, "prn" is kept and only the dot is replaced.
    EXPECT_EQ(symbolBaseName(QStringLiteral("prn.AS"), false), QStringLiteral("prn_AS"));
}

// Path separators, drive colons, control characters, commas and wildcard characters are removed. A
// name made only of dots and spaces becomes empty.
TEST(QuoteFileNames, SafeBaseNamesNeverLeaveTheFolder) {
    const struct {
        const char* name;
        const char* safe;
    } cases[] = {
        {"ABN_AS", "ABN_AS"},
        {"../../etc/passwd", "etcpasswd"},
        {"..\\..\\boot", "boot"},
        {"C:evil", "Cevil"},
        {"a\r\nb\tc", "abc"},
        {"..", ""},
        {" . ", ""},
        {"x,y", "xy"},
        {"what?<>|*\"", "what"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(safeBaseName(QString::fromLatin1(c.name)), QString::fromLatin1(c.safe)) << c.name;
}

TEST_F(QuoteFiles, PathsAreFolderBaseAndExtensionAndRefuseAnEmptyName) {
    EXPECT_EQ(quoteFilePath(QuoteFormat::Ascii, "ABN_AS"), folder("ascii") + "ABN_AS.asc");
    EXPECT_EQ(quoteFilePath(QuoteFormat::StockguruPrn, "X"), folder("stockguru") + "X.prn");
    EXPECT_EQ(quoteFilePath(QuoteFormat::AdvancedGet, "X"), folder("get") + "X.prn");
    EXPECT_EQ(quoteFilePath(QuoteFormat::Kbf, "X"), folder("kbf") + "X.kbf");
    // A name with a path part is reduced to its safe base, so the file stays in the kbf folder.
    EXPECT_EQ(quoteFilePath(QuoteFormat::Kbf, "../x"), folder("kbf") + "x.kbf");
    // An empty safe base, or a folder setting made only of spaces, yields an empty path rather
    // than a file name.
    EXPECT_EQ(quoteFilePath(QuoteFormat::Ascii, "/.."), QString());
    data::editSettings([&](data::Settings& s) { s.folderAscii = "  "; });
    EXPECT_EQ(quoteFilePath(QuoteFormat::Ascii, "X"), QString());
}

// The prn line repeats the base name, adds "D", cuts the date to six digits and ends in 1. The
// ascii line keeps the eight-digit date, and the get line writes month/day/two-digit year and ends
// in 0.
TEST(QuoteLines, LayoutsOfTheThreeTextFormats) {
    EXPECT_EQ(
        prnQuoteLine(u"ABN_AS", u"20120827", u"12.10", u"12.5", u"12.05", u"12.3", u"1234567"),
        "ABN_AS,D,120827,12.10,12.5,12.05,12.3,1234567,1");
    EXPECT_EQ(asciiQuoteLine(u"20120827", u"12.10", u"12.5", u"12.05", u"12.3", u"1234567"),
              "20120827,12.10,12.5,12.05,12.3,1234567");
    EXPECT_EQ(getQuoteLine(u"20120827", u"12.10", u"12.5", u"12.05", u"12.3", u"1234567"),
              "08/27/12,12.10,12.5,12.05,12.3,1234567,0");
}

TEST(QuoteLines, FieldTexts) {
    // Prices are trimmed, and a decimal comma becomes a point.
    EXPECT_EQ(priceField(" 12,05 "), "12.05");
    EXPECT_EQ(priceField("12.3\r\n"), "12.3");
    const struct {
        double value;
        const char* text;
    } numbers[] = {{1234567, "1234567"},
                   {0, "0"},
                   {12.5, "12.5"},
                   {-4, "-4"},
                   {1e15, "1000000000000000"},
                   {0.125, "0.125"},
                   {3000000000.0, "3000000000"},
                   // Rounded to ten decimals, the zeros behind them dropped; nothing left of a
                   // tiny value but "0", whatever its sign.
                   {0.1 + 0.2, "0.3"},
                   {12.3456789012345, "12.3456789012"},
                   {-2.75, "-2.75"},
                   {1e-12, "0"},
                   {-1e-12, "0"},
                   {1e15 + 0.5, "1000000000000000.5"}};
    // decimalText never uses exponent notation, so 1e15 is written out in full.
    for (const auto& n : numbers)
        EXPECT_EQ(decimalText(n.value), QString::fromLatin1(n.text)) << n.text;
}

// Lines whose date field does not fit the format's layout, such as headers, ISO dates and short
// fields, give 0. In the two-digit year cases, year 42 widens into the 2000s and year 43 into the
// 1900s.
TEST_F(QuoteFiles, LineDatesOfEveryFormatWidenTwoDigitYearsByToday) {
    const struct {
        QuoteFormat format;
        const char* line;
        int date;
    } cases[] = {
        {QuoteFormat::Ascii, "20120827,12.10,12.5,12.05,12.3,1234567", 20120827},
        {QuoteFormat::Ascii, "20120827", 20120827},
        {QuoteFormat::Ascii, "Date,Open,High,Low,Close,Volume", 0},
        {QuoteFormat::Ascii, "2012-08-27,1,2,3,4,5", 0},
        {QuoteFormat::Ascii, "", 0},
        {QuoteFormat::AdvancedGet, "08/27/12,12.10,12.5,12.05,12.3,1234567,0", 20120827},
        {QuoteFormat::AdvancedGet, "12/11/26,1,1,1,1,1,0", 20261211},
        {QuoteFormat::AdvancedGet, "01/05/99,1,1,1,1,1,0", 19990105},
        {QuoteFormat::AdvancedGet, "01/05/42,1,1,1,1,1,0", 20420105},
        {QuoteFormat::AdvancedGet, "01/05/43,1,1,1,1,1,0", 19430105},
        {QuoteFormat::AdvancedGet, "1/5/2012,1,1,1,1,1,0", 0},
        {QuoteFormat::StockguruPrn, "ABN_AS,D,120827,12.10,12.5,12.05,12.3,1234567,1", 20120827},
        {QuoteFormat::StockguruPrn, "X,D,241231,1,1,1,1,1,1", 20241231},
        {QuoteFormat::StockguruPrn, "X,D,950102,1,1,1,1,1,1", 19950102},
        {QuoteFormat::StockguruPrn, "<TICKER>,<DATE>", 0},
        {QuoteFormat::StockguruPrn, "X,D,12082,1", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lineDate(c.format, QString::fromLatin1(c.line)), c.date) << c.line;
}

}  // namespace
