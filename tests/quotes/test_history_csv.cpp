/*
 * Exercises the history CSV decoder on its own, with no transfer: decodeHistoryCsv, the date
 * reader csvHistoryDate and adjustForSplit. The fixture's decode builds HistoryDecodeArgs from the
 * symbol, volume flag, header field count, the optional range in from/to and the complete flag. It
 * resets first and last before each call, and the decoder brings them to the days it read. The
 * tests check the ascending CRLF text in decoded and result, and the counts of days read and
 * passed over. They also check the broken marker for a cut answer, the spans, and what the log
 * says about each dropped line.
 */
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
        // logToFile makes the decoder's messages readable through logText.
        data::editSettings([&](data::Settings& s) { s.logToFile = 1; });
    }
    DecodedHistory decode(const QString& answer, const QString& symbol = QStringLiteral("ABC"),
                          bool hasVolume = true, int headerFields = 0) {
        HistoryDecodeArgs args;
        args.symbol = symbol;
        args.name = QStringLiteral("ABC Corp");
        args.hasVolume = hasVolume;
        args.headerFields = headerFields;
        args.from = from;
        args.to = to;
        args.complete = complete;
        // first and last start inverted, at 31 and 1 August. The tests expect them back as the
        // earliest and latest days decoded.
        first = QDate(2012, 8, 31);
        last = QDate(2012, 8, 1);
        return decodeHistoryCsv(answer, args, first, last);
    }
    QDate first, last;
    QDate from, to;  // the range asked: unchecked unless set
    // complete says whether the transfer vouched for the whole answer. It decides whether a last
    // line without its line end counts.
    bool complete = true;
};

const QString kTwoDays = QStringLiteral(
    "2012-08-24,10.50,10.80,10.40,10.70,12500,10.70\n"
    "2012-08-23,10.20,10.60,0,10.50,0,10.50\n");

TEST_F(HistoryCsvTest, DaysComeOutAscendingWithZeroPricesReplacedByTheClose) {
    const DecodedHistory d = decode(kTwoDays);
    // Days come out oldest first, joined by CRLF with none after the last. The zero low of 23
    // August takes the close, 10.50. result equals decoded when no day is dropped.
    EXPECT_EQ(d.decoded,
              "ABC,20120823,10.20,10.60,10.50,10.50,0\r\n"
              "ABC,20120824,10.50,10.80,10.40,10.70,12500");
    EXPECT_EQ(d.result, d.decoded);
    EXPECT_EQ(first, QDate(2012, 8, 23));
    EXPECT_EQ(last, QDate(2012, 8, 24));
    EXPECT_TRUE(d.broken.isEmpty());
}

TEST_F(HistoryCsvTest, AnEarlierDecodesRoomIsFilledAgainWithNothingOfItLeft) {
    QString longAnswer;
    // Prepending puts the newest day first, as in a real answer, for 365 days of 2013.
    for (QDate d(2013, 1, 1); d.year() == 2013; d = d.addDays(1))
        longAnswer.prepend(d.toString(Qt::ISODate) + ",1.5,2,1,1.75,900,1.75\n");
    const DecodedHistory fresh = decode(kTwoDays);
    for (const bool shared : {false, true}) {
        SCOPED_TRACE(shared);
        DecodedHistory room = decode(longAnswer);
        ASSERT_EQ(room.spans.size(), 365u);
        // held shares the buffer of room.decoded; heldBefore is a deep copy to compare against.
        const QString held = room.decoded;  // as a writer still holding it would
        const QString heldBefore(held.constData(), held.size());
        room.result.clear();
        // Without sharing, room.decoded gets a buffer of its own, which the decoder may then write
        // into.
        if (!shared) room.decoded = QString(held.constData(), held.size());  // its own copy
        const QChar* const roomText = room.decoded.constData();
        HistoryDecodeArgs args;
        args.symbol = QStringLiteral("ABC");
        args.hasVolume = true;
        args.complete = true;
        // The earlier result is offered as room, and the new decode must match a fresh one span by
        // span.
        args.room = &room;
        const DecodedHistory d = decodeHistoryCsv(kTwoDays, args, first, last);
        EXPECT_EQ(d.decoded, fresh.decoded);
        ASSERT_EQ(d.spans.size(), fresh.spans.size());
        for (size_t i = 0; i < d.spans.size(); ++i) {
            EXPECT_EQ(d.spans[i].key, fresh.spans[i].key);
            EXPECT_EQ(d.spans[i].end, fresh.spans[i].end);
        }
        // Its own text is filled in place; a shared one is left to its holder.
        EXPECT_EQ(d.decoded.constData() == roomText, !shared);
        // In both cases the holder's text is unchanged, so reusing the room does not write into a
        // buffer that another QString still shares.
        EXPECT_EQ(held, heldBefore);
    }
}

