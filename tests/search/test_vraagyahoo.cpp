/*
 * Tests the parser that turns a quote-site reply into parallel lists of tickers, names and
 * markets, and the requests that the vraagyahoo query sends. A table of reply texts goes through
 * parseQueryReply with the name and market columns on, and each expected list holds one entry per
 * row. Smaller tests cover the column switches and marketOfSymbol. The fixture then runs
 * vraagyahoo against the local test server. Each of those tests sets the query up, calls go(), and
 * then checks the request paths in order, the rows, and the retry, watchdog and whole-answer
 * behaviour.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <cctype>
#include <functional>
#include <memory>

#include "platform/http.h"
#include "search/vraagyahoo.h"
#include "searchtestenv.h"

using search::parseQueryReply;
using search::QueryRows;
using search::ReplyReading;
using search::vraagyahoo;

namespace {

// ---- the line parser -------------------------------------------------------------------------

struct ParseCase {
    // Becomes the test's name after the generator at the instantiation replaces every character
    // that is not alphanumeric.
    const char* name;
    // Read as Latin-1 text, so each byte becomes one character.
    const char* reply;
    // Passed as the third switch of ReplyReading. When on, the index's own line (the "^" symbol)
    // is left out of the rows.
    bool components;
    // Parallel lists, one entry per row. A reply ending in a line break adds a final empty entry
    // to each.
    QStringList tickers, names, markets;
};

// Name and market columns on, as every search asks.
const ParseCase kParseCases[] = {
    {"quoted csv line",
     "\"IBM\",\"INTL BUSINESS MAC\",\"NYQ\"",
     false,
     {"IBM"},
     {"INTL BUSINESS MAC"},
     {"NYSE"}},
    {"crlf line ends, last line end gives an empty row",
     "\"A\",\"Alpha\",\"NMS\"\r\n\"B.AS\",\"Beta\",\"AMS\"\r\n",
     false,
     {"A", "B.AS", ""},
     {"Alpha", "Beta", ""},
     {"NasdaqNM", "Amsterdam", ""}},
    {"lf line ends",
     "\"A\",\"Alpha\",\"NMS\"\n\"B.MI\",\"Beta\",\"MIL\"\n",
     false,
     {"A", "B.MI", ""},
     {"Alpha", "Beta", ""},
     {"NasdaqNM", "Milan", ""}},
    {"header line skipped",
     "Company name,Symbol,Exchange\nX.PA,Xeta,PAR",
     false,
     {"X.PA"},
     {"Xeta"},
     {"Paris"}},
    {"unquoted name with one comma",
     "S.L,Smith, Sons,LSE",
     false,
     {"S.L"},
     {"Smith, Sons"},
     {"London"}},
    {"quoted name with two commas keeps them",
     "\"R.AS\",\"Royal, Dutch, Shell\",\"AMS\"",
     false,
     {"R.AS"},
     {"Royal, Dutch, Shell"},
     {"Amsterdam"}},
    {"empty exchange from the symbol's form",
     "\"ABC.I\",\"Abc plc\",\"\"",
     false,
     {"ABC.I"},
     {"Abc plc"},
     {"Irish"}},
    {"empty exchange, form tells nothing",
     "\"ABC\",\"Abc\",\"\"",
     false,
     {"ABC"},
     {"Abc"},
     {"N/A"}},
    {"unknown code unchanged",
     "\"V.VI\",\"Vienna AG\",\"VIE\"",
     false,
     {"V.VI"},
     {"Vienna AG"},
     {"VIE"}},
    {"ASX and AX",
     "\"B.AX\",\"Bhp\",\"AX\"\n\"C.AX\",\"Cba\",\"ASX\"",
     false,
     {"B.AX", "C.AX"},
     {"Bhp", "Cba"},
     {"ASX", "ASX"}},
    {"index whatever its exchange",
     "\"^GDAXI\",\"DAX\",\"GER\"",
     false,
     {"^GDAXI"},
     {"DAX"},
     {"Indices"}},
    {"currency whatever its exchange",
     "\"EURUSD=X\",\"EUR to USD\",\"CCY\"",
     false,
     {"EURUSD=X"},
     {"EUR to USD"},
     {"Currency"}},
    {"N/A: currency row, other symbol empty row",
     "\"GBPUSD=X\",\"GBP/USD\",\"N/A\"\n\"ZZZ\",\"ZZZ\",\"N/A\"\n\"Y\",\"Yankee\",\"NYQ\"",
     false,
     {"GBPUSD=X", "", "Y"},
     {"GBP/USD", "", "Yankee"},
     {"Currency", "", "NYSE"}},
    {"EQUITY line is an empty row",
     "\"EQUITY\",\"x\",\"NYQ\"\n\"Y\",\"Yankee\",\"NYQ\"",
     false,
     {"", "Y"},
     {"", "Yankee"},
     {"", "NYSE"}},
    {"blank name is the symbol", "\"Q.DE\",\" \",\"GER\"", false, {"Q.DE"}, {"Q.DE"}, {"XETRA"}},
    {"two fields: missing exchange empty", "ABC.S,Abc AG", false, {"ABC.S"}, {"Abc AG"}, {"Swiss"}},
    {"empty symbol skipped, never a requested one",
     "\"\",\"Ghost\",\"NYQ\"\n,Ghost2,NYQ\nB,Bee,NMS",
     false,
     {"B"},
     {"Bee"},
     {"NasdaqNM"}},
    {"symbol that is no symbol dropped",
     "\"<b>X</b>\",\"Bad\",\"NYQ\"\n\"A B\",\"Bad\",\"NYQ\"\nC,Cee,NYQ",
     false,
     {"C"},
     {"Cee"},
     {"NYSE"}},
    {"index line of a components reply",
     "\"^AEX\",\"AEX\",\"AMS\"\n\"AGN.AS\",\"Aegon\",\"AMS\"",
     true,
     {"AGN.AS"},
     {"Aegon"},
     {"Amsterdam"}},
    {"London symbols of their own form",
     "\"MT.S.L\",\"Mt\",\"LSE\"\n\"BT.A.L\",\"Bt\",\"LSE\"",
     false,
     {"MT.L", "BT.L"},
     {"Mt", "Bt"},
     {"London", "London"}},
    {"single field line skipped", "junk\nX,Ex,NYQ", false, {"X"}, {"Ex"}, {"NYSE"}},
};

// Carries no state; each instance only reads its ParseCase through GetParam.
class ParseQueryReply : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseQueryReply, GivesTheRows) {
    const ParseCase& c = GetParam();
    // {true, true, ...} asks for both the name and market columns, so a three-column line is
    // symbol, name, exchange.
    const QueryRows rows =
        parseQueryReply(QString::fromLatin1(c.reply), ReplyReading{true, true, c.components});
    // Holds for every table case, even those whose lines are mostly dropped, because at least one
    // line is read.
    EXPECT_TRUE(rows.linesRead);
    EXPECT_EQ(rows.yahooticker, c.tickers);
    EXPECT_EQ(rows.yahooname, c.names);
    EXPECT_EQ(rows.yahoomarket, c.markets);
}

// The lambda builds gtest parameter names, which allow only letters, digits and underscores. For
// example, "ASX and AX" becomes "ASX_and_AX".
INSTANTIATE_TEST_SUITE_P(Lines, ParseQueryReply, ::testing::ValuesIn(kParseCases),
                         [](const ::testing::TestParamInfo<ParseCase>& param) {
                             std::string n;
                             for (const char* c = param.param.name; *c; ++c)
                                 n += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return n;
                         });

TEST(ParseQueryReplyText, NothingOrAPageGivesNoLines) {
    // The second reply has a valid line after the page text. Expecting no lines shows that the
    // page rejects the whole reply, not just its own line.
    for (const char* reply : {"", "<html><body>Not here</body></html>\r\nA,B,C"}) {
        const QueryRows rows = parseQueryReply(QString::fromLatin1(reply), {true, true, false});
        EXPECT_FALSE(rows.linesRead) << reply;
        EXPECT_TRUE(rows.yahooticker.isEmpty()) << reply;
    }
}

// The ReplyReading switches decide how many columns a line has and what the second column means.
TEST(ParseQueryReplyText, ColumnsFollowTheSwitches) {
    // Market only: the exchange is the second column.
    QueryRows rows = parseQueryReply(QStringLiteral("\"A.AS\",\"AMS\""), {false, true, false});
    EXPECT_EQ(rows.yahooticker, QStringList{"A.AS"});
    // With names off, each row still gets an empty name, so the three lists keep the same length.
    EXPECT_EQ(rows.yahooname, QStringList{""});
    EXPECT_EQ(rows.yahoomarket, QStringList{"Amsterdam"});
    rows = parseQueryReply(QStringLiteral("\"A.AS\",\"Aa\",\"AMS\""), {true, false, false});
    EXPECT_EQ(rows.yahooname, QStringList{"Aa"});
    EXPECT_EQ(rows.yahoomarket, QStringList{""});
}

// Maps a symbol's form to a market without any exchange column. An empty result means the form
// says nothing.
TEST(MarketOfSymbol, ByForm) {
    // "eurusd=x" and "omxs30.st" show that matching ignores case. "^AEX.X" shows that the leading
    // "^" decides before the suffix. "ABC.DE" gives nothing, so the parser's XETRA comes only from
    // the GER code.
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"eurusd=x", "Currency"},
        {"IBM", ""},
        {"^AEX.X", "Indices"},
        {"omxs30.st", "Indices"},
        {"ABC.TWO", "Taiwan OTC"},
        {"ABC.I", "Irish"},
        {"ABC.S", "Swiss"},
        {"ABC.AS", "Amsterdam"},
        {"ABC.DE", ""},
    };
    // The symbol is streamed on failure so the failing case can be seen.
    for (const auto& [symbol, market] : cases)
        EXPECT_EQ(search::marketOfSymbol(QString::fromLatin1(symbol)), QString::fromLatin1(market))
            << symbol;
}

// ---- requests through the local server -------------------------------------------------------

class VraagyahooTest : public SearchTestEnv {
  protected:
    // Handed to every vraagyahoo the tests build. It is the one transfer control of the fixture.
    platform::TransferControl inet;
};

struct AddressCase {
    const char* name;
    // Configures the query before go().
    std::function<void(vraagyahoo&)> setup;
    // Written to the quoteRegion setting before the query is built, so it chooses the host for
    // that case.
    const char* region;
    // The server is given a route only for the last target's path. Earlier targets in a case hit
    // paths with no route.
    QStringList expectedTargets;  // every request, in order; the last one answers
};

TEST_F(VraagyahooTest, AddressesOfEveryKindOfRequest) {
    // The trailing CRLF gives the rows "A" and an empty row, which every case expects at the end
    // of the loop.
    const QString reply = QStringLiteral("\"A\",\"Alpha\",\"NYQ\"\r\n");
    // Returns a setup closure that holds its own copy of the ticker list.
    const auto tickers = [](QStringList t) {
        return [t](vraagyahoo& q) {
            q.setTickers(t);
            q.setGetname(true);
            q.setGetmarket(true);
        };
    };
    // The second argument becomes the start offset through setVanafwaarzoeken.
    const auto components = [](const char* index, int from) {
        return [index, from](vraagyahoo& q) {
            q.setGetcomponents(QString::fromLatin1(index));
            q.setGetname(true);
            q.setGetmarket(true);
            q.setVanafwaarzoeken(from);
        };
    };
    // In these paths, each non-empty ticker is followed by "+", and an empty ticker adds nothing.
    // h carries the offset. f lists the columns: "snx" with name and market, "sx" with market
    // only. For components, the file name is the index in lower case without "^". An index that is
    // not a symbol gets no file and goes straight to the query, with "/" encoded.
    const std::vector<AddressCase> cases = {
        {"csv, main host",
         tickers({"A", "", "B"}),
         "US",
         {"/us/d/quotes.csv?s=A+B+&h=0&f=snx&e=.csv"}},
        {"csv, EU asks the main host",
         tickers({"A"}),
         "EU",
         {"/us/d/quotes.csv?s=A+&h=0&f=snx&e=.csv"}},
        {"csv, AU host", tickers({"A.AX"}), "AU", {"/au/d/quotes.csv?s=A.AX+&h=0&f=snx&e=.csv"}},
        {"csv, SG host",
         tickers({"D05.SI"}),
         "SG",
         {"/sg/d/quotes.csv?s=D05.SI+&h=0&f=snx&e=.csv"}},
        {"csv, futures always the main host",
         [](vraagyahoo& q) {
             q.setTickers({"CL.NYM"});
             q.setGetname(true);
             q.setGetmarket(true);
             // With future set, the US host is used even though the region is AU.
             q.future = true;
         },
         "AU",
         {"/us/d/quotes.csv?s=CL.NYM+&h=0&f=snx&e=.csv"}},
        {"csv, market column only, offset",
         [](vraagyahoo& q) {
             q.setTickers({"A"});
             q.setGetmarket(true);
             q.setVanafwaarzoeken(7);
         },
         "US",
         {"/us/d/quotes.csv?s=A+&h=7&f=sx&e=.csv"}},
        {"csv, each symbol encoded, separators stay",
         tickers({"^GSPC", "EURUSD=X", "A&B", "C+D"}),
         "US",
         {"/us/d/quotes.csv?s=%5EGSPC+EURUSD%3DX+A%26B+C%2BD+&h=0&f=snx&e=.csv"}},
        {"components of ^STI: file, then the SG query",
         components("^STI", 0),
         "US",
         {"/maker/update/sti.csv", "/sg/d/quotes?s=@%5ESTI&h=0&f=snx&e=.csv"}},
        {"components by page: file, then the UK query",
         components("^FTSE", 120),
         "US",
         {"/maker/update/ftse.csv", "/uk/d/quotes?s=@%5EFTSE&c=2&f=snx"}},
        {"components of ^OMX: file, then omx.txt",
         components("^omx", 0),
         "US",
         {"/maker/update/omx.csv", "/maker/update/omx.txt"}},
        {"index that is no symbol names no file",
         components("../x/^A", 0),
         "US",
         {"/uk/d/quotes?s=@..%2Fx%2F%5EA&c=0&f=snx"}},
        {"own server name search",
         [](vraagyahoo& q) {
             q.owndatabaseName = true;
             // Spaces, "&", "#", "+", "%" and "é" must all arrive encoded in the path. "é" is sent
             // as its two UTF-8 bytes, %C3%A9.
             q.search = QStringLiteral("Royal & Sons #1+2% \u00e9");
             q.m = QStringLiteral(".AS");
             q.setGetname(true);
             q.setGetmarket(true);
         },
         "US",
         {"/own/x7715b/namesearch.asp?s=Royal%20%26%20Sons%20%231%2B2%25%20%C3%A9&m=.AS"}},
        {"own server symbol search",
         [](vraagyahoo& q) {
             q.owndatabaseSymbol = true;
             q.search = QStringLiteral("ABN&x=1");
             q.setGetname(true);
             q.setGetmarket(true);
         },
         "US",
         {"/own/x7715b/symbolsearch.asp?s=ABN%26x%3D1"}},
    };
    for (const AddressCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Requests and routes are cleared for each case, so targets() holds this case's requests
        // only.
        server.clearRequests();
        server.clearRoutes();
        const QString last = c.expectedTargets.last();
        // Routes the path without its query. When there is no "?", indexOf gives -1 and left(-1)
        // keeps the whole path, as for "/maker/update/omx.txt".
        server.route(last.left(last.indexOf(QLatin1Char('?'))),
                     TestHttpResponse::text(reply.toLatin1()));
        data::editSettings(
            [&](data::Settings& s) { s.quoteRegion = QString::fromLatin1(c.region); });
        // A new query is built for each case, after the region is set, so no state carries over
        // between cases.
        vraagyahoo q(inet);
        c.setup(q);
        q.go();
        EXPECT_EQ(targets(), c.expectedTargets);
        EXPECT_EQ(q.yahooticker(), (QStringList{"A", ""}));
    }
    // The own server's search texts arrive as they were typed.
    EXPECT_EQ(queryValue(targets().value(0), QStringLiteral("s")), QStringLiteral("ABN&x=1"));
}

// A components file that parses gives the rows. The index line "^AEX" is dropped and no second
// request follows.
TEST_F(VraagyahooTest, ComponentsFileServedIsTheOnlySource) {
    server.route(
        QStringLiteral("/maker/update/aex.csv"),
        TestHttpResponse::text("\"^AEX\",\"AEX\",\"AMS\"\n\"AGN.AS\",\"AEGON\",\"AMS\"\n"));
    vraagyahoo q(inet);
    q.setGetcomponents(QStringLiteral("^AEX"));
    q.setGetname(true);
    q.setGetmarket(true);
    q.go();
    EXPECT_EQ(targets(), QStringList{"/maker/update/aex.csv"});
    EXPECT_EQ(q.yahooticker(), (QStringList{"AGN.AS", ""}));
    EXPECT_EQ(q.yahoomarket(), (QStringList{"Amsterdam", ""}));
}

// An HTML page, an error page, and an empty HTML body each count as a failed file. Each of the
// three leads to exactly one request to the UK query.
TEST_F(VraagyahooTest, ComponentsFileAnsweredWithAPageAsksTheSecondSource) {
    for (const char* page : {"<!DOCTYPE html><p>moved</p>", "x\r\n<HTML>error</HTML>", ""}) {
        SCOPED_TRACE(page);
        server.clearRequests();
        server.route(QStringLiteral("/maker/update/aex.csv"), TestHttpResponse::html(page));
        server.route(QStringLiteral("/uk/d/quotes"),
                     TestHttpResponse::text("\"INGA.AS\",\"ING\",\"AMS\""));
        vraagyahoo q(inet);
        q.setGetcomponents(QStringLiteral("^AEX"));
        q.setGetname(true);
        q.setGetmarket(true);
        q.go();
        EXPECT_EQ(server.requestCount(QStringLiteral("/maker/update/aex.csv")), 1);
        EXPECT_EQ(server.requestCount(QStringLiteral("/uk/d/quotes")), 1);
        EXPECT_EQ(q.yahooticker(), QStringList{"INGA.AS"});
    }
}

TEST_F(VraagyahooTest, FailedTransferTriesSixTimesThenGivesNothing) {
    // A connection dropped before any answer always fails the transfer; Qt may send a request
    // once more on its own, so the server sees each attempt once or twice.
    TestHttpResponse drop = TestHttpResponse::text("\"A\",\"Alpha\",\"NYQ\"");
    drop.dropConnection = true;
    server.route(QStringLiteral("/us/d/quotes.csv"), drop);
    vraagyahoo q(inet);
    q.setTickers({"A"});
    q.setGetname(true);
    q.go();
    // Six failed attempts at one or two requests each allow any count from 6 to 12.
    EXPECT_GE(server.requestCount(QStringLiteral("/us/d/quotes.csv")), 6);
    EXPECT_LE(server.requestCount(QStringLiteral("/us/d/quotes.csv")), 12);
    EXPECT_FALSE(q.linesRead());

    // An answer to the fifth request ends the attempts.
    server.clearRequests();
    std::vector<TestHttpResponse> seq(4, drop);
    seq.push_back(TestHttpResponse::text("\"A\",\"Alpha\",\"NYQ\""));
    // The sequence answers the fifth request, so attempts stop at five and the name comes from
    // that answer.
    server.routeSequence(QStringLiteral("/us/d/quotes.csv"), seq);
    vraagyahoo again(inet);
    again.setTickers({"A"});
    again.setGetname(true);
    again.go();
    EXPECT_EQ(server.requestCount(QStringLiteral("/us/d/quotes.csv")), 5);
    EXPECT_EQ(again.yahooname(), QStringList{"Alpha"});
}

TEST_F(VraagyahooTest, WatchdogEndsAHangingRequest) {
    TestHttpResponse hang = TestHttpResponse::text("\"A\",\"Alpha\",\"NYQ\"");
    // Far longer than the elapsed limit below, so only the watchdog can end the request in time.
    hang.delayMs = 20000;
    server.route(QStringLiteral("/us/d/quotes.csv"), hang);
    vraagyahoo q(inet);
    q.setTickers({"A"});
    q.setGetname(true);
    QElapsedTimer t;
    t.start();
    q.go();
    EXPECT_LT(t.elapsed(), 10000);  // 30 seconds of 50 ms, once: no attempt after the watchdog
    // One request only: a request the watchdog ends is not tried again.
    EXPECT_EQ(server.requestCount(QStringLiteral("/us/d/quotes.csv")), 1);
    EXPECT_FALSE(q.linesRead());
}

TEST_F(VraagyahooTest, AnswerShortOfItsLengthFailsAndIsAskedAgain) {
    const QString path = QStringLiteral("/own/x7715b/namesearch.asp");
    const QByteArray body = "\"A.AS\",\"ALPHA\",\"AMS\"\r\n\"B.AS\",\"BETA\",\"AMS\"\r\n";
    TestHttpResponse cut = TestHttpResponse::text(body);
    cut.truncateAt = 24;                                   // ends inside the first line's market
    TestHttpResponse slow = TestHttpResponse::text(body);  // the watchdog cuts it after a piece
    // Sends the body in pieces with a long wait between them, so the watchdog stops the answer
    // after its first piece.
    slow.pieceSize = 24;
    slow.pieceDelayMs = 20000;
    // Builds a fresh own-server name search and runs it. go() has finished by the time the checks
    // read its results.
    const auto nameSearch = [this] {
        auto q = std::make_unique<vraagyahoo>(inet);
        q->owndatabaseName = true;
        q->m = QStringLiteral(".AS");
        q->setGetname(true);
        q->setGetmarket(true);
        q->go();
        return q;
    };
    for (const TestHttpResponse& first : {cut, slow}) {
        // Only the cut response sets truncateAt, which tells the two runs apart in the trace.
        SCOPED_TRACE(first.truncateAt >= 0 ? "cut" : "watchdog");
        server.clearRequests();
        // The first answer is incomplete and the second is whole. Two requests and a whole result
        // show that the incomplete answer was thrown away.
        server.routeSequence(path, {first, TestHttpResponse::text(body)});
        const auto q = nameSearch();
        EXPECT_EQ(server.requestCount(path), 2);
        EXPECT_TRUE(q->answerWhole());
        EXPECT_EQ(q->yahooticker(), (QStringList{"A.AS", "B.AS", ""}));
    }

    // Cut off every time: six attempts, then nothing at all rather than a part.
    server.clearRequests();
    // With every answer cut, six attempts leave no rows and no whole flag, rather than part of the
    // body.
    server.route(path, cut);
    auto q = nameSearch();
    EXPECT_EQ(server.requestCount(path), 6);
    EXPECT_FALSE(q->linesRead());
    EXPECT_FALSE(q->answerWhole());

    // Whole is told for a complete answer, also one without a length; never for an error page.
    struct Case {
        const char* name;
        TestHttpResponse response;
        bool whole;
    };
    // A complete body sent without an announced length.
    TestHttpResponse unannounced = TestHttpResponse::text(body);
    unannounced.unannounced = true;
    for (const Case& c :
         {Case{"empty", TestHttpResponse::text(""), true}, Case{"unannounced", unannounced, true},
          Case{"error page", TestHttpResponse::html("<html>x</html>", 500), false}}) {
        SCOPED_TRACE(c.name);
        server.route(path, c.response);
        EXPECT_EQ(nameSearch()->answerWhole(), c.whole);
    }
}

TEST_F(VraagyahooTest, HostWithoutValueSendsNothing) {
    // An empty QuotesUS host makes go() send no request at all and leaves no lines.
    data::saveSetting(QString::fromLatin1(data::hostSetting(data::Host::QuotesUS).key), QString());
    vraagyahoo q(inet);
    q.setTickers({"A"});
    q.go();
    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_FALSE(q.linesRead());
}

}  // namespace
