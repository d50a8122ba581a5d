/*
 * Tests HistoryTable, which cuts a text into lines of at most seven comma-separated fields and
 * reports whether every line end is CR LF. It keeps a byte copy only when the whole text is ASCII,
 * and it reads the numbers and a plain date ahead for lines with seven fields. The helper cut
 * flattens a table into strings so that each case compares as one list, and assign must reset all
 * of this.
 */
#include <gtest/gtest.h>

#include <QStringList>

#include "export/historytable.h"

using namespace xport;

namespace {

// The cut of a text, as "field|field|..." per line.
QStringList cut(const HistoryTable& table) {
    // Fields are joined by '|', so an empty line gives "" and a line of one comma gives "|".
    QStringList out;
    for (const HistoryTable::Line& line : table.lines()) {
        QStringList fields;
        for (int i = 0; i < line.count; ++i) fields << line.fields[i].toString();
        out << fields.join('|');
    }
    return out;
}

// Lines are cut at LF (a CR before it dropped) into seven fields at most, whether or not the
// text is ASCII and kept as bytes too.
TEST(HistoryTable, AsciiAndOtherTextsAreCutAlike) {
    struct Case {
        QString text;
        QStringList lines;
        bool crLfOnly;
    };
    // The second case shows nine fields cut to seven and an empty line kept. In the third, the CR
    // in "A,2\r,3" is not before an LF, so it stays inside the field. A lone CR at the very end is
    // dropped, yet crLfOnly is still false.
    const Case cases[] = {
        {"A,1,2,3,4,5,6\r\nA,7,8,9,10,11,12\r\n", {"A|1|2|3|4|5|6", "A|7|8|9|10|11|12"}, true},
        {"A,1,2,3,4,5,6,7,8\r\n\r\nA,1,2", {"A|1|2|3|4|5|6", "", "A|1|2"}, true},
        {"A,1,,3\nA,2\r,3\r\nA,4,\r", {"A|1||3", "A|2\r|3", "A|4|"}, false},
        {"\n\n,", {"", "", "|"}, false},
        {"A,1\r", {"A|1"}, false},
    };
    for (const Case& c : cases) {
        // Each text is run again with every A turned into Ä, outside ASCII: the cut must be the
        // same, but the byte copy must then be absent.
        for (const QString& text : {c.text, QString(c.text).replace('A', QChar(0xC4))}) {
            const HistoryTable table(text);
            QStringList expected = c.lines;
            if (text != c.text) expected.replaceInStrings("A", QString(QChar(0xC4)));
            EXPECT_EQ(cut(table), expected) << text.toStdString();
            EXPECT_EQ(table.crLfOnly(), c.crLfOnly) << text.toStdString();
            EXPECT_EQ(table.asciiBytes() != nullptr, text == c.text);
        }
    }
}

// Long texts are read sixteen characters at a time: cuts, lone CRs and LFs, a character
// outside ASCII and the end of the text fall anywhere in such a block.
TEST(HistoryTable, LongTextsAreCutAlike) {
    struct Case {
        QString text;
        QStringList lines;
        bool crLfOnly, ascii;
    };
    // The second line starts at index 35, so index 40 is the 0 after "SYM,2"; the euro sign
    // replaces it inside the third sixteen-character block, giving 2€240103.
    const QString twoDays(
        "SYM,20240102,1.5,2.25,1.25,2,1000\r\nSYM,20240103,1.75,2.5,1.5,2.25,2\r\n");
    // The third case runs lone CRs and an overlong line into one line up to the LF. The fourth
    // puts a field of exactly sixteen characters before a comma.
    const Case cases[] = {
        {twoDays,
         {"SYM|20240102|1.5|2.25|1.25|2|1000", "SYM|20240103|1.75|2.5|1.5|2.25|2"},
         true,
         true},
        {QString(twoDays).replace(40, 1, QChar(0x20AC)),
         {"SYM|20240102|1.5|2.25|1.25|2|1000", "SYM|2\u20AC240103|1.75|2.5|1.5|2.25|2"},
         true,
         false},
        {"A,1,2,3,4,5,6,7,8\r\rA,9\nB,1,2,3,4,5,6\r\n\r\nC,1234567890123\r",
         {"A|1|2|3|4|5|6", "B|1|2|3|4|5|6", "", "C|1234567890123"},
         false,
         true},
        {"0123456789abcdef,\n0123456789abcde\n",
         {"0123456789abcdef|", "0123456789abcde"},
         false,
         true},
    };
    for (const Case& c : cases) {
        const HistoryTable table(c.text);
        EXPECT_EQ(cut(table), c.lines) << c.text.toStdString();
        EXPECT_EQ(table.crLfOnly(), c.crLfOnly) << c.text.toStdString();
        ASSERT_EQ(table.asciiBytes() != nullptr, c.ascii) << c.text.toStdString();
        if (c.ascii) {
            EXPECT_EQ(QByteArray(table.asciiBytes(), c.text.size()), c.text.toLatin1());
        }
    }
    const HistoryTable first(twoDays);
    EXPECT_EQ(first.lines()[1].plainDate, 20240103);
}

// A table refilled keeps nothing of the text before: lines, values and the ASCII bytes.
TEST(HistoryTable, AssignReplacesEverything) {
    // values(1)[0] is 6, the third field of the second line.
    HistoryTable table("A,20240102,1,2,3,4,5\r\nA,20240103,6,7,8,9,10\r\nA,20240104,1,1,1,1,1\r\n");
    EXPECT_EQ(table.values(1)[0], 6);
    table.assign(QStringLiteral("B,20240105,11,12,13,14,15\n\u00C4"));
    EXPECT_EQ(cut(table), (QStringList{"B|20240105|11|12|13|14|15", "\u00C4"}));
    EXPECT_FALSE(table.crLfOnly());
    EXPECT_EQ(table.asciiBytes(), nullptr);
    // The second line after assign is the single field Ä, so it has no values.
    EXPECT_EQ(table.values(0), (HistoryTable::Values{11, 12, 13, 14, 15}));
    EXPECT_EQ(table.values(1), (HistoryTable::Values{}));
    // The byte copy returns once the text is ASCII again; this text has no line end, and its 13
    // bytes are compared in full.
    table.assign(QStringLiteral("C,1,2,3,4,5,6"));
    ASSERT_NE(table.asciiBytes(), nullptr);
    EXPECT_EQ(QByteArray(table.asciiBytes(), 13), "C,1,2,3,4,5,6");
    EXPECT_EQ(table.lines().size(), 1u);
    EXPECT_EQ(table.values(0), (HistoryTable::Values{2, 3, 4, 5, 6}));
}

TEST(HistoryTable, ValuesAreTheLeadingNumbersOfSevenFieldLines) {
    // Each field's leading number is expected: 1.5, 2, 10 from 1e1, 0 from x and 34 from "3 4".
    // The second line has three fields, so it gives no values and a plainDate of -1.
    const HistoryTable table("A,20240102,1.5,2,1e1,x,3 4\r\nA,20240103,1\r\n");
    EXPECT_EQ(table.values(0), (HistoryTable::Values{1.5, 2, 10, 0, 34}));
    EXPECT_EQ(table.values(1), (HistoryTable::Values{}));
    EXPECT_EQ(table.lines()[0].plainDate, 20240102);
    EXPECT_EQ(table.lines()[1].plainDate, -1);  // no seven fields
}

TEST(HistoryTable, OnlyPlainDigitDatesAreReadAhead) {
    // A lone 0 reads as 0, and a leading zero on nine digits still reads. Ten digits, a leading
    // space, a dot and an empty date give -1.
    const std::pair<const char*, int> cases[] = {{"0", 0},           {"020240102", 20240102},
                                                 {"1234567890", -1}, {" 20240102", -1},
                                                 {"2024.5", -1},     {"", -1}};
    for (const auto& [date, expected] : cases) {
        const HistoryTable table(QStringLiteral("A,%1,1,1,1,1,1").arg(QLatin1String(date)));
        EXPECT_EQ(table.lines()[0].plainDate, expected) << date;
    }
}

}  // namespace
