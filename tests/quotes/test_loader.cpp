/*
 * Tests the loader, which takes a batch of at most 120 tickers, builds one CSV request whose host
 * follows the region, the pass flags and ownDatabase, fetches it from the test server and parses
 * the answer lines into per-ticker fields. Index symbols such as ^DJI stay out of the CSV request
 * and are fetched one by one from the /finance page. runAsync drives the asynchronous path: it
 * calls go, expects Busy at once, and waits for exactly one ready signal. Other tests cover the
 * batch limit, not-found lists, time-outs, a huge malformed answer, failed third-pass answers,
 * batches running side by side, history mode and a missing host or stop flag.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFileInfo>

#include "googlepage.h"
#include "quotes/loader.h"
#include "quotestestenv.h"

using namespace quotes;

namespace {

// The symbols of a request ("s=A+B+...").
QStringList requestedSymbols(const TestHttpRequest& r) {
    // The symbols are the first query field after "s="; each symbol is followed by "+", and
    // SkipEmptyParts drops the empty piece after the last one.
    QString s = r.query.section('&', 0, 0).mid(2);
    return s.split('+', Qt::SkipEmptyParts);
}

// Answers every requested symbol with a quote of 11 December of the test year.
TestHttpResponse quotesFor(const TestHttpRequest& r) {
    // One line per symbol, in the order asked; the tests read 10.75 back as yahooclose, 12000 as
    // yahoovolume and the last quoted field as yahooname.
    QByteArray body;
    for (const QString& s : requestedSymbols(r))
        body += "\"" + s.toLatin1() +
                "\",\"12/11/2026\",\"4:00pm\",10.5,11,10,10.75,12000,\"NYSE\",\"Name of " +
                s.toLatin1() + "\"\r\n";
    return TestHttpResponse::text(body);
}

class LoaderTest : public QuotesTestEnv {
  protected:
    void SetUp() override {
        QuotesTestEnv::SetUp();
        // Both the regional path and the own-server path answer through quotesFor.
        server.routeHandler("/d/quotes.csv", quotesFor);
        server.routeHandler("/x7715b/own.asp", quotesFor);
    }
    // Runs a batch the way the current-data downloader does and waits for ready.
    void runAsync(loader& l, int maxMs = 5000) {
        int readies = 0;
        QMetaObject::Connection c = QObject::connect(&l, &loader::ready, [&] { ++readies; });
        l.klaar = false;
        l.go();
        // go only starts the batch and returns, so the loader is still busy here.
        EXPECT_TRUE(l.Busy());
        waitFor([&] { return readies > 0; }, maxMs);
        QObject::disconnect(c);
        // A batch reports ready exactly once and is no longer busy afterwards.
        EXPECT_EQ(readies, 1);
        EXPECT_FALSE(l.Busy());
    }
    template <typename Pred>
    static void waitFor(Pred done, int ms = 5000) {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < ms) platform::waitEvents(20);
    }
};

TEST_F(LoaderTest, TheEndpointFollowsRegionPassAndOwnServer) {
    const char* hostNames[] = {"own.test", "us.test", "uk.test", "au.test",
                               "sg.test",  "hk.test", "it.test"};
    const data::Host hosts[] = {data::Host::OwnQuoteServer, data::Host::QuotesUS,
                                data::Host::QuotesUK,       data::Host::QuotesAU,
                                data::Host::QuotesSG,       data::Host::QuotesHK,
                                data::Host::QuotesIT};
    // Each host setting gets a distinct name, so the URL shows which one was chosen.
    for (int i = 0; i < 7; ++i) data::saveSetting(data::hostSetting(hosts[i]).key, hostNames[i]);
    struct Case {
        const char* region;
        bool again, again2, own;
        const char* url;
    };
    // US, EU, AU and SG pick their own hosts and an unknown region falls back to US; the first
    // repeat flag moves AU to hk, the second moves AU to it and EU to us, and ownDatabase with
    // both flags picks the own server's path.
    const Case cases[] = {
        {"US", false, false, false, "http://us.test/d/quotes.csv?s="},
        {"EU", false, false, false, "http://uk.test/d/quotes.csv?s="},
        {"AU", false, false, false, "http://au.test/d/quotes.csv?s="},
        {"SG", false, false, false, "http://sg.test/d/quotes.csv?s="},
        {"XX", false, false, false, "http://us.test/d/quotes.csv?s="},
        {"AU", true, false, false, "http://hk.test/d/quotes.csv?s="},
        {"AU", false, true, false, "http://it.test/d/quotes.csv?s="},
        {"EU", false, true, false, "http://us.test/d/quotes.csv?s="},
        {"AU", true, true, false, "http://it.test/d/quotes.csv?s="},
        {"EU", true, true, true, "http://own.test/x7715b/own.asp?s="},
    };
    loader l;
    // The empty ticker and ^DJI are left out of the URL, which ends "IBM+MSFT+" with a trailing
    // plus.
    ASSERT_TRUE(l.setTickers({"IBM", "", "^DJI", "MSFT"}).ok());
    for (const Case& c : cases) {
        data::editSettings([&](data::Settings& s) { s.quoteRegion = c.region; });
        l.setBlAgain(c.again);
        l.setBlAgain2(c.again2);
        l.ownDatabase = c.own;
        EXPECT_EQ(l.batchUrl(), QString::fromLatin1(c.url) + "IBM+MSFT+&f=sd1t1ohgl1vxn&e=.csv")
            << c.region << c.again << c.again2 << c.own;
    }
}

TEST_F(LoaderTest, ABatchHoldsAtMost120Symbols) {
    QStringList symbols;
    for (int i = 0; i < 120; ++i) symbols << QString("S%1").arg(i);
    loader l;
    ASSERT_TRUE(l.setTickers(symbols).ok());
    // Each symbol is followed by one "+", so 120 symbols give 120 of them.
    EXPECT_EQ(l.batchUrl().count('+'), 120);
    EXPECT_TRUE(l.batchUrl().contains("S0+S1+S2+"));
    EXPECT_TRUE(l.batchUrl().contains("S119+&f="));
    symbols << "S120";
    // A 121st symbol is turned down with error 9 and the earlier list is kept.
    EXPECT_EQ(l.setTickers(symbols).number(), 9);
    EXPECT_EQ(l.originaltickers()[119], "S119");  // unchanged
}

TEST_F(LoaderTest, AnAsynchronousBatchIsFetchedParsedAndReported) {
    server.route("/finance", TestHttpResponse::html(googlePage(realTimeBlock())));
    loader l;
    PacingTimer pacing;
    l.setPacingTimer(&pacing);
    ASSERT_TRUE(l.setTickers({"IBM", "^DJI", "NOSUCH", "MSFT"}).ok());
    l.setYahoonames({"Ibm", "Dow", "Stored nosuch", "Microsoft"});
    // NOSUCH is answered with N/A fields, so it must land in the not-found lists.
    server.routeHandler("/d/quotes.csv", [](const TestHttpRequest& r) {
        TestHttpResponse resp = quotesFor(r);
        resp.body.replace("\"NOSUCH\",\"12/11/2026\",\"4:00pm\",10.5,11,10,10.75,12000",
                          "\"NOSUCH\",N/A,N/A,N/A,N/A,N/A,0.00,N/A");
        return resp;
    });
    runAsync(l);
    EXPECT_TRUE(l.DownloadOk());
    EXPECT_FALSE(l.foundall());
    EXPECT_FALSE(l.timeout());
    // Found tickers are packed to the front in answer order (IBM, MSFT), the index ^DJI follows,
    // and the fourth slot stays empty; yahooname comes from the answer, not from setYahoonames.
    EXPECT_EQ(l.yahooticker(0), "IBM");
    EXPECT_EQ(l.yahooname(0), "Name of IBM");
    EXPECT_EQ(l.yahoodate(0), 20261211);
    EXPECT_EQ(l.yahooTime(0), "4:00pm");
    EXPECT_EQ(l.yahooclose(0), 10.75);
    EXPECT_EQ(l.yahoovolume(0), 12000);
    EXPECT_EQ(l.yahooticker(1), "MSFT");
    EXPECT_EQ(l.yahooticker(2), "^DJI");
    EXPECT_EQ(l.yahoodate(2), 20410315);  // real time: today
    EXPECT_EQ(l.yahooclose(2), 17123.45);
    EXPECT_EQ(l.yahoovolume(2), 123450000);
    EXPECT_EQ(l.yahooticker(3), QString());
    EXPECT_EQ(l.notfound(), QStringList{"NOSUCH"});
    // The not-found name is the one given through setYahoonames.
    EXPECT_EQ(l.notfoundName(), QStringList{"Stored nosuch"});
    EXPECT_EQ(server.requestCount("/d/quotes.csv"), 1);
    // The CSV request goes out before the index page request, and only the CSV request is logged
    // with "get : ".
    EXPECT_EQ(requestedSymbols(server.requests()[0]), (QStringList{"IBM", "NOSUCH", "MSFT"}));
    EXPECT_EQ(server.requests()[1].query, "q=^DJI");
    EXPECT_TRUE(pacing.enabled());
    EXPECT_EQ(logCount("get : "), 1);
}

TEST_F(LoaderTest, TheOwnServerAnswersItsBatches) {
    server.routeHandler("/x7715b/own.asp", [](const TestHttpRequest&) {
        return TestHttpResponse::text(
            "\"ASML.AS\",20410314,17:35,600,610,598,605,0,\"AEX\",\"ASML HOLDING\"\r\n");
    });
    // With rejectZeroVolume on, the own server's line of volume 0 is still taken, and its date
    // field is already in number form.
    data::editSettings([&](data::Settings& s) { s.rejectZeroVolume = true; });
    loader l;
    l.ownDatabase = true;
    ASSERT_TRUE(l.setTickers({"ASML.AS"}).ok());
    runAsync(l);
    EXPECT_EQ(l.yahooticker(0), "ASML.AS");
    EXPECT_EQ(l.yahoodate(0), 20410314);
    EXPECT_EQ(server.requestCount("/x7715b/own.asp"), 1);
}

TEST_F(LoaderTest, TimedOutFetchesAreAskedAgainAndTheBatchReportsIt) {
    // Time-outs of a few hundred milliseconds: long enough for each request to reach the server
    // on a loaded machine, far shorter than the server's delay.
    platform::Scoped<int> second(platform::services().httpSecondMs, 5);
    TestHttpResponse slow = TestHttpResponse::text("late");
    slow.delayMs = 3000;
    server.route("/d/quotes.csv", slow);
    loader l;
    ASSERT_TRUE(l.setTickers({"IBM", "MSFT"}).ok());
    runAsync(l);
    // Each symbol's fetch times out once and is asked once more, giving two requests and two
    // time-out log lines.
    EXPECT_EQ(logCount("get : "), 2);
    EXPECT_EQ(logCount("timeout! after "), 2);
    EXPECT_EQ(server.requestCount(), 2);
    EXPECT_TRUE(l.timeout());
    // A timed-out batch still counts as downloaded, with both symbols not found.
    EXPECT_TRUE(l.DownloadOk());
    EXPECT_EQ(l.notfound(), (QStringList{"IBM", "MSFT"}));
    // The time-out in use ends at 50 while the saved requestTimeout setting stays at 30.
    EXPECT_EQ(data::g().currentRequestTimeout, 50);
    EXPECT_EQ(data::settings().requestTimeout, 30);
}

// A malformed answer of many megabytes leaves a log of a few lines, and its symbols not found.
TEST_F(LoaderTest, AHugeMalformedAnswerKeepsTheLogSmall) {
    // Real seconds: on a loaded machine the many megabytes can take longer than the shortened
    // time-out, and a timed-out answer is never read.
    platform::Scoped<int> second(platform::services().httpSecondMs, 1000);
    QByteArray body;
    // A 15 MiB field of digits on a line for IBM, which is not asked for, then 20000 lines of an
    // unasked symbol with control bytes.
    body += "\"IBM\",\"12/11/2026\",\"4:00pm\",1,2,1,2," + QByteArray(15 << 20, '7') +
            ",\"NYSE\",\"IBM\"\r\n";
    for (int i = 0; i < 20000; ++i) body += "\"EVIL\",1,2,3,4,5,6,7,8,\x01\x02\n";
    server.route("/d/quotes.csv", TestHttpResponse::text(body));
    loader l;
    ASSERT_TRUE(l.setTickers({"MSFT", "ORCL"}).ok());
    runAsync(l, 60000);
    EXPECT_EQ(l.notfound(), (QStringList{"MSFT", "ORCL"}));
    EXPECT_LT(QFileInfo(data::logFilePath()).size(), 8 * 1024);
    // 20001 unasked lines in all: 5 are logged one by one and the remaining 19996 in a single
    // summary line.
    EXPECT_EQ(logCount("answer line for a symbol not asked for skipped: "), 5);
    EXPECT_EQ(logCount("19996 more answer lines skipped"), 1);
    // The huge field appears only cut short, and no control byte reaches the log.
    EXPECT_TRUE(logText().contains("7777... ("));
    EXPECT_FALSE(logText().contains(QChar(1)));
}

TEST_F(LoaderTest, FailedAnswersOnTheThirdPassReportFailure) {
    struct Case {
        TestHttpResponse response;
        bool downloadOk;
    };
    // On the third pass an HTML page, a format error text, an empty body and an HTTP 500 each
    // count as a failed download, and the ticker and its stored name go to the not-found lists.
    const Case cases[] = {{TestHttpResponse::html("<html>error</html>"), false},
                          {TestHttpResponse::text("Missing Format Variable."), false},
                          {TestHttpResponse::text(""), false},
                          {TestHttpResponse::html("", 500), false}};
    for (const Case& c : cases) {
        server.route("/d/quotes.csv", c.response);
        loader l;
        l.setBlAgain2(true);
        ASSERT_TRUE(l.setTickers({"IBM"}).ok());
        l.setYahoonames({"Ibm"});
        runAsync(l);
        EXPECT_EQ(l.DownloadOk(), c.downloadOk);
        EXPECT_EQ(l.notfound(), QStringList{"IBM"});
        EXPECT_EQ(l.notfoundName(), QStringList{"Ibm"});
    }
}

TEST_F(LoaderTest, ABatchOfIndexPagesStillSendsItsCsvRequest) {
    server.route("/finance", TestHttpResponse::html(googlePage(closeBlock("Dec 11"))));
    loader l;
    ASSERT_TRUE(l.setTickers({"^DJI", "^DJT"}).ok());
    runAsync(l);
    EXPECT_EQ(server.requestCount("/d/quotes.csv"), 1);
    // With only index symbols the CSV request is still sent, with an empty symbol list, and each
    // index gets its own /finance request.
    EXPECT_EQ(server.requests()[0].query, "s=&f=sd1t1ohgl1vxn&e=.csv");
    EXPECT_EQ(server.requestCount("/finance"), 2);
    EXPECT_EQ(l.yahooticker(0), "^DJI");
    EXPECT_EQ(l.yahooticker(1), "^DJT");
    EXPECT_EQ(l.yahoodate(1), 20401211);  // a December close read in March is last year's
    EXPECT_EQ(l.yahooTime(1), QString());
}

// Without pacing a batch's request goes out at once and the batch waits for its answer from the
// message loop: a slow answer holds up neither the loop nor a later batch, and each batch still
// sends one request and reports once.
TEST_F(LoaderTest, ABatchWaitingForItsAnswerHoldsUpNoOtherBatch) {
    server.routeHandler("/d/quotes.csv", [](const TestHttpRequest& r) {
        TestHttpResponse resp = quotesFor(r);
        // Only the batch asking for SLOW gets a delayed answer.
        if (requestedSymbols(r) == QStringList{"SLOW"}) resp.delayMs = 1000;
        return resp;
    });
    loader slow, fast;
    ASSERT_TRUE(slow.setTickers({"SLOW"}).ok());
    ASSERT_TRUE(fast.setTickers({"FAST"}).ok());
    QStringList order;
    QObject::connect(&slow, &loader::ready, [&] { order << "slow"; });
    QObject::connect(&fast, &loader::ready, [&] { order << "fast"; });
    slow.go();
    // fast starts only once slow's request has reached the server, so slow is waiting on its
    // answer while fast runs.
    waitFor([&] { return server.requestCount() == 1; });
    EXPECT_TRUE(slow.Busy());  // the wait for the request came back to this loop
    fast.go();
    waitFor([&] { return order.size() == 2; });
    // fast reports first, so slow's pending answer held up neither the loop nor fast.
    EXPECT_EQ(order, (QStringList{"fast", "slow"}));
    EXPECT_EQ(slow.yahooticker(0), "SLOW");
    EXPECT_EQ(fast.yahooticker(0), "FAST");
    EXPECT_EQ(server.requestCount(), 2);
    EXPECT_EQ(logCount("get : "), 2);
}

TEST_F(LoaderTest, HistoryModeRunsAtOnceWithoutPacingOrEvent) {
    loader l;
    // A 60-second pacing timer and the request-delay setting are both on, yet startnu in history
    // mode fetches before it returns.
    PacingTimer pacing(60000);
    pacing.enable();
    l.setPacingTimer(&pacing);
    data::editSettings([&](data::Settings& s) { s.useRequestDelay = true; });
    l.historyD = true;
    ASSERT_TRUE(l.setTickers({"IBM"}).ok());
    int readies = 0;
    QObject::connect(&l, &loader::ready, [&] { ++readies; });
    l.startnu();
    EXPECT_TRUE(l.DownloadOk());
    EXPECT_EQ(l.yahooclose(0), 10.75);
    // History mode sends no ready signal and leaves the loader idle.
    EXPECT_EQ(readies, 0);
    EXPECT_FALSE(l.Busy());
    l.go();  // in history mode the timer starts nothing
    waitFor([] { return false; }, 30);
    EXPECT_EQ(readies, 0);
    EXPECT_EQ(server.requestCount(), 1);
}

TEST_F(LoaderTest, AMissingHostOrTheStopFlagEndsTheBatchWithoutARequest) {
    // With the US host unset, the batch ends without a request, its ticker is not found, and the
    // log names the missing setting.
    clearHost(data::Host::QuotesUS);
    loader l;
    ASSERT_TRUE(l.setTickers({"IBM"}).ok());
    runAsync(l);
    EXPECT_EQ(l.notfound(), QStringList{"IBM"});
    EXPECT_TRUE(logText().contains("no server set in the setting host.quotes.us"));

    // The host is back, but pacing is on and the stop flag is set, so the batch again ends with
    // ready and sends nothing.
    data::saveSetting("host.quotes.us", server.hostPort());
    PacingTimer pacing(60000);
    pacing.enable();
    l.setPacingTimer(&pacing);
    data::editSettings([&](data::Settings& s) { s.useRequestDelay = true; });
    data::RunState stopped;
    stopped.stopDownload = true;
    l.setRun(&stopped);
    ASSERT_TRUE(l.setTickers({"IBM"}).ok());
    runAsync(l);
    EXPECT_EQ(l.notfound(), QStringList{"IBM"});
    EXPECT_EQ(server.requestCount(), 0);
}

}  // namespace
