#include <gtest/gtest.h>

#include <QStringList>

#include "export/historytable.h"

using namespace xport;

namespace {

// The cut of a text, as "field|field|..." per line.
QStringList cut(const HistoryTable& table) {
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
    const Case cases[] = {
        {"A,1,2,3,4,5,6\r\nA,7,8,9,10,11,12\r\n", {"A|1|2|3|4|5|6", "A|7|8|9|10|11|12"}, true},
        {"A,1,2,3,4,5,6,7,8\r\n\r\nA,1,2", {"A|1|2|3|4|5|6", "", "A|1|2"}, true},
        {"A,1,,3\nA,2\r,3\r\nA,4,\r", {"A|1||3", "A|2\r|3", "A|4|"}, false},
        {"\n\n,", {"", "", "|"}, false},
        {"A,1\r", {"A|1"}, false},
    };
    for (const Case& c : cases) {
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

TEST(HistoryTable, ValuesAreTheLeadingNumbersOfSevenFieldLines) {
    const HistoryTable table("A,20240102,1.5,2,1e1,x,3 4\r\nA,20240103,1\r\n");
    EXPECT_EQ(table.values(0), (HistoryTable::Values{1.5, 2, 10, 0, 34}));
    EXPECT_EQ(table.values(1), (HistoryTable::Values{}));
    EXPECT_EQ(table.lines()[0].plainDate, 20240102);
    EXPECT_EQ(table.lines()[1].plainDate, -1);  // no seven fields
}

TEST(HistoryTable, OnlyPlainDigitDatesAreReadAhead) {
    const std::pair<const char*, int> cases[] = {{"0", 0},           {"020240102", 20240102},
                                                 {"1234567890", -1}, {" 20240102", -1},
                                                 {"2024.5", -1},     {"", -1}};
    for (const auto& [date, expected] : cases) {
        const HistoryTable table(QStringLiteral("A,%1,1,1,1,1,1").arg(QLatin1String(date)));
        EXPECT_EQ(table.lines()[0].plainDate, expected) << date;
    }
}

}  // namespace
