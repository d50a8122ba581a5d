/*
 * Tests how clsData records download ranges in the history table and merges each new range with
 * the stored rows of the same symbol. A range is set through clsData fields and written by
 * writehistory. A data::HistoryBatch holding the instance defers these writes until the outermost
 * batch ends or flushHistory runs, and the merged result must match the unbatched one. Further
 * tests cover names kept verbatim, clearing with leeghistory, the dialog for a downloaded range
 * that cannot be stored, and the queries that choose a historical run's symbols. Flags read back
 * as -1 for true and 0 for false.
 */
#include "clsdata_fixture.h"

using data::clsData;

namespace {

// Selects which one of the three outcome flags a recorded range sets.
enum Outcome { kDownloaded, kFailed, kTimedOut };

struct Range {
    const char* ticker;
    const char* start;
    const char* end;
    Outcome outcome;
};

// Rows read back as "ticker|start|end|gelukt|nietgelukt|timeout".
struct MergeCase {
    const char* name;
    std::vector<QString> before;
    std::vector<Range> ranges;
    ClsDataTest::Rows after;
};

class HistoryTest : public ClsDataTest {
  protected:
    // Fills the fields writehistory reads. When no name is passed it builds one from the symbol,
    // so this helper never stores an empty name.
    void record(clsData& d, const Range& r, const QString& name = {}) {
        d.historyTicker = r.ticker;
        d.historynaam = name.isEmpty() ? QStringLiteral("Name of ") + r.ticker : name;
        d.historystartdate = QDate::fromString(r.start, Qt::ISODate);
        d.historyenddate = QDate::fromString(r.end, Qt::ISODate);
        d.historygelukt = r.outcome == kDownloaded;
        d.historymislukt = r.outcome == kFailed;
        d.historytimeout = r.outcome == kTimedOut;
        d.writehistory();
    }
    // Splits a "ticker|start|end|gelukt|nietgelukt|timeout" row and inserts it directly, bypassing
    // the merge, with every name set to 'n'.
    void storeRow(const QString& row) {
        const QStringList f = row.split(QLatin1Char('|'));
        exec(
            "INSERT INTO history (ticker, naam, startdatum, einddatum, gelukt, nietgelukt, "
            "timeout) VALUES (?, 'n', ?, ?, ?, ?, ?)",
            {f[0], f[1], f[2], f[3].toInt(), f[4].toInt(), f[5].toInt()});
    }
    Rows history() {
        return rows(
            "SELECT ticker, startdatum, einddatum, gelukt, nietgelukt, timeout FROM "
            "history ORDER BY rowid");
    }
};

TEST_F(HistoryTest, RangesMergeWithTheSymbolsRows) {
    // A symbol with a suffix looks back 200 days, so a download from 2010-11-01 reaches back to
    // 2010-04-15. A failed row ending that day stays put, while one ending 2010-04-16 has its end
    // pulled to 2010-10-31, the day before the download. A downloaded row is continued when the
    // gap is at most nine days: an end of 2010-06-22 joins a download from 2010-07-01, an end of
    // 2010-06-21 does not. Lowercase "abc" merges into the stored "ABC" row, which keeps its
    // spelling.
    const MergeCase cases[] = {
        {"one weekend day is not recorded",
         {},
         {{"ABC", "2012-01-28", "2012-01-28", kDownloaded}},
         {}},
        {"a weekend of two days is",
         {},
         {{"ABC", "2012-01-28", "2012-01-29", kFailed}},
         {"ABC|2012-01-28|2012-01-29|0|-1|0"}},
        {"a download pulls a failed row's end up to it",
         {"ABC.AS|2010-01-01|2010-03-31|0|-1|0"},
         {{"ABC.AS", "2010-06-01", "2010-06-30", kDownloaded}},
         {"ABC.AS|2010-01-01|2010-05-31|0|-1|0", "ABC.AS|2010-06-01|2010-06-30|-1|0|0"}},
        {"not when the failed row ends on the look-back's first day",
         {"ABC.AS|2010-01-01|2010-04-15|0|-1|0"},
         {{"ABC.AS", "2010-11-01", "2010-11-30", kDownloaded}},
         {"ABC.AS|2010-01-01|2010-04-15|0|-1|0", "ABC.AS|2010-11-01|2010-11-30|-1|0|0"}},
        {"but a day later",
         {"ABC.AS|2010-01-01|2010-04-16|0|-1|0"},
         {{"ABC.AS", "2010-11-01", "2010-11-30", kDownloaded}},
         {"ABC.AS|2010-01-01|2010-10-31|0|-1|0", "ABC.AS|2010-11-01|2010-11-30|-1|0|0"}},
        {"a symbol without suffix looks back 3000 days",
         {"ABC|2010-01-01|2010-03-31|0|-1|0"},
         {{"ABC", "2010-11-01", "2010-11-30", kDownloaded}},
         {"ABC|2010-01-01|2010-10-31|0|-1|0", "ABC|2010-11-01|2010-11-30|-1|0|0"}},
        {"other symbols' rows are left alone",
         {"XYZ|2010-01-01|2010-03-31|0|-1|0"},
         {{"ABC", "2010-04-01", "2010-04-30", kDownloaded}},
         {"XYZ|2010-01-01|2010-03-31|0|-1|0", "ABC|2010-04-01|2010-04-30|-1|0|0"}},
        {"consecutive downloads grow one row",
         {"ABC|2010-01-01|2010-06-30|-1|0|0"},
         {{"abc", "2010-07-01", "2010-07-31", kDownloaded}},
         {"ABC|2010-01-01|2010-07-31|-1|0|0"}},
        {"a download inside a row never moves its end back",
         {"ABC|2010-01-01|2010-12-31|-1|0|0"},
         {{"ABC", "2010-07-01", "2010-07-31", kDownloaded}},
         {"ABC|2010-01-01|2010-12-31|-1|0|0"}},
        {"a row ending ten days before the start is not continued",
         {"ABC|2010-06-01|2010-06-21|-1|0|0"},
         {{"ABC", "2010-07-01", "2010-07-31", kDownloaded}},
         {"ABC|2010-06-01|2010-06-21|-1|0|0", "ABC|2010-07-01|2010-07-31|-1|0|0"}},
        {"a row ending nine days before it is",
         {"ABC|2010-06-01|2010-06-22|-1|0|0"},
         {{"ABC", "2010-07-01", "2010-07-31", kDownloaded}},
         {"ABC|2010-06-01|2010-07-31|-1|0|0"}},
        {"a download that starts earlier pulls the row's start back",
         {"ABC|2010-06-01|2010-06-30|-1|0|0"},
         {{"ABC", "2010-05-01", "2010-06-10", kDownloaded}},
         {"ABC|2010-05-01|2010-06-30|-1|0|0"}},
        {"a download before a row's start is not recorded",
         {"ABC|2010-06-01|2010-06-30|-1|0|0"},
         {{"ABC", "2010-05-01", "2010-05-20", kDownloaded}},
         {"ABC|2010-06-01|2010-06-30|-1|0|0"}},
        {"a one-day download replaces a one-day failure",
         {"ABC|2010-05-03|2010-05-03|0|-1|0"},
         {{"ABC", "2010-05-04", "2010-05-04", kDownloaded}},
         {"ABC|2010-05-04|2010-05-04|-1|0|0"}},
        {"consecutive failed chunks grow one row",
         {},
         {{"ABC", "2010-01-01", "2010-03-31", kFailed},
          {"ABC", "2010-04-01", "2010-06-30", kFailed}},
         {"ABC|2010-01-01|2010-06-30|0|-1|0"}},
        {"a failed chunk inside a failed row never moves its end back",
         {"ABC|2010-06-01|2010-12-31|0|-1|0"},
         {{"ABC", "2010-07-01", "2010-07-31", kFailed}},
         {"ABC|2010-06-01|2010-12-31|0|-1|0"}},
        {"a failed chunk just before a failed row pulls its start back",
         {"ABC|2010-06-01|2010-12-31|0|-1|0"},
         {{"ABC", "2010-05-25", "2010-05-31", kFailed}},
         {"ABC|2010-05-25|2010-12-31|0|-1|0"}},
        {"time-outs always get rows of their own",
         {},
         {{"ABC", "2010-01-01", "2010-03-31", kTimedOut},
          {"ABC", "2010-04-01", "2010-06-30", kTimedOut}},
         {"ABC|2010-01-01|2010-03-31|0|0|-1", "ABC|2010-04-01|2010-06-30|0|0|-1"}},
        {"a blank symbol is not recorded", {}, {{" ", "2010-01-04", "2010-01-08", kFailed}}, {}},
    };
    // One by one, and in a batch: nothing reaches the table before the batch ends, then the
    // same rows, merged in the same order.
    for (const bool batched : {false, true}) {
        // Each case starts from an empty table and stores its seed rows directly, so only the
        // recorded ranges go through the merge.
        for (const MergeCase& c : cases) {
            exec("DELETE FROM history");
            for (const QString& row : c.before) storeRow(row);
            clsData d;
            {
                // With nullptr the batch does nothing, so one loop covers both paths. With &d,
                // writes wait until this scope closes.
                const data::HistoryBatch batch(batched ? &d : nullptr);
                for (const Range& r : c.ranges) record(d, r);
                if (batched) {
                    // Inside the batch, the table must still hold only the seeded rows.
                    EXPECT_EQ(history().size(), c.before.size()) << c.name;
                }
            }
            EXPECT_EQ(history(), c.after) << c.name << (batched ? " (batched)" : "");
        }
    }
    // No case, not even the blank symbol, may show a dialog.
    EXPECT_TRUE(dialogs().shown().empty());
}

// A statement that reads the table mid-run flushes the batch first; later ranges batch again.
TEST_F(HistoryTest, ABatchWritesWhatItHoldsWhenFlushedAndGoesOn) {
    clsData d;
    {
        // Two batches are nested on one instance, and the inner one's end must not write.
        const data::HistoryBatch outer(&d);
        {
            const data::HistoryBatch inner(&d);
            record(d, {"ABC", "2010-01-04", "2010-01-08", kDownloaded});
        }
        EXPECT_TRUE(history().empty()) << "only the outermost batch writes";
        record(d, {"XYZ", "2010-01-04", "2010-01-08", kFailed});
        // Writes both held ranges in the order they were recorded; the outer batch stays active
        // afterwards.
        d.flushHistory();
        EXPECT_EQ(history(),
                  Rows({"ABC|2010-01-04|2010-01-08|-1|0|0", "XYZ|2010-01-04|2010-01-08|0|-1|0"}));
        record(d, {"ABC", "2010-01-11", "2010-01-15", kDownloaded});
        // The new ABC range is held again, so the table shows two rows until the outer batch ends.
        EXPECT_EQ(history().size(), 2u);
    }
    // When the batch ends, the held range starting 2010-01-11 merges with the flushed ABC row
    // three days earlier, growing it to 2010-01-15.
    EXPECT_EQ(history(),
              Rows({"ABC|2010-01-04|2010-01-15|-1|0|0", "XYZ|2010-01-04|2010-01-08|0|-1|0"}));
}

TEST_F(HistoryTest, NamesAreStoredAsGiven) {
    clsData d;
    // The apostrophe in the symbol and the comma and apostrophe in the name must be stored as
    // plain text.
    record(d, {"O'RLY", "2010-01-04", "2010-01-08", kFailed});
    record(d, {"MCD", "2010-01-04", "2010-01-08", kDownloaded}, "McDonald's, Inc.");
    EXPECT_EQ(rows("SELECT ticker, naam FROM history ORDER BY rowid"),
              (Rows{"O'RLY|Name of O'RLY", "MCD|McDonald's, Inc."}));
}

TEST_F(HistoryTest, LeeghistoryKeepsDownloadedRowsDuringTheRetry) {
    for (const char* row : {"A|2010-01-01|2010-01-31|-1|0|0", "A|2010-02-01|2010-02-28|0|-1|0",
                            "B|2010-01-01|2010-01-31|0|0|-1"})
        storeRow(row);
    clsData d;
    // With retryOnly set, only downloaded rows survive: the failed A row and the timed-out B row
    // are removed.
    EXPECT_TRUE(d.leeghistory(/*retryOnly=*/true));
    EXPECT_EQ(history(), Rows{"A|2010-01-01|2010-01-31|-1|0|0"});
    // Without the argument every row is removed, and both calls report success.
    EXPECT_TRUE(d.leeghistory());
    EXPECT_EQ(history(), Rows{});
}

// A failed range is recorded silently even when the database refuses it, the log keeping
// why; a downloaded range asks, and Abort leaves.
TEST_F(HistoryTest, FailuresAreSilentOnlyForFailedRanges) {
    refuse("history", "INSERT");
    clsData d;
    record(d, {"ABC", "2010-01-04", "2010-01-08", kFailed});
    EXPECT_TRUE(dialogs().shown().empty());
    EXPECT_TRUE(logText().contains("history range statement skipped: error 3146"));
    dialogs().answer(platform::Answer::Abort);
    record(d, {"ABC", "2010-01-04", "2010-01-08", kDownloaded});
    // The downloaded range raises one dialog, and answering Abort leaves it unstored as well.
    EXPECT_EQ(dialogs().shown().size(), 1u);
    EXPECT_EQ(history(), Rows{});
}

// A historical run's symbols: those of one list, or of every ticked list, in table order; a retry
// reads the ranges not downloaded.
TEST_F(HistoryTest, RunSymbolsComeFromTheListsOrTheRangesNotDownloaded) {
    // Sized kListCount + 1 so list numbers index it directly; here lists 2 and 5 are ticked.
    std::array<bool, data::kListCount + 1> flags{};
    flags[2] = flags[5] = true;
    // With false, the ticked lists are OR'ed and the list number 3 is ignored. With true, only
    // list 3 is asked for, whatever is ticked.
    EXPECT_EQ(clsData::listSymbolsQuery(false, 3, flags),
              "SELECT codeyahoo, naamyahoo FROM fondsen WHERE list2 <> 0 OR list5 <> 0");
    EXPECT_EQ(clsData::listSymbolsQuery(true, 3, flags),
              "SELECT codeyahoo, naamyahoo FROM fondsen WHERE list3 <> 0");

    exec(
        "INSERT INTO fondsen (marktid, codeyahoo, naamyahoo, list2, list3, list5) VALUES "
        "(1, ' AAA ', 'A Inc', -1, 0, 0), (1, 'BBB', NULL, 0, -1, 0), "
        "(1, 'CCC', 'C Inc', 0, 0, -1), (1, 'DDD', 'D Inc', 0, 0, 0)");
    const auto symbols = [](const std::vector<data::RunSymbol>& rows) {
        QStringList out;
        for (const data::RunSymbol& r : rows)
            out << r.symbol + "|" + r.name + "|" + r.start.toString(Qt::ISODate) + "|" +
                       r.end.toString(Qt::ISODate);
        return out;
    };
    std::vector<data::RunSymbol> rows;
    // Symbols are trimmed, so ' AAA ' reads as AAA. DDD is in no chosen list, and list runs carry
    // no dates, shown as empty strings.
    ASSERT_TRUE(clsData::readListSymbols(false, 3, flags, &rows).ok());
    EXPECT_EQ(symbols(rows), (QStringList{"AAA|A Inc||", "CCC|C Inc||"}));
    ASSERT_TRUE(clsData::readListSymbols(true, 3, flags, &rows).ok());
    // A NULL name reads back as an empty string.
    EXPECT_EQ(symbols(rows), QStringList{"BBB|||"});
    // With no list ticked the result is empty, which shows the previous contents of rows are
    // replaced, not appended to.
    ASSERT_TRUE(clsData::readListSymbols(false, 3, {}, &rows).ok());
    EXPECT_TRUE(rows.empty());

    for (const char* row : {"ABC|2010-01-01 00:00:00|2010-03-31|0|-1|0",
                            "XYZ|2011-01-01|2011-02-01|-1|0|0", "DEF|2012-05-01|2012-05-31|0|0|-1"})
        storeRow(row);
    // Failed and timed-out rows come back with their stored name and dates, and a start stored
    // with a time of day reads as its date. The downloaded XYZ row is left out.
    ASSERT_TRUE(clsData::readFailedRanges(&rows).ok());
    EXPECT_EQ(symbols(rows),
              (QStringList{"ABC|n|2010-01-01|2010-03-31", "DEF|n|2012-05-01|2012-05-31"}));
}

}  // namespace
