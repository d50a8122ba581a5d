/*
 * Drives the historical quote engine clsHistory from end to end, against a local HTTP test server
 * and the installed program database. Each test checks the URLs the engine builds and the rows it
 * writes to the history table. It also checks the text Halles returns, the last decoded day in
 * EindDatumAlles, and the lines written to the bulk files. The fixture's run helper hands the
 * engine its symbol, parallel lists of start and end dates, transfer control, bookkeeping object,
 * run state and bulk writer, and then calls go(). history() reads the table back in insertion
 * order. clearHistory empties both the table and the run state's last reply, so no case inherits
 * state from the one before.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <memory>

#include "data/clsdata.h"
#include "data/programdb.h"
#include "export/bulkfiles.h"
#include "platform/database.h"
#include "quotes/clshistory.h"
#include "quotestestenv.h"
#include "testfiles.h"

using namespace quotes;

namespace {

// The seven-column header, with Adj Close last. Answers with six or five columns are covered in
// TheHeaderIsCutByItsLengthWithOrWithoutVolume.
const QByteArray kHeader = "Date,Open,High,Low,Close,Volume,Adj Close\n";

// A CSV answer, newest day first.
QByteArray csv(std::initializer_list<const char*> days) {
    QByteArray body = kHeader;
    for (const char* d : days) body += QByteArray(d) + '\n';
    return body;
}

// On 23 August the low is 0 and the volume is 0. The expected outputs show the low replaced by the
// close, 10.50, while the volume stays 0.
const QByteArray kAugust = csv(
    {"2012-08-24,10.50,10.80,10.40,10.70,12500,10.70", "2012-08-23,10.20,10.60,0,10.50,0,10.50"});

// The engine against the local server with the installed database; today is Monday
// 14 December 2026.
class HistoryEngineTest : public QuotesTestEnv {
  protected:
    // The program database must be open and upgraded before saveSetting runs. That setting points
    // the history host at the local server, so every request in these tests reaches it.
    void SetUp() override {
        QuotesTestEnv::SetUp();
        installDatabase();
        ASSERT_TRUE(data::openProgramDatabase(check).ok());
        data::upgradeSchema(check);
        data::saveSetting(QString::fromLatin1(data::hostSetting(data::Host::QuoteHistory).key),
                          server.hostPort());
        // Created after the database is open; TearDown releases it before the database is closed.
        bookkeeping = std::make_unique<data::clsData>();
    }
    void TearDown() override {
        bookkeeping.reset();
        check.close();
        QuotesTestEnv::TearDown();
    }

    // One symbol over the ranges, as the historical downloader drives it.
    void run(clsHistory& h, const QString& symbol, std::vector<QDate> starts,
             std::vector<QDate> ends) {
        // All setters are applied before go(). The name given here, the symbol plus " Corp", is
        // what ami2.txt later shows. starts[i] pairs with ends[i].
        h.HTicker(symbol);
        h.HName(symbol + QStringLiteral(" Corp"));
        h.startDate(starts);
        h.enddate(ends);
        h.geefinet(&inet);
        h.dataklasse = bookkeeping.get();
        h.setRun(&runState);
        h.setBulkWriter(xport::historyDaysWriter(runState));  // as the historical run hands it
        h.go();
    }
    // Runs one range on a fresh engine and returns its Halles text.
    QString run(const QString& symbol, const QDate& start, const QDate& end) {
        clsHistory h;
        run(h, symbol, {start}, {end});
        return h.Halles();
    }

    // The history rows as "ticker|start|end|gelukt|nietgelukt|timeout".
    QStringList history() {
        platform::Status st;
        QStringList out;
        // Rows come in insertion order. A range split into a failed tail and a succeeded part
        // therefore shows the failed row first, as in the eleven-days case.
        for (const platform::DbRow& r :
             check.query("SELECT ticker, startdatum, einddatum, gelukt, nietgelukt, timeout "
                         "FROM history ORDER BY rowid",
                         {}, &st)) {
            QStringList cols;
            for (int i = 0; i < r.size(); ++i) cols << r.text(i);
            out << cols.join('|');
        }
        return out;
    }
    // The last reply is forgotten as well. An answer equal to the previous one counts as no
    // answer, and would otherwise fail the next case that serves the same body.
    void clearHistory() {
        EXPECT_TRUE(check.exec("DELETE FROM history", {}).ok());
        runState.lastHistoryReply.clear();
    }
    platform::Database check;
    std::unique_ptr<data::clsData> bookkeeping;
    data::RunState runState;  // the run the engine serves
    platform::TransferControl inet;
};

TEST_F(HistoryEngineTest, EachSymbolKindHasItsEndpoint) {
    data::saveSetting("host.quotehistory", "hist.test");
    data::saveSetting("host.ownquoteserver", "own.test");
    data::saveSetting("host.quotepages", "pages.test");
    data::g().symbolAliases.insert("XYZ", "XYZ.L");
    const QString keys = "&a=2&b=5&c=2012&d=2&e=30&f=2012";
    const QString tail = "&y=0&g=d&ignore=.csv";
    struct Case {
        QString symbol, logged, requested;
    };
    // Months in the query count from zero: 5 to 30 March 2012 gives a=2&b=5&c=2012 and
    // d=2&e=30&f=2012. Symbols are lowercased and '=' is sent as %3d. An alias replaces the
    // symbol, so XYZ is asked as xyz.l. The currency pair, the .AS and .NYM symbols and ^AEX (sent
    // as aex.as) go to the own quote server. Only ^DJI requests a URL other than the one it logs:
    // the price page, without the CSV tail.
    const Case cases[] = {
        {"IBM", "http://hist.test/table.csv?s=ibm" + keys + tail, ""},
        {"XYZ", "http://hist.test/table.csv?s=xyz.l" + keys + tail, ""},
        {"EURUSD=X", "http://own.test/x7715b/ownhist.asp?s=eurusd%3dx" + keys + tail, ""},
        {"ABC.AS", "http://own.test/x7715b/ownhist.asp?s=abc.as" + keys + tail, ""},
        {"CL.NYM", "http://own.test/x7715b/ownhist.asp?s=cl.nym" + keys + tail, ""},
        {"^AEX", "http://own.test/x7715b/ownhist.asp?s=aex.as" + keys + tail, ""},
        {"^DJI", "http://hist.test/table.csv?s=^dji" + keys + tail,
         "http://pages.test/q/hp?s=^dji" + keys},
    };
    for (const Case& c : cases) {
        const HistoryUrls u = historyUrls(c.symbol, QDate(2012, 3, 5), QDate(2012, 3, 30));
        EXPECT_EQ(u.logged, c.logged);
        EXPECT_EQ(u.requested, c.requested.isEmpty() ? c.logged : c.requested);
    }
    // No host set: no request is made and the range fails.
    clearHost(data::Host::QuoteHistory);
    EXPECT_EQ(historyUrls("IBM", QDate(2012, 3, 5), QDate(2012, 3, 30)).requested, QString());
}

TEST_F(HistoryEngineTest, TheRequestCarriesTheRangeWithoutItsWeekendDays) {
    server.route("/table.csv", TestHttpResponse::text(kAugust));
    run("IBM", QDate(2012, 8, 22), QDate(2012, 8, 26));  // Wednesday to Sunday
    ASSERT_EQ(server.requestCount(), 1);
    // The end Sunday 26 is moved back to Friday 24 (e=24), and the start Wednesday 22 stays. a=7
    // and d=7 are August counted from zero.
    EXPECT_EQ(server.requests()[0].query,
              "s=ibm&a=7&b=22&c=2012&d=7&e=24&f=2012&y=0&g=d&ignore=.csv");
}

TEST_F(HistoryEngineTest, AWeekendRangeIsPassedOverAndTheNextRangeStillRuns) {
    server.route("/table.csv", TestHttpResponse::text(kAugust));
    clsHistory alone;
    // A range of only Saturday and Sunday makes no request and writes no row. It leaves Halles
    // empty and EindDatumAlles at the 12345 set here.
    alone.EindDatumAlles = 12345;
    run(alone, "IBM", {QDate(2012, 8, 25)}, {QDate(2012, 8, 26)});
    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_EQ(alone.Halles(), QString());
    EXPECT_EQ(alone.EindDatumAlles, 12345);
    EXPECT_TRUE(history().isEmpty());

    clsHistory two;
    // The weekend range 18–19 August is passed over and only 20–24 August is asked. Its row
    // records 23–24 August, the days the answer held, not the range asked.
    run(two, "IBM", {QDate(2012, 8, 18), QDate(2012, 8, 20)},
        {QDate(2012, 8, 19), QDate(2012, 8, 24)});
    EXPECT_EQ(server.requestCount(), 1);
    EXPECT_EQ(two.Halles(),
              "IBM,20120823,10.20,10.60,10.50,10.50,0\r\n"
              "IBM,20120824,10.50,10.80,10.40,10.70,12500\r\n");
    // EindDatumAlles takes the last decoded day as yyyymmdd.
    EXPECT_EQ(two.EindDatumAlles, 20120824);
    EXPECT_EQ(history(), QStringList({"IBM|2012-08-23|2012-08-24|-1|0|0"}));
}

TEST_F(HistoryEngineTest, EveryRangeEndsWithItsOutcomeRecorded) {
    struct Case {
        const char* name;
        TestHttpResponse reply;
        QDate start, end;
        QStringList rows;
        QString halles;
    };
    // A 49-character body, which the engine is expected to refuse like an answer with no prices.
    const QByteArray shortAnswer(49, 'x');
    TestHttpResponse cutInTransfer = TestHttpResponse::text(kAugust);
    // The server stops sending after 60 bytes, so the answer ends inside its data.
    cutInTransfer.truncateAt = 60;
    // The eleven- and ten-day cases fix the threshold. With 1–31 August asked and 20 August the
    // newest day, 21–31 August (eleven days) get a failed row of their own. With 21 August the
    // newest, the ten days 22–31 August get no row. A refused answer leaves one failed row for the
    // whole range and no text.
    const Case cases[] = {
        {"downloaded",
         TestHttpResponse::text(kAugust),
         QDate(2012, 8, 23),
         QDate(2012, 8, 24),
         {"ABC|2012-08-23|2012-08-24|-1|0|0"},
         "ABC,20120823,10.20,10.60,10.50,10.50,0\r\nABC,20120824,10.50,10.80,10.40,10.70,"
         "12500\r\n"},
        {"no prices",
         TestHttpResponse::text(kHeader + "No Prices for this range, sorry\n"),
         QDate(2012, 8, 1),
         QDate(2012, 8, 31),
         {"ABC|2012-08-01|2012-08-31|0|-1|0"},
         ""},
        {"49 characters",
         TestHttpResponse::text(shortAnswer),
         QDate(2012, 8, 1),
         QDate(2012, 8, 31),
         {"ABC|2012-08-01|2012-08-31|0|-1|0"},
         ""},
        {"eleven days missing at the end",
         TestHttpResponse::text(csv({"2012-08-20,1,2,1,2,5,2", "2012-08-17,1,2,1,2,5,2"})),
         QDate(2012, 8, 1),
         QDate(2012, 8, 31),
         {"ABC|2012-08-21|2012-08-31|0|-1|0", "ABC|2012-08-17|2012-08-20|-1|0|0"},
         "ABC,20120817,1,2,1,2,5\r\nABC,20120820,1,2,1,2,5\r\n"},
        {"ten days missing at the end",
         TestHttpResponse::text(csv({"2012-08-21,1,2,1,2,5,2", "2012-08-17,1,2,1,2,5,2"})),
         QDate(2012, 8, 1),
         QDate(2012, 8, 31),
         {"ABC|2012-08-17|2012-08-21|-1|0|0"},
         "ABC,20120817,1,2,1,2,5\r\nABC,20120821,1,2,1,2,5\r\n"},
        {"nothing decoded",
         TestHttpResponse::text(csv({"2012-08-21,1,2,1,0,5,2"})),
         QDate(2012, 8, 1),
         QDate(2012, 8, 31),
         {"ABC|2012-08-01|2012-08-31|0|-1|0"},
         ""},
        {"nothing decoded for a range ending today",
         TestHttpResponse::text(csv({"2041-03-15,1,2,1,0,5,2"})),
         QDate(2041, 3, 8),
         QDate(2041, 3, 15),
         {},
         ""},
        {"an HTML page after blanks",
         TestHttpResponse::text("\r\n  <html><body>Service busy, "
                                "try again later</body></html>"),
         QDate(2012, 8, 1),
         QDate(2012, 8, 31),
         {"ABC|2012-08-01|2012-08-31|0|-1|0"},
         ""},
        {"an answer cut inside its last line",
         TestHttpResponse::text(kAugust + "2012-08-22,10.10,10.5"),
         QDate(2012, 8, 1),
         QDate(2012, 8, 31),
         {"ABC|2012-08-01|2012-08-31|0|-1|0"},
         ""},
        {"a line short of fields passed over",
         TestHttpResponse::text(kAugust + "2012-08-22,10.10,10.50,10.00,10.20\n"),
         QDate(2012, 8, 1),
         QDate(2012, 8, 31),
         {"ABC|2012-08-23|2012-08-24|-1|0|0"},
         "ABC,20120823,10.20,10.60,10.50,10.50,0\r\nABC,20120824,10.50,10.80,10.40,10.70,"
         "12500\r\n"},
        {"an answer cut in transfer",
         cutInTransfer,
         QDate(2012, 8, 1),
         QDate(2012, 8, 31),
         {"ABC|2012-08-01|2012-08-31|0|-1|0"},
         ""},
    };
    // With usePrn on, every kept day must also reach ami1.txt.
    data::editSettings([&](data::Settings& s) { s.usePrn = true; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearHistory();
        // Bulk files are started afresh in each case, after clearHistory, and closed before
        // ami1.txt is read.
        ASSERT_TRUE(xport::startBulkFiles(runState, xport::BulkWriter::History));
        server.route("/table.csv", c.reply);
        EXPECT_EQ(run("ABC", c.start, c.end), c.halles);
        EXPECT_EQ(history(), c.rows);
        data::closeAllFiles();
        // No day of a refused answer reaches the bulk files.
        const int days = static_cast<int>(c.halles.count("\r\n"));
        EXPECT_EQ(fileBytes(path("ami1.txt")).count("\r\n"), 1 + days);
    }
}

// Malformed answers against the engine: nothing malformed reaches the raw history text, the
// bulk files or the history table, which keeps to the range asked and the days answered.
TEST_F(HistoryEngineTest, MalformedDaysReachNoFileAndTheTableKeepsToTheRangeAsked) {
    struct Case {
        const char* name;
        TestHttpResponse reply;
        QStringList rows;
        QString halles;
        QByteArray never;  // in no file
    };
    // The sound day that every reply carries right after the header; soundDay is its expected
    // output.
    const QByteArray sound = "2012-08-24,10.50,10.80,10.40,10.70,12500,10.70\n";
    const QString soundDay = "ABC,20120824,10.50,10.80,10.40,10.70,12500\r\n";
    const QString bothDays = "ABC,20120823,10.20,10.60,10.10,10.50,900\r\n" + soundDay;
    // The flags choose how the transfer frames the body. With unannounced the engine cannot tell
    // whether the last line was cut. With the default length, or with chunked, the body is known
    // to be whole.
    auto reply = [&](const QByteArray& rest, bool unannounced = false, bool chunked = false) {
        TestHttpResponse r = TestHttpResponse::text(kHeader + sound + rest);
        r.unannounced = unannounced;
        r.chunked = chunked;
        return r;
    };
    // All cases but the last two drop the malformed 23 August, so the row covers only 24 August.
    // The last two keep a whole final line without its line end and record 23–24 August.
    const Case cases[] = {
        {"a price with two points",
         reply("2012-08-23,12..3,10.60,10.10,10.50,900,10.50\n"),
         {"ABC|2012-08-24|2012-08-24|-1|0|0"},
         soundDay,
         "12..3"},
        {"a run of digits",
         reply("2012-08-23,10.20," + QByteArray(200000, '7') + ",10.10,10.50,900,10.50\n"),
         {"ABC|2012-08-24|2012-08-24|-1|0|0"},
         soundDay,
         "7777777777"},
        {"a volume with high bytes",
         reply("2012-08-23,10.20,10.60,10.10,10.50,9\xe9"
               "00,10.50\n"),
         {"ABC|2012-08-24|2012-08-24|-1|0|0"},
         soundDay,
         "\xe9"},
        {"a day far after the range",
         reply("9999-12-31,10.20,10.60,10.10,10.50,900,10.50\n"),
         {"ABC|2012-08-24|2012-08-24|-1|0|0"},
         soundDay,
         "9999"},
        {"a day long before the range",
         reply("1899-12-31,10.20,10.60,10.10,10.50,900,10.50\n"),
         {"ABC|2012-08-24|2012-08-24|-1|0|0"},
         soundDay,
         "1899"},
        {"a thousands separator",
         reply("2012-08-23,1,234.5,10.60,10.10,10.50,900,10.50\n"),
         {"ABC|2012-08-24|2012-08-24|-1|0|0"},
         soundDay,
         "234.5"},
        {"a last line cut where the transfer cannot tell",
         reply("2012-08-23,10.20,10.60,10.10,10.50,9", true),
         {"ABC|2012-08-24|2012-08-24|-1|0|0"},
         soundDay,
         ",9\r"},
        {"a whole last line announced by its length",
         reply("2012-08-23,10.20,10.60,10.10,10.50,900,10.50"),
         {"ABC|2012-08-23|2012-08-24|-1|0|0"},
         bothDays,
         "9999"},
        {"a whole last line before the chunked end",
         reply("2012-08-23,10.20,10.60,10.10,10.50,900,10.50", false, true),
         {"ABC|2012-08-23|2012-08-24|-1|0|0"},
         bothDays,
         "9999"},
    };
    // logToFile makes the engine's messages readable through logText for the checks below.
    data::editSettings([&](data::Settings& s) {
        s.usePrn = true;
        s.logToFile = 1;
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearHistory();
        // Only text logged after this offset belongs to the current case.
        const qsizetype logged = logText().size();
        ASSERT_TRUE(xport::startBulkFiles(runState, xport::BulkWriter::History));
        server.route("/table.csv", c.reply);
        clsHistory h;
        run(h, "ABC", {QDate(2012, 8, 20)}, {QDate(2012, 8, 24)});
        EXPECT_EQ(h.Halles(), c.halles);
        EXPECT_EQ(history(), c.rows);
        // The sound 24 August decodes in every case, so EindDatumAlles always reaches it.
        EXPECT_EQ(h.EindDatumAlles, 20120824);
        data::closeAllFiles();
        const QByteArray ami = fileBytes(path("ami1.txt"));
        EXPECT_EQ(ami.count("\r\n"), 1 + c.halles.count("\r\n"));
        EXPECT_FALSE(ami.contains(c.never));
        EXPECT_FALSE(h.Halles().toLatin1().contains(c.never));
        const QString log = logText().mid(logged);
        EXPECT_LT(log.size(), 20000);  // the log takes the answer bounded
        // Every case that drops a day must say so in the log, in either of the two wordings.
        if (c.halles != bothDays) {
            EXPECT_TRUE(log.contains("passed over") || log.contains("answer rejected"))
                << log.toStdString();
        }
    }
}

TEST_F(HistoryEngineTest, TheHeaderIsCutByItsLengthWithOrWithoutVolume) {
    server.routeSequence(
        "/table.csv",
        {TestHttpResponse::text("Date,Open,High,Low,Close,Volume\n"
                                "2012-08-24,10.50,10.80,10.40,10.70,12500\n"),
         TestHttpResponse::text("Date,Open,High,Low,Close\n2012-08-24,10.50,10.80,10.40,10.70\n"
                                "2012-08-23,10.20,10.60,10.10,10.50\n")});
    // The first answer has six columns, with no Adj Close, and keeps its volume. The second has
    // five, so each volume becomes 0.
    EXPECT_EQ(run("ABC", QDate(2012, 8, 20), QDate(2012, 8, 24)),
              "ABC,20120824,10.50,10.80,10.40,10.70,12500\r\n");
    EXPECT_EQ(
        run("ABC", QDate(2012, 8, 20), QDate(2012, 8, 24)),
        "ABC,20120823,10.20,10.60,10.10,10.50,0\r\nABC,20120824,10.50,10.80,10.40,10.70,0\r\n");
}

TEST_F(HistoryEngineTest, RangesJoinInHallesAndTheLastDecodedDayEndsTheRun) {
    server.routeSequence(
        "/table.csv",
        {TestHttpResponse::text(kAugust), TestHttpResponse::text(csv({"2012-09-04,1,2,1,2,5,2"})),
         TestHttpResponse::text(kHeader + "No Prices in this range at all\n")});
    // The first two ranges answer and are joined in Halles in order; the third has no prices.
    // EindDatumAlles is 4 September, the last decoded day, not the end of the last range asked.
    clsHistory h;
    run(h, "ABC", {QDate(2012, 8, 20), QDate(2012, 9, 3), QDate(2012, 10, 1)},
        {QDate(2012, 8, 31), QDate(2012, 9, 7), QDate(2012, 10, 5)});
    EXPECT_EQ(h.Halles(),
              "ABC,20120823,10.20,10.60,10.50,10.50,0\r\n"
              "ABC,20120824,10.50,10.80,10.40,10.70,12500\r\n"
              "ABC,20120904,1,2,1,2,5\r\n");
    EXPECT_EQ(h.EindDatumAlles, 20120904);

    // No range reached decoding: the zero date.
    clsHistory none;
    run(none, "ABC", {QDate(2012, 10, 1)}, {QDate(2012, 10, 5)});
    EXPECT_EQ(none.EindDatumAlles, 18991230);
}

TEST_F(HistoryEngineTest, ADowJonesIndexIsReadFromThePricePage) {
    // The price page's cells are read in order as date, open, high, low, close and volume.
    // Grouping commas are stripped, so 13,052.82 becomes 13052.82 and 112,300 becomes 112300.
    server.route("/q/hp", TestHttpResponse::html(
                              "<html><table><tr><th>Date</th><th>Adj Close*</th></tr><tr>"
                              "<td class=\"yfnc_tabledata1\">Aug 24, 2012</td>"
                              "<td class=\"yfnc_tabledata1\">13,052.82</td>"
                              "<td class=\"yfnc_tabledata1\">13,175.51</td>"
                              "<td class=\"yfnc_tabledata1\">13,011.30</td>"
                              "<td class=\"yfnc_tabledata1\">13,157.97</td>"
                              "<td class=\"yfnc_tabledata1\">112,300</td>"
                              "<td class=\"yfnc_tabledata1\">13,157.97</td></tr></table></html>"));
    EXPECT_EQ(run("^DJI", QDate(2012, 8, 20), QDate(2012, 8, 24)),
              "^DJI,20120824,13052.82,13175.51,13011.30,13157.97,112300\r\n");
    ASSERT_EQ(server.requestCount(), 1);
    // The price-page query ends after f, without the y, g and ignore fields of the CSV request.
    EXPECT_EQ(server.requests()[0].query, "s=^dji&a=7&b=20&c=2012&d=7&e=24&f=2012");
    EXPECT_EQ(history(), QStringList({"^DJI|2012-08-24|2012-08-24|-1|0|0"}));
}

TEST_F(HistoryEngineTest, TheKeptDaysGoToTheBulkFiles) {
    data::editSettings([](data::Settings& s) {
        s.usePrn = true;
        s.useEasyCharts = true;
        s.prnOpenInterest = "1";
        s.rejectZeroVolume = true;  // the day without volume goes nowhere
    });
    ASSERT_TRUE(xport::startBulkFiles(runState, xport::BulkWriter::History));
    // 23 August has volume 0 and is dropped by rejectZeroVolume. 22 and 24 August reach every bulk
    // file.
    server.route("/table.csv",
                 TestHttpResponse::text(csv({"2012-08-24,10.50,10.80,10.40,10.70,12500,10.70",
                                             "2012-08-23,10.20,10.60,0,10.50,0,10.50",
                                             "2012-08-22,10.1,10.6,10,10.55,800,10.55"})));
    run("AB.L", QDate(2012, 8, 20), QDate(2012, 8, 24));
    data::closeAllFiles();
    // Each day line in ami1.txt carries one more field than its header names: a 0 after the
    // volume.
    EXPECT_EQ(fileBytes(path("ami1.txt")),
              "<TICKER>,<DTYYYYMMDD>,<OPEN>,<HIGH>,<LOW>,<CLOSE>,<VOL>\r\n"
              "AB.L,20120822,10.1,10.6,10,10.55,800,0\r\n"
              "AB.L,20120824,10.50,10.80,10.40,10.70,12500,0\r\n");
    EXPECT_TRUE(fileBytes(path("ami2.txt"))
                    .endsWith("<TICKER>,<DTYYYYMMDD>,<OPEN>,<HIGH>,<LOW>,<CLOSE>,<VOL>\r\n"
                              "\"AB.L\",\"AB.L Corp\",10.55,\"08/22/2012\",\"\",0.00,10.1,10.6,10,"
                              "800\r\n"
                              "\"AB.L\",\"AB.L Corp\",10.70,\"08/24/2012\",\"\",0.00,10.50,10.80,"
                              "10.40,12500\r\n"));
    // adv.txt writes the symbol without its point (AB.L as ABL) and every price with four
    // decimals, e.g. 10.1 as 10.1000.
    EXPECT_EQ(fileBytes(path("adv.txt")),
              "ABL,20120822,10.1000,10.6000,10.0000,10.5500,800\r\n"
              "ABL,20120824,10.5000,10.8000,10.4000,10.7000,12500\r\n");
}

TEST_F(HistoryEngineTest, ABulkFileThatCannotBeWrittenFailsTheRangeOnAbort) {
    data::editSettings([&](data::Settings& s) { s.usePrn = true; });
    ASSERT_TRUE(QDir().mkpath(path("ami1.txt")));  // a folder where the file should be
    // The dialog raised by the failed write is answered Abort. The test expects exactly one
    // dialog, no text, and the whole range recorded as failed.
    dialogs().answer(platform::Answer::Abort);
    server.route("/table.csv", TestHttpResponse::text(kAugust));
    EXPECT_EQ(run("ABC", QDate(2012, 8, 20), QDate(2012, 8, 24)), QString());
    EXPECT_EQ(dialogs().shown().size(), 1u);
    EXPECT_EQ(history(), QStringList({"ABC|2012-08-20|2012-08-24|0|-1|0"}));
}

TEST_F(HistoryEngineTest, TimeOutsLengthenTheHistoryTimeOutUpTo240) {
    platform::Scoped<int> second(platform::services().httpSecondMs,
                                 5);  // 240 seconds stay below the slow answer's 1.5 s
    TestHttpResponse slow = TestHttpResponse::text(kAugust);
    slow.delayMs = 1500;
    // The first attempt times out. The retry gets the short answer at once, which is refused, so
    // the range is recorded with its timeout flag.
    server.routeSequence("/table.csv", {slow, TestHttpResponse::text("short")});
    data::Globals& g = data::g();
    data::editSettings([](data::Settings& s) {
        s.requestTimeout = 60;
        s.requestRetries = 2;
    });
    EXPECT_EQ(run("ABC", QDate(2012, 8, 1), QDate(2012, 8, 31)), QString());
    EXPECT_EQ(server.requestCount(), 2);  // the time-out is asked again at once
    EXPECT_EQ(history(), QStringList({"ABC|2012-08-01|2012-08-31|0|0|-1"}));
    // One time-out raises the history time-out by 10, from the 60 set above to 70.
    EXPECT_EQ(requestTimeoutOf(Engine::History), 70);

    server.route("/table.csv", slow);
    data::editSettings([](data::Settings& s) { s.requestRetries = 1; });
    clsHistory h;
    h.geefinet(&inet);
    // With one retry each fetch makes a single slow attempt, and each time-out adds 10: 80, then
    // 90.
    for (int expected : {80, 90}) {
        EXPECT_EQ(h.fetchHistory(server.url("/table.csv?s=abc"), false, false), QString());
        EXPECT_TRUE(h.requestTimedOut());
        EXPECT_EQ(requestTimeoutOf(Engine::History), expected);
    }
    // From 235, one more time-out gives 240, and later ones leave it at 240.
    g.historyRequestTimeout = 235;
    for (int expected : {240, 240}) {
        h.fetchHistory(server.url("/table.csv?s=abc"), false, false);
        EXPECT_EQ(requestTimeoutOf(Engine::History), expected);
    }
    EXPECT_EQ(requestTimeoutOf(Engine::CurrentQuotes), 60);  // the current quotes' own
}

TEST_F(HistoryEngineTest, AnAnswerLikeTheLastOneCountsAsNoAnswer) {
    // BBB gets the same body as AAA. The engine treats it as no answer, asks twice, and records
    // the range as failed.
    server.route("/table.csv", TestHttpResponse::text(kAugust));
    EXPECT_FALSE(run("AAA", QDate(2012, 8, 20), QDate(2012, 8, 24)).isEmpty());
    server.clearRequests();
    EXPECT_EQ(run("BBB", QDate(2012, 8, 20), QDate(2012, 8, 24)), QString());
    EXPECT_EQ(server.requestCount(), 2);
    EXPECT_EQ(history().last(), "BBB|2012-08-20|2012-08-24|0|-1|0");

    // A symbol asked under an alias may get the answer of the symbol itself.
    data::g().symbolAliases.insert("CCC", "AAA");
    EXPECT_FALSE(run("CCC", QDate(2012, 8, 20), QDate(2012, 8, 24)).isEmpty());
}

TEST_F(HistoryEngineTest, FailedTransfersAndPagesAreAskedAgainWithinTheRetries) {
    clsHistory h;
    h.geefinet(&inet);
    data::editSettings([&](data::Settings& s) { s.requestRetries = 2; });
    struct Case {
        const char* name;
        TestHttpResponse reply;
        int requests;
        QString answer;  // a short answer is handed on; go() refuses it
    };
    // With two retries, a server error, a short answer and a busy HTML page are each asked twice,
    // while a not-found page is asked once. Only the short answer is returned; the others give
    // empty text, and none counts as a time-out.
    const Case cases[] = {
        {"server error", TestHttpResponse::text("oops", 500), 2, ""},
        {"short answer", TestHttpResponse::text("Date,Open"), 2, "Date,Open"},
        {"an HTML page", TestHttpResponse::html("<html>busy</html>"), 2, ""},
        {"NOT FOUND page", TestHttpResponse::html("<html><h1>Not Found</h1></html>"), 1, ""},
    };
    for (const Case& c : cases) {
        server.clearRequests();
        server.route("/table.csv", c.reply);
        EXPECT_EQ(h.fetchHistory(server.url("/table.csv?s=abc"), false, false), c.answer) << c.name;
        EXPECT_EQ(server.requestCount(), c.requests) << c.name;
        EXPECT_FALSE(h.requestTimedOut()) << c.name;
    }
    // Retries 0 still makes one attempt.
    data::editSettings([&](data::Settings& s) { s.requestRetries = 0; });
    server.clearRequests();
    h.fetchHistory(server.url("/table.csv?s=abc"), false, false);
    EXPECT_EQ(server.requestCount(), 1);
}

TEST_F(HistoryEngineTest, PacedRequestsWaitForTheWindowsTimer) {
    PacingTimer pacing(400);  // long enough that an attempt made at once always sees it run
    std::vector<bool> timerRunning;
    server.routeHandler("/table.csv", [&](const TestHttpRequest&) {
        timerRunning.push_back(pacing.enabled());
        return TestHttpResponse::text("short");  // asked twice: the attempts do not wait
    });
    data::editSettings([&](data::Settings& s) { s.useRequestDelay = true; });
    clsHistory h;
    // setWindow takes the pacing timer, a panel-text callback and a range callback, in that order.
    h.setWindow({&pacing, {}, {}});
    h.fetchHistory(server.url("/table.csv?s=a"), false, false);
    EXPECT_TRUE(pacing.enabled());
    h.fetchHistory(server.url("/table.csv?s=b"), false, false);
    // Each fetch makes its first request only while the timer is stopped. Its second request comes
    // while the timer started by the first is still running.
    EXPECT_EQ(timerRunning, (std::vector<bool>{false, true, false, true}));
}

TEST_F(HistoryEngineTest, TheStopFlagEndsTheRunWithoutRecording) {
    server.route("/table.csv", TestHttpResponse::text(kAugust));
    clsHistory h;
    h.EindDatumAlles = 7;
    h.setWindow(
        {nullptr, {}, [this](const QDate&, const QDate&) { runState.stopDownload = true; }});
    run(h, "ABC", {QDate(2012, 8, 20)}, {QDate(2012, 8, 24)});
    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_TRUE(history().isEmpty());
    EXPECT_EQ(h.EindDatumAlles, 7);
}

TEST_F(HistoryEngineTest, TheWindowSeesTheRangeTheAttemptAndTheProgress) {
    QByteArray body = kHeader;
    // One line per day, 31 August down to 1 August, newest first as in a real answer.
    for (QDate d(2012, 8, 31); d >= QDate(2012, 8, 1); d = d.addDays(-1))
        body += d.toString("yyyy-MM-dd").toLatin1() + ",1,2,1,2,5,2\n";
    server.route("/table.csv", TestHttpResponse::text(body));
    std::vector<std::pair<QDate, QDate>> ranges;
    QStringList panel2, panel3;
    clsHistory h;
    h.setWindow({nullptr,
                 [&](int panel, const QString& text) { (panel == 2 ? panel2 : panel3) << text; },
                 [&](const QDate& s, const QDate& e) { ranges.emplace_back(s, e); }});
    run(h, "ABC", {QDate(2012, 8, 1)}, {QDate(2012, 8, 31)});
    ASSERT_EQ(ranges.size(), 1u);
    // The range callback gets the range asked exactly once.
    EXPECT_EQ(ranges[0], std::make_pair(QDate(2012, 8, 1), QDate(2012, 8, 31)));
    // Panel 3 shows the attempt number and is then cleared.
    EXPECT_EQ(panel3, QStringList({"Request: 1", ""}));
    // The first dot is shown at once; the ones that follow within a few milliseconds wait for
    // the next showing, so the window may see fewer of them, never others.
    ASSERT_GE(panel2.size(), 3);
    EXPECT_EQ(panel2.mid(0, 3),
              QStringList({"Downloading ABC", "Decoding data....", "Decoding data....."}));
    for (qsizetype i = 3; i < panel2.size(); ++i) {
        EXPECT_TRUE(panel2[i].startsWith(panel2[i - 1] + '.')) << qPrintable(panel2[i]);
        EXPECT_LE(panel2[i].size(), QString("Decoding data.......").size());
    }
}

}  // namespace
