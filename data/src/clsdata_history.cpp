#include <algorithm>
#include <optional>

#include "clsdata_internal.h"
#include "data/clsdata.h"
#include "data/errorlog.h"
#include "data/globals.h"
#include "platform/events.h"

namespace data {

using clsdata_detail::dateOf;
using clsdata_detail::isBlank;
using clsdata_detail::isoDate;
using clsdata_detail::runChanged;
using platform::Database;
using platform::DbParam;
using platform::DbParams;
using platform::Status;

namespace {

// A failed row this far before a downloaded range still has its end pulled up to the range:
// a symbol with an exchange suffix is retried over a shorter gap than an index or currency.
constexpr int kLookBackWithSuffix = 200;
constexpr int kLookBackWithoutSuffix = 3000;
// A row ending less than this many days before a new range is continued by it.
constexpr int kMergeGapDays = 10;

struct RangeRow {
    qint64 rowid = 0;
    QDate start;  // invalid when the row has none
    QDate end;
};

// The statements of one writehistory: under the shared error dialog, or skipped silently once a
// failed range is being recorded.
class HistoryStatements {
  public:
    HistoryStatements(Database& db, bool yield) : db_(db), yield_(yield) {}
    void beSilent() { silent_ = true; }
    // Lets events run between statements, unless they run inside a batch's transaction.
    void yieldEvents() const {
        if (yield_) platform::yieldEvents();
    }

    // False when the user aborted.
    [[nodiscard]] bool exec(const QString& sql, const DbParams& params) {
        if (!silent_) return runChanged(db_, sql, params);
        logSkipped(db_.exec(sql, params));
        return true;
    }

    // The first row the query returns, oldest first; nullopt when none (or the query failed and
    // the user went on). False when the user aborted.
    [[nodiscard]] bool firstRow(const QString& condition, const DbParams& params,
                                std::optional<RangeRow>* row) {
        auto step = [&] {
            Status st;
            auto rows = db_.query(
                QStringLiteral("SELECT rowid, startdatum, einddatum FROM history WHERE ") +
                    condition + QStringLiteral(" ORDER BY rowid LIMIT 1"),
                params, &st);
            *row = std::nullopt;
            if (st.ok() && !rows.empty())
                *row =
                    RangeRow{rows[0].integer(0), dateOf(rows[0].text(1)), dateOf(rows[0].text(2))};
            return st;
        };
        if (!silent_) return runStep(step);
        logSkipped(step());
        return true;
    }

  private:
    // A skipped statement can leave a failed range unrecorded, and so out of the retry: the
    // log keeps what went wrong.
    static void logSkipped(const Status& st) {
        if (!st.ok()) writeLog(QStringLiteral("history range statement skipped: ") + st.toString());
    }

