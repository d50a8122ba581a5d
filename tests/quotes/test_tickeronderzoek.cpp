/*
 * Tests clsTickeronderzoek, which checks a symbol. go() reads the /q page for a changed symbol,
 * and goAhead() asks for that page before go() reads it. examine() finds the first quote date,
 * either from the mindate.asp answer or from the start-date form on the history page, where it
 * falls back to the second page host. The stop flag keeps any check from sending a request.
 * isPlausibleSymbol filters the text taken from a page.
 */
#include <gtest/gtest.h>

#include <QTimer>

#include "quotes/tickeronderzoek.h"
#include "quotestestenv.h"

using namespace quotes;

namespace {

// The start-date form of a history page; month counted from 0.
QByteArray historyPage(const char* month, const char* day, const char* year) {
    // The values are inserted unescaped, so the tests can place malformed or overflowing numbers
    // in the month option and the day and year inputs.
    return QByteArray(
               "<html><body>Prices<form>Start Date: <select name=a>"
               "<option value=\"0\">Jan</option><option selected value=\"") +
           month + "\">Feb</option></select> <input name=b size=\"2\" maxlength=\"2\" value=\"" +
           day + "\"> <input name=c size=\"4\" maxlength=\"4\" value=\"" + year +
           "\"></form></body></html>";
}

class SymbolCheckTest : public QuotesTestEnv {};

// A new symbol is read from the "**SEE&lt;…&gt;" marker or from the text of the link. A marker at
// offset 0 and text that fails isPlausibleSymbol both leave changed false.
TEST_F(SymbolCheckTest, AChangedSymbolIsReadFromEitherForm) {
    struct Case {
        const char* page;
        bool changed;
        const char* newticker;
    };
    const Case cases[] = {
        {"<html>There are no results. **SEE&lt;INGA.AS&gt; for the new symbol</html>", true,
         "INGA.AS"},
        {"<html>The symbol IBMX is no longer valid. It has changed to <a href=\"/q?s=IBMY\">IBMY"
         "</a></html>",
         true, "IBMY"},
        {"<html>International Business Machines</html>", false, ""},
        {"**SEE&lt;AAA&gt; marker at the very start counts for nothing", false, ""},
        {"<html>x **SEE&lt;<script>alert(1)</script>&gt;</html>", false, ""},
        {"<html>x **SEE&lt;../../etc/passwd&gt;</html>", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        server.route("/q", TestHttpResponse::html(c.page));
        clsTickeronderzoek check;
        check.setTicker("IBMX");
        check.go();
        EXPECT_EQ(check.changed(), c.changed);
        EXPECT_EQ(check.newticker(), c.newticker);
    }
    EXPECT_EQ(server.requests()[0].query, "s=IBMX&d=v1");
}

TEST_F(SymbolCheckTest, TheStopFlagEndsTheCheckBeforeAnyRequest) {
    data::RunState stopped;
    stopped.stopDownload = true;
    clsTickeronderzoek check;
    check.setRun(&stopped);
    check.setTicker("IBM");
    check.go();
    EXPECT_FALSE(check.changed());
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(SymbolCheckTest, NestedChecksEachHaveTheirOwnRequest) {
    // The page time-out lasts 1000 ms here, so the 150 ms reply for AAA arrives in time. The timer
    // starts the inner check 30 ms in, while the outer go() is still waiting for its page.
    platform::Scoped<int> second(platform::services().httpSecondMs,
                                 100);  // the page's time-out of 10 seconds lasts one here
    TestHttpResponse slow = TestHttpResponse::html("<html>x **SEE&lt;NEWA&gt;</html>");
    slow.delayMs = 150;
    server.routeHandler("/q", [&](const TestHttpRequest& r) {
        if (r.query.startsWith("s=AAA")) return slow;
        return TestHttpResponse::html("<html>x **SEE&lt;NEWB&gt;</html>");
    });
    clsTickeronderzoek inner;
    QTimer::singleShot(30, [&] {
        inner.setTicker("BBB");
        inner.go();  // runs while the outer check waits for its page
    });
    clsTickeronderzoek outer;
    outer.setTicker("AAA");
    outer.go();
    EXPECT_EQ(inner.newticker(), "NEWB");
    EXPECT_EQ(outer.newticker(), "NEWA");
    EXPECT_EQ(server.requestCount(), 2);
}

// Checks whose pages were asked for ahead each read their own page, with one request each; the
// stop flag keeps a check from asking ahead.
TEST_F(SymbolCheckTest, ChecksAskedAheadEachReadTheirOwnPage) {
    // The answer echoes "NEW" plus the three characters after "s=", so each check can be seen
    // reading its own page.
    server.routeHandler("/q", [](const TestHttpRequest& r) {
        return TestHttpResponse::html("<html>x **SEE&lt;NEW" + r.query.mid(2, 3).toLatin1() +
                                      "&gt;</html>");
    });
    clsTickeronderzoek first, second;
    first.setTicker("AAA");
    second.setTicker("BBB");
    first.goAhead();
    second.goAhead();
    // The checks are read in reverse order of asking, and go() sends no second request for a page
    // already asked for.
    second.go();
    first.go();
    EXPECT_EQ(first.newticker(), "NEWAAA");
    EXPECT_EQ(second.newticker(), "NEWBBB");
    EXPECT_EQ(server.requestCount(), 2);

    data::RunState stoppedRun;
    stoppedRun.stopDownload = true;
    clsTickeronderzoek stopped;
    stopped.setRun(&stoppedRun);
    stopped.setTicker("CCC");
    // With the stop flag set, neither goAhead() nor go() sends a request, so the count stays at 2.
    stopped.goAhead();
    stopped.go();
    EXPECT_FALSE(stopped.changed());
    EXPECT_EQ(server.requestCount(), 2);
}

TEST_F(SymbolCheckTest, TheFirstDateOfAnOwnServerSymbol) {
    server.route("/x7715b/mindate.asp", TestHttpResponse::text("19950103"));
    clsTickeronderzoek check;
    check.setTicker("^AEX");
    // ^AEX is asked for as AEX.AS, and "19950103" is split into year 1995, month 1 and day 3.
    ASSERT_TRUE(check.examine());
    EXPECT_EQ(check.ticker(), "AEX.AS");
    EXPECT_EQ(check.startDatumYear, 1995);
    EXPECT_EQ(check.startDatumMonth, 1);
    EXPECT_EQ(check.startDatumDay, 3);
    EXPECT_EQ(server.requests()[0].query, "s=AEX.AS");
}

TEST_F(SymbolCheckTest, AnUnreadableOwnServerAnswerIsAskedOnceMore) {
    // The answers are too short, HTML, month 13, a future year and empty. Each is asked for twice,
    // then given up, leaving the year at 0.
    for (const char* answer : {"1995013", "<html>x</html>", "19951301", "20420101", ""}) {
        SCOPED_TRACE(answer);
        server.clearRequests();
        server.route("/x7715b/mindate.asp", TestHttpResponse::text(answer));
        clsTickeronderzoek check;
        check.setTicker("ASML.AS");
        EXPECT_FALSE(check.examine());
        EXPECT_EQ(check.startDatumYear, 0);
        EXPECT_EQ(server.requestCount("/x7715b/mindate.asp"), 2);
        EXPECT_EQ(server.requestCount(), 2);  // the quote service is not asked
    }
    // A bad first answer followed by a valid one with a trailing CRLF succeeds on the second
    // request.
    server.routeSequence("/x7715b/mindate.asp",
                         {TestHttpResponse::text("bad"), TestHttpResponse::text("20010611\r\n")});
    clsTickeronderzoek check;
    check.setTicker("CL.NYM");
    EXPECT_TRUE(check.examine());
    EXPECT_EQ(check.startDatumMonth, 6);
}

TEST_F(SymbolCheckTest, TheFirstDateFromTheHistoryPages) {
    struct Case {
        std::vector<TestHttpResponse> main, singapore;
        bool ok;
        int year, month, day;
        int mainRequests, singaporeRequests;
    };
    // The selected option "1" is the 0-based month, so the expected month is 2.
    const TestHttpResponse form = TestHttpResponse::html(historyPage("1", "5", "1987"));
    const TestHttpResponse invalid = TestHttpResponse::html("<html>Invalid Ticker Symbol</html>");
    const TestHttpResponse other = TestHttpResponse::html("<html>busy</html>");
    // The rows read as follows. Busy then form takes two main requests. An invalid symbol moves to
    // the second host, and a busy page three times gives up. Month "10" with day 31 is no calendar
    // day, and 2042 lies ahead.
    const Case cases[] = {
        {{form}, {}, true, 1987, 2, 5, 1, 0},
        {{other, form}, {}, true, 1987, 2, 5, 2, 0},
        {{invalid}, {form}, true, 1987, 2, 5, 1, 1},
        {{invalid}, {invalid}, false, 0, 0, 0, 1, 1},
        {{other}, {}, false, 0, 0, 0, 3, 0},  // three pages without the form
        {{TestHttpResponse::html(historyPage("10", "31", "2001"))}, {}, false, 0, 0, 0, 1, 0},
        {{TestHttpResponse::html(historyPage("0", "1", "2042"))}, {}, false, 0, 0, 0, 1, 0},
        // Numbers no int holds, or that overflow when the month is counted from 1.
        {{TestHttpResponse::html(historyPage("2147483647", "5", "1987"))},
         {},
         false,
         0,
         0,
         0,
         1,
         0},
        {{TestHttpResponse::html(historyPage("1", "5", "1e300"))}, {}, false, 0, 0, 0, 1, 0},
        {{TestHttpResponse::html(historyPage("1", "-99999999999", "1987"))},
         {},
         false,
         0,
         0,
         0,
         1,
         0},
    };
    for (const Case& c : cases) {
        server.clearRequests();
        // Both page hosts are this server; the Singapore pages answer under another path.
        data::saveSetting("host.quotepages.sg", server.hostPort() + "/sg");
        server.routeSequence("/q/hp", c.main);
        server.routeSequence("/sg/q/hp", c.singapore);
        clsTickeronderzoek check;
        check.setTicker("IBM");
        EXPECT_EQ(check.examine(), c.ok);
        EXPECT_EQ(check.startDatumYear, c.year);
        EXPECT_EQ(check.startDatumMonth, c.month);
        EXPECT_EQ(check.startDatumDay, c.day);
        EXPECT_EQ(server.requestCount("/q/hp"), c.mainRequests);
        EXPECT_EQ(server.requestCount("/sg/q/hp"), c.singaporeRequests);
    }
}

TEST(SymbolCheckPages, OnlySymbolLikeTextsPass) {
    // Letters, digits and ^ = - . & pass. Empty text, spaces, slashes, backslashes, angle
    // brackets, quotes and a 31-character text fail.
    for (const char* ok : {"IBM", "^DJI", "EURUSD=X", "BRK-A", "ABN.AS", "M&M.NS"})
        EXPECT_TRUE(isPlausibleSymbol(ok)) << ok;
    for (const char* bad :
         {"", "A B", "a/b", "..\\x", "<b>", "A\"B", "ABCDEFGHIJKLMNOPQRSTUVWXYZ12345"})
        EXPECT_FALSE(isPlausibleSymbol(bad)) << bad;
}

}  // namespace
