/*
 * Tests SearchRun, which carries a search from a SearchRequest to rows, captions and a
 * SearchResult reported through a SearchHost, against the local test server. RecordingHost keeps
 * every caption, row and market id the run hands over and counts yields, and its onYield hook lets
 * a test act between two hits, as the window would. SetUp serves a lookup page with two hits and a
 * quote answer for both, so every user search lists IBM and NEWCO unless a test routes other
 * answers. The tests cover a listed search with its database checks, a components search, answers
 * that list nothing, and stopping during a check, during the page fetch, and a following run.
 */
#include <QElapsedTimer>
#include <QTimer>
#include <functional>

#include "browsertestenv.h"
#include "search/searchrun.h"
#include "search/searchyahooclass.h"

using search::SearchEnd;
using search::SearchRequest;
using search::SearchResult;
using search::SearchRow;
using search::SearchRun;

namespace {

// Suffix the run puts after every listing caption, so captions are compared whole with it
// appended.
const QString kNote = QStringLiteral(". Right click on a symbol to add it to a list");
using Rows = std::vector<std::string>;

// Stocks lookup path; the tests route it again to serve other pages under the same address.
const QString kLookup = QStringLiteral("/look/lookup/stocks");

// Shows what the run reports; `onYield` acts between two hits as the window would.
class RecordingHost : public search::SearchHost {
  public:
    void setCaption(const QString& caption) override { captions << caption; }
    // Joins symbol, name, market, type and the database column with '|' in that order, so one
    // string compares a whole row; the market id is kept in its own list.
    void addRow(const SearchRow& row) override {
        rows.push_back(QStringList{row.symbol, row.name, row.market, row.type, row.inDatabase}
                           .join('|')
                           .toStdString());
        marketIds.push_back(row.marketId);
    }
    int rowCount() const override { return static_cast<int>(rows.size()); }
    // The count is raised before onYield runs, so the hook sees the number of the call under way,
    // counting from 1.
    void yield() override {
        ++yields;
        if (onYield) onYield();
    }