    Database& db_;
    bool yield_;
    bool silent_ = false;
};

bool isWeekend(const QDate& d) {
    return d.dayOfWeek() == Qt::Saturday || d.dayOfWeek() == Qt::Sunday;
}

DbParam dateParam(const QDate& d) {
    return d.isValid() ? DbParam(isoDate(d)) : DbParam(platform::kNull);
}

// The row grown to hold the new range too: its end never moves back, and a range that begins
// earlier pulls its start back.
[[nodiscard]] bool widenRow(HistoryStatements& sql, const RangeRow& row, const QDate& start,
                            const QDate& end) {
    const QDate newStart = row.start.isValid() ? std::min(row.start, start) : row.start;
    const QDate newEnd = row.end.isValid() ? std::max(row.end, end) : end;
    if (!sql.exec(
            QStringLiteral("UPDATE history SET startdatum = ?, einddatum = ? WHERE rowid = ?"),
            {dateParam(newStart), dateParam(newEnd), row.rowid}))
        return false;
    sql.yieldEvents();
    return true;
}

// What is left to do after a range met the symbol's rows.
enum class Next { Insert, Done };

// Consecutive failed chunks grow one failed row.
Next mergeFailedRange(HistoryStatements& sql, const QString& ticker, const QDate& start,
                      const QDate& end) {
    std::optional<RangeRow> row;
    if (!sql.firstRow(QStringLiteral("nietgelukt <> 0 AND ticker = ? AND einddatum > ?"),
                      {ticker, isoDate(start.addDays(-kMergeGapDays))}, &row))
        return Next::Done;
    if (!row) return Next::Insert;
    (void)widenRow(sql, *row, start, end);  // done either way: after an abort nothing follows
    return Next::Done;
}

// Consecutive downloaded chunks grow one downloaded row. A download after a failed row pulls
// that row's end up to the day before it, so the retry covers the gap too; a one-day download
// replaces a one-day failure.
Next mergeDownloadedRange(HistoryStatements& sql, const QString& ticker, const QDate& start,
                          const QDate& end, int lookBack) {
    std::optional<RangeRow> row;
    if (!sql.firstRow(QStringLiteral("gelukt <> 0 AND ticker = ? AND einddatum > ?"),
                      {ticker, isoDate(start.addDays(-kMergeGapDays))}, &row))
        return Next::Done;
    if (row) {
        // Done either way: after an abort nothing follows.
        if (!row->start.isValid() || row->start <= end) (void)widenRow(sql, *row, start, end);
        return Next::Done;
    }
    if (!sql.firstRow(QStringLiteral("nietgelukt <> 0 AND ticker = ? AND einddatum > ?"),
                      {ticker, isoDate(start.addDays(-lookBack))}, &row))
        return Next::Done;
    if (!row) return Next::Insert;
    bool goOn = true;
    if (row->start.isValid() && row->start == row->end && start == end)
        goOn = sql.exec(QStringLiteral("DELETE FROM history WHERE rowid = ?"), {row->rowid});
    else if (start > row->end)
        goOn = sql.exec(QStringLiteral("UPDATE history SET einddatum = ? WHERE rowid = ?"),
                        {isoDate(start.addDays(-1)), row->rowid});
    if (!goOn) return Next::Done;
    sql.yieldEvents();
    return Next::Insert;
}

}  // namespace

bool clsData::leeghistory(bool retryOnly) {
    // During the automatic retry the downloaded rows stay; the retried ones are written anew.
    return runChanged(
        db,
        retryOnly ? QStringLiteral("DELETE FROM history WHERE nietgelukt <> 0 OR timeout <> 0")
                  : QStringLiteral("DELETE FROM history"),
        {});
}

clsData::~clsData() { flushHistory(); }

void clsData::writehistory() {
    const HistoryRange range{historyTicker, historynaam,    historystartdate, historyenddate,
                             historygelukt, historymislukt, historytimeout};
    if (historyBatchDepth_ == 0) return writeHistoryRange(range, true);
    pendingRanges_.push_back(range);
    platform::yieldEvents();
}

void clsData::beginHistoryBatch() { ++historyBatchDepth_; }

void clsData::endHistoryBatch() {
    if (historyBatchDepth_ > 0 && --historyBatchDepth_ == 0) flushHistory();
}

void clsData::flushHistory() {
    if (pendingRanges_.empty()) return;
    std::vector<HistoryRange> ranges;
    ranges.swap(pendingRanges_);
    {
        // Without the transaction (the database is busy) each statement commits on its own.
        platform::Transaction t(db);
        for (const HistoryRange& r : ranges) writeHistoryRange(r, !t.status().ok());
        if (t.status().ok())
            if (const Status st = t.commit(); !st.ok())
                writeLog(QStringLiteral("history ranges not recorded: ") + st.toString());
    }
    platform::yieldEvents();
}

void clsData::writeHistoryRange(const HistoryRange& range, bool yield) {
    const QDate start = range.start;
    const QDate end = range.end;
    if (isBlank(range.ticker) || !start.isValid() || !end.isValid()) {
        writeLog(QStringLiteral("history range not recorded: symbol '%1', %2 to %3")
                     .arg(range.ticker, isoDate(start), isoDate(end)));
        return;
    }
    if (start == end && isWeekend(start)) return;

    const int lookBack =
        range.ticker.contains(QLatin1Char('.')) ? kLookBackWithSuffix : kLookBackWithoutSuffix;
    HistoryStatements sql(db, yield);
    // A timed-out range always gets a row of its own.
    if (range.failed) {
        sql.beSilent();  // failures while recording a failed range are skipped
        if (mergeFailedRange(sql, range.ticker, start, end) == Next::Done) return;
    }
    if (range.downloaded &&
        mergeDownloadedRange(sql, range.ticker, start, end, lookBack) == Next::Done)
        return;
    if (!sql.exec(
            QStringLiteral("INSERT INTO history (ticker, naam, startdatum, einddatum, gelukt, "
                           "nietgelukt, timeout) VALUES (?, ?, ?, ?, ?, ?, ?)"),
            {range.ticker, range.name, isoDate(start), isoDate(end), range.downloaded, range.failed,
             range.timedOut}))
        return;
    sql.yieldEvents();
}

}  // namespace data
