/*
 * Tests SearchyahooClass and its page readers against hand-built pages and the local test server.
 * lookupPage and pageRow build pages in the layout the readers take apart; readShowingCounts and
 * readLookupRows are checked on their own first. SearchyahooTest then drives whole searches
 * through go(): each search is set up through setters, go() fetches and reads the answers, and the
 * accessors give the results. The cases cover lookup addresses per type, pairing page rows with
 * the quote query by symbol, no-match pages, list sources that skip the lookup page, retries after
 * proxy refusals and failed transfers, the watchdog and stopping.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTimer>

#include "data/globals.h"
#include "search/searchyahooclass.h"
#include "searchtestenv.h"

using search::LookupRow;
using search::SearchyahooClass;

namespace {

// A lookup page as the quote service lays it out: a count line and one table row per hit.
QByteArray lookupPage(const QByteArray& rows,
                      const QByteArray& showing = "<div>>Showing 1 - 3 of 1,234 </div>") {
    // With the default count line the page reads as hits 1 to 3 of 1234 results.
    return "<html><body>" + showing + "<table>" + rows + "</table></body></html>";
}
QByteArray pageRow(const QByteArray& symbol, const QByteArray& name) {
    // The symbol appears twice, in the link after "/q?s=" and as the link text; the name is the
    // second cell.
    return "<tr><td><a href=\"/q?s=" + symbol + "\">" + symbol + "</a></td><td>" + name +
           "</td></tr>";
}

// ---- page readers ----------------------------------------------------------------------------

TEST(ReadShowingCounts, ReadsTheCountLine) {
    // Thousands separators are dropped, and a page whose count line is missing, empty or not
    // numeric gives zero for all three counts.
    struct Case {
        const char* page;
        qint32 from, to, results;
    } cases[] = {
        {"<b>>Showing 1 - 20 of 1,234 results</b>", 1, 20, 1234},
        {"x>Showing 41 - 45 of 45</b>", 41, 45, 45},
        {"x>Showing a - b of c", 0, 0, 0},
        {"no counts on this page at all", 0, 0, 0},
        {"", 0, 0, 0},
    };
    for (const Case& c : cases) {
        const search::ShowingCounts got = search::readShowingCounts(QString::fromLatin1(c.page));
        EXPECT_EQ(got.from, c.from) << c.page;
        EXPECT_EQ(got.to, c.to) << c.page;
        EXPECT_EQ(got.results, c.results) << c.page;
    }
}

class ReadLookupRows : public TestEnv {
  protected:
    void SetUp() override {
        TestEnv::SetUp();
        data::editSettings([&](data::Settings& s) { s.logToFile = -1; });
    }
};

TEST_F(ReadLookupRows, RowsAndTheirEnds) {
    // Names one character either side of the limit: 74 characters are read, 75 end the rows.
    const QByteArray name74(74, 'N'), name75(75, 'N');
    // An 18-character symbol ends the rows and keeps the earlier ones, while a 75-character name
    // cell ends them with nothing kept; a blank symbol is passed over and a symbol with a bad
    // character is dropped, and in both cases reading goes on.
    struct Case {
        const char* name;
        QByteArray page;
        std::vector<std::pair<QString, QString>> rows;
    } cases[] = {
        {"names upper-cased, entities decoded",
         pageRow("AT", "At&amp;t &lt;new&gt;&nbsp;inc") + pageRow("B.L", "&quot;Bee&quot; plc"),
         {{"AT", "AT&T <NEW> INC"}, {"B.L", "\"BEE\" PLC"}}},
        {"symbol of 17 characters is read",
         pageRow("ABCDEFGHIJKLMNOPQ", "x"),
         {{"ABCDEFGHIJKLMNOPQ", "X"}}},
        {"symbol of 18 characters ends the rows",
         pageRow("A", "a") + pageRow("ABCDEFGHIJKLMNOPQR", "x") + pageRow("C", "c"),
         {{"A", "A"}}},
        {"name of 74 characters is read", pageRow("A", name74), {{"A", QString(name74)}}},
        {"name cell of 75 characters ends the rows", pageRow("A", name75) + pageRow("C", "c"), {}},
        {"blank symbol passed over", "<a href=\"/q?s= \">" + pageRow("C", "c"), {{"C", "C"}}},
        {"symbol that is no symbol dropped", pageRow("A<B", "x") + pageRow("C", "c"), {{"C", "C"}}},
        {"encoded index symbol", pageRow("%5EAEX", "Aex"), {{"^AEX", "AEX"}}},
        {"name cell without its end", pageRow("A", "a") + "<a href=\"/q?s=B\"><td>b", {{"A", "A"}}},
        {"link without its quote", "q?s=ABC", {}},
    };
    // Each case is wrapped in the default count line; only symbols and names are compared.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<QString, QString>> got;
        for (const LookupRow& r : search::readLookupRows(QString::fromLatin1(lookupPage(c.page))))
            got.emplace_back(r.symbol, r.name);
        EXPECT_EQ(got, c.rows);
    }
    // The dropped symbol is logged in lower case, although the page gives it as "A<B".
    EXPECT_TRUE(logText().contains(QStringLiteral("page symbol dropped: a<b")));
}

// ---- searches through the local server -------------------------------------------------------

class SearchyahooTest : public SearchTestEnv {
  protected:
    static constexpr char kLookupPath[] = "/look/lookup/stocks";
    // The page holds both no-match texts, so a search served it ends as no match without a quote
    // query.
    void serveNoMatch(const QString& path) {
        server.route(path,
                     TestHttpResponse::html(
                         "<html><p>Your search for <b>x</b> returned no matches.</p></html>"));
    }
};

// The type picks the path and the t letter; m=US is used only for Stocks and Mutual Funds with the
// US flag set, otherwise ALL. The b value is first ticker minus one, so 21 gives 20, and 0 or 1
// give 0. The search text is percent-encoded from its UTF-8 bytes.
TEST_F(SearchyahooTest, LookupAddresses) {
    struct Case {
        const char* type;
        bool us;
        const char* text;
        qint32 first;
        const char* target;
    } cases[] = {
        {"Stocks", true, "ibm", 21, "/look/lookup/stocks?&t=S&m=US&s=ibm&b=20"},
        {"Mutual Funds", true, "fidelity", 0, "/look/lookup/funds?&t=M&m=US&s=fidelity&b=0"},
        {"Indices", true, "dow", 1, "/look/lookup/indices?&t=I&m=ALL&s=dow&b=0"},
        {"ETF", false, "spy", 41, "/look/lookup/etfs?&t=E&m=ALL&s=spy&b=40"},
        {"Fut", true, "crude", 1, "/look/lookup/futures?&t=F&m=ALL&s=crude&b=0"},
        {"Currency", true, "euro", 1, "/look/lookup/currency?&t=C&m=ALL&s=euro&b=0"},
        {"Stocks", false, "AT&T #1 +5% \xc3\x9cnilever", 1,
         "/look/lookup/stocks?&t=S&m=ALL&s=AT%26T%20%231%20%2B5%25%20%C3%9Cnilever&b=0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        server.clearRequests();
        const QString target = QString::fromLatin1(c.target);
        // Serves the no-match page at the path before '?', so each case ends after its one lookup
        // request.
        serveNoMatch(target.left(target.indexOf(QLatin1Char('?'))));
        SearchyahooClass s;
        s.setGeefZoekNaar(QString::fromLatin1(c.type));
        s.setUS(c.us);
        s.setSearchstring(QString::fromUtf8(c.text));
        s.setFirstticker(c.first);
        s.go();
        EXPECT_EQ(targets(), QStringList{target});
        EXPECT_EQ(queryValue(target, QStringLiteral("s")), QString::fromUtf8(c.text));
        EXPECT_TRUE(s.NoMatch());
        // A first ticker below 1 is raised to 1 by the search, as 0 becomes 1.
        EXPECT_EQ(s.firstticker(), std::max(c.first, 1));
    }
}

// Names come from the page, upper-cased and decoded, while markets come from the query matched by
// symbol without regard to case; CCC.I, absent from the query, gets Irish, and the extra ZZZ is
// ignored.
TEST_F(SearchyahooTest, PageRowsPairWithTheQueryBySymbol) {
    server.route(QString::fromLatin1(kLookupPath),
                 TestHttpResponse::html(lookupPage(pageRow("AAA", "Alpha &amp; Co") +
                                                   pageRow("BBB.L", "Beta plc") +
                                                   pageRow("CCC.I", "Gamma"))));
    // The query reorders the symbols, writes one in lower case, drops one and adds one the
    // page did not show.
    server.route(QStringLiteral("/us/d/quotes.csv"),
                 TestHttpResponse::text("\"BBB.L\",\"BETA HOLDINGS\",\"LSE\"\r\n"
                                        "\"aaa\",\"ALPHA INC\",\"NMS\"\r\n"
                                        "\"ZZZ\",\"OTHER\",\"NYQ\"\r\n"));
    SearchyahooClass s;
    s.setGeefZoekNaar(QStringLiteral("Stocks"));
    s.setSearchstring(QStringLiteral("a"));
    s.go();
    EXPECT_FALSE(s.NoMatch());
    EXPECT_EQ(s.yahooticker(), (QStringList{"AAA", "BBB.L", "CCC.I"}));
    EXPECT_EQ(s.yahooname(), (QStringList{"ALPHA & CO", "BETA PLC", "GAMMA"}));
    EXPECT_EQ(s.yahoomarket(), (QStringList{"NasdaqNM", "London", "Irish"}));
    // The type column repeats the requested type text for every row.
    EXPECT_EQ(s.yahootype(), (QStringList{"Stocks", "Stocks", "Stocks"}));
    EXPECT_EQ(s.Tickerfrom(), 1);
    EXPECT_EQ(s.Tickerto(), 3);
    EXPECT_EQ(s.results(), 1234);
    // The quote query lists the page's symbols in page order, each followed by '+'.
    EXPECT_EQ(targets().value(1),
              QStringLiteral("/us/d/quotes.csv?s=AAA+BBB.L+CCC.I+&h=0&f=snx&e=.csv"));

    // No answer from the query: the page's rows stay, with the markets their forms give.
    server.route(QStringLiteral("/us/d/quotes.csv"), TestHttpResponse::text(""));
    // Same search again with an empty quote answer.
    s.go();
    EXPECT_FALSE(s.NoMatch());
    EXPECT_EQ(s.yahooticker(), (QStringList{"AAA", "BBB.L", "CCC.I"}));
    // Without the query, .L gives N/A here although LSE gave London above; .I still gives Irish.
    EXPECT_EQ(s.yahoomarket(), (QStringList{"N/A", "N/A", "Irish"}));
}

TEST_F(SearchyahooTest, FuturesAreTypedFutureAndAskTheMainHost) {
    // The quote region is set to AU, yet the quote query below still goes to the US path.
    data::editSettings([&](data::Settings& s) { s.quoteRegion = QStringLiteral("AU"); });
    server.route(QStringLiteral("/look/lookup/futures"),
                 TestHttpResponse::html(lookupPage(pageRow("CLK41.NYM", "Crude Oil May 2041"))));
    server.route(QStringLiteral("/us/d/quotes.csv"),
                 TestHttpResponse::text("\"CLK41.NYM\",\"CRUDE\",\"NYM\""));
    SearchyahooClass s;
    s.setGeefZoekNaar(QStringLiteral("Fut"));
    s.setSearchstring(QStringLiteral("crude"));
    s.go();
    // The requested type "Fut" is reported as "Future".
    EXPECT_EQ(s.yahootype(), QStringList{"Future"});
    EXPECT_EQ(s.yahoomarket(), QStringList{"NYM"});
    // The quote query is sent once only.
    EXPECT_EQ(server.requestCount(QStringLiteral("/us/d/quotes.csv")), 1);
}

TEST_F(SearchyahooTest, NoMatchPages) {
    // Both texts: no match, the counts 0, no query.
    serveNoMatch(QString::fromLatin1(kLookupPath));
    SearchyahooClass s;
    s.setGeefZoekNaar(QStringLiteral("Stocks"));
    s.setSearchstring(QStringLiteral("zzz"));
    s.go();
    EXPECT_TRUE(s.NoMatch());
    EXPECT_EQ(s.results(), 0);
    EXPECT_TRUE(s.yahooticker().isEmpty());
    // Only the lookup page was requested: no quote query follows a no-match page.
    EXPECT_EQ(server.requestCount(), 1);

    // One of the texts only: the page is read. No rows: no match, with the page's counts.
    server.route(QString::fromLatin1(kLookupPath),
                 TestHttpResponse::html(lookupPage(pageRow("A", "returned no matches"))));
    server.route(QStringLiteral("/us/d/quotes.csv"), TestHttpResponse::text("\"A\",\"A\",\"NYQ\""));
    s.go();
    EXPECT_FALSE(s.NoMatch());
    EXPECT_EQ(s.yahooticker(), QStringList{"A"});
    // A page with its count line but no rows is a no match, yet its counts are still read.
    server.route(QString::fromLatin1(kLookupPath), TestHttpResponse::html(lookupPage("")));
    s.go();
    EXPECT_TRUE(s.NoMatch());
    EXPECT_EQ(s.results(), 1234);
}

TEST_F(SearchyahooTest, EmptySearchReturnsAtOnce) {
    serveNoMatch(QString::fromLatin1(kLookupPath));
    SearchyahooClass s;
    s.setGeefZoekNaar(QStringLiteral("Stocks"));
    s.setSearchstring(QStringLiteral("zzz"));
    s.go();
    ASSERT_TRUE(s.NoMatch());
    // An empty search text makes go() return without any request.
    s.setSearchstring(QString());
    s.go();
    EXPECT_TRUE(s.NoMatch());  // kept from the search before
    EXPECT_EQ(server.requestCount(), 1);
}

TEST_F(SearchyahooTest, ListSourcesSkipTheLookupPage) {
    server.route(QStringLiteral("/own/x7715b/namesearch.asp"),
                 TestHttpResponse::text("\"ASML.AS\",\"ASML HOLDING\",\"AMS\"\r\n"));
    SearchyahooClass s;
    // With the own-database flag and market suffix set, the search goes to the own server's name
    // search instead of the lookup page.
    s.owndatabaseName = true;
    s.m = QStringLiteral(".AS");
    s.setGeefZoekNaar(QStringLiteral("Stocks"));
    s.setUS(true);
    s.setSearchstring(QStringLiteral("asml"));
    s.go();
    EXPECT_EQ(targets(), QStringList{"/own/x7715b/namesearch.asp?s=asml&m=.AS"});
    EXPECT_FALSE(s.NoMatch());
    // The lists end with an empty entry after the hit, the type list stays empty and no result
    // count is read.
    EXPECT_EQ(s.yahooticker(), (QStringList{"ASML.AS", ""}));
    EXPECT_EQ(s.yahoomarket(), (QStringList{"Amsterdam", ""}));
    EXPECT_TRUE(s.yahootype().isEmpty());
    EXPECT_EQ(s.results(), 0);

    // Components by offset, with no search text.
    server.clearRequests();
    server.route(QStringLiteral("/uk/d/quotes"),
                 TestHttpResponse::text("\"BARC.L\",\"BARCLAYS\",\"LSE\""));
    SearchyahooClass c;
    // A components search by index and offset, with no search text.
    c.setGetcomponents(QStringLiteral("^FTSE"));
    c.setVanafwaarzoeken(50);
    c.go();
    // The maker list request comes first, the index name lower-cased without its caret; then the
    // quote query for the index members, with the caret percent-encoded after '@'.
    EXPECT_EQ(targets(),
              (QStringList{"/maker/update/ftse.csv", "/uk/d/quotes?s=@%5EFTSE&c=1&f=snx"}));
    EXPECT_EQ(c.yahooticker(), QStringList{"BARC.L"});

    // An exact symbol: the query for the text itself; nothing read is no match.
    server.clearRequests();
    server.route(QStringLiteral("/us/d/quotes.csv"), TestHttpResponse::text(""));
    SearchyahooClass e;
    // With the exact-symbol flag the quote query is asked for the text itself, with no lookup
    // page.
    e.setAlleensymbol(true);
    e.setSearchstring(QStringLiteral("ibm"));
    e.go();
    EXPECT_EQ(targets(), QStringList{"/us/d/quotes.csv?s=ibm+&h=0&f=snx&e=.csv"});
    EXPECT_TRUE(e.NoMatch());
}

TEST_F(SearchyahooTest, ProxyRefusalIsAskedAgainAtMostAHundredTimes) {
    const QByteArray refusal = "<p>The proxy server could not handle the request GET /lookup</p>";
    // A 502 refusal and a 200 page carrying the same refusal text are both asked again; the third
    // answer is read.
    server.routeSequence(QString::fromLatin1(kLookupPath),
                         {TestHttpResponse::html(refusal, 502), TestHttpResponse::html(refusal),
                          TestHttpResponse::html(lookupPage(pageRow("A", "a")))});
    server.route(QStringLiteral("/us/d/quotes.csv"), TestHttpResponse::text("\"A\",\"A\",\"NYQ\""));
    SearchyahooClass s;
    s.setGeefZoekNaar(QStringLiteral("Stocks"));
    s.setSearchstring(QStringLiteral("a"));
    s.go();
    EXPECT_EQ(server.requestCount(QString::fromLatin1(kLookupPath)), 3);
    EXPECT_EQ(s.yahooticker(), QStringList{"A"});

    server.clearRequests();
    // Refused every time: asking stops at 100 requests and the search ends as no match.
    server.route(QString::fromLatin1(kLookupPath), TestHttpResponse::html(refusal));
    s.go();
    EXPECT_EQ(server.requestCount(QString::fromLatin1(kLookupPath)), 100);
    EXPECT_TRUE(s.NoMatch());
}

TEST_F(SearchyahooTest, FailedTransfersTrySixTimesWithThePlainDownloadEachTime) {
    // A connection dropped before any answer always fails the transfer; Qt may send a request
    // once more on its own, so the server sees each attempt once or twice.
    TestHttpResponse drop = TestHttpResponse::text("\"A\",\"Alpha\",\"NYQ\"");
    drop.dropConnection = true;
    server.route(QString::fromLatin1(kLookupPath), drop);
    SearchyahooClass s;
    s.setGeefZoekNaar(QStringLiteral("Stocks"));
    s.setSearchstring(QStringLiteral("a"));
    s.go();
    // Each of the two user agents, the control's and the plain download's, is seen six to twelve
    // times: six attempts, each possibly sent twice.
    for (const char* agent : {"Velkaron", "VB OpenUrl"}) {
        EXPECT_GE(requestsWithAgent(agent), 6) << agent;
        EXPECT_LE(requestsWithAgent(agent), 12) << agent;
    }
    EXPECT_TRUE(s.NoMatch());

    // The control gets the page with its sixth request.
    server.clearRequests();
    int controlRequests = 0;
    // Only the control's sixth request gets the page; every other request is dropped.
    server.routeHandler(QString::fromLatin1(kLookupPath), [&](const TestHttpRequest& r) {
        if (r.header("user-agent") == "Velkaron" && ++controlRequests == 6)
            return TestHttpResponse::html(lookupPage(pageRow("A", "a")));
        return drop;
    });
    server.route(QStringLiteral("/us/d/quotes.csv"), TestHttpResponse::text("\"A\",\"A\",\"NYQ\""));
    s.go();
    // Exactly six: no further control request is sent once the page is read.
    EXPECT_EQ(controlRequests, 6);
    EXPECT_EQ(s.yahooticker(), QStringList{"A"});
}

TEST_F(SearchyahooTest, PlainDownloadStandsInForAFailedTransfer) {
    // A connection dropped before any answer: the transfer fails.
    TestHttpResponse drop = TestHttpResponse::text("\"A\",\"Alpha\",\"NYQ\"");
    drop.dropConnection = true;
    // The plain download's agent always gets the page while the control's transfer always fails.
    server.routeHandler(QString::fromLatin1(kLookupPath), [&](const TestHttpRequest& r) {
        return r.header("user-agent") == "VB OpenUrl"
                   ? TestHttpResponse::html(lookupPage(pageRow("A", "a")))
                   : drop;
    });
    server.route(QStringLiteral("/us/d/quotes.csv"), TestHttpResponse::text("\"A\",\"A\",\"NYQ\""));
    SearchyahooClass s;
    s.setGeefZoekNaar(QStringLiteral("Stocks"));
    s.setSearchstring(QStringLiteral("a"));
    s.go();
    EXPECT_EQ(s.yahooticker(), QStringList{"A"});
}

TEST_F(SearchyahooTest, WatchdogKeepsWhatWasReadByThen) {
    // The first piece holds a whole row; the rest would come long after the watchdog. Without
    // an announced length nothing tells the part read from a whole page.
    const QByteArray first = lookupPage(pageRow("A", "a")).left(120);
    // Padding the same size as the first piece makes a second piece, sent only after the piece
    // delay.
    TestHttpResponse slow = TestHttpResponse::html(first + QByteArray(first.size(), ' '));
    slow.pieceSize = static_cast<int>(first.size());
    slow.pieceDelayMs = 20000;
    slow.unannounced = true;
    // Guards the cut at 120 bytes: the part served in time must hold a whole row.
    ASSERT_TRUE(first.contains("</td></tr>"));
    server.route(QString::fromLatin1(kLookupPath), slow);
    server.route(QStringLiteral("/us/d/quotes.csv"), TestHttpResponse::text("\"A\",\"A\",\"NYQ\""));
    SearchyahooClass s;
    s.setGeefZoekNaar(QStringLiteral("Stocks"));
    s.setSearchstring(QStringLiteral("a"));
    QElapsedTimer t;
    t.start();
    s.go();
    // Under ten seconds, well before the second piece is due, so the watchdog ended the wait and
    // kept the part read.
    EXPECT_LT(t.elapsed(), 10000);
    EXPECT_EQ(server.requestCount(QString::fromLatin1(kLookupPath)), 1);
    EXPECT_EQ(s.yahooticker(), QStringList{"A"});
}

TEST_F(SearchyahooTest, StopRaisedDuringTheSearchEndsTheWait) {
    // Per its comment this makes the watchdog 12 seconds, longer than the page delay, so only the
    // stop can end the wait early.
    platform::Scoped<int> slowSecond(platform::services().httpSecondMs, 400);  // watchdog 12 s
    TestHttpResponse late = TestHttpResponse::html(lookupPage(pageRow("A", "a")));
    late.delayMs = 8000;
    server.route(QString::fromLatin1(kLookupPath), late);
    // The ways to stop under test; the loop runs a fresh search for each.
    const std::function<void(SearchyahooClass&)> stops[] = {
        [](SearchyahooClass& s) { s.stop(); },
    };
    for (const auto& stop : stops) {
        server.clearRequests();
        SearchyahooClass s;
        s.setGeefZoekNaar(QStringLiteral("Stocks"));
        s.setSearchstring(QStringLiteral("a"));
        QTimer::singleShot(100, [&] { stop(s); });
        QElapsedTimer t;
        t.start();
        s.go();
        EXPECT_LT(t.elapsed(), 4000);
        EXPECT_TRUE(s.NoMatch());
        // A stopped search sends no further request.
        EXPECT_EQ(server.requestCount(), 1);  // no plain download, no other attempt
    }
}

TEST_F(SearchyahooTest, StopFlagLeftByAnEarlierRunDoesNotEndTheWait) {
    TestHttpResponse late = TestHttpResponse::html(lookupPage(pageRow("A", "a")));
    late.delayMs = 150;
    server.route(QString::fromLatin1(kLookupPath), late);
    server.route(QStringLiteral("/us/d/quotes.csv"), TestHttpResponse::text("\"A\",\"A\",\"NYQ\""));
    SearchyahooClass s;
    // go() does not take this earlier stop as its own, so the 150 ms answer is waited for and
    // read.
    s.stop();  // a stop before the search belongs to no search
    s.setGeefZoekNaar(QStringLiteral("Stocks"));
    s.setSearchstring(QStringLiteral("a"));
    s.go();
    EXPECT_FALSE(s.NoMatch());
    EXPECT_EQ(s.yahooticker(), QStringList{"A"});
}

}  // namespace