    QStringList captions;
    std::vector<std::string> rows;  // plain strings, so that a failing comparison prints them
    std::vector<qint32> marketIds;
    int yields = 0;
    // Empty unless a test sets it, and yield calls it only when set.
    std::function<void()> onYield;
};

class SearchRunTest : public BrowserTestEnv {
  protected:
    void SetUp() override {
        BrowserTestEnv::SetUp();
        // Quote answer of symbol, name and market code per line; the run shows NYQ as NYSE and NMS
        // as NasdaqNM.
        server.route(QStringLiteral("/us/d/quotes.csv"),
                     TestHttpResponse::text("\"IBM\",\"INTL BUSINESS\",\"NYQ\"\r\n"
                                            "\"NEWCO\",\"NEWCO INC\",\"NMS\"\r\n"));
        // The count line "1 - 20 of 57" is where the listed caption "Showing 1 - 20 from 57
        // Results" and the next-page flag come from.
        server.route(kLookup, TestHttpResponse::html(
                                  lookupPage(pageRow("IBM", "International Business Machines") +
                                                 pageRow("NEWCO", "Newco Inc"),
                                             "1 - 20 of 57")));
    }
    // Only text and market are set; market defaults to the US one.
    static SearchRequest userSearch(const QString& text, int market = search::kMarketUsa) {
        SearchRequest r;
        r.text = text;
        r.market = market;
        return r;
    }
    RecordingHost host;
};

TEST_F(SearchRunTest, UserSearchChecksEveryHitAndComponentsPage) {
    // IBM is stored with a wrong name and market, so the run reports both as corrected and writes
    // the page's name back into fondsen.
    store("IBM", "OLD NAME", "Unknown", "Stock");
    SearchRun run(host);
    const SearchResult r = run.run(userSearch("ibm"));
    EXPECT_EQ(r.end, SearchEnd::Listed);
    EXPECT_EQ(host.rows, (Rows{"IBM|INTERNATIONAL BUSINESS MACHINES|NYSE|Stock|"
                               "Yes(Name corrected)(Market corrected)",
                               "NEWCO|NEWCO INC|NasdaqNM|Stock|No"}));
    EXPECT_EQ(host.marketIds, (std::vector<qint32>{marketId("NYSE"), marketId("NasdaqNM")}));
    // One caption per hit, numbered from 0, set before that hit is checked.
    EXPECT_EQ(host.captions, (QStringList{"Fetching symbol: 0", "Fetching symbol: 1"}));
    EXPECT_EQ(r.caption, "Showing 1 - 20 from 57 Results" + kNote);
    EXPECT_TRUE(r.paging.next);
    EXPECT_FALSE(r.paging.previous);
    // Set because NEWCO is not in the database.
    EXPECT_TRUE(r.newSymbol);
    EXPECT_EQ(query("SELECT naamyahoo FROM fondsen WHERE codeyahoo = 'IBM'"),
              QStringList{"INTERNATIONAL BUSINESS MACHINES"});
    // The lookup request carries the user's text as typed in its s value.
    EXPECT_EQ(queryValue(targets().value(0), "s"), "ibm");

    // Components: no index among them, and the page's caption and paging.
    server.route(QStringLiteral("/maker/update/aex.csv"),
                 TestHttpResponse::text("\"^AEX\",\"AEX\",\"AMS\"\r\n"
                                        "\"ASML.AS\",\"ASML\",\"AMS\"\r\n"
                                        "\"INGA.AS\",\"ING\",\"AMS\"\r\n"));
    // Only the rows are cleared; captions stay and the same run object is used again.
    host.rows.clear();
    SearchRequest components;
    // A components search sets only the index, with no search text.
    components.index = QStringLiteral("^AEX");
    const SearchResult c = run.run(components);
    EXPECT_EQ(c.end, SearchEnd::Listed);
    // The index line ^AEX itself is left out, AMS is shown as Amsterdam, and the type column stays
    // blank.
    EXPECT_EQ(host.rows, (Rows{"ASML.AS|ASML|Amsterdam||No", "INGA.AS|ING|Amsterdam||No"}));
    // A components caption has no "from" total, and this page offers no next page.
    EXPECT_EQ(c.caption, "Showing 1 - 2" + kNote);
    EXPECT_FALSE(c.paging.next);
}

TEST_F(SearchRunTest, FailedOrEmptyAnswersListNothing) {
    // This answer is cut off after 10 bytes every time it is served.
    TestHttpResponse cut = TestHttpResponse::text("\"A.AS\",\"ALPHA\",\"AMS\"\r\n");
    cut.truncateAt = 10;
    struct Case {
        const char* name;
        QString path;
        TestHttpResponse answer;
        int market;
        SearchEnd end;
    };
    // Routes persist between cases: a later case only replaces the path it names.
    const Case cases[] = {
        {"server error", kLookup, TestHttpResponse::html("oops", 500), search::kMarketUsa,
         SearchEnd::NoMatch},
        {"own server cut off every time", QStringLiteral("/own/x7715b/namesearch.asp"), cut, 1,
         SearchEnd::NoMatch},
        {"only own-server hits on other markets", kLookup,
         TestHttpResponse::html(lookupPage(pageRow("ASML.AS", "Asml"), "1 - 1 of 1")),
         search::kMarketOtherWorld, SearchEnd::NoneListed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.route(c.path, c.answer);
        host.rows.clear();
        SearchRun run(host);
        const SearchResult r = run.run(userSearch("alpha", c.market));
        EXPECT_EQ(r.end, c.end);
        // Every way of finding nothing gives the same caption, whatever SearchEnd is reported.
        EXPECT_EQ(r.caption, "alpha Returned No Results");
        EXPECT_TRUE(host.rows.empty());
        EXPECT_FALSE(r.paging.next);
        // After a search that finds nothing, the back end's first ticker is back at 0.
        EXPECT_EQ(run.backEnd().firstticker(), 0);
    }
    // None of the cases writes a symbol into fondsen.
    EXPECT_EQ(query("SELECT count(*) FROM fondsen"), QStringList{"0"});
}

TEST_F(SearchRunTest, StopEndsTheRunDuringTheFetchOrAtTheNextHit) {
    SearchRun run(host);
    // During the check: the hit under way is not listed, nor any after it.
    host.onYield = [&] {
        // The second yield falls inside the second hit's check, so IBM is listed and NEWCO is not.
        if (host.yields == 2) run.stop();
    };
    EXPECT_EQ(run.run(userSearch("ibm")).end, SearchEnd::Stopped);
    EXPECT_EQ(host.rows, Rows{"IBM|INTERNATIONAL BUSINESS MACHINES|NYSE|Stock|No"});

    // During the page fetch: the wait ends at once, nothing is checked.
    host = {};
    TestHttpResponse slow =
        TestHttpResponse::html(lookupPage(pageRow("NEWCO", "Newco Inc"), "1 - 1 of 1"));
    // Sixty seconds, far beyond the 20 second bound below, so the run can only end early by the
    // stop.
    slow.delayMs = 60000;
    server.route(kLookup, slow);
    // Fires from the event loop while the run waits for the page.
    QTimer::singleShot(50, [&] { run.stop(); });
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(run.run(userSearch("newco")).end, SearchEnd::Stopped);
    EXPECT_LT(clock.elapsed(), 20000);
    // No caption means no hit was checked.
    EXPECT_TRUE(host.captions.isEmpty());

    // A stop is the run's: the next search runs whole.
    server.route(kLookup,
                 TestHttpResponse::html(lookupPage(pageRow("NEWCO", "Newco Inc"), "1 - 1 of 1")));
    // The earlier stop does not carry over: this run lists its hit.
    EXPECT_EQ(run.run(userSearch("newco")).end, SearchEnd::Listed);
    EXPECT_EQ(host.rows, Rows{"NEWCO|NEWCO INC|NasdaqNM|Stock|No"});
}

}  // namespace
