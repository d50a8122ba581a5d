/*
 * Checks googleQuoteLine, which turns a fetched quote page into one comma-separated line of ten
 * fields for "^DJI", and googleVolume, which writes a shown volume as a whole number. The line
 * helper fixes today at 14 December 2026, so a closing day shown without a year gets its year from
 * that date.
 */
#include <gtest/gtest.h>

#include "googlepage.h"
#include "quotes/googlequote.h"

using namespace quotes;

namespace {

const QDate kToday(2026, 12, 14);

QString line(const QByteArray& page, const QDate& today = kToday) {
    return googleQuoteLine("^DJI", QString::fromLatin1(page), today);
}

TEST(GoogleQuote, ARealTimePageGivesTodayAndTheTime) {
    EXPECT_EQ(line(googlePage(realTimeBlock())),
              "^DJI,20261214,4:00pm,17000.00,17200.34,16900.12,17123.45,123450000,Indices,"
              "Dow Jones Industrial Average");
}

TEST(GoogleQuote, TheClosingDayTakesTheYearThatPutsItOnOrBeforeToday) {
    // A closing block leaves the time field empty, hence the trailing comma. "Dec 31" seen on 2
    // January 2027 gives 2026, because 2027-12-31 would lie after today.
    EXPECT_EQ(line(googlePage(closeBlock("Aug 24"))).section(',', 1, 2), "20260824,");
    EXPECT_EQ(line(googlePage(closeBlock("Dec 4"))).section(',', 1, 1), "20261204");
    EXPECT_EQ(line(googlePage(closeBlock("Dec 31")), QDate(2027, 1, 2)).section(',', 1, 1),
              "20261231");
    // An unknown month leaves the date unreadable (the answer parser counts it as no quote).
    EXPECT_EQ(line(googlePage(closeBlock("Xyz 4"))).section(',', 1, 1), "2026Xyz4");
}

TEST(GoogleQuote, VolumesAreWholeNumbers) {
    struct Case {
        const char* shown;
        const char* volume;
    };
    // Suffixes scale by thousands: 123.45M is 123.45 × 1,000,000 = 123450000. Grouping commas are
    // dropped, and a dash gives an empty field.
    const Case cases[] = {{"123.45M", "123450000"}, {"1.5M", "1500000"}, {"1,234,567", "1234567"},
                          {"2.1B", "2100000000"},   {"850K", "850000"},  {"-", ""}};
    for (const Case& c : cases) {
        EXPECT_EQ(googleVolume(c.shown), c.volume) << c.shown;
        EXPECT_EQ(line(googlePage(realTimeBlock(), c.shown)).section(',', 7, 7), c.volume);
    }
}

TEST(GoogleQuote, NothingFromThePageAddsAFieldOrALine) {
    const QString l = line(googlePage(realTimeBlock(), "1.5M", "Dow, Jones; Average"));
    // Nine commas mean exactly ten fields. The comma and semicolon in the page's name are dropped
    // rather than splitting it.
    EXPECT_EQ(l.count(','), 9);
    EXPECT_TRUE(l.endsWith(",Indices,Dow Jones Average"));
    EXPECT_FALSE(l.contains('\n'));
}

TEST(GoogleQuote, APageWithoutTheQuoteGivesNoLine) {
    const QByteArray page = googlePage(realTimeBlock());
    EXPECT_EQ(line(""), QString());
    for (const char* marker : {"class=\"pr", "range", "Open", "var _companyName"}) {
        QByteArray broken = page;
        broken.replace(marker, "gone");
        EXPECT_EQ(line(broken), QString()) << marker;
    }
}

}  // namespace
