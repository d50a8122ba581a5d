/*
 * Tests decodeHistoryHtml, which turns an HTML price table into history text, bulk days and
 * counters. pricePage builds a page of a short header and newest-first rows, and the fixture's
 * decode runs the decoder with a fixed symbol and name. Before each decode the fixture sets first
 * later than last, so the first and last read back afterwards show the earliest and latest days
 * the decoder kept. The cases cover note rows, cells that are no dates, malformed numbers, days
 * outside the range, zero prices, a page with no table and pages cut off part way, and
 * htmlHistoryDate is also tested on its own.
 */
#include <gtest/gtest.h>

#include "data/globals.h"
#include "quotes/historydecode.h"
#include "testenv.h"

using namespace quotes;

namespace {

// A price page as the quote service lays it out: a header row ending in "Adj Close", then one
// table row per day (seven cells) or per note (a date and one wide cell), newest first.
QString pricePage(const std::vector<QStringList>& rows, bool closed = true) {
    // Only three header cells, while each day row carries seven, so the decoder's count of cells
    // per row does not follow the header.
    QString page = QStringLiteral(
        "<html><body><table><tr><th class=\"yfnc_tablehead1\">Date</th>"
        "<th class=\"yfnc_tablehead1\">Open</th><th class=\"yfnc_tablehead1\">Adj "
        "Close*</th></tr>");
    for (const QStringList& row : rows) {
        page += QStringLiteral("<tr>");
        for (const QString& cell : row)
            page += QStringLiteral("<td class=\"yfnc_tabledata1\" align=\"right\">") + cell +
                    QStringLiteral("</td>");
        page += QStringLiteral("</tr>");
    }
    // With closed false the table is never ended, which APageCutOffGivesNoDay uses as a page cut
    // off inside the table.
    if (closed) page += QStringLiteral("</table><p>* Close price adjusted.</p></body></html>");
    return page;
}

// Three sound rows, newest first as the page lists them; their prices and volumes carry thousands
// separators that must be gone from the output, and the last row has a volume of zero.
const QStringList k24 = {"Aug 24, 2012", "13,052.82", "13,175.51", "13,011.30",
                         "13,157.97",    "112,300",   "13,157.97"};
const QStringList k23 = {"Aug 23, 2012", "13,172.14",  "13,172.14", "13,024.66",
                         "13,057.46",    "12,345,600", "13,057.46"};
const QStringList k22 = {"Aug 7, 2012", "1,234.56", "1,240.00", "1,230.10",
                         "1,235.00",    "0",        "1,235.00"};

class HistoryHtmlTest : public TestEnv {
  protected:
    // With inAugust the range is set to the whole month, so rows dated outside it fall outside
    // from and to; without it from and to keep whatever HistoryDecodeArgs starts with.
    DecodedHistory decode(const QString& page, bool inAugust = false) {
        HistoryDecodeArgs args;
        if (inAugust) {
            args.from = QDate(2012, 8, 1);
            args.to = QDate(2012, 8, 31);
        }
        args.symbol = QStringLiteral("^DJI");
        args.name = QStringLiteral("Dow Jones Industrial Average");
        // Reversed on purpose: the decoder writes back the first and last days it read, so the
        // asserted values can only come from the rows.
        first = QDate(2012, 8, 31);
        last = QDate(2012, 8, 1);
        return decodeHistoryHtml(page, args, first, last);
    }
    QDate first, last;
};

TEST_F(HistoryHtmlTest, RowsComeOutAscendingWithoutThousandsSeparators) {
    // Rows come out in ascending date order, joined by "\r\n" with nothing after the last; decoded
    // starts with the symbol and ends with volume, while result leaves out the symbol and ends
    // with the adjusted close, e.g. 13,157.97 becomes 13157.97 and "1,240.00" keeps its trailing
    // zeros.
    const DecodedHistory d = decode(pricePage({k24, k23, k22}));
    EXPECT_EQ(d.decoded,
              "^DJI,20120807,1234.56,1240.00,1230.10,1235.00,0\r\n"
              "^DJI,20120823,13172.14,13172.14,13024.66,13057.46,12345600\r\n"
              "^DJI,20120824,13052.82,13175.51,13011.30,13157.97,112300");
    EXPECT_EQ(d.result,
              "20120807,1234.56,1240.00,1230.10,1235.00,1235.00\r\n"
              "20120823,13172.14,13172.14,13024.66,13057.46,13057.46\r\n"
              "20120824,13052.82,13175.51,13011.30,13157.97,13157.97");
    EXPECT_EQ(first, QDate(2012, 8, 7));
    EXPECT_EQ(last, QDate(2012, 8, 24));
    // bulkDays follows the ascending order, so days[1] is the middle row, k23.
    const std::vector<data::BulkQuote> days = d.bulkDays("^DJI", "Dow");
    ASSERT_EQ(days.size(), 3u);
    EXPECT_EQ(
        QStringList(
            {days[1].date, days[1].open, days[1].high, days[1].low, days[1].close, days[1].volume}),
        QStringList({"20120823", "13172.14", "13172.14", "13024.66", "13057.46", "12345600"}));
    EXPECT_EQ(days[0].volume, "0");  // no zero-volume rule here
    EXPECT_TRUE(d.broken.isEmpty());
}

TEST_F(HistoryHtmlTest, TheRowAfterANoteRowIsKept) {
    const QStringList dividend = {"Aug 23, 2012", "0.32 Dividend"};
    const QStringList split = {"Aug 23, 2012", "2: 1 Stock Split"};
    const QStringList cut = {"Aug 23, 2012", "0.32"};  // a note that reads as a number
    for (const QStringList& note : {dividend, split, cut}) {
        // Each note row sits between k24 and k23; only the two day rows count as read, k23 still
        // opens the decoded text, even when the note's text is a bare number, and nothing counts
        // as broken.
        const DecodedHistory d = decode(pricePage({k24, note, k23}));
        EXPECT_EQ(d.daysRead, 2) << note[1].toStdString();
        EXPECT_TRUE(d.decoded.startsWith("^DJI,20120823,13172.14")) << note[1].toStdString();
        EXPECT_TRUE(d.broken.isEmpty());
    }
    // A page of notes only holds no day.
    const DecodedHistory notes = decode(pricePage({dividend, split}));
    EXPECT_TRUE(notes.result.isEmpty());
    EXPECT_TRUE(notes.decoded.isEmpty());
}

TEST_F(HistoryHtmlTest, CellsThatAreNoDatesArePassedOver) {
    // Single-cell rows holding only a year and a row whose month is unknown are skipped; only the
    // unknown-month row counts in unreadableLines, and decoding goes on to reach k24 after it.
    const DecodedHistory d = decode(
        pricePage({{"1949"}, {"2051"}, {"Xyz 23, 2012", "1", "2", "3", "4", "5", "4"}, k24}));
    EXPECT_EQ(d.decoded, "^DJI,20120824,13052.82,13175.51,13011.30,13157.97,112300");
    EXPECT_EQ(d.unreadableLines, 1);  // the unknown month ends nothing

    // A day after tomorrow is no day yet, however its date reads.
    const DecodedHistory late = decode(pricePage({{"Jan 5, 2061", "1", "2", "1", "2", "9", "2"}}));
    EXPECT_TRUE(late.decoded.isEmpty());
    // The future row counts as passed over rather than reaching the text.
    EXPECT_EQ(late.daysPassedOver, 1);
}

// Each malformed row between two sound ones: only the sound ones reach the text and the bulk
// days, and the row is logged by its date.
TEST_F(HistoryHtmlTest, ARowWithAFieldThatIsNoPlainNumberIsPassedOverAndLogged) {
    // name labels the trace, row is placed between k24 and k22, and logged is a piece of text the
    // log must hold for that row.
    struct Case {
        const char* name;
        QStringList row;
        const char* logged;
    };
    // Logging to file is on so that logText shows the passed-over rows.
    data::editSettings([&](data::Settings& s) { s.logToFile = 1; });
    // A high of 100000 digits must be turned down and logged without being echoed whole, which the
    // log size bound below checks.
    const QString digits(100000, QLatin1Char('7'));
    // Each row fails one check: unreadable prices, an unreadable or 21-digit volume, a date before
    // or after from and to, a note, or too few cells; where the log quotes the date it is in lower
    // case.
    const Case cases[] = {
        {"two points", {"Aug 23, 2012", "12..3", "2", "1", "2", "9", "2"}, "no prices"},
        {"a run of digits", {"Aug 23, 2012", "1", digits, "1", "2", "9", "2"}, "its high is no"},
        {"a control byte", {"Aug 23, 2012", "1", "2", "1", "2\x01", "9", "2"}, "no prices"},
        {"a volume with letters", {"Aug 23, 2012", "1", "2", "1", "2", "9x", "2"}, "its volume"},
        {"a volume of 21 digits",
         {"Aug 23, 2012", "1", "2", "1", "2", "123,456,789,012,345,678,901", "2"},
         "its volume"},
        {"a day before the range",
         {"Jul 31, 2012", "1", "2", "1", "2", "9", "2"},
         "before the range asked"},
        {"a day after the range",
         {"Dec 31, 9999", "1", "2", "1", "2", "9", "2"},
         "after the range asked"},
        {"a dividend note", {"Aug 23, 2012", "0.32 Dividend"}, "no prices: aug 23, 2012"},
        {"a row short of cells", {"Aug 23, 2012", "1", "2", "1"}, "lacks cells: aug 23, 2012"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The log length before the decode marks where this case's own log lines begin.
        const qsizetype logged = logText().size();
        const DecodedHistory d = decode(pricePage({k24, c.row, k22}), true);
        EXPECT_EQ(d.decoded,
                  "^DJI,20120807,1234.56,1240.00,1230.10,1235.00,0\r\n"
                  "^DJI,20120824,13052.82,13175.51,13011.30,13157.97,112300");
        EXPECT_EQ(d.bulkDays("^DJI", "Dow").size(), 2u);
        EXPECT_EQ(d.daysPassedOver, 1);
        // The range comes only from the two sound rows, so a rejected row never widens it.
        EXPECT_EQ(first, QDate(2012, 8, 7));
        EXPECT_EQ(last, QDate(2012, 8, 24));
        const QString log = logText().mid(logged);
        // Exactly one "passed over" entry per rejected row.
        EXPECT_EQ(log.count(QStringLiteral("passed over")), 1) << log.toStdString();
        EXPECT_TRUE(log.contains(QLatin1String(c.logged))) << log.toStdString();
        EXPECT_LT(log.size(), 2000);
    }
    // A fraction of a share is rounded, halves to even.
    const DecodedHistory d =
        decode(pricePage({{"Aug 24, 2012", "1", "2", "1", "2", "1,234.5", "2"},
                          {"Aug 23, 2012", "1", "2", "1", "2", "1,235.5", "2"}}),
               true);
    // Halves go to the even neighbour: 1,234.5 becomes 1234 and 1,235.5 becomes 1236.
    EXPECT_EQ(d.decoded, "^DJI,20120823,1,2,1,2,1236\r\n^DJI,20120824,1,2,1,2,1234");
}

TEST_F(HistoryHtmlTest, ARowWithAZeroPriceIsDropped) {
    // The zero open drops the second row, leaving k24 as the only day read.
    const DecodedHistory d =
        decode(pricePage({k24, {"Aug 23, 2012", "0", "2", "1", "2", "9", "2"}}));
    EXPECT_EQ(d.daysRead, 1);
}

TEST_F(HistoryHtmlTest, APageWithoutItsTableHeaderIsEmpty) {
    // No table at all yields an empty result and an empty broken text, so a missing table is taken
    // as no data rather than a cut-off page.
    const DecodedHistory d =
        decode(QStringLiteral("<html><body>Sorry, the page is not there"
                              "</body></html>"));
    EXPECT_TRUE(d.result.isEmpty());
    EXPECT_TRUE(d.broken.isEmpty());
}

TEST_F(HistoryHtmlTest, APageCutOffGivesNoDay) {
    // Three cuts: before k23's volume inside its row, with the table never closed, and three
    // characters into k23's open cell.
    const QString whole = pricePage({k24, k23});
    const QString insideRow = whole.left(whole.indexOf("12,345,600"));
    const QString insideTable = pricePage({k24, k23}, false);
    const QString insideCell = whole.left(whole.indexOf("13,172.14") + 3);
    for (const QString& page : {insideRow, insideTable, insideCell}) {
        const DecodedHistory d = decode(page);
        // Each cut sets broken and drops every day, even the complete k24 row before the cut, and
        // leaves no spans.
        EXPECT_FALSE(d.broken.isEmpty()) << page.right(30).toStdString();
        EXPECT_TRUE(d.decoded.isEmpty());
        EXPECT_TRUE(d.spans.empty());
    }
}

TEST(HtmlHistoryDate, ReadsTheTablesDateForm) {
    // The month is read without regard to case, spaces around the text are trimmed and a leap day
    // is accepted; an impossible day, a price, a bare year, a missing comma and empty text all
    // give no value.
    EXPECT_EQ(htmlHistoryDate(u"aug 24, 2012").value_or(QDate()), QDate(2012, 8, 24));
    EXPECT_EQ(htmlHistoryDate(u"Aug 7, 2012").value_or(QDate()), QDate(2012, 8, 7));
    EXPECT_EQ(htmlHistoryDate(u" Feb 29, 2024 ").value_or(QDate()), QDate(2024, 2, 29));
    for (const char16_t* no : {u"Feb 30, 2012", u"13,052.82", u"2012", u"Aug 24 2012", u""})
        EXPECT_FALSE(htmlHistoryDate(no).has_value());
}

}  // namespace
