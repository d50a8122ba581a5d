/*
 * Tests clsData's checks and edits of the fondsen symbol table and the markt table, and the list
 * flags set by data::Lijstinvoeg. go() compares one looked-up symbol, set through public fields,
 * with its stored row. It derives a market, sets the notfound, namechanged, marketchanged and
 * typechanged flags, corrects the stored row and notes each difference in newticker, newmarket,
 * newname or newtype. addtodatabase2 and addtodatabase3 insert symbols, markt0 finds or recreates
 * the Unknown market, and changeticker, changeName and removeticker edit rows. Symbol lookups in
 * these edits ignore letter case.
 */
#include "clsdata_fixture.h"
#include "data/lijstinvoeg.h"

using data::clsData;

namespace {

class SymbolTablesTest : public ClsDataTest {
  protected:
    // A stored symbol: market id, symbol, name, type.
    void store(int market, const QString& symbol, const QString& name, const QString& type) {
        exec(QStringLiteral("INSERT INTO fondsen (marktid, codeyahoo, naamyahoo, typeyahoo) "
                            "VALUES (?, ?, ?, ?)"),
             {market, symbol, name, type});
    }
    // Returns -1 when no market has that name, so a missing market never equals a real id.
    qint32 marketId(const QString& name) {
        auto v = check_.scalar(QStringLiteral("SELECT id FROM markt WHERE Market = ?"), {name});
        return v ? static_cast<qint32>(std::get<std::int64_t>(*v)) : -1;
    }
    // geentype receives compareType, and go must succeed before the flags are read.
    void search(clsData& d, const QString& symbol, const QString& name, const QString& market,
                const QString& type, bool compareType) {
        d.tickercode = symbol;
        d.fondsnaam = name;
        d.MarktNaam = market;
        d.fondstype = type;
        d.geentype = compareType;
        ASSERT_TRUE(d.go().ok());
    }
};

TEST_F(SymbolTablesTest, GoDerivesTheMarketAndCreatesItWhenMissing) {
    struct Case {
        const char* symbol;
        const char* given;
        const char* market;
    };
    // A "^" prefix gives Indices even when Amsterdam is given, and "=X" gives Currency even when
    // Frankfurt is given. A given Paris overrides ".AS". Suffix matching follows letter case, so
    // ".two" and "=x" give N/A, and ABC.X.AS also gives N/A.
    const Case cases[] = {
        {"^AEX", "Amsterdam", "Indices"},
        {"omxs30.st", "", "Indices"},
        {"EURUSD=X", "Frankfurt", "Currency"},
        {"eurusd=x", "", "N/A"},
        {"ABC.TWO", "", "Taiwan OTC"},
        {"ABC.two", "", "N/A"},
        {"S", "", "Swiss"},
        {"ABC.I", "", "Irish"},
        {"ABC.AS", "", "Amsterdam"},
        {"ABC.AS", "Paris", "Paris"},
        {"ABC.DE", "  ", "N/A"},
        {"ABC.X.AS", "", "N/A"},
    };
    clsData d;
    for (const Case& c : cases) {
        search(d, c.symbol, QStringLiteral("Some name"), c.given, QStringLiteral("Stock"), true);
        EXPECT_EQ(d.MarktNaam, c.market) << c.symbol;
        EXPECT_EQ(d.marketid(), marketId(c.market)) << c.symbol;
        EXPECT_TRUE(d.notfound()) << c.symbol;
    }
    // Taiwan OTC was created on demand, and exactly one row exists for it.
    EXPECT_EQ(rows("SELECT count(*) FROM markt WHERE Market = 'Taiwan OTC'"), Rows{"1"});
    // Every unknown result is noted once per check, with the derived market.
    EXPECT_EQ(rows("SELECT marktid, codeyahoo, naamyahoo, typeyahoo FROM newticker WHERE "
                   "codeyahoo = 'S'"),
              Rows{std::to_string(marketId("Swiss")) + "|S|Some name|Stock"});
}

TEST_F(SymbolTablesTest, GoWithoutNameChangesNothingButTheFlags) {
    store(1, "ABC.AS", "ABC", "Stock");
    clsData d;
    search(d, "ABC.AS", "ABC", "", "Index", true);
    ASSERT_TRUE(d.typechanged());
    ASSERT_TRUE(d.marketchanged());
    const qint32 market = d.marketid();

    // A check without a name only compares the type. The market flag is cleared, the market id
    // stays from the previous check, and no market is derived or noted.
    search(d, "^AEX", "", "", "Stock", true);
    EXPECT_TRUE(d.notfound());
    EXPECT_FALSE(d.marketchanged());
    EXPECT_FALSE(d.namechanged());
    EXPECT_TRUE(d.typechanged());
    EXPECT_EQ(d.marketid(), market);
    EXPECT_EQ(d.MarktNaam, "");  // no market derived
    EXPECT_EQ(rows("SELECT count(*) FROM newticker"), Rows{"0"});
}

TEST_F(SymbolTablesTest, GoCorrectsAKnownSymbol) {
    store(1, "ABC.AS", "SHELL", "Stock");
    clsData d;
    // The stored market 1 differs from the derived Amsterdam, and the name differs too. The row
    // takes both and each difference is noted once; the type matches, so newtype stays empty.
    search(d, "ABC.AS", "Royal Dutch Shell", "", "Stock", true);
    EXPECT_FALSE(d.notfound());
    EXPECT_TRUE(d.marketchanged());
    EXPECT_TRUE(d.namechanged());
    EXPECT_FALSE(d.typechanged());
    const std::string amsterdam = std::to_string(marketId("Amsterdam"));
    EXPECT_EQ(rows("SELECT marktid, codeyahoo, naamyahoo, typeyahoo FROM fondsen"),
              Rows{amsterdam + "|ABC.AS|Royal Dutch Shell|Stock"});
    EXPECT_EQ(rows("SELECT codeyahoo FROM newmarket"), Rows{"ABC.AS"});
    EXPECT_EQ(rows("SELECT naamyahoo FROM newname"), Rows{"Royal Dutch Shell"});
    EXPECT_EQ(rows("SELECT count(*) FROM newtype"), Rows{"0"});
}

TEST_F(SymbolTablesTest, GoNameCheckAcceptsAShortenedName) {
    store(1, "RDS", "ROYAL DUTCH SHELL PLC", "Stock");
    store(1, "ONE", "O'NEIL \"A\" CORP", "Stock");
    clsData d;
    // The test expects names to match without letter case and without double quotes. A given name
    // that is the start of the stored one counts as unchanged.
    search(d, "RDS", "Royal Dutch Shell", "", "Stock", true);
    EXPECT_FALSE(d.namechanged());
    search(d, "ONE", "O'Neil A", "", "Stock", true);
    EXPECT_FALSE(d.namechanged());
    search(d, "ONE", "O'Neil \"A\" Corp", "", "Stock", true);
    EXPECT_FALSE(d.namechanged());
    EXPECT_EQ(rows("SELECT count(*) FROM newname"), Rows{"0"});
}

TEST_F(SymbolTablesTest, GoOfAnUnknownMarketNotesButKeepsTheStoredMarket) {
    store(1, "XYZ", "Xyz Corp", "Stock");
    clsData d;
    search(d, "XYZ", "Xyz Corp", "", "Stock", true);
    // The N/A market is noted in newmarket but never replaces the stored market id.
    EXPECT_EQ(d.MarktNaam, "N/A");
    EXPECT_TRUE(d.marketchanged());
    EXPECT_EQ(rows("SELECT marktid FROM newmarket"), Rows{"3"});
    EXPECT_EQ(rows("SELECT marktid, naamyahoo FROM fondsen"), Rows{"1|Xyz Corp"});

    // A new name of such a symbol is stored, its market still kept.
    search(d, "XYZ", "Other Corp", "", "Fund", true);
    // Name and type are both written, while marktid stays 1.
    EXPECT_EQ(rows("SELECT marktid, naamyahoo, typeyahoo FROM fondsen"), Rows{"1|Other Corp|Fund"});
}

TEST_F(SymbolTablesTest, GoComparesTheTypeOrHandsTheStoredOneBack) {
    store(1, "A", "A Inc", "stock");
    exec("INSERT INTO fondsen (marktid, codeyahoo, naamyahoo) VALUES (1, 'B', 'B Inc')");
    clsData d;
    // "stock" differs from "Stock" because the type comparison keeps letter case.
    // fondstypedatabase is left empty when types are compared.
    search(d, "A", "A Inc", "", "Stock", true);  // compared with letter case
    EXPECT_TRUE(d.typechanged());
    EXPECT_EQ(d.fondstypedatabase(), "");
    // A NULL stored type also counts as changed, and both differences are noted with the new type.
    search(d, "B", "B Inc", "", "Stock", true);  // no stored type
    EXPECT_TRUE(d.typechanged());
    EXPECT_EQ(rows("SELECT codeyahoo, typeyahoo FROM newtype"), (Rows{"A|Stock", "B|Stock"}));

    store(1, "C", "C Inc", "Fund");
    // When compareType is false the type is not compared: typechanged stays false and the stored
    // type is handed back.
    search(d, "C", "C Inc", "", "Index", false);
    EXPECT_FALSE(d.typechanged());
    EXPECT_EQ(d.fondstypedatabase(), "Fund");
    EXPECT_EQ(rows("SELECT typeyahoo FROM fondsen WHERE codeyahoo = 'C'"), Rows{"Fund"});
}

TEST_F(SymbolTablesTest, GoWithoutTypeComparisonKeepsTheStoredTypeWhenItCorrects) {
    // An earlier check left "Index" in fondstype; a correction of name or market must not
    // write it, nor turn a missing type into text.
    store(1, "C", "C Inc", "ETF");
    exec("INSERT INTO fondsen (marktid, codeyahoo, naamyahoo) VALUES (1, 'D.AS', 'D Inc')");
    clsData d;
    search(d, "C", "Other name", "", "Index", false);
    EXPECT_TRUE(d.namechanged());
    search(d, "D.AS", "New D", "", "Index", false);
    EXPECT_TRUE(d.marketchanged());
    // Corrections of name or market leave typeyahoo as stored, including NULL.
    EXPECT_EQ(rows("SELECT codeyahoo, naamyahoo, ifnull(typeyahoo, 'null') FROM fondsen "
                   "ORDER BY codeyahoo"),
              (Rows{"C|Other name|ETF", "D.AS|New D|null"}));
}

TEST_F(SymbolTablesTest, AddToDatabase2InsertsOnlyNewCompleteSymbols) {
    clsData d;
    struct Case {
        const char* symbol;
        const char* name;
        int market;
        const char* type;
        bool added;
    };
    // Refused cases: market 0, an empty symbol or name, or a symbol already stored in any letter
    // case. A symbol starting with "^" and omxs30.st are stored with type Index, whatever type is
    // passed.
    const Case cases[] = {
        {"ABC.AS", "ABC Holding", 0, "Stock", false},
        {"", "Nameless", 1, "Stock", false},
        {"NONAME", "", 1, "Stock", false},
        {"ABC.AS", "ABC Holding", 5, "Stock", true},
        {"abc.as", "Again", 5, "Stock", false},
        {"^aex", "AEX", 89, "Stock", true},
        {"omxs30.st", "OMX", 89, "Stock", true},
        {"O'REILLY", "O'Reilly Auto", 1, "Stock", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(d.addtodatabase2(c.symbol, c.name, c.market, c.type), c.added) << c.symbol;
        // addgelukt repeats the result of the last call.
        EXPECT_EQ(d.addgelukt(), c.added) << c.symbol;
    }
    EXPECT_EQ(rows("SELECT marktid, codeyahoo, naamyahoo, typeyahoo FROM fondsen ORDER BY rowid"),
              (Rows{"5|ABC.AS|ABC Holding|Stock", "89|^aex|AEX|Index", "89|omxs30.st|OMX|Index",
                    "1|O'REILLY|O'Reilly Auto|Stock"}));
    EXPECT_TRUE(dialogs().shown().empty());
}

TEST_F(SymbolTablesTest, AddToDatabase3PutsSymbolsIntoAList) {
    store(5, "ABC.AS", "ABC Holding", "Stock");
    clsData d;
    // Lists 1 and 16 are accepted, while 0, 17 and a blank symbol are refused. The known symbol
    // keeps its market, name and type but reads back as abc.as. The new symbol gets type Unknown.
    EXPECT_TRUE(d.addtodatabase3("abc.as", "abc.as", 1, 3));  // known: joins the list only
    EXPECT_TRUE(d.addtodatabase3("NEW", "NEW", 1, 16));
    EXPECT_FALSE(d.addtodatabase3("BAD", "BAD", 1, 0));
    EXPECT_FALSE(d.addtodatabase3("BAD", "BAD", 1, 17));
    EXPECT_FALSE(d.addtodatabase3(" ", " ", 1, 2));
    EXPECT_EQ(rows("SELECT marktid, codeyahoo, naamyahoo, typeyahoo, list3, list16 FROM fondsen "
                   "ORDER BY rowid"),
              (Rows{"5|abc.as|ABC Holding|Stock|-1|0", "1|NEW|NEW|Unknown|0|-1"}));
}

TEST_F(SymbolTablesTest, AddToDatabase3FailureAsksAndAbortLeaves) {
    refuse("fondsen", "INSERT");
    dialogs().answer(platform::Answer::Abort);
    clsData d;
    // Abort ends the attempt with false, and nothing is stored.
    EXPECT_FALSE(d.addtodatabase3("NEW", "NEW", 1, 1));
    ASSERT_EQ(dialogs().shown().size(), 1u);
    EXPECT_EQ(dialogs().shown()[0].buttons, platform::Buttons::AbortRetryIgnore);
    EXPECT_EQ(rows("SELECT count(*) FROM fondsen"), Rows{"0"});
}

TEST_F(SymbolTablesTest, Markt0FindsOrCreatesTheUnknownMarket) {
    clsData d;
    platform::Status st;
    // The installed database already holds Unknown with id 1.
    EXPECT_EQ(d.markt0(&st), 1);
    EXPECT_TRUE(st.ok());
    exec("DELETE FROM markt WHERE Market = 'Unknown'");
    // Once deleted, the market is recreated with the next free id, and the third call finds it
    // instead of adding another.
    const qint32 id = d.markt0(&st);
    EXPECT_EQ(id, 110);  // after the highest installed market, 109
    EXPECT_EQ(d.markt0(), 110);
    EXPECT_EQ(rows("SELECT count(*) FROM markt WHERE Market = 'Unknown'"), Rows{"1"});
}

TEST_F(SymbolTablesTest, ChangeTickerRecordsOnlyARenameThatHappened) {
    store(1, "OLD", "Old Corp", "Stock");
    store(1, "TAKEN", "Taken Corp", "Stock");
    clsData d;
    // The lookup of "old" ignores letter case, and the new name with its apostrophe is stored.
    EXPECT_TRUE(d.changeticker("old", "NEW'S"));
    EXPECT_FALSE(d.changeticker("NEW'S", "taken"));  // refused by the unique key
    EXPECT_FALSE(d.changeticker("MISSING", "OTHER"));
    EXPECT_FALSE(d.changeticker("TAKEN", ""));
    EXPECT_EQ(rows("SELECT codeyahoo, naamyahoo FROM fondsen ORDER BY rowid"),
              (Rows{"NEW'S|Old Corp", "TAKEN|Taken Corp"}));
    // Only the rename that happened is noted, with the old symbol as the caller spelled it.
    EXPECT_EQ(rows("SELECT oldticker, newticker FROM newtickers"), Rows{"old|NEW'S"});
    EXPECT_TRUE(dialogs().shown().empty());
    // A refused rename is logged in lower case and shows no dialog.
    EXPECT_TRUE(logText().contains("symbol new's not renamed to taken"));
}

TEST_F(SymbolTablesTest, ChangeNameAndRemoveTicker) {
    store(1, "A", "A Inc", "Stock");
    store(1, "B", "B Inc", "Stock");
    clsData d;
    // A blank new name is ignored, and the second call renames.
    d.changeName("a", "   ");
    d.changeName("a", "Anne's Inc");
    d.removeticker("b");
    // Removing a missing symbol changes nothing.
    d.removeticker("missing");
    EXPECT_EQ(rows("SELECT codeyahoo, naamyahoo FROM fondsen"), Rows{"A|Anne's Inc"});
}

TEST_F(SymbolTablesTest, InstancesHaveTheirOwnConnections) {
    clsData first;
    clsData second;
    ASSERT_TRUE(first.db.isOpen());
    // Each instance opens its own handle, yet both use one database: the second insert is refused
    // as a duplicate of the first.
    EXPECT_NE(first.db.handle(), second.db.handle());
    EXPECT_TRUE(first.addtodatabase2("A", "A Inc", 1, "Stock"));
    EXPECT_FALSE(second.addtodatabase2("a", "A Inc", 1, "Stock"));
}

TEST_F(SymbolTablesTest, ListFlagsThroughLijstinvoeg) {
    store(1, "ABC.AS", "ABC", "Stock");
    data::Lijstinvoeg l;
    ASSERT_TRUE(l.openStatus().ok());
    // The column name is accepted in any letter case, and setting a flag stores -1.
    EXPECT_TRUE(l.downloaden("abc.as", true, "list3").ok());
    EXPECT_TRUE(l.downloaden("ABC.AS", true, "LIST16").ok());
    EXPECT_EQ(rows("SELECT list3, list16 FROM fondsen"), Rows{"-1|-1"});
    EXPECT_TRUE(l.downloaden("ABC.AS", false, "list3").ok());
    EXPECT_TRUE(l.downloaden("", true, "list1").ok());
    // Only a bare list column from list1 to list16 is accepted. Anything else, including extra SQL
    // text, is refused and writes nothing.
    for (const char* column : {"list0", "list17", "naamyahoo", "list1 = 1, list2"})
        EXPECT_FALSE(l.downloaden("ABC.AS", true, column).ok()) << column;
    // The false call cleared list3, and the empty symbol changed nothing.
    EXPECT_EQ(rows("SELECT list1, list2, list3, list16 FROM fondsen"), Rows{"0|0|0|-1"});

    // remove matches the symbol without letter case.
    l.remove("abc.as");
    EXPECT_EQ(rows("SELECT count(*) FROM fondsen"), Rows{"0"});
}

// A refused flag goes to the error dialog; only Abort tells the caller it was not stored.
TEST_F(SymbolTablesTest, LijstinvoegFailureReturnsTheErrorOnlyAfterAbort) {
    store(1, "ABC.AS", "ABC", "Stock");
    refuse("fondsen", "UPDATE");
    data::Lijstinvoeg l;
    dialogs().answer(platform::Answer::Ignore);
    // Ignore swallows the refused update and reports success, though nothing was stored.
    EXPECT_TRUE(l.downloaden("ABC.AS", true, "list3").ok());
    dialogs().answer(platform::Answer::Abort);
    const platform::Status st = l.downloaden("ABC.AS", true, "list3");
    EXPECT_TRUE(st.isDatabase()) << st.toString().toStdString();
    EXPECT_EQ(dialogs().shown().size(), 2u);
    EXPECT_EQ(rows("SELECT list3 FROM fondsen"), Rows{"0"});
}

}  // namespace
