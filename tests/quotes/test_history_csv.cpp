#include <gtest/gtest.h>

#include "data/errorlog.h"
#include "data/globals.h"
#include "platform/textfile.h"
#include "quotes/historydecode.h"
#include "testenv.h"

using namespace quotes;

namespace {

// The decoder on its own; today is 14 December 2026.
class HistoryCsvTest : public TestEnv {
  protected:
    void SetUp() override {
        TestEnv::SetUp();
        data::g().appTitle = QStringLiteral("Velkaron");
        data::g().logToFile = 1;
    }
    DecodedHistory decode(const QString& answer, const QString& symbol = QStringLiteral("ABC"),
                          bool hasVolume = true, int headerFields = 0) {
        HistoryDecodeArgs args;
        args.symbol = symbol;
        args.name = QStringLiteral("ABC Corp");
        args.hasVolume = hasVolume;
        args.headerFields = headerFields;
        first = QDate(2012, 8, 31);
        last = QDate(2012, 8, 1);
        return decodeHistoryCsv(answer, args, first, last);
    }
    QDate first, last;
};

const QString kTwoDays = QStringLiteral(
    "2012-08-24,10.50,10.80,10.40,10.70,12500,10.70\n"
    "2012-08-23,10.20,10.60,0,10.50,0,10.50\n");

TEST_F(HistoryCsvTest, DaysComeOutAscendingWithZeroPricesReplacedByTheClose) {
    const DecodedHistory d = decode(kTwoDays);
    EXPECT_EQ(d.decoded,
              "ABC,20120823,10.20,10.60,10.50,10.50,0\r\n"
              "ABC,20120824,10.50,10.80,10.40,10.70,12500");
    EXPECT_EQ(d.result, d.decoded);
    EXPECT_EQ(first, QDate(2012, 8, 23));
    EXPECT_EQ(last, QDate(2012, 8, 24));
    EXPECT_TRUE(d.broken.isEmpty());
}

TEST_F(HistoryCsvTest, TheZeroVolumeRuleDropsTheDayButItStillCountsForTheRange) {
    data::g().rejectZeroVolume = true;
    const DecodedHistory d = decode(kTwoDays);
    EXPECT_EQ(d.decoded, "ABC,20120824,10.50,10.80,10.40,10.70,12500");
    EXPECT_EQ(d.result,
              "ABC,20120823,10.20,10.60,10.50,10.50,0\r\n"
              "ABC,20120824,10.50,10.80,10.40,10.70,12500");
    EXPECT_EQ(first, QDate(2012, 8, 23));
    const std::vector<xport::BulkQuote> days = d.bulkDays("ABC", "ABC Corp");
    ASSERT_EQ(days.size(), 1u);  // only kept days reach the bulk files
    const xport::BulkQuote& q = days[0];
    EXPECT_EQ(
        QStringList({q.symbol, q.name, q.date, q.open, q.high, q.low, q.close, q.volume}),
        QStringList({"ABC", "ABC Corp", "20120824", "10.50", "10.80", "10.40", "10.70", "12500"}));

    // Indices, the OMX Stockholm 30 and currency pairs keep their days without volume.
    for (const char* symbol : {"^GSPC", "omxs30.st", "EURUSD=X"})
        EXPECT_EQ(decode(kTwoDays, symbol).decoded.count(QStringLiteral("\r\n")), 1) << symbol;
}

TEST_F(HistoryCsvTest, BothDateFormsAndTwoDigitYearsRelativeToToday) {
    struct Case {
        const char* field;
        QDate date;  // invalid: no date
    };
    const Case cases[] = {
        {"2012-08-24", QDate(2012, 8, 24)},
        {"7-Aug-05", QDate(2005, 8, 7)},
        {"7-Aug-95", QDate(1995, 8, 7)},
        {"17-aug-12", QDate(2012, 8, 17)},
        {"3-Jan-21", QDate(2021, 1, 3)},  // after 2019
        {"3-Jan-27", QDate(2027, 1, 3)},  // up to one year ahead of 2026
        {"3-Jan-28", QDate(1928, 1, 3)},
        {"3-Jan-2024", QDate(2024, 1, 3)},
        {"17-Xyz-05", QDate()},  // not December
        {"2012-02-30", QDate()},
        {"2012-8-24", QDate()},
        {"Date", QDate()},
    };
    for (const Case& c : cases) {
        const std::optional<QDate> d = csvHistoryDate(QString::fromLatin1(c.field), 2026);
        EXPECT_EQ(d.value_or(QDate()), c.date) << c.field;
    }
}

TEST_F(HistoryCsvTest, ALineWithAnUnknownMonthIsPassedOverAndLogged) {
    const DecodedHistory d =
        decode(QStringLiteral("24-Aug-12,10.50,10.80,10.40,10.70,12500\n"
                              "17-Xyz-12,10.20,10.60,10.10,10.50,900\n"
                              "22-Aug-12,10.00,10.30,9.90,10.20,800\n"));
    EXPECT_EQ(d.decoded,
              "ABC,20120822,10.00,10.30,9.90,10.20,800\r\n"
              "ABC,20120824,10.50,10.80,10.40,10.70,12500");
    EXPECT_EQ(d.unreadableLines, 1);
    EXPECT_TRUE(d.broken.isEmpty());
    EXPECT_TRUE(logText().contains("line passed over, its date cannot be read: 17-xyz-12"));
}

TEST_F(HistoryCsvTest, SplitAdjustmentScalesToTheAdjustedClose) {
    data::g().adjustSplits = 1;
    const QString split = QStringLiteral("2012-08-24,98,102,97,100,1000,50\n");
    EXPECT_EQ(decode(split).decoded, "ABC,20120824,49,51,48.5,50,2000");

    // Cut, not rounded, to four decimals.
    EXPECT_EQ(decode(QStringLiteral("2012-08-24,33.33333,36,30,30,1000,10\n")).decoded,
              "ABC,20120824,11.1111,12,10,10,3000");
    // The adjusted close may end in CR.
    EXPECT_EQ(decode(QStringLiteral("2012-08-24,98,102,97,100,1000,50\r\n")).decoded,
              "ABC,20120824,49,51,48.5,50,2000");

    // Off, or without the seventh column: prices as sent.
    data::g().adjustSplits = 0;
    EXPECT_EQ(decode(split).decoded, "ABC,20120824,98,102,97,100,1000");
    data::g().adjustSplits = 1;
    EXPECT_EQ(decode(QStringLiteral("2012-08-24,98,102,97,100,1000\n")).decoded,
              "ABC,20120824,98,102,97,100,1000");
}

TEST_F(HistoryCsvTest, AdjustForSplitLeavesTheDayWhenThereIsNothingToScaleBy) {
    QString o = "98", h = "102", l = "97", c = "100", v = "1000";
    adjustForSplit(o, h, l, c, v, QStringLiteral("100"));
    adjustForSplit(o, h, l, c, v, QStringLiteral("0"));
    adjustForSplit(o, h, l, c, v, QStringLiteral("n/a"));
    EXPECT_EQ(QStringList({o, h, l, c, v}), QStringList({"98", "102", "97", "100", "1000"}));
    adjustForSplit(o, h, l, c, v, QStringLiteral("200"));  // a reverse split
    EXPECT_EQ(QStringList({o, h, l, c, v}), QStringList({"196", "204", "194", "200", "500"}));
}

TEST_F(HistoryCsvTest, ZeroClosesAreSkippedAndVolumesBecomeWholeNumbers) {
    const DecodedHistory d =
        decode(QStringLiteral("2012-08-24,10.50,10.80,10.40,0,12500\n"
                              "2012-08-23,0,0,0,10.50,0012500\n"
                              "2012-08-22,10.20,10.60,10.10,10.50,\n"));
    EXPECT_EQ(d.decoded,
              "ABC,20120822,10.20,10.60,10.10,10.50,0\r\n"
              "ABC,20120823,10.50,10.50,10.50,10.50,12500");
    // Without a volume column every volume is 0.
    EXPECT_EQ(decode(QStringLiteral("2012-08-24,10.50,10.80,10.40,10.70\n"), "ABC", false).decoded,
              "ABC,20120824,10.50,10.80,10.40,10.70,0");
}

TEST_F(HistoryCsvTest, AHeaderRemnantOrNothingGivesEmptyText) {
    for (const char* answer : {"Adj Close\n", "Adj Close", "", "\n"}) {
        const DecodedHistory d = decode(QString::fromLatin1(answer), "ABC", true, 7);
        EXPECT_TRUE(d.result.isEmpty()) << answer;
        EXPECT_TRUE(d.decoded.isEmpty()) << answer;
        EXPECT_TRUE(d.broken.isEmpty()) << answer;
        EXPECT_EQ(d.daysRead, 0);
    }
}

TEST_F(HistoryCsvTest, AnAnswerCutOffOrShortOfFieldsIsRejectedWhole) {
    struct Case {
        const char* name;
        const char* answer;
        int headerFields;
    };
    const Case cases[] = {
        {"cut inside the oldest line's prices",
         "Adj Close\n2012-08-24,10.50,10.80,10.40,10.70,12500,10.70\n2012-08-23,10.20,10.6", 7},
        {"cut inside the oldest line's date",
         "Adj Close\n2012-08-24,10.50,10.80,10.40,10.70,12500,10.70\n2012-0", 7},
        {"cut right after a line end's first digits",
         "Adj Close\n2012-08-24,10.50,10.80,10.40,10.70,12500,10.70\n20", 7},
        {"a line without its adjusted close",
         "Adj Close\n2012-08-24,10.50,10.80,10.40,10.70,12500,10.70\n"
         "2012-08-23,10.20,10.60,10.10,10.50,900\n",
         7},
        {"a line without its volume",
         "2012-08-24,10.50,10.80,10.40,10.70,12500\n2012-08-23,10.20,10.60,10.10,10.50\n", 6},
    };
    for (const Case& c : cases) {
        const DecodedHistory d = decode(QString::fromLatin1(c.answer), "ABC", true, c.headerFields);
        EXPECT_FALSE(d.broken.isEmpty()) << c.name;
        EXPECT_TRUE(d.decoded.isEmpty()) << c.name;
        EXPECT_TRUE(d.spans.empty()) << c.name;
    }
    // A last line without its line end is kept when it is whole.
    const DecodedHistory whole =
        decode(QStringLiteral("2012-08-24,10.50,10.80,10.40,10.70,12500\n"
                              "2012-08-23,10.20,10.60,10.10,10.50,900"));
    EXPECT_TRUE(whole.broken.isEmpty());
    EXPECT_EQ(whole.daysRead, 2);
}

}  // namespace
