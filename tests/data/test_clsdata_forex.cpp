/*
 * Exercises clsData's forex symbol table, ddetickers, and the request settings it writes to the
 * globaal table. addsymbol trims the symbol and adds a row only when the symbol and server pair is
 * new, the server is numeric and the symbol fits the 75-character column. editsymbol and
 * deleteSymbol then change or remove those rows, and readForexSymbols reads them back.
 * schrijftimeout copies values from data::Settings into globaal and into the settings store.
 */
#include "clsdata_fixture.h"
#include "data/settings.h"

using data::clsData;

namespace {

using ForexTableTest = ClsDataTest;

TEST_F(ForexTableTest, AddSymbolAddsEachSymbolOncePerServer) {
    exec("INSERT INTO ddetickers (ticker, ddeserver, dde) VALUES ('GBPUSD', 2, 'GBPUSD')");
    clsData d;
    d.addsymbol("EURUSD", "1");
    d.addsymbol("EURUSD", "1");
    d.addsymbol("GBPUSD", "1");
    d.addsymbol("  eurjpy ", "1");
    d.addsymbol("   ", "1");
    d.addsymbol("USDCHF", "one");
    // Of the six calls, only the first EURUSD, GBPUSD on server 1 and the trimmed eurjpy add rows.
    // The repeat, the blank symbol and the non-numeric server "one" add nothing, and server 2
    // already has GBPUSD. The dde column copies the symbol, while factor and factortype stay
    // empty.
    EXPECT_EQ(
        rows("SELECT ticker, ddeserver, dde, factor, factortype FROM ddetickers ORDER BY rowid"),
        (Rows{"GBPUSD|2|GBPUSD||", "EURUSD|1|EURUSD||", "GBPUSD|1|GBPUSD||", "eurjpy|1|eurjpy||"}));
}

// The symbol column holds 75 characters: a longer symbol is not added, with a line in the log.
TEST_F(ForexTableTest, ASymbolLongerThanTheColumnIsNotAdded) {
    const QString fits(75, 'A'), tooLong(80, 'B');
    clsData d;
    d.addsymbol(fits, "1");
    d.addsymbol(tooLong, "1");
    // 75 letters plus four spaces would be too long untrimmed. Trimming first brings it to exactly
    // 75, which fits.
    d.addsymbol("  " + QString(75, 'C') + "  ", "1");  // trimmed first
    EXPECT_EQ(rows("SELECT ticker FROM ddetickers ORDER BY rowid"),
              (Rows{fits.toStdString(), std::string(75, 'C')}));
    EXPECT_TRUE(logText().contains("symbol longer than 75 characters not stored in ddetickers: " +
                                   tooLong.toLower()))
        << logText().toStdString();
    // The table itself refuses one, too.
    EXPECT_FALSE(check_
                     .exec("INSERT INTO ddetickers (ticker, ddeserver, dde) VALUES (?, 1, ?)",
                           {tooLong, tooLong})
                     .ok());
}

TEST_F(ForexTableTest, EditAndDeleteSymbols) {
    clsData d;
    d.addsymbol("EURUSD", "1");
    d.addsymbol("EURUSD", "2");
    d.addsymbol("GBPUSD", "1");
    d.editsymbol("GBPUSD", "100", "2");
    // A factor that is not a number rejects the whole edit, so factortype stays 2 as well.
    d.editsymbol("GBPUSD", "ten", "2");  // no number: left as it was
    EXPECT_EQ(rows("SELECT factor, factortype FROM ddetickers WHERE ticker = 'GBPUSD'"),
              Rows{"100|2"});

    d.symbolID = "EURUSD";
    // symbolID removes the symbol on every server, here both EURUSD rows.
    d.deleteSymbol();
    EXPECT_EQ(rows("SELECT ticker FROM ddetickers"), Rows{"GBPUSD"});
}

TEST_F(ForexTableTest, ReadForexSymbolsInTableOrderWithNullFactorsAsZero) {
    clsData d;
    d.addsymbol("GBPUSD", "1");
    d.addsymbol("EURUSD", "1");
    d.editsymbol("EURUSD", "100", "1");
    std::vector<clsData::ForexSymbol> rows;
    ASSERT_TRUE(d.readForexSymbols(&rows).ok());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].ticker, "GBPUSD");
    EXPECT_EQ(rows[0].factor, "0");
    EXPECT_EQ(rows[0].factortype, "0");
    EXPECT_EQ(rows[1].factor, "100");
    EXPECT_EQ(rows[1].factortype, "1");
}

TEST_F(ForexTableTest, SchrijftimeoutWritesTheRequestSettings) {
    data::Settings s = data::settings();
    s.requestTimeout = 90;
    s.requestRetries = 3;
    s.logToFile = 1;
    s.carriedCounter = 7;
    s.adjustSplits = 0;
    s.noCurrentInHistory = 1;
    data::storeSettings(s);
    clsData d;
    ASSERT_TRUE(d.schrijftimeout().ok());
    // requestTimeout 90 lands in teller2, requestRetries 3 in teller3 and carriedCounter 7 in
    // teller5. The split and dcurrent values go to the settings store instead.
    EXPECT_EQ(rows("SELECT teller2, teller3, teller4, teller5, lijst FROM globaal"),
              Rows{"90|3|1|7|1"});
    EXPECT_EQ(data::getSetting("split", "x"), "0");
    EXPECT_EQ(data::getSetting("dcurrent", "x"), "1");
}

TEST_F(ForexTableTest, SchrijftimeoutReportsAFailure) {
    refuse("globaal", "UPDATE");
    clsData d;
    EXPECT_FALSE(d.schrijftimeout().ok());
    // When the globaal update is refused, the settings store is not written either, so "split"
    // still returns the fallback.
    EXPECT_EQ(data::getSetting("split", "unset"), "unset");
}

}  // namespace
