/*
 * Collects one current quote field by field and writes it to each MetaStock folder where its
 * ticker is found. The setters store the values and build their log text only when logging is on.
 * go looks the ticker up through classzoekmetastock and writes the quote to every folder found; it
 * does nothing once the download is stopped or when the date is not eight digits. lookUp also
 * serves histories, lending the run's record buffer to the lookup and handing it back afterwards.
 * writeQuote opens a FolderWriter on the run's writer or this object's own, appends a new date or
 * changes the stored one, and counts failed folders.
 */
#include "export/metaclass.h"

#include "data/errorlog.h"
#include "data/globals.h"
#include "data/numbers.h"
#include "export/classzoekmetastock.h"
#include "metastock/folderwriter.h"
#include "metastock/metasteps.h"

namespace xport {

namespace ml = platform::metalib;
using detail::ErrorRule;
using detail::FolderWriter;
using detail::logging;
using detail::logNumber;
using detail::metaStep;
using detail::onWriter;
using detail::StepResult;

metaclass::metaclass(data::RunState& state, MetaStockRun* run) : state_(state), run_(run) {}
// Hands the history columns to the thread's spare set when they are the larger, so that a later
// object can reuse their capacity.
metaclass::~metaclass() { lendColumns(); }

void metaclass::ticker(const QString& value) {
    // The text is made only for a log that is kept: quotes come by the thousand.
    if (logging()) data::writeLog(QStringLiteral("Ticker: ") + value);
    ticker_ = value;
}

void metaclass::tDate(qint32 value) {
    if (logging()) data::writeLog(QStringLiteral("Date: ") + QString::number(value));
    date_ = value;
}

void metaclass::topen(double value) {
    if (logging()) data::writeLog(QStringLiteral("Open: ") + QString::number(value));
    open_ = value;
}

void metaclass::thigh(double value) {
    if (logging()) data::writeLog(QStringLiteral("High: ") + QString::number(value));
    high_ = value;
}

void metaclass::tlow(double value) {
    if (logging()) data::writeLog(QStringLiteral("Low: ") + QString::number(value));
    low_ = value;
}

void metaclass::tclose(double value) {
    if (logging()) data::writeLog(QStringLiteral("Close: ") + QString::number(value));
    close_ = value;
}

void metaclass::tvolume(double value) {
    if (logging()) data::writeLog(QStringLiteral("Volume: ") + QString::number(value));
    volume_ = value;
}

void metaclass::tname(const QString& value) {
    if (logging()) data::writeLog(QStringLiteral("Name: ") + value);
    tname_ = value;
}

void metaclass::NaamHistorie(const QString& value) {
    if (logging()) data::writeLog(QStringLiteral("historical name: ") + value);
    historyName_ = value;
}

void metaclass::GeefHistorieticker(const QString& value) {
    if (logging()) data::writeLog(QStringLiteral("historical ticker"));
    historyTicker_ = value;
}

QStringList metaclass::lookUp(bool history) {
    classzoekmetastock lookup(state_, run_);
    lookup.ticker(ticker_);
    lookup.tickername(tname_);
    std::vector<ml::Record> rows;
    bool built = false;
    // For a history the lookup gets a callback that fills the run's record buffer with every row;
    // built tells whether it ran, so the buffer goes back to the run only when it was taken.
    if (history)
        lookup.firstRecords([&] {
            rows = run_ ? run_->takeRecordBuffer() : std::vector<ml::Record>();
            built = true;
            allRows(rows);
            return &rows;
        });
    lookup.go();
    if (built && run_) run_->returnRecordBuffer(std::move(rows));
    // Names the folder the lookup has just filled with every row, which writeRows then skips.
    rowsPlacedIn_ = lookup.recordsPlacedIn();
    // Counts a lookup whose table stayed unread.
    if (lookup.tableUnread()) ++failedLookups_;
    return lookup.gevonden();
}

void metaclass::go() {
    // Only the eight-digit yyyymmdd form passes: a value such as 990131 has six digits and is
    // dropped without a write.
    if (state_.stopDownload || QString::number(date_).size() != 8) return;
    const QStringList folders = lookUp(false);
    detail::yieldEvents(run_);
    for (const QString& folder : folders) writeQuote(folder);
}

// One folder of a current quote: appended when the security holds no record of the date, else
// the stored record is changed unless it holds the greater volume. Every folder is handled
// alike: a held folder is asked about and the other failures go to the log.
void metaclass::writeQuote(const QString& folder) {
    const QString symbol = ticker_.trimmed();
    // Uses the run's writer when there is a run, else writer_, which this object keeps across
    // calls.
    FolderWriter w(run_, &writer_);
    const auto step = [&](auto&& call) { return writerStep(w, call); };
    const auto onSecurity = [&](auto&& call) { return securityStep(w, symbol, call); };
    if (metaStep(ErrorRule::Writer, [&] { return w.open(folder); }) != StepResult::Done ||
        onSecurity([] { return platform::Status(); }) != StepResult::Done) {
        ++failedFolders_;
        return;
    }
    // A zero open, high or low takes the close: with close 10.5 and open 0, the open written is
    // 10.5.
    const double open = open_ == 0 ? close_ : open_, high = high_ == 0 ? close_ : high_,
                 low = low_ == 0 ? close_ : low_;
    const auto numbers = [&] {
        return QString::number(date_).prepend(QLatin1Char(' ')) + logNumber(0) + logNumber(open) +
               logNumber(high) + logNumber(low) + logNumber(close_) + logNumber(volume_);
    };
    const auto append = [&] {
        return w->appendRecord(date_, 0, open, high, low, close_, volume_, 0);
    };
    platform::Status st;
    const bool stored = w->hasDate(date_, &st);
    // When the date check itself fails, the error is logged, the folder counts as failed and
    // nothing is written.
    if (!st.ok()) {
        data::writeLog(st.description());
        ++failedFolders_;
        return;
    }
    if (!stored) {
        // A failed append is counted, yet the flush, the log line and the commit still run.
        if (onSecurity(append) != StepResult::Done) ++failedFolders_;
        step([&] { return w->flushRecords(); });
        if (logging()) data::writeLog(QStringLiteral("append ") + symbol + numbers());
        step([&] { return w->commit(); });
        w.close();
        detail::yieldEvents(run_);
        return;
    }
    // The record of the date stays when it holds the greater volume.
    float storedVolume = 0;
    {
        ml::metaReader reader;
        st = reader.openFolder(folder);
        if (st.ok()) st = reader.findSymbol(symbol);
        if (st.ok()) st = reader.seekDate(QString::number(date_));
        if (st.ok()) st = reader.readRecord();
        if (st.ok())
            storedVolume = reader.recordVolume();
        else
            data::writeLog(st.description());
    }
    // Equal volumes also rewrite the record: stored 500 against a new 500 is changed, stored 600
    // is kept. The new volume is compared as a float.
    if (!(storedVolume > static_cast<float>(volume_))) {
        if (onSecurity([&] {
                return w->changeRecord(date_, date_, 0, open, high, low, close_, volume_, 0);
            }) != StepResult::Done) {
            // When the change fails the quote is appended instead and completeAppend finishes it;
            // only a failed append counts the folder as failed.
            if (onSecurity(append) == StepResult::Done)
                step([&] { return w->completeAppend(); });
            else
                ++failedFolders_;
        }
    }
    // Flush and commit run whether the record was changed, appended or kept.
    step([&] { return w->flushRecords(); });
    if (logging()) data::writeLog(QStringLiteral("change ") + symbol + numbers());
    step([&] { return w->commit(); });
    w.close();
}

}  // namespace xport
