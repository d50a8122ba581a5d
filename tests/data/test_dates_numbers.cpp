/*
 * Tests the date and number helpers. It covers expanding a two-digit year against the fixture's
 * clock or an explicit current year, and converting between dates and eight-digit numbers or text.
 * It also covers reading the number that a text begins with. The plain-decimal test checks the
 * reader bit for bit against std::from_chars on random input, and the whole-number test checks
 * rounding and out-of-range refusal.
 */
#include <QDate>
#include <bit>
#include <charconv>
#include <random>
#include <string>

#include "data/dates.h"
#include "data/numbers.h"
#include "testenv.h"

namespace {

class TwoDigitYears : public TestEnv {};

// Every case lands in the hundred years from the current year minus 98 to the current year plus
// one: with 2041, 42 gives 2042 (2041 + 1) and 43 gives 1943 (2041 − 98).
TEST_F(TwoDigitYears, FollowTheCurrentYearNotAFixedPivot) {
    // The clock stands in 2041: up to 42 is this century.
    const struct {
        int yy, year;
    } cases[] = {{0, 2000}, {26, 2026}, {28, 2028}, {41, 2041}, {42, 2042}, {43, 1943}, {99, 1999}};
    for (const auto& c : cases) EXPECT_EQ(data::expandTwoDigitYear(c.yy), c.year) << c.yy;
}

TEST_F(TwoDigitYears, MoveWithTheClock) {
    // The same window moves with the clock: in 2049 the edge sits between 50 (2050) and 51 (1951);
    // the two-argument form takes the current year directly instead of the clock.
    clock().set(QDateTime(QDate(2049, 6, 1), QTime(12, 0)));
    EXPECT_EQ(data::expandTwoDigitYear(50), 2050);
    EXPECT_EQ(data::expandTwoDigitYear(51), 1951);
    EXPECT_EQ(data::expandTwoDigitYear(0, 2100), 2100);  // across the turn of the century
    EXPECT_EQ(data::expandTwoDigitYear(50, 2100), 2050);
    EXPECT_EQ(data::expandTwoDigitYear(99, 2098), 2099);
    // A value outside 0..99 comes back unchanged.
    EXPECT_EQ(data::expandTwoDigitYear(100), 100);  // not a two-digit year
}

// Each case is checked in all three directions, so a number, its text and its date must agree; an
// invalid date maps to 0 and to empty text, and 0 maps back to an invalid date.
TEST(DateNumbers, GoBothWaysWithEightDigitsAndRefuseNoDate) {
    const struct {
        QDate date;
        qint32 number;
        const char* text;
    } cases[] = {{QDate(2026, 12, 14), 20261214, "20261214"},
                 {QDate(2000, 1, 1), 20000101, "20000101"},
                 {QDate(999, 3, 5), 9990305, "09990305"},  // the text keeps eight digits
                 {QDate(), 0, ""}};
    for (const auto& c : cases) {
        EXPECT_EQ(data::dateNumber(c.date), c.number) << c.text;
        EXPECT_EQ(data::dateText(c.date), QString(c.text)) << c.text;
        EXPECT_EQ(data::dateOfNumber(c.number), c.date) << c.text;
    }
    // The number passes a digit shape but names 30 February, so no valid date results.
    EXPECT_FALSE(data::dateOfNumber(20260230).isValid());
}

// Leading blanks and blanks between digits are skipped ("1 234"), a comma or a second point ends
// the number, 'e', 'E' or 'D' start an exponent, and an exponent without digits is dropped ("7e"
// is 7).
TEST(LeadingNumber, ReadsTheNumberATextBeginsWith) {
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"12.5", 12.5},
        {"  12.5abc", 12.5},
        {"N/A", 0},
        {"", 0},
        {"-3", -3},
        {"+4.25", 4.25},
        {".5", 0.5},
        {"1e3", 1000},
        {"2E-2x", 0.02},
        {"7e", 7},
        {"12,5", 12},
        {"1 234", 1234},
        {"20120827", 20120827},
        {"-", 0},
        {"1.2.3", 1.2},
        {"1D2", 100},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(data::leadingNumber(QString::fromLatin1(c.text)), c.value) << c.text;
}

TEST(LeadingNumber, PricesReadExactlyAsTheNearestDouble) {
    // Exact equality here, not EXPECT_DOUBLE_EQ, so each price must be the nearest double and not
    // merely close; the 17-digit whole number is beyond exact doubles and must round the same way.
    EXPECT_EQ(data::leadingNumber(u"12.34"), 12.34);
    EXPECT_EQ(data::leadingNumber(u"0.07"), 0.07);
    EXPECT_EQ(data::leadingNumber(u"1234567890.12345"), 1234567890.12345);
    EXPECT_EQ(data::leadingNumber(u"12345678901234567"), 12345678901234567.0);
}

// Plain decimals of every length up to sixteen characters, the point anywhere or absent: each
// must be the very double the general reader makes of the same text.
TEST(LeadingNumber, PlainDecimalsAreTheCorrectlyRoundedDouble) {
    // A fixed seed makes any failing text reproducible.
    std::mt19937_64 random(20410315);
    for (int k = 0; k < 200000; ++k) {
        // random() % 17 gives 0..16, so each text has 1 to 17 digits.
        const int length = 1 + static_cast<int>(random() % 17);
        std::string text;
        for (int i = 0; i < length; ++i) text += static_cast<char>('0' + random() % 10);
        // Three texts in four get a point, at any position including the very start or end.
        if (random() % 4 != 0) text.insert(random() % (text.size() + 1), 1, '.');
        // A lone point has no digits to compare, so it is skipped.
        if (text == ".") continue;
        double expected = 0;
        std::from_chars(text.data(), text.data() + text.size(), expected);
        const double got = data::leadingNumber(QString::fromLatin1(text));
        // Comparing the bit patterns catches even a one-unit rounding difference that an ordinary
        // comparison of nearby values would also catch, and tells +0 from -0.
        ASSERT_EQ(std::bit_cast<quint64>(got), std::bit_cast<quint64>(expected)) << text;
    }
}

// Halves go to the even neighbour (2.5 to 2, 3.5 to 4); a value too large for the result yields 0
// rather than a clipped number.
TEST(LeadingNumber, WholeNumberRoundsHalvesToEvenAndRefusesWhatDoesNotFit) {
    EXPECT_EQ(data::leadingWholeNumber(u"2.5"), 2);
    EXPECT_EQ(data::leadingWholeNumber(u"3.5"), 4);
    EXPECT_EQ(data::leadingWholeNumber(u"99999999999"), 0);
    EXPECT_EQ(data::leadingWholeNumber(u"20261214"), 20261214);
}

}  // namespace
