/*
 * Tests the file-driven tick feed and the scripted feed. Each fixture test writes a tick file into
 * a temporary folder, builds a feed whose path function returns that file, and records every
 * valueChanged signal as "topic|item|value" in the order it arrives. A test calls connectTo before
 * link, and link both returns the item's current value and subscribes it. Deliveries arrive only
 * while the test runs the event loop, which is why waitFor pumps events. endAll stops every link
 * and the following of appended lines, and a later connectTo starts the replay over.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include "platform/tickfeed.h"

namespace {

using platform::TickFileFeed;

struct Delivered {
    QStringList values;  // "TOPIC|ITEM|value"
};

class TickFileFeedTest : public ::testing::Test {
  protected:
    // Uses EXPECT rather than ASSERT because gtest allows ASSERT only in functions returning void.
    // QFile's WriteOnly mode truncates, so calling this again with the same name replaces the
    // file.
    QString write(const QByteArray& text, const char* name = "ticks.txt") {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return path;
    }
    // An ASSERT failure here returns only from this helper, not from the calling test.
    void append(const QString& path, const QByteArray& text) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write(text);
    }
    // The path is captured by value, so the feed asks for the same file on every connect. The
    // handler writes into the fixture's list, so the feed must not outlive the fixture.
    std::unique_ptr<TickFileFeed> feedOf(const QString& path) {
        auto feed = std::make_unique<TickFileFeed>([path] { return path; });
        QObject::connect(feed.get(), &platform::TickFeed::valueChanged,
                         [this](const QString& t, const QString& i, const QString& v) {
                             got.values << t + "|" + i + "|" + v;
                         });
        return feed;
    }
    // Runs the event loop until `count` values came or two seconds passed.
    void waitFor(int count) {
        // Returning on the deadline is not itself a failure; the EXPECT that follows reports the
        // missing values. The 5 ms sleep keeps the loop from spinning while the feed's timers are
        // pending.
        QDeadlineTimer deadline(2000);
        while (got.values.size() < count && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(5);
        }
    }

    QTemporaryDir dir;
    Delivered got;
};

TEST_F(TickFileFeedTest, ReplaysLinkedItemsInOffsetOrderAndFollowsAppendedLines) {
    // Lines are out of offset order (60 comes before 30), a blank line and a '#' line are mixed
    // in, and the line at 50 ends in CRLF, whose value is expected back without the CR.
    const QString path = write(
        "# offset,topic,symbol,value\n"
        "0,BID,EURUSD,1.3788\n"
        "\n"
        "60,ASK,EURUSD,1.3790\n"
        "30,BID,EURUSD,1.3789\n"
        "40,BID,GBPUSD,1.9000\n"
        "50,BID,EURUSD,1.3789\r\n"
        "70,TIME,EURUSD,2008/03/14 17:05\n");
    auto feed = feedOf(path);
    ASSERT_TRUE(feed->connectTo("MT4").ok());
    std::optional<QString> current;
    ASSERT_TRUE(feed->link("BID", "EURUSD", &current).ok());
    EXPECT_EQ(current, QString("1.3788"));  // the line at offset 0 is the current value
    ASSERT_TRUE(feed->link("TIME", "EURUSD", &current).ok());
    EXPECT_FALSE(current.has_value());                        // not due yet
    ASSERT_TRUE(feed->link("BID", "EURUSD", &current).ok());  // again: nothing
    EXPECT_FALSE(current.has_value());
    // USDJPY appears on no line of the file, and this link is expected to come back as
    // kLinkRefused.
    EXPECT_EQ(feed->link("ASK", "USDJPY", &current).number(), platform::kLinkRefused);

    waitFor(3);
    // The link delivered the line at offset 0; GBPUSD and the ask are not linked; the repeated
    // value is a tick of its own.
    EXPECT_EQ(got.values, QStringList({"BID|EURUSD|1.3789", "BID|EURUSD|1.3789",
                                       "TIME|EURUSD|2008/03/14 17:05"}));

    got.values.clear();
    // The appended lines start again at offsets 0 and 10, and both are delivered.
    append(path, "0,BID,EURUSD,1.4000\n10,TIME,EURUSD,2008/03/14 17:06\n");
    waitFor(2);
    EXPECT_EQ(got.values, QStringList({"BID|EURUSD|1.4000", "TIME|EURUSD|2008/03/14 17:06"}));

    feed->endAll();
    EXPECT_FALSE(feed->isLinked("BID", "EURUSD"));
    got.values.clear();
    append(path, "0,BID,EURUSD,1.5000\n");
    // Waiting past one follow interval gives the feed a chance to read the appended line, so an
    // empty list shows that endAll stopped the following.
    QThread::msleep(TickFileFeed::kFollowIntervalMs + 50);
    QCoreApplication::processEvents();
    EXPECT_TRUE(got.values.isEmpty());
}

// The value a link fetches is its line's delivery: the replay that follows neither repeats it
// nor goes back to an older line of the item; the other items' lines and the later lines come.
TEST_F(TickFileFeedTest, EachLineIsDeliveredOnceTheLinkedValueCountingAsItsLine) {
    // BID EURUSD has two lines at offset 0. The link returns the later one, 1.3788, and the replay
    // delivers neither of them. The HIGH line is linked after it is already due, and it does not
    // arrive as a tick.
    const QString path = write(
        "0,BID,EURUSD,1.3780\n"
        "0,HIGH,EURUSD,1.3801\n"
        "0,BID,EURUSD,1.3788\n"
        "0,BID,GBPUSD,1.9000\n"
        "40,BID,EURUSD,1.3790\n");
    auto feed = feedOf(path);
    ASSERT_TRUE(feed->connectTo("MT4").ok());
    std::optional<QString> current;
    ASSERT_TRUE(feed->link("BID", "EURUSD", &current).ok());
    EXPECT_EQ(current, QString("1.3788"));
    ASSERT_TRUE(feed->link("BID", "GBPUSD", &current).ok());
    EXPECT_EQ(current, QString("1.9000"));
    ASSERT_TRUE(feed->link("HIGH", "EURUSD", &current).ok());
    waitFor(1);  // the replay walks in order: the earlier lines are behind it by now
    EXPECT_EQ(got.values, QStringList{"BID|EURUSD|1.3790"});

    // A new Connect replays the file anew, again each line once.
    feed->endAll();
    got.values.clear();
    ASSERT_TRUE(feed->connectTo("MT4").ok());
    ASSERT_TRUE(feed->link("BID", "EURUSD", &current).ok());
    EXPECT_EQ(current, QString("1.3788"));
    waitFor(1);
    EXPECT_EQ(got.values, QStringList{"BID|EURUSD|1.3790"});
}

TEST_F(TickFileFeedTest, AMissingFileOrAMalformedLineFailsConnectNamingFileAndLine) {
    const QString missing = dir.filePath("none.txt");
    const platform::Status st = feedOf(missing)->connectTo("MT4");
    EXPECT_FALSE(st.ok());
    EXPECT_TRUE(st.description().contains(missing)) << st.description().toStdString();

    const struct {
        const char* line;
    } bad[] = {{"x,BID,EURUSD,1.1"},
               {"-5,BID,EURUSD,1.1"},
               {"0,VOLUME,EURUSD,1"},
               {"0,BID,,1.1"},
               {"0,BID,EURUSD"}};
    for (const auto& c : bad) {
        const QString path = write(QByteArray("0,BID,EURUSD,1.1\n# note\n") + c.line + "\n");
        const platform::Status s = feedOf(path)->connectTo("MT4");
        EXPECT_FALSE(s.ok()) << c.line;
        EXPECT_TRUE(s.description().contains(path + ", line 3")) << s.description().toStdString();
    }
}

// push only queues the value. Nothing reaches the handler until processEvents runs, and the ASK
// push is dropped because only BID EURUSD is linked.
TEST(ScriptedFeedTest, DeliversThroughTheEventLoopOnlyWhatIsLinked) {
    platform::ScriptedFeed feed;
    QStringList got;
    QObject::connect(&feed, &platform::TickFeed::valueChanged,
                     [&](const QString& t, const QString& i, const QString& v) {
                         got << t + "|" + i + "|" + v;
                     });
    // XAUUSD is marked as refused before connecting, so linking it later returns kLinkRefused.
    feed.refuse("BID", "XAUUSD");
    feed.setCurrent("BID", "EURUSD", "1.1");
    ASSERT_TRUE(feed.connectTo("MT4").ok());
    std::optional<QString> current;
    ASSERT_TRUE(feed.link("BID", "EURUSD", &current).ok());
    EXPECT_EQ(current, QString("1.1"));
    EXPECT_EQ(feed.link("BID", "XAUUSD", &current).number(), platform::kLinkRefused);
    feed.push("BID", "EURUSD", "1.2");
    feed.push("ASK", "EURUSD", "1.3");
    EXPECT_TRUE(got.isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(got, QStringList{"BID|EURUSD|1.2"});
}

}  // namespace