TEST_F(HistoryCsvTest, TheZeroVolumeRuleDropsTheDayButItStillCountsForTheRange) {
    data::editSettings([&](data::Settings& s) { s.rejectZeroVolume = true; });
    const DecodedHistory d = decode(kTwoDays);
    // rejectZeroVolume drops 23 August from decoded, but result keeps it and first still reaches
    // 23 August.
    EXPECT_EQ(d.decoded, "ABC,20120824,10.50,10.80,10.40,10.70,12500");
    EXPECT_EQ(d.result,
              "ABC,20120823,10.20,10.60,10.50,10.50,0\r\n"
              "ABC,20120824,10.50,10.80,10.40,10.70,12500");
    EXPECT_EQ(first, QDate(2012, 8, 23));
    // bulkDays is built from the kept days only.
    const std::vector<data::BulkQuote> days = d.bulkDays("ABC", "ABC Corp");
    ASSERT_EQ(days.size(), 1u);  // only kept days reach the bulk files
    const data::BulkQuote& q = days[0];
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
    // A two-digit year takes the century that puts it at most one year after 2026: 27 gives 2027,
    // 28 gives 1928. Month names are read in any case. A four-digit year in the short form is
    // taken as written. An ISO date needs a two-digit month and day, so 2012-8-24 fails.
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

// The decoder reads "yyyy-mm-dd" on its own: its calendar must agree with the slow path's.
TEST_F(HistoryCsvTest, DecodedIsoDatesFollowTheCalendar) {
    struct Case {
        const char* field;
        const char* key;  // nullptr: the line's date cannot be read
    };
    // Leap years follow the full rule: 2000 has 29 February, 2100 does not. 31 April, months 00
    // and 13, day 00 and year 0000 are refused. A leading blank and year 0999 are read.
    const Case cases[] = {
        {"2012-02-29", "20120229"}, {"2000-02-29", "20000229"}, {" 2012-12-31", "20121231"},
        {"0999-06-01", "09990601"}, {"2013-02-29", nullptr},    {"2100-02-29", nullptr},
        {"2012-04-31", nullptr},    {"2012-13-01", nullptr},    {"2012-00-10", nullptr},
        {"2012-01-00", nullptr},    {"0000-01-03", nullptr},
    };
    for (const Case& c : cases) {
        // A second day, so that a date that cannot be read still leaves an answer.
        const DecodedHistory d =
            decode(QString::fromLatin1(c.field) + QStringLiteral(",1.5,2,1,1.75,900\n"
                                                                 "0998-01-02,1,1,1,1,1\n"));
        const QString second = QStringLiteral("ABC,09980102,1,1,1,1,1");
        EXPECT_EQ(d.decoded, c.key
                                 ? second + QStringLiteral("\r\nABC,%1,1.5,2,1,1.75,900").arg(c.key)
                                 : second)
            << c.field;
        // An unreadable date counts as one unreadable line, and decoding goes on without it.
        EXPECT_EQ(d.unreadableLines, c.key ? 0 : 1) << c.field;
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
    // The log quotes the line lowercased.
    EXPECT_TRUE(logText().contains("line passed over, its date cannot be read: 17-xyz-12"));
}

TEST_F(HistoryCsvTest, SplitAdjustmentScalesToTheAdjustedClose) {
    data::editSettings([&](data::Settings& s) { s.adjustSplits = 1; });
    const QString split = QStringLiteral("2012-08-24,98,102,97,100,1000,50\n");
    // The factor is adjusted close / close = 50 / 100 = 0.5. Prices are multiplied by it (98 → 49,
    // 97 → 48.5) and the volume is divided by it (1000 → 2000).
    EXPECT_EQ(decode(split).decoded, "ABC,20120824,49,51,48.5,50,2000");

    // Cut, not rounded, to four decimals.
    EXPECT_EQ(decode(QStringLiteral("2012-08-24,33.33333,36,30,30,1000,10\n")).decoded,
              "ABC,20120824,11.1111,12,10,10,3000");
    // The adjusted close may end in CR.
    EXPECT_EQ(decode(QStringLiteral("2012-08-24,98,102,97,100,1000,50\r\n")).decoded,
              "ABC,20120824,49,51,48.5,50,2000");

    // Off, or without the seventh column: prices as sent.
    data::editSettings([&](data::Settings& s) { s.adjustSplits = 0; });
    EXPECT_EQ(decode(split).decoded, "ABC,20120824,98,102,97,100,1000");
    data::editSettings([&](data::Settings& s) { s.adjustSplits = 1; });
    EXPECT_EQ(decode(QStringLiteral("2012-08-24,98,102,97,100,1000\n")).decoded,
              "ABC,20120824,98,102,97,100,1000");
}

TEST_F(HistoryCsvTest, AdjustForSplitLeavesTheDayWhenThereIsNothingToScaleBy) {
    QString o = "98", h = "102", l = "97", c = "100", v = "1000";
    // An adjusted close equal to the close gives factor 1, and zero or text gives no factor. All
    // three leave the day as it was.
    adjustForSplit(o, h, l, c, v, QStringLiteral("100"));
    adjustForSplit(o, h, l, c, v, QStringLiteral("0"));
    adjustForSplit(o, h, l, c, v, QStringLiteral("n/a"));
    EXPECT_EQ(QStringList({o, h, l, c, v}), QStringList({"98", "102", "97", "100", "1000"}));
    adjustForSplit(o, h, l, c, v, QStringLiteral("200"));  // a reverse split
    // 200 / 100 = 2 doubles each price and halves the volume, so 1000 becomes 500.
    EXPECT_EQ(QStringList({o, h, l, c, v}), QStringList({"196", "204", "194", "200", "500"}));
}

TEST_F(HistoryCsvTest, ZeroClosesAreSkippedAndVolumesBecomeWholeNumbers) {
    const DecodedHistory d =
        decode(QStringLiteral("2012-08-24,10.50,10.80,10.40,0,12500\n"
                              "2012-08-23,0,0,0,10.50,0012500\n"
                              "2012-08-22,10.20,10.60,10.10,10.50,\n"));
    // 24 August, close 0, is skipped. 23 August's zero open, high and low take the close 10.50,
    // and its volume 0012500 loses its leading zeros. 22 August's empty volume becomes 0.
    EXPECT_EQ(d.decoded,
              "ABC,20120822,10.20,10.60,10.10,10.50,0\r\n"
              "ABC,20120823,10.50,10.50,10.50,10.50,12500");
    // Without a volume column every volume is 0.
    EXPECT_EQ(decode(QStringLiteral("2012-08-24,10.50,10.80,10.40,10.70\n"), "ABC", false).decoded,
              "ABC,20120824,10.50,10.80,10.40,10.70,0");
}

TEST_F(HistoryCsvTest, AHeaderRemnantOrNothingGivesEmptyText) {
    for (const char* answer : {"Adj Close\n", "Adj Close", "", "\n"}) {
        // Only the header's tail, "Adj Close", is left in the answer. There is nothing to decode,
        // and nothing counts as broken.
        const DecodedHistory d = decode(QString::fromLatin1(answer), "ABC", true, 7);
        EXPECT_TRUE(d.result.isEmpty()) << answer;
        EXPECT_TRUE(d.decoded.isEmpty()) << answer;
        EXPECT_TRUE(d.broken.isEmpty()) << answer;
        EXPECT_EQ(d.daysRead, 0);
    }
}

TEST_F(HistoryCsvTest, AnAnswerCutOffInsideALineIsRejectedWhole) {
    struct Case {
        const char* name;
        const char* answer;
        int headerFields;
    };
    // Each answer ends inside its oldest line. broken is set and even the whole 24 August line is
    // dropped, leaving no text and no spans.
    const Case cases[] = {
        {"cut inside the oldest line's prices",
         "Adj Close\n2012-08-24,10.50,10.80,10.40,10.70,12500,10.70\n2012-08-23,10.20,10.6", 7},
        {"cut inside the oldest line's date",
         "Adj Close\n2012-08-24,10.50,10.80,10.40,10.70,12500,10.70\n2012-0", 7},
        {"cut right after a line end's first digits",
         "Adj Close\n2012-08-24,10.50,10.80,10.40,10.70,12500,10.70\n20", 7},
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
    // complete is true by default in the fixture, so the unended last line is vouched for.
    EXPECT_TRUE(whole.broken.isEmpty());
    EXPECT_EQ(whole.daysRead, 2);
}

// A header without adjusted close names six fields: a seventh is as wrong as a missing volume,
// wherever the line stands, and a whole last line without its end is no cut.
TEST_F(HistoryCsvTest, LinesWithAnotherFieldCountThanTheHeaderAreEachPassedOver) {
    for (const char* end : {"\n", ""}) {
        SCOPED_TRACE(end);
        // The lines of seven, five and eight fields are each passed over, with or without a final
        // line end. Only 24 August, with six fields, is read.
        const DecodedHistory d =
            decode(QStringLiteral("2012-08-25,10.50,10.80,10.40,10.70,12500,10.70\n"
                                  "2012-08-24,10.50,10.80,10.40,10.70,12500\n"
                                  "2012-08-23,10.20,10.60,10.10,10.50\n"
                                  "2012-08-22,10.00,10.30,9.90,10.20,800,10.20,1") +
                       QLatin1String(end),
                   "ABC", true, 6);
        EXPECT_TRUE(d.broken.isEmpty());
        EXPECT_EQ(d.decoded, "ABC,20120824,10.50,10.80,10.40,10.70,12500");
        EXPECT_EQ(d.daysRead, 1);
        EXPECT_EQ(d.daysPassedOver, 3);
        EXPECT_EQ(first, QDate(2012, 8, 24));
    }
}

// Each malformed day among two sound ones: only the sound ones reach the text and the bulk
// days, and the day is logged once by its date.
TEST_F(HistoryCsvTest, ADayWithAFieldThatIsNoPlainNumberIsPassedOverAndLogged) {
    struct Case {
        const char* name;
        QString line;  // the day of 23 August
        const char* logged;
    };
    // A field of 100000 digits, to check that the log takes only a bounded part of a bad field.
    const QString digits(100000, QLatin1Char('7'));
    // A plain number here means unsigned digits with at most one point. A sign, an exponent, a
    // second point, a control or high byte, or 21 characters each fail it, and so does a volume
    // too large to round.
    const Case cases[] = {
        {"two points", "2012-08-23,12..3,10.60,10.10,10.50,900,10.50", "its open is no plain"},
        {"a run of digits", "2012-08-23,10.20," + digits + ",10.10,10.50,900,10.50",
         "its high is no plain"},
        {"a price of 21 characters", "2012-08-23,10.20,10.60,10.100000000000000000,10.50,900,10.50",
         "its low is no plain"},
        {"a control byte", QStringLiteral("2012-08-23,10.20,10.60,10.10,10.5\x01,900,10.50"),
         "its close is no plain"},
        {"a high byte", QStringLiteral("2012-08-23,10.20,10.60,10.10,10.5\u00e9,900,10.50"),
         "its close is no plain"},
        {"a sign", "2012-08-23,-10.20,10.60,10.10,10.50,900,10.50", "its open is no plain"},
        {"an exponent", "2012-08-23,1e1,10.60,10.10,10.50,900,10.50", "its open is no plain"},
        {"a volume with letters", "2012-08-23,10.20,10.60,10.10,10.50,9x00,10.50",
         "its volume is no plain"},
        {"a volume of 21 digits", "2012-08-23,10.20,10.60,10.10,10.50,123456789012345678901,10.50",
         "its volume is no plain"},
        {"a fractional volume too large to round",
         "2012-08-23,10.20,10.60,10.10,10.50,99999999999.5,10.50", "its volume is no plain"},
        {"an adjusted close that is no number", "2012-08-23,10.20,10.60,10.10,10.50,900,1o.5",
         "its adjusted close is no plain"},
        {"a day before the range", "2012-07-31,10.20,10.60,10.10,10.50,900,10.50",
         "day 20120731 passed over, it lies before the range asked"},
        {"a day long before the range", "1899-12-31,10.20,10.60,10.10,10.50,900,10.50",
         "it lies before the range asked"},
        {"a day after the range", "9999-12-31,10.20,10.60,10.10,10.50,900,10.50",
         "it lies after the range asked"},
        {"a two-digit year placed a year ahead", "23-Aug-27,10.20,10.60,10.10,10.50,900,10.50",
         "day 20270823 passed over, it lies after the range asked"},
        {"a thousands separator shifting the columns",
         "2012-08-23,1,234.5,1240.0,1230.1,1235.0,900,1235.0",
         "line passed over, it has more fields than the header named: 2012-08-23,1,234.5"},
        {"a line without its adjusted close", "2012-08-23,10.20,10.60,10.10,10.50,900",
         "line passed over, it has fewer fields than the header named: 2012-08-23,10.20"},
        {"a line of a date alone", "2012-08-23", "fewer fields than the header named: 2012-08-23"},
    };
    // Split adjustment is on, so the adjusted close is read and checked. The range 1–31 August is
    // set, so days outside it are passed over.
    data::editSettings([&](data::Settings& s) { s.adjustSplits = 1; });
    from = QDate(2012, 8, 1);
    to = QDate(2012, 8, 31);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype logged = logText().size();
        const DecodedHistory d =
            decode("2012-08-24,10.50,10.80,10.40,10.70,12500,10.70\n" + c.line +
                       "\n2012-08-22,10.00,10.30,9.90,10.20,800,10.20\n",
                   "ABC", true, 7);
        EXPECT_EQ(d.decoded,
                  "ABC,20120822,10.00,10.30,9.90,10.20,800\r\n"
                  "ABC,20120824,10.50,10.80,10.40,10.70,12500");
        // Both sound days still reach the bulk days. The bad one counts once as passed over and
        // not as read.
        EXPECT_EQ(d.bulkDays("ABC", "ABC Corp").size(), 2u);
        EXPECT_EQ(d.daysPassedOver, 1);
        EXPECT_EQ(d.daysRead, 2);
        EXPECT_TRUE(d.broken.isEmpty());
        EXPECT_EQ(first, QDate(2012, 8, 22));
        EXPECT_EQ(last, QDate(2012, 8, 24));
        const QString log = logText().mid(logged);
        EXPECT_EQ(log.count(QStringLiteral("passed over")), 1) << log.toStdString();
        EXPECT_TRUE(log.contains(QLatin1String(c.logged))) << log.toStdString();
        EXPECT_LT(log.size(), 4000);  // the run of digits is not copied into the log
    }
}

TEST_F(HistoryCsvTest, AFractionalVolumeIsRoundedAndTomorrowIsTheLastDayTaken) {
    // Today comes from fixedNow. A day two days ahead is passed over, while tomorrow is still
    // taken. Volumes round half to even: 1234.5 gives 1234 and 1235.5 gives 1236.
    const QDate today = fixedNow().date();
    auto iso = [&](int days) { return today.addDays(days).toString(Qt::ISODate); };
    auto key = [&](int days) { return today.addDays(days).toString(QStringLiteral("yyyyMMdd")); };
    const DecodedHistory d = decode(iso(2) + ",1,2,1,2,5,2\n" + iso(1) + ",1,2,1,2,1234.5,2\n" +
                                    iso(0) + ",1,2,1,2,1235.5,2\n");
    EXPECT_EQ(d.decoded, "ABC," + key(0) + ",1,2,1,2,1236\r\nABC," + key(1) + ",1,2,1,2,1234");
    EXPECT_EQ(d.daysPassedOver, 1);
    EXPECT_TRUE(logText().contains("day " + key(2) + " passed over, it lies after tomorrow"));
}

TEST_F(HistoryCsvTest, ALastLineWithoutItsEndCountsOnlyWhenTheTransferVouchesForIt) {
    const QString answer = QStringLiteral(
        "2012-08-24,10.50,10.80,10.40,10.70,12500\n2012-08-23,10.20,10.60,10.10,10.50,90");
    // With complete false, a last line without its end may be cut. 23 August, volume 90, is passed
    // over and logged, and first stays at 24 August.
    complete = false;
    const DecodedHistory cut = decode(answer);
    EXPECT_EQ(cut.decoded, "ABC,20120824,10.50,10.80,10.40,10.70,12500");
    EXPECT_EQ(cut.daysPassedOver, 1);
    EXPECT_TRUE(cut.broken.isEmpty());
    EXPECT_EQ(first, QDate(2012, 8, 24));
    EXPECT_TRUE(logText().contains("last line passed over, the answer may have been cut off"));
    complete = true;
    EXPECT_EQ(decode(answer).daysRead, 2);
}

}  // namespace
