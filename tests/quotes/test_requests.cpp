/*
 * Tests the request layer: fetchQuotes with its pacing timer, stop flag and AEX symbol rewrite,
 * rejection of HTML answers, time-out lengthening, retries, hosts with no value, fetchPage, and
 * the percent-encoding of symbols on every endpoint. A local test server from QuotesTestEnv stands
 * in for each host, and its request log shows what was sent. Each test changes settings through
 * data::editSettings or saveSetting before it fetches. Time-outs are made short by scaling
 * platform::services().httpSecondMs, so a delayed response can outlast a request time-out counted
 * in seconds.
 */
#include <gtest/gtest.h>

#include <QTimer>
#include <QUrl>

#include "quotes/clshistory.h"
#include "quotes/loader.h"
#include "quotes/requests.h"
#include "quotes/tickeronderzoek.h"
#include "quotestestenv.h"

using namespace quotes;

namespace {

class RequestTest : public QuotesTestEnv {
  protected:
    // Passing &timedOut lets a test tell a time-out apart from the other cases that also return an
    // empty string.
    QString fetch(QString url, const QuoteFetchOptions& o = {}) {
        return fetchQuotes(inet, url, o, &timedOut);
    }
    // The 2000 ms delay outlasts any time-out used here once httpSecondMs is scaled down: at 1 ms
    // per second, a 40 s time-out lasts 40 ms.
    TestHttpResponse slow() {
        TestHttpResponse r = TestHttpResponse::text("IBM,late\r\n");
        r.delayMs = 2000;
        return r;
    }
    platform::TransferControl inet;
    bool timedOut = false;
};

// The handler records whether the pacing timer was running when each request arrived, which shows
// whether fetchQuotes waited for the timer first.
TEST_F(RequestTest, PacedRequestsWaitForTheTimerThatThePreviousRequestStarted) {
    PacingTimer pacing(400);
    std::vector<bool> timerRunningAtRequest;
    server.routeHandler("/d/quotes.csv", [&](const TestHttpRequest&) {
        timerRunningAtRequest.push_back(pacing.enabled());
        return TestHttpResponse::text("IBM,1\r\n");
    });
    data::editSettings([&](data::Settings& s) { s.useRequestDelay = true; });
    EXPECT_EQ(fetch(server.url("/d/quotes.csv?s=IBM+"), {&pacing}), "IBM,1\r\n");
    EXPECT_TRUE(pacing.enabled());  // the pause before the next request starts now
    fetch(server.url("/d/quotes.csv?s=IBM+"), {&pacing});
    // Both are false: the second fetch waited out the 400 ms pause that the first fetch had
    // started.
    EXPECT_EQ(timerRunningAtRequest, (std::vector<bool>{false, false}));

    data::editSettings([&](data::Settings& s) {
        s.useRequestDelay = false;  // without the delay the next request goes at once
    });
    fetch(server.url("/d/quotes.csv?s=IBM+"), {&pacing});
    // With the delay off, the request arrives while the pause started by the second fetch is still
    // running.
    EXPECT_EQ(timerRunningAtRequest.back(), true);
}

TEST_F(RequestTest, TheStopFlagEndsThePacingWaitWithoutARequest) {
    PacingTimer pacing(60000);
    pacing.enable();
    data::editSettings([&](data::Settings& s) { s.useRequestDelay = true; });
    data::RunState run;
    QTimer::singleShot(20, [&run] { run.stopDownload = true; });
    // The braced options are the pacing timer, two flags left false and the run state whose stop
    // flag is read during the 60 s wait.
    EXPECT_EQ(fetch(server.url("/d/quotes.csv?s=IBM+"), {&pacing, false, false, &run}), QString());
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(RequestTest, AexIsAskedAsAexAsAndComesBackAsAex) {
    server.route("/d/quotes.csv", TestHttpResponse::text("\"AEX.AS\",\"12/14/2026\"\r\n"));
    // The url is rewritten in place. ^AEX goes out as AEX.AS, and AEX.AS in the answer is turned
    // back into ^AEX.
    QString url = server.url("/d/quotes.csv?s=^AEX+IBM+");
    EXPECT_EQ(fetchQuotes(inet, url, {}, &timedOut), "\"^AEX\",\"12/14/2026\"\r\n");
    EXPECT_EQ(url, server.url("/d/quotes.csv?s=AEX.AS+IBM+"));
    EXPECT_EQ(server.requests()[0].query, "s=AEX.AS+IBM+");
}

TEST_F(RequestTest, AnHtmlPageIsNoCsvAnswerButTheGooglePageIsKept) {
    server.route("/d/quotes.csv", TestHttpResponse::html("<html>sorry</html>"));
    server.route("/finance", TestHttpResponse::html("<html>quote</html>"));
    EXPECT_EQ(fetch(server.url("/d/quotes.csv?s=IBM+")), QString());
    QuoteFetchOptions page;
    page.acceptHtml = true;
    EXPECT_EQ(fetch(server.url("/finance?q=^DJI"), page), "<html>quote</html>");
}

// At 1 ms per second the 2000 ms reply times out each time. Each time-out adds 10: 30, 40, 50, 60,
// and then it stays at 60.
TEST_F(RequestTest, TimeOutsLengthenTheCurrentQuoteTimeOutUpTo60Only) {
    platform::Scoped<int> second(platform::services().httpSecondMs, 1);
    server.route("/d/quotes.csv", slow());
    data::editSettings([&](data::Settings& s) { s.requestRetries = 1; });
    for (int expected : {40, 50, 60, 60}) {
        EXPECT_EQ(fetch(server.url("/d/quotes.csv?s=IBM+")), QString());
        EXPECT_TRUE(timedOut);
        EXPECT_EQ(requestTimeoutOf(Engine::CurrentQuotes), expected);
    }
    // The history engine's time-out is its own.
    EXPECT_EQ(requestTimeoutOf(Engine::History), 30);
    data::g().historyRequestTimeout = 230;
    lengthenRequestTimeout(Engine::History);
    lengthenRequestTimeout(Engine::History);
    // From 230, the first lengthening gives 240 and the second leaves it there, and the
    // current-quote time-out is untouched.
    EXPECT_EQ(requestTimeoutOf(Engine::History), 240);
    EXPECT_EQ(requestTimeoutOf(Engine::CurrentQuotes), 60);
    // A setting above the cap is never shortened by a time-out.
    data::g().currentRequestTimeout = 0;
    data::editSettings([&](data::Settings& s) { s.requestTimeout = 90; });
    lengthenRequestTimeout(Engine::CurrentQuotes);
    EXPECT_EQ(requestTimeoutOf(Engine::CurrentQuotes), 90);
}

// The cases show that a 503 answer is requested max(1, retries) times, so retries of 0 and 1 both
// make one request. A time-out makes one request whatever the retries are. The log count of 10 is
// 1+1+2+5+1.
TEST_F(RequestTest, FailedTransfersAreAttemptedAgainWithinTheRetries) {
    server.route("/d/quotes.csv", TestHttpResponse::html("<html>busy</html>", 503));
    // 30 seconds are 0.6 s: only the slow answer times out
    platform::Scoped<int> second(platform::services().httpSecondMs, 20);
    server.route("/slow", slow());
    struct Case {
        const char* path;
        int retries;
        int requests;
    };
    const Case cases[] = {{"/d/quotes.csv", 0, 1},
                          {"/d/quotes.csv", 1, 1},
                          {"/d/quotes.csv", 2, 2},
                          {"/d/quotes.csv", 5, 5},
                          {"/slow", 3, 1}};  // a time-out is asked again by the batch only
    for (const Case& c : cases) {
        SCOPED_TRACE(c.retries);
        server.clearRequests();
        data::editSettings(
            [&](data::Settings& s) { s.requestRetries = static_cast<short>(c.retries); });
        EXPECT_EQ(fetch(server.url(QString::fromLatin1(c.path) + "?s=IBM+")), QString());
        EXPECT_EQ(server.requestCount(), c.requests);
    }
    EXPECT_EQ(logCount("downloading: "), 10);
}

// A cleared host gives an empty URL. The fetch then logs the setting's key and sends nothing,
// while the other host still points at the test server.
TEST_F(RequestTest, AHostWithoutValueIsLoggedAndNothingIsSent) {
    clearHost(data::Host::QuotesHK);
    const QString url = data::hostUrl(data::Host::QuotesHK, "/d/quotes.csv?s=");
    EXPECT_EQ(url, QString());
    EXPECT_EQ(fetch(url), QString());
    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_TRUE(
        logText().contains("no server set in the setting host.quotes.hk: request not sent"));
    EXPECT_EQ(data::hostUrl(data::Host::QuotesUS, "/x"), server.url("/x"));
}

TEST_F(RequestTest, APageRequestHasItsOwnShortTimeOutAndHonoursTheStopFlag) {
    // The page time-out of 10 s lasts 200 ms here, so the 500 ms reply times out, and the
    // current-quote time-out keeps its 30.
    platform::Scoped<int> second(platform::services().httpSecondMs,
                                 20);  // the page's 10 seconds are 0.2 s
    TestHttpResponse s = slow();
    s.delayMs = 500;
    server.route("/q", s);
    server.route("/fast", TestHttpResponse::text("page"));
    data::editSettings([&](data::Settings& v) { v.requestRetries = 1; });
    EXPECT_EQ(fetchPage(inet, server.url("/q?s=IBM&d=v1")), QString());
    EXPECT_EQ(requestTimeoutOf(Engine::CurrentQuotes), 30);  // not lengthened by pages
    EXPECT_EQ(fetchPage(inet, server.url("/fast")), "page");
    data::RunState stopped;
    stopped.stopDownload = true;
    EXPECT_EQ(fetchPage(inet, server.url("/fast"), &stopped), QString());
    EXPECT_EQ(logCount("downloading: "), 0);  // pages are not logged
}

// Symbols with the characters that end a value or add a parameter reach the server as one value
// each, on every endpoint that names a symbol.
TEST_F(RequestTest, EverySymbolReachesTheServerAsOneValue) {
    // The handler echoes one answer line for each '+'-separated, percent-decoded value in s=. A
    // symbol that split apart or spilled into another parameter would therefore come back missing,
    // or not as asked.
    server.routeHandler("/d/quotes.csv", [](const TestHttpRequest& r) {
        const QByteArray query = r.target.mid(r.target.indexOf('?') + 1);
        QByteArray body;
        for (const QByteArray& s : query.split('&').value(0).mid(2).split('+'))
            if (!s.isEmpty())
                body += "\"" + QUrl::fromPercentEncoding(s).toLatin1() +
                        "\",\"12/11/2026\",\"4:00pm\",10.5,11,10,10.75,12000,\"NYSE\",\"N\"\r\n";
        return TestHttpResponse::text(body);
    });
    loader batch;
    ASSERT_TRUE(batch.setTickers({"IBM", "B C#x", "A&f=zz", "M&S.L", "X+Y%"}).ok());
    batch.startnu();
    // Space, '#', '&', '=', '+' and '%' are percent-encoded, and the bare '+' only separates
    // symbols.
    EXPECT_EQ(server.requests().at(0).target,
              "/d/quotes.csv?s=IBM+B%20C%23x+A%26f%3Dzz+M%26S.L+X%2BY%25+&f=sd1t1ohgl1vxn&e=.csv");
    EXPECT_TRUE(batch.notfound().isEmpty()) << batch.notfound().join(' ').toStdString();
    EXPECT_EQ(batch.yahooticker(4), "X+Y%");

    // The history host now also points at the test server, so the page and history requests below
    // land here too.
    data::saveSetting(data::hostSetting(data::Host::QuoteHistory).key, server.hostPort());
    const QDate day(2026, 12, 1);
    struct Case {
        const char* symbol;
        std::function<void(const QString&)> ask;
        const char* target;  // the start of what the server received
    };
    // The targets show where each symbol form is sent. History URLs carry the symbol lower-cased:
    // '=X' and '.AS' symbols go to ownhist.asp, '^' symbols to /q/hp and plain ones to table.csv.
    const Case cases[] = {
        {"^DJ&f=zz",
         [](const QString& s) {
             loader l;
             (void)l.setTickers({s});
             l.startnu();
         },
         "/finance?q=%5EDJ%26f%3Dzz"},
        {"B C#x",
         [this](const QString& s) {
             clsTickeronderzoek check;
             check.setTicker(s);
             check.go();
         },
         "/q?s=B%20C%23x&d=v1"},
        {"X+Y%",
         [this](const QString& s) {
             clsTickeronderzoek check;
             check.setTicker(s);
             (void)check.examine();
         },
         "/q/hp?s=X%2BY%25"},
        {"M&S.AS",
         [this](const QString& s) {
             clsTickeronderzoek check;
             check.setTicker(s);
             (void)check.examine();
         },
         "/x7715b/mindate.asp?s=M%26S.AS"},
        {"B C#x",
         [&](const QString& s) { (void)fetchPage(inet, historyUrls(s, day, day).requested); },
         "/table.csv?s=b%20c%23x&a="},
        {"X+Y%=X",
         [&](const QString& s) { (void)fetchPage(inet, historyUrls(s, day, day).requested); },
         "/x7715b/ownhist.asp?s=x%2By%25%3Dx&a="},
        {"M&S.AS",
         [&](const QString& s) { (void)fetchPage(inet, historyUrls(s, day, day).requested); },
         "/x7715b/ownhist.asp?s=m%26s.as&a="},
        {"^DJ&f=zz",
         [&](const QString& s) { (void)fetchPage(inet, historyUrls(s, day, day).requested); },
         "/q/hp?s=%5Edj%26f%3Dzz&a="},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        server.clearRequests();
        c.ask(QString::fromLatin1(c.symbol));
        QByteArrayList received;
        for (const TestHttpRequest& r : server.requests()) received << r.target;
        // any_of is used because one action may make several requests, and only one of them needs
        // to carry the expected prefix.
        EXPECT_TRUE(std::any_of(received.begin(), received.end(), [&](const QByteArray& t) {
            return t.startsWith(c.target);
        })) << received.join(' ').toStdString();
    }
}

}  // namespace
