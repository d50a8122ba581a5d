/*
 * Tests TransferControl and the httpGet functions against a local TestHttpServer that each test
 * fills with canned routes. openUrl returns the whole answer as Windows-1252 text, and a failure
 * returns empty text with a code that is either the server's status or one of the kTransfer
 * constants. Transfers can also be started without waiting, cancelled, or started ahead and later
 * taken up by an openUrl of the same url. httpGetBytes and httpGetStream read in pieces, report
 * progress and stop on cancel, error status, stall or size. Time-outs given in seconds here run a
 * hundredth as long, through the fixture.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTimer>

#include "platform/http.h"
#include "platform/services.h"
#include "testhttpserver.h"

using namespace platform;

namespace {

// A second of the time-outs lasts 10 ms here, so a 10-second time-out takes 100 ms.
class HttpTest : public ::testing::Test {
  protected:
    // Every test needs a listening server; an ASSERT in SetUp stops the test before any request is
    // made if the server cannot start.
    void SetUp() override { ASSERT_TRUE(server.start()); }
    // "/slow" answers "late" after three seconds.
    void routeSlow() {
        TestHttpResponse slow = TestHttpResponse::text("late");
        slow.delayMs = 3000;
        server.route("/slow", slow);
    }
    // Declared before server, so the 10 ms second is set before the server is built and lasts
    // until after it is destroyed, since members are destroyed in reverse order.
    Scoped<int> second{services().httpSecondMs, 10};
    TestHttpServer server;
};

TEST_F(HttpTest, OpenUrlReturnsTheWholeAnswerAsWindows1252Text) {
    // The byte 0xE9 is not valid UTF-8 on its own; read as Windows-1252 it becomes é, as the
    // expected string holds.
    server.route("/d/quotes.csv", TestHttpResponse::text("\"IBM\",12.5,caf\xe9\r\n"));
    TransferControl inet;
    // Starts as an error, so the ok() check below shows that openUrl wrote the status.
    Status st = Status::error(1, "x");
    // The server records the query with its + and ^ as sent.
    const QString answer = inet.openUrl(server.url("/d/quotes.csv?s=IBM+^AEX+"), &st);
    EXPECT_TRUE(st.ok());
    EXPECT_EQ(answer, QString::fromUtf8("\"IBM\",12.5,caf\u00e9\r\n"));
    // A finished transfer reports 0 as its response code, while httpStatus keeps the server's 200.
    EXPECT_EQ(inet.responseCode(), 0);
    EXPECT_EQ(inet.httpStatus(), 200);
    EXPECT_FALSE(inet.stillExecuting());
    ASSERT_EQ(server.requestCount(), 1);
    EXPECT_EQ(server.requests()[0].query, "s=IBM+^AEX+");
    EXPECT_EQ(server.requests()[0].header("cache-control"), "no-cache");

    // The same control after a long answer: a short one is only itself, and answers and bodies
    // still held stay as they were however many follow.
    const QByteArray longAnswer(300 * 1024, 'x');
    server.route("/long", TestHttpResponse::text(longAnswer));
    server.route("/short", TestHttpResponse::text("ok"));
    server.route("/other", TestHttpResponse::text("other"));
    // held and heldBody are taken before three more transfers; the checks at the end show those
    // transfers left them as they were.
    const QString held = inet.openUrl(server.url("/long"));
    const QByteArray heldBody = inet.body();
    const QString shortAnswer = inet.openUrl(server.url("/short"));
    EXPECT_EQ(shortAnswer, "ok");
    EXPECT_EQ(inet.body(), "ok");
    EXPECT_EQ(inet.openUrl(server.url("/other")), "other");
    EXPECT_EQ(inet.openUrl(server.url("/short")), "ok");
    EXPECT_EQ(held, QString::fromLatin1(longAnswer));
    EXPECT_EQ(heldBody, longAnswer);
    EXPECT_EQ(shortAnswer, "ok");
}

TEST_F(HttpTest, ASlowServerFailsWithTheTimeOutErrorAndTheLoopKeepsRunning) {
    routeSlow();
    TransferControl inet;
    // Ten time-out seconds of 10 ms each, so the wait gives up after about 100 ms, long before the
    // answer comes.
    inet.setRequestTimeout(10);  // 100 ms here
    bool timerFired = false;
    // Fires only if events are processed while openUrl blocks.
    QTimer::singleShot(5, [&] { timerFired = true; });
    QElapsedTimer t;
    t.start();
    Status st;
    EXPECT_EQ(inet.openUrl(server.url("/slow"), &st), QString());
    // Well short of the three seconds the route waits, so the time-out ended the wait.
    EXPECT_LT(t.elapsed(), 2000);
    EXPECT_EQ(st.number(), kTransferTimedOut);
    EXPECT_EQ(inet.responseCode(), kTransferTimedOut);
    EXPECT_TRUE(timerFired);  // the message loop ran during the wait
}

TEST_F(HttpTest, FailedTransfersGiveEmptyTextAndTheirCode) {
    TestHttpResponse truncated = TestHttpResponse::text("IBM,1,2,3,4,5,6\r\nMSFT,1,2,3\r\n");
    // The connection closes after 10 bytes of the body, which is reported as an aborted connection
    // and not as short text.
    truncated.truncateAt = 10;
    TestHttpResponse dropped;
    dropped.dropConnection = true;
    TestHttpResponse big = TestHttpResponse::text(QByteArray(5000, 'x'));
    server.route("/error", TestHttpResponse::html("<html>oops</html>", 500));
    server.route("/truncated", truncated);
    server.route("/dropped", dropped);
    server.route("/big", big);
    struct Case {
        const char* path;
        int code;
    };
    // /missing has no route, so the server answers 404; /big sends 5000 bytes against the 1000
    // that setMaxBytes allows.
    const Case cases[] = {{"/error", 500},
                          {"/missing", 404},
                          {"/truncated", kTransferConnectionAborted},
                          {"/dropped", kTransferConnectionAborted},
                          {"/big", kTransferTooLarge}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // A fresh control for each case, so no code or body carries over from the case before.
        TransferControl inet;
        inet.setMaxBytes(1000);
        Status st;
        // Every failure gives empty text, whether its code is an HTTP status or a transfer code.
        EXPECT_EQ(inet.openUrl(server.url(QString::fromLatin1(c.path)), &st), QString());
        EXPECT_EQ(inet.responseCode(), c.code);
        EXPECT_EQ(st.number(), c.code);
    }
}

TEST_F(HttpTest, OnlyWebAddressesAreRequested) {
    TransferControl inet;
    // Another scheme, a file address, an address with no host and a bare relative path: each is
    // refused with kTransferInvalidUrl.
    for (const char* url : {"ftp://127.0.0.1/x", "file:///etc/passwd", "http://", "quotes.csv"}) {
        Status st;
        EXPECT_EQ(inet.openUrl(QString::fromLatin1(url), &st), QString()) << url;
        EXPECT_EQ(inet.responseCode(), kTransferInvalidUrl) << url;
    }
    // No request reached the server, so each refusal came before any connection.
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(HttpTest, ARefusedConnectionIsAFailedTransfer) {
    // Started and then closed, only to get the address of a port where nothing listens.
    TestHttpServer closed;
    ASSERT_TRUE(closed.start());
    const QString url = closed.url("/x");
    closed.close();
    TransferControl inet;
    EXPECT_EQ(inet.openUrl(url), QString());
    EXPECT_EQ(inet.responseCode(), kTransferCannotConnect);
}

TEST_F(HttpTest, CancelEndsATransferUnderWay) {
    routeSlow();
    TransferControl inet;
    // 1000 seconds here is 10 s, so only the cancel can end this transfer within the test.
    inet.setRequestTimeout(1000);
    // start returns while the transfer is still running, unlike openUrl.
    inet.start(server.url("/slow"));
    EXPECT_TRUE(inet.stillExecuting());
    inet.cancel();
    EXPECT_FALSE(inet.stillExecuting());
    EXPECT_EQ(inet.responseCode(), kTransferCancelled);
    inet.cancel();  // harmless when idle
    // The code of the cancelled transfer is kept after the second cancel.
    EXPECT_EQ(inet.responseCode(), kTransferCancelled);
}

TEST_F(HttpTest, ATransferStartedAheadIsTakenUpByOpenUrlOfItsUrlOnly) {
    server.route("/a", TestHttpResponse::text("one"));
    server.route("/b", TestHttpResponse::text("two"));
    TransferControl inet;
    // startAhead begins /a in the background; startedAheadFor matches only that url.
    inet.startAhead(server.url("/a"));
    EXPECT_TRUE(inet.startedAheadFor(server.url("/a")));
    EXPECT_FALSE(inet.startedAheadFor(server.url("/b")));
    bool told = false;
    // awaitAhead runs the callback once the ahead transfer ends; the loop pumps events for up to 5
    // seconds waiting for it.
    inet.awaitAhead([&] { told = true; });
    QElapsedTimer t;
    t.start();
    while (!told && t.elapsed() < 5000) waitEvents(20);
    EXPECT_TRUE(told);
    // openUrl of the url started ahead takes up its answer instead of asking again, so the server
    // counts a single request.
    EXPECT_EQ(inet.openUrl(server.url("/a")), "one");
    EXPECT_EQ(server.requestCount("/a"), 1);
    EXPECT_FALSE(inet.startedAheadFor(server.url("/a")));
    EXPECT_EQ(inet.openUrl(server.url("/a")), "one");  // taken up once: asked again
    EXPECT_EQ(server.requestCount("/a"), 2);

    // A fresh ahead transfer of /a, which the openUrl of /b drops.
    inet.startAhead(server.url("/a"));
    EXPECT_EQ(inet.openUrl(server.url("/b")), "two");  // another url is a fresh request
    EXPECT_FALSE(inet.startedAheadFor(server.url("/a")));
    inet.startAhead(server.url("/a"));
    // A cancel drops a transfer started ahead too, and aheadRunning turns false.
    inet.cancel();
    EXPECT_FALSE(inet.startedAheadFor(server.url("/a")));
    EXPECT_FALSE(inet.aheadRunning());
}

// The time-out of a transfer started ahead counts from the wait for it, not from its start.
TEST_F(HttpTest, TheTimeOutOfATransferStartedAheadCountsFromTheWait) {
    routeSlow();
    TransferControl inet;
    inet.setRequestTimeout(10);  // 100 ms here
    // Running ahead for 150 ms, past the 100 ms time-out, the transfer is still executing, so no
    // time-out has run yet.
    inet.startAhead(server.url("/slow"));
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 150) waitEvents(20);
    EXPECT_TRUE(inet.stillExecuting());
    // The clock restarts at the wait; the failure comes at least 90 ms later, about one time-out,
    // not at once.
    t.restart();
    Status st;
    EXPECT_EQ(inet.openUrl(server.url("/slow"), &st), QString());
    EXPECT_EQ(st.number(), kTransferTimedOut);
    EXPECT_GE(t.elapsed(), 90);
}

TEST_F(HttpTest, AnAnswerShortOfItsAnnouncedLengthIsToldApart) {
    const QByteArray body = "\"A.AS\",\"Alpha\",\"AMS\"\r\n\"B.AS\",\"Beta\",\"AMS\"\r\n";
    TestHttpResponse cut = TestHttpResponse::text(body);
    // The answer announces its whole length but only 20 bytes are sent; the unannounced and
    // chunked answers announce no length, so nothing marks them short.
    cut.truncateAt = 20;
    TestHttpResponse unannounced = TestHttpResponse::text(body);
    unannounced.unannounced = true;
    TestHttpResponse chunked = TestHttpResponse::text(body);
    chunked.chunked = true;
    server.route("/whole", TestHttpResponse::text(body));
    server.route("/cut", cut);
    server.route("/unannounced", unannounced);
    server.route("/chunked", chunked);
    struct Case {
        const char* path;
        bool shortOfLength;
    };
    for (const Case& c : {Case{"/whole", false}, Case{"/cut", true}, Case{"/unannounced", false},
                          Case{"/chunked", false}}) {
        SCOPED_TRACE(c.path);
        TransferControl inet;
        (void)inet.openUrl(server.url(QString::fromLatin1(c.path)));
        EXPECT_EQ(inet.shortOfAnnouncedLength(), c.shortOfLength);
    }

    // A cancel keeps the part read, which falls short too.
    TestHttpResponse slow = TestHttpResponse::text(body);
    // The first 10 bytes come at once and the rest only after 3000 ms, so the loop waits for the
    // first piece and the cancel comes in the middle of the body.
    slow.pieceSize = 10;
    slow.pieceDelayMs = 3000;
    server.route("/slow", slow);
    TransferControl inet;
    inet.setRequestTimeout(1000);
    inet.start(server.url("/slow"));
    QElapsedTimer t;
    t.start();
    while (inet.body().isEmpty() && t.elapsed() < 2000) waitEvents(10);
    inet.cancel();
    EXPECT_EQ(inet.body().size(), 10);
    EXPECT_TRUE(inet.shortOfAnnouncedLength());
}

TEST_F(HttpTest, GetStreamSendsTheAgentAndReportsProgressPerRead) {
    const QByteArray body(5000, 'a');
    TestHttpResponse r = TestHttpResponse::text(body);
    // Three pieces of 1500 bytes and one of 500, 5 ms apart, so progress is reported several
    // times.
    r.pieceSize = 1500;
    r.pieceDelayMs = 5;
    server.route("/mark/list.txt", r);
    std::vector<qint64> totals;
    QByteArray got;
    // Empty braces take the default options; the lambda receives the running total of bytes read.
    Status st = httpGetBytes(server.url("/mark/list.txt"), &got, {},
                             [&](qint64 n) { totals.push_back(n); });
    EXPECT_TRUE(st.ok()) << st.description().toStdString();
    EXPECT_EQ(got, body);
    ASSERT_FALSE(totals.empty());
    EXPECT_EQ(totals.back(), 5000);
    for (size_t i = 1; i < totals.size(); ++i) {
        EXPECT_GT(totals[i], totals[i - 1]);
        // One call per read: the totals rise strictly, by at most 2048 bytes each time.
        EXPECT_LE(totals[i] - totals[i - 1], 2048);
    }
    ASSERT_EQ(server.requestCount(), 1);
    EXPECT_EQ(server.requests()[0].header("user-agent"), "VB OpenUrl");
    EXPECT_EQ(server.requests()[0].header("pragma"), "no-cache");
}

TEST_F(HttpTest, GetStreamStopsOnCancelErrorStatusStallAndSize) {
    TestHttpResponse slow = TestHttpResponse::text(QByteArray(4000, 'b'));
    slow.pieceSize = 1000;
    slow.pieceDelayMs = 3000;
    server.route("/stall", slow);
    server.route("/page", TestHttpResponse::text(QByteArray(4096, 'c')));
    server.route("/gone", TestHttpResponse::html("<html>gone</html>", 404));

    QByteArray seen;
    // A false return from the piece callback cancels, so the 4096-byte page stops after its first
    // piece of 2048 bytes.
    Status st = httpGetStream(server.url("/page"), [&](const QByteArray& p, qint64) {
        seen += p;
        return false;  // the caller's cancel
    });
    EXPECT_EQ(st.number(), kTransferCancelled);
    EXPECT_EQ(seen.size(), 2048);

    // A null buffer is accepted; the 404 status comes back as the status number.
    EXPECT_EQ(httpGetBytes(server.url("/gone"), nullptr).number(), 404);

    HttpGetOptions idle;
    // The first 1000-byte piece arrives, then the next waits 3000 ms, longer than the 100 ms idle
    // limit, so the stall ends the transfer.
    idle.idleTimeoutSecs = 10;  // 100 ms here
    QByteArray part;
    EXPECT_EQ(httpGetBytes(server.url("/stall"), &part, idle).number(), kTransferTimedOut);
    EXPECT_EQ(part.size(), 1000);  // what arrived stays with the caller

    HttpGetOptions small;
    small.maxBytes = 3000;
    // maxBytes of 3000 is below the page's 4096 bytes.
    EXPECT_EQ(httpGetBytes(server.url("/page"), nullptr, small).number(), kTransferTooLarge);
}

}  // namespace
