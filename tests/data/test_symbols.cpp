#include <gtest/gtest.h>

#include <QString>
#include <vector>

#include "data/globals.h"
#include "data/symbols.h"

using data::Region;

namespace {

struct BoolCase {
    const char* symbol;
    bool expected;
};

TEST(Symbols, IsFutureSymbol) {
    const BoolCase cases[] = {
        {"CL.NYM", true}, {"c.cbt", true},   {"ES.CME", true}, {"GC.CMX", true}, {"SB.NYB", true},
        {"IBM", false},   {"ABN.AS", false}, {"NYM", false},   {"", false},      {".NY", false},
    };
    for (const auto& c : cases) EXPECT_EQ(data::isFutureSymbol(c.symbol), c.expected) << c.symbol;
}

TEST(Symbols, IsCurrencySymbol) {
    const BoolCase cases[] = {
        {"EURUSD=X", true}, {"eurusd=x", true}, {"=X", true},   {"X", false},
        {"EURUSD", false},  {"", false},        {"=XA", false},
    };
    for (const auto& c : cases) EXPECT_EQ(data::isCurrencySymbol(c.symbol), c.expected) << c.symbol;
}

TEST(Symbols, IsOwnServerSymbol) {
    const BoolCase cases[] = {
        {"ABN.AS", true},
        {"abn.as", true},
        {"CL.NYM", true},
        {"X.GR", true},
        {"X.FI", true},
        {"X.LS", true},
        {"X.PA", true},
        {"X.BR", true},
        {"X.ST", true},
        {"BHP.AX", true},
        {"IBM", false},
        {"AS", false},
        {"ABN.XX", false},
        {"", false},
        // The last three characters decide, not the text after the dot.
        {"X.Y.AS", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(data::isOwnServerSymbol(c.symbol), c.expected) << c.symbol;
}

TEST(Symbols, YahooRegion) {
    const struct {
        const char* symbol;
        Region expected;
    } cases[] = {
        {"^AEX", Region::UnitedStates},  // no dot: the first test wins
        {"^DJI", Region::UnitedStates},
        {"IBM", Region::UnitedStates},
        {"^FTSE.L", Region::Index},
        {"omxs30.st", Region::Index},
        {"XYZ.OB", Region::UnitedStates},
        {"XYZ.pk", Region::UnitedStates},
        {"BHP.AX", Region::Australia},
        {"0005.HK", Region::AsiaPacific},
        {"1234.TWO", Region::AsiaPacific},
        {"X.SG", Region::AsiaPacific},  // also in the European list; Asia is tested first
        {"ABN.AS", Region::Europe},
        {"BP.L", Region::Europe},
        {"X.F", Region::Europe},
        {"X.de", Region::Europe},
        {"XYZ.ZZ", Region::Unknown},
        {".", Region::Unknown},
    };
    for (const auto& c : cases) EXPECT_EQ(data::yahooRegion(c.symbol), c.expected) << c.symbol;
}

struct TextCase {
    const char* input;
    const char* expected;
};

TEST(Symbols, AmiBrokerGroup) {
    const TextCase cases[] = {
        {"", "VK"},         {"EURUSD=X", "VKX"},    {" EURUSD=X ", "VKX"},
        {"^DJI", "VKIDX"},  {"omxs30.st", "VKIDX"}, {"IBM", "VKUS"},
        {"abn.as", "VKAS"}, {"X.DE.Y", "VKDE.Y"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(data::amiBrokerGroup(c.input), QString::fromUtf8(c.expected)) << c.input;
}

TEST(Symbols, ExchangeName) {
    const TextCase cases[] = {
        {"AMEX", "AMEX American Stock Exchange"},
        {"nyse", "nyse New York"},
        {" kse ", " kse  South Korea"},  // matched trimmed, returned as passed
        {"OTHER OTC", "OTHER OTC Pink Sheet"},
        {"OPR", "OPR US Options"},
        {"XETRA", "XETRA"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(data::exchangeName(c.input), QString::fromUtf8(c.expected)) << c.input;
}

TEST(Symbols, IndexName) {
    const TextCase cases[] = {
        {"^DJI", "Dow 30 Industrial"},
        {"^dji", ""},  // case-sensitive
        {" ^DJI", ""},
        {"^GSPC", "S&P 500"},
        {"^DJUSEN", "Dow U.S. Oil & Gas Index"},
        {"^SPTSECP3", "Canada S&P TSX 300 Capped"},
        {"^GSPTTIN", "Canada Industrials"},
        {"^VIDX", "VIEANNA VIDX"},
        {"IBM", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(data::indexName(c.input), QString::fromUtf8(c.expected)) << c.input;
}

TEST(Symbols, AliasesGiveTheSymbolUnlessTheTableHoldsIt) {
    data::resetGlobals();
    EXPECT_EQ(data::symbolAlias("ABN.AS"), "ABN.AS");
    EXPECT_EQ(data::symbolAlias2("ABN.AS"), "ABN.AS");
    data::g().symbolAliases.insert("OLD.AS", "NEW.AS");
    EXPECT_EQ(data::symbolAlias("OLD.AS"), "NEW.AS");
    EXPECT_EQ(data::symbolAlias2("OLD.AS"), "OLD.AS");
    EXPECT_EQ(data::alwaysEmpty("OLD.AS"), "");
    data::resetGlobals();
}

TEST(Symbols, PriceText4) {
    const TextCase cases[] = {
        {"12", "12.0000"},     {"12.5", "12.5000"},    {"12.34", "12.3400"},
        {"12.345", "12.3450"}, {"12.3456", "12.3456"}, {"12.34567", "12.3456"},
        {"12.", "12."},        {"", ".0000"},          {"0.129999", "0.1299"},
    };
    for (const auto& c : cases) {
        QString value = QString::fromUtf8(c.input);
        const QString result = data::priceText4(value, 4);
        EXPECT_EQ(result, QString::fromUtf8(c.expected)) << c.input;
        EXPECT_EQ(value, result) << "changed in place: " << c.input;
    }
}

TEST(Symbols, ToDecimalPoint) {
    const TextCase cases[] = {{"12,5", "12.5"}, {"1,2,3", "1.2.3"}, {"12.5", "12.5"}, {"", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(data::toDecimalPoint(c.input), QString::fromUtf8(c.expected)) << c.input;
}

TEST(Symbols, AlphanumericOnly) {
    const TextCase cases[] = {
        {"Royal Dutch Shell-A plc", "RoyalDutchShellAplc"},
        {"Société Générale", "SocitGnrale"},
        {"A.B/C:09_z~", "ABC09z"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(data::alphanumericOnly(QString::fromUtf8(c.input)), QString::fromUtf8(c.expected))
            << c.input;
}

TEST(Symbols, DecodeHtmlEntities) {
    const TextCase cases[] = {
        {"Procter &amp; Gamble &quot;PG&quot;", "PROCTER & GAMBLE \"PG\""},
        {"a&lt;b&gt;c&nbsp;d", "A<B>C D"},
        {"&amp;lt;", "<"},  // the ampersand entity is decoded first
        {"plain", "PLAIN"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(data::decodeHtmlEntities(c.input), QString::fromUtf8(c.expected)) << c.input;
}

TEST(Symbols, IsArrayEmpty) {
    std::vector<QString> erased{"x"};
    erased.clear();
    EXPECT_TRUE(data::isArrayEmpty(erased));
    EXPECT_TRUE(data::isArrayEmpty(std::vector<QString>{}));
    EXPECT_FALSE(data::isArrayEmpty(std::vector<QString>{"x"}));
}

}  // namespace
