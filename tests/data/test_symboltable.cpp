#include "clsdata_fixture.h"
#include "data/symboltable.h"

namespace {

class SymbolTableTest : public ClsDataTest {
  protected:
    void SetUp() override {
        ClsDataTest::SetUp();
        exec("DELETE FROM fondsen");
        exec("DELETE FROM markt");
        exec("INSERT INTO markt (id, Market) VALUES (7, 'Paris'), (3, 'Amsterdam'), (9, 'Empty')");
        exec(
            "INSERT INTO fondsen (codeyahoo, naamyahoo, marktid, typeyahoo, list12) VALUES "
            "('ABC.PA', '100% ABC', 7, 'Stock', -1), ('abd.pa', '100x ABD', 7, NULL, 0), "
            "('XYZ.AS', 'XYZ', 3, 'Index', -1)");
    }
    static QStringList symbols(const std::vector<data::StoredSymbol>& found) {
        QStringList out;
        for (const data::StoredSymbol& s : found)
            out << s.market + '/' + s.symbol + '/' + s.name + '/' + s.type +
                       (s.typeMissing ? "/null" : "");
        return out;
    }
};

TEST_F(SymbolTableTest, LocalSearchFindsByCodeOrEscapedNamePattern) {
    platform::Status st;
    EXPECT_EQ(symbols(data::symbolsWithCode(check_, "ABD.PA", &st)),
              QStringList{"Paris/abd.pa/100x ABD//null"});
    // "\" escapes the percent sign: only the name that holds one matches.
    EXPECT_EQ(symbols(data::symbolsNamedLike(check_, "%100\\%%", &st)),
              QStringList{"Paris/ABC.PA/100% ABC/Stock"});
    EXPECT_EQ(data::symbolsNamedLike(check_, "%x%", &st).size(), 2u);  // by market name: A, P
    EXPECT_EQ(data::symbolsNamedLike(check_, "%x%", &st).front().market, "Amsterdam");
    EXPECT_TRUE(st.ok());

    ASSERT_TRUE(data::giveEmptyType(check_, "ABD.PA").ok());
    EXPECT_EQ(rows("SELECT typeyahoo IS NULL, typeyahoo FROM fondsen WHERE codeyahoo = 'abd.pa'"),
              Rows{"0|"});
    EXPECT_EQ(data::isStoredSymbol(check_, "xyz.as"), std::optional<bool>(true));
    EXPECT_EQ(data::isStoredSymbol(check_, "XYZ"), std::optional<bool>(false));
}

TEST_F(SymbolTableTest, ListStatementsTakeOnlyListsOneToSixteen) {
    platform::Status st;
    EXPECT_EQ(data::listSymbols(check_, 12, &st), (QStringList{"ABC.PA", "XYZ.AS"}));
    EXPECT_EQ(symbols(data::symbolsOfList(check_, 12, &st)),
              (QStringList{"Paris/ABC.PA/100% ABC/Stock", "Amsterdam/XYZ.AS/XYZ/Index"}));
    for (int list : {0, 17}) {
        EXPECT_TRUE(data::listSymbols(check_, list, &st).isEmpty());
        EXPECT_TRUE(data::symbolsOfList(check_, list, &st).empty());
        EXPECT_FALSE(data::emptyList(check_, list).ok());
        EXPECT_FALSE(data::setListOfMarket(check_, list, 7, true).ok());
    }
    ASSERT_TRUE(data::setListOfMarket(check_, 3, 7, true).ok());
    EXPECT_EQ(rows("SELECT codeyahoo, list3 FROM fondsen ORDER BY rowid"),
              (Rows{"ABC.PA|-1", "abd.pa|-1", "XYZ.AS|0"}));
    ASSERT_TRUE(data::emptyList(check_, 12).ok());
    EXPECT_EQ(rows("SELECT count(*) FROM fondsen WHERE list12 <> 0"), Rows{"0"});
    // A market without symbols lists none (the join's empty row is left out).
    EXPECT_TRUE(data::symbolsOfMarket(check_, 9, &st).empty());
    EXPECT_EQ(data::symbolsOfMarket(check_, 3, &st).size(), 1u);

    const auto row = data::firstRowOfSymbol(check_, "Abd.PA", &st);
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->name, "100x ABD");
    ASSERT_TRUE(data::setListOfRow(check_, 5, row->rowId, true).ok());
    EXPECT_EQ(rows("SELECT codeyahoo FROM fondsen WHERE list5 <> 0"), Rows{"abd.pa"});
    EXPECT_FALSE(data::firstRowOfSymbol(check_, "NONE", &st).has_value());
}

TEST_F(SymbolTableTest, MarketUpdateTakesTheSuffixInAnyCase) {
    platform::Status st;
    EXPECT_EQ(data::symbolsEndingWith(check_, ".PA", &st), (QStringList{"ABC.PA", "abd.pa"}));
    ASSERT_TRUE(data::deleteSymbolsEndingWith(check_, ".pa").ok());
    EXPECT_EQ(rows("SELECT codeyahoo FROM fondsen"), Rows{"XYZ.AS"});

    std::vector<QString> names;
    for (const data::MarketName& m : data::marketsByName(check_, &st)) names.push_back(m.name);
    EXPECT_EQ(names, (std::vector<QString>{"Amsterdam", "Empty", "Paris"}));
    ASSERT_TRUE(data::insertSymbol(check_, "NEW.AS", "New", 3, "Stock").ok());
    EXPECT_FALSE(data::insertSymbol(check_, "new.as", "Again", 3, "Stock").ok());
}

// An installed market missing from the table comes back under its id; a row with the id keeps
// the name its user gave it; an id the installation does not bring adds nothing.
TEST_F(SymbolTableTest, InstalledMarketIsAddedOnlyWhenItsIdIsMissing) {
    ASSERT_TRUE(data::addInstalledMarket(check_, 95).ok());
    ASSERT_TRUE(data::addInstalledMarket(check_, 95).ok());
    ASSERT_TRUE(data::addInstalledMarket(check_, 3).ok());
    EXPECT_FALSE(data::addInstalledMarket(check_, 96).ok());
    EXPECT_EQ(rows("SELECT id, Market FROM markt ORDER BY id"),
              (Rows{"3|Amsterdam", "7|Paris", "9|Empty", "95|London"}));
}

}  // namespace
