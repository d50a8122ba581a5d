/*
 * Tests the pure Forex rules and the saved Forex settings. The rules read numbers the way a loose
 * text parser does, pick colours for price ticks, and turn a row of texts into a MetaStock bar.
 * They also read symbols from set files and from typed input. ForexSettings::load reads the trade
 * price option, export folder and export flag from stored settings, and save writes them back.
 */
#include <gtest/gtest.h>

#include "data/settings.h"
#include "forex/forexrules.h"
#include "platform/folders.h"
#include "testenv.h"

namespace {

using forex::Bar;
using forex::NoBar;
using forex::RowTexts;
using forex::Topic;
using forex::TradePrice;

// Spaces and tabs between digits are skipped, and reading stops at the first other character. A
// comma ends the number, while an exponent with no digits is ignored.
TEST(ForexRules, ReadNumberTakesTheNumberAtTheStart) {
    const struct {
        const char* text;
        double value;
    } cases[] = {{"1.3788", 1.3788},
                 {" 1 .37\t88", 1.3788},
                 {"12abc", 12},
                 {"abc", 0},
                 {"", 0},
                 {"-0.5", -0.5},
                 {"1,5", 1},
                 {"1e2", 100},
                 {"2008/03/14", 2008},
                 {".5", 0.5},
                 {"1.2.3", 1.2},
                 {"1e", 1}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(forex::readNumber(c.text), c.value) << c.text;
}

// A rising tick shows a blue cell and a falling one a red cell. The symbol cell turns green or red
// as well, except for High, which leaves it as it is.
TEST(ForexRules, PriceTickColours) {
    const QColor red(255, 0, 0), green(0, 255, 0), blue(0, 0, 255);
    const struct {
        Topic topic;
        bool rising;
        QColor cell;
        std::optional<QColor> symbol;
    } cases[] = {{Topic::Bid, true, blue, green}, {Topic::Bid, false, red, red},
                 {Topic::Ask, true, blue, green}, {Topic::Ask, false, red, red},
                 {Topic::High, true, blue, {}},   {Topic::High, false, red, {}},
                 {Topic::Low, true, blue, green}, {Topic::Low, false, red, red}};
    for (const auto& c : cases) {
        const auto got = forex::priceTickColours(c.topic, c.rising);
        EXPECT_EQ(got.cell, c.cell) << static_cast<int>(c.topic) << c.rising;
        EXPECT_EQ(got.symbol, c.symbol) << static_cast<int>(c.topic) << c.rising;
    }
}

TEST(ForexRules, TimeTextNeedsNineCharactersThatAreNotAllSpaces) {
    EXPECT_FALSE(forex::isTimeText("2008/03/"));
    EXPECT_FALSE(forex::isTimeText("         "));
    EXPECT_FALSE(forex::isTimeText("1.3788"));
    EXPECT_TRUE(forex::isTimeText("2008/03/1"));
    EXPECT_TRUE(forex::isTimeText("2008/03/14 17:05"));
}

// The base row used by the bar tests; its time parses to a date of 20080314 and a time of 170500.
RowTexts row(QString factor = "0", QString type = "0") {
    RowTexts r;
    r.bid = "1.3788";
    r.ask = "1.3790";
    r.high = "1.3801";
    r.low = "1.3702";
    r.time = "2008/03/14 17:05";
    r.factor = std::move(factor);
    r.factortype = std::move(type);
    return r;
}

// Mean is the average of bid and ask, for example (1.3788 + 1.3790) / 2 = 1.3789. Factor type 1
// multiplies all three prices by the factor (1.3789 × 100 = 137.89), and type 2 divides them
// (1.3790 / 10 = 0.13790).
TEST(ForexRules, BarByPriceOptionAndFactor) {
    const struct {
        TradePrice price;
        const char* factor;
        const char* type;
        float high, low, close;
    } cases[] = {
        {TradePrice::Bid, "0", "0", 1.3801f, 1.3702f, 1.3788f},
        {TradePrice::Ask, "0", "0", 1.3801f, 1.3702f, 1.3790f},
        {TradePrice::Mean, "0", "0", 1.3801f, 1.3702f, 1.3789f},
        {TradePrice::Mean, "100", "1", 138.01f, 137.02f, 137.89f},
        {TradePrice::Bid, "100", "1", 138.01f, 137.02f, 137.88f},
        {TradePrice::Ask, "10", "2", 0.13801f, 0.13702f, 0.13790f},
        {TradePrice::Mean, "0", "1", 1.3801f, 1.3702f, 1.3789f},    // factor 0 leaves them
        {TradePrice::Mean, "100", "0", 1.3801f, 1.3702f, 1.3789f},  // type 0 leaves them
        {TradePrice::Mean, "100", "3", 1.3801f, 1.3702f, 1.3789f},
    };
    for (const auto& c : cases) {
        const Bar bar = forex::makeBar(row(c.factor, c.type), c.price);
        ASSERT_FALSE(bar.none.has_value());
        const auto& r = bar.record;
        SCOPED_TRACE(testing::Message()
                     << static_cast<int>(c.price) << " " << c.factor << " " << c.type);
        EXPECT_EQ(r.date, 20080314);
        EXPECT_EQ(r.time, 170500);
        // Open, volume and open interest are always zero in these bars.
        EXPECT_EQ(r.open, 0.0f);
        EXPECT_FLOAT_EQ(r.high, c.high);
        EXPECT_FLOAT_EQ(r.low, c.low);
        EXPECT_FLOAT_EQ(r.close, c.close);
        EXPECT_EQ(r.volume, 0.0f);
        EXPECT_EQ(r.openInterest, 0.0f);
    }
}

// The reason reported is the first check that fails. A time that is not time text fails first,
// then a missing trade price, then a missing high or low, and last a time that is not a valid date
// and time.
TEST(ForexRules, TicksThatGiveNoBar) {
    const struct {
        const char* what;
        RowTexts texts;
        TradePrice price;
        NoBar why;
    } cases[] = {
        {"template time",
         [] {
             auto r = row();
             r.time = "1.3788";
             return r;
         }(),
         TradePrice::Bid, NoBar::NoTime},
        {"cleared time",
         [] {
             auto r = row();
             r.time = "";
             return r;
         }(),
         TradePrice::Bid, NoBar::NoTime},
        {"no bid for the mean",
         [] {
             auto r = row();
             r.bid = "";
             return r;
         }(),
         TradePrice::Mean, NoBar::NoPrice},
        {"no ask",
         [] {
             auto r = row();
             r.ask = "";
             return r;
         }(),
         TradePrice::Ask, NoBar::NoPrice},
        {"no high",
         [] {
             auto r = row();
             r.high = "";
             return r;
         }(),
         TradePrice::Bid, NoBar::NoHighLow},
        {"no low",
         [] {
             auto r = row();
             r.low = "";
             return r;
         }(),
         TradePrice::Bid, NoBar::NoHighLow},
        {"neither bid nor high",
         [] {
             // With both bid and high missing, the price check fails before the high/low check, so
             // the reason is NoPrice.
             auto r = row();
             r.bid = "";
             r.high = "";
             return r;
         }(),
         TradePrice::Bid, NoBar::NoPrice},
        {"no date",
         [] {
             auto r = row();
             r.time = "waiting for the server";
             return r;
         }(),
         TradePrice::Bid, NoBar::NotADateAndTime},
        {"month 13",
         [] {
             auto r = row();
             r.time = "2008/13/14 17:05";
             return r;
         }(),
         TradePrice::Bid, NoBar::NotADateAndTime},
        {"minute 75",
         [] {
             auto r = row();
             r.time = "2008/03/14 17:75";
             return r;
         }(),
         TradePrice::Bid, NoBar::NotADateAndTime},
    };
    for (const auto& c : cases) EXPECT_EQ(forex::makeBar(c.texts, c.price).none, c.why) << c.what;
    // The ask may be empty while the bid is the price.
    auto noAsk = row();
    noAsk.ask = "";
    // An empty ask is only needed when ask is part of the price, so a Bid bar ignores it.
    EXPECT_FALSE(forex::makeBar(noAsk, TradePrice::Bid).none.has_value());
}

TEST(ForexRules, SetFilesAddTrimmedUpperCasedLinesOfMoreThanThreeCharacters) {
    // Lines are trimmed and upper-cased, and lines of three characters or fewer are dropped. Both
    // "\r\n" and "\n" end a line.
    EXPECT_EQ(forex::setFileSymbols("  eurusd  \r\nEUR\r\n\r\ngbpjpy\n usd \nXAUUSDm"),
              QStringList({"EURUSD", "GBPJPY", "XAUUSDM"}));
    EXPECT_EQ(forex::setFileSymbols("EUR\n"), QStringList());
    // Empty file text gives no list at all, while text with no usable line gives an empty list.
    EXPECT_FALSE(forex::setFileSymbols("").has_value());
}

TEST(ForexRules, AddKeepsTheFirstThirtyCharactersAsTyped) {
    EXPECT_FALSE(forex::symbolToAdd(std::nullopt));
    EXPECT_FALSE(forex::symbolToAdd(QString("   ")));
    EXPECT_EQ(forex::symbolToAdd(QString("eurusd")), QString("eurusd"));
    // Leading spaces count toward the thirty characters and are kept, so 2 spaces plus 28 letters
    // remain.
    EXPECT_EQ(forex::symbolToAdd(QString("  ") + QString(40, 'A')),
              QString("  ") + QString(28, 'A'));
    EXPECT_TRUE(forex::clicksChart("EURUSD"));
    EXPECT_TRUE(forex::clicksChart("GBPUSD"));
    // The chart click depends on case, so "eurusd" does not click.
    EXPECT_FALSE(forex::clicksChart("eurusd"));
    EXPECT_FALSE(forex::clicksChart("USDJPY"));
}

class ForexSettingsTest : public TestEnv {};

TEST_F(ForexSettingsTest, LoadAppliesTheOptionsThenBidAndReadsOtherTextsAsDefaults) {
    const auto loaded = [](std::initializer_list<std::pair<const char*, const char*>> values) {
        // Saved keys accumulate across calls, so each load also sees the keys written by earlier
        // calls in this test.
        for (const auto& [k, v] : values) data::saveSetting(k, v);
        return forex::ForexSettings::load();
    };
    auto s = forex::ForexSettings::load();
    EXPECT_EQ(s.folder, platform::Folders::rootFolder() + "forex");
    EXPECT_EQ(s.price, TradePrice::Ask);  // "bid" defaults to 2
    EXPECT_FALSE(s.exportOnConnect);

    s = loaded({{"bid", "3"}, {"ltrade0", "True"}});
    EXPECT_EQ(s.price, TradePrice::Mean);
    s = loaded({{"bid", "7"}, {"ltrade0", "True"}, {"ltrade2", "False"}});
    EXPECT_EQ(s.price, TradePrice::Bid);
    s = loaded({{"bid", "7"}, {"ltrade0", "yes"}, {"ltrade1", "True"}, {"ltrade2", "maybe"}});
    EXPECT_EQ(s.price, TradePrice::Mean);  // "maybe" reads as ltrade2's default True
    s = loaded({{"exportforex", "nonsense"}});
    EXPECT_FALSE(s.exportOnConnect);
    s = loaded({{"exportforex", "True"}, {"mfolder", "/data/ms"}});
    EXPECT_TRUE(s.exportOnConnect);
    EXPECT_EQ(s.folder, "/data/ms");

    s.price = TradePrice::Bid;
    // Saving Bid stores "bid" as "1" and rewrites the ltrade flags and exportforex as
    // "True"/"False" text.
    s.save();
    EXPECT_EQ(data::getSetting("bid", ""), "1");
    EXPECT_EQ(data::getSetting("ltrade0", ""), "True");
    EXPECT_EQ(data::getSetting("ltrade2", ""), "False");
    EXPECT_EQ(data::getSetting("exportforex", ""), "True");
}

}  // namespace
