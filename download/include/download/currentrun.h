#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <array>
#include <memory>
#include <vector>

#include "data/clsdata.h"
#include "data/globals.h"
#include "export/bulkfiles.h"
#include "platform/database.h"

namespace xport {
class MetaStockRun;
}

// What one current-quote run holds from Go! to its end, and the decisions around it that need no
// window: which symbols a pass reads, and what the report lists once the run has ended.
namespace download {

// The four collector passes of a run, and which lists a pass reads (the collector's statement
// is data::clsData::collectorQuery).
using Pass = data::CollectorPass;
using ListChoice = data::ListChoice;

// The numbers of the ticked lists joined by ", " ("1, 3, 12"); empty when none is ticked.
QString tickedListsText(const std::array<bool, data::kListCount + 1>& flags);

// `exportDecimalPoint`: every "," becomes ".".
QString exportDecimalPoint(const QString& text);

// Groups the bookkeeping statements of one step of a run (a batch's names and symbols not found,
// the report's mending at the end) in one transaction, so that the step reaches the disk once
// instead of once per statement. What the step did is kept whatever happened in it: a statement
// that failed has had its answer in the error dialog, and those before it stay. It must not be
// held across a yield to the message loop, where another batch's handler would wait for the
// database's lock. Without a transaction (one cannot be begun) each statement stands alone.
class BookingScope {
  public:
    explicit BookingScope(platform::Database& db);
    ~BookingScope() { commit(); }
    BookingScope(const BookingScope&) = delete;
    BookingScope& operator=(const BookingScope&) = delete;

    // Ends the transaction; a failing commit goes to the error dialog (Retry commits again;
    // Ignore and Abort give the step's statements up).
    void commit();

  private:
    platform::Database& db_;
    bool open_ = false;
};

// The state of one run: its output files, its MetaStock context and what it booked, so that the
// report can be put right when the run ends.
class CurrentRun {
  public:
    CurrentRun();
    ~CurrentRun();
    CurrentRun(const CurrentRun&) = delete;
    CurrentRun& operator=(const CurrentRun&) = delete;

    xport::RunFiles files;
    std::unique_ptr<xport::MetaStockRun> metaStock;
    // The per-symbol formats the user chose to go on without after their files failed.
    QStringList formatsLeftOut;
    // The collector's connection: opened by the first pass that reads and kept for the later
    // ones, so that each pass does not open the database and read its schema again.
    platform::Database symbolReader;
    // The connection of the run's bookkeeping steps (the clearing, the bookings between the
    // passes, the report's mending), for the same reason; opened again when it is not open.
    // Each step holds its own transaction: none is held between steps.
    data::clsData& bookkeeping();

    void noteWritten(const QString& symbol);
    void noteNotFound(const QString& symbol);
    void noteRejected(const QString& symbol);
    // Its last request failed as a whole: "not downloaded", which a later try may mend.
    void noteFailed(const QString& symbol);
    // A changed symbol: once the new symbol is written, the old one counts as written too.
    void noteRenamed(const QString& oldSymbol, const QString& newSymbol);
    bool wroteAny() const { return !written_.isEmpty(); }
    bool wrote(const QString& symbol) const;

    // What the batches of a pass note in the symbol table and the bookkeeping tables: kept until
    // the pass has ended and then stored together with the clearing before the next pass (or the
    // report's mending), so a pass reaches the disk once instead of once or twice per symbol.
    // Nothing reads these rows before then.
    // A stored name that does not hold the service's name takes it (clsData::changeName).
    void bookName(const QString& symbol, const QString& name);
    // Not downloaded (clsData::tickermislukt).
    void bookFailed(const QString& symbol);
    // Not found, to be asked again (clsData::voegvervallentoe).
    void bookNotFound(const QString& symbol, const QString& name, bool again2);
    // Rejected in the last pass (clsData::voegverWorpentoe).
    void bookRejected(const QString& symbol);
    bool hasBookings() const { return !bookings_.empty(); }
    // Stores the bookings in the order they were made; the caller holds a BookingScope. False
    // when the user aborted in the error dialog: the bookings after the failing one are dropped.
    [[nodiscard]] bool storeBookings(data::clsData& bookkeeping);

    // Reads the not-found symbols the report holds before the run's passes (in scheduler mode
    // those of the earlier runs since the scheduler's start).
    [[nodiscard]] bool rememberEarlierNotFound(data::clsData& bookkeeping);

    // Puts the report right at the run's end, after storing the bookings still kept, all in one
    // transaction: a symbol the run wrote is neither "not found" nor
    // "not updated"; a rejected symbol it did not write is "not updated" only; a symbol found
    // missing by this run or an earlier one (and not written since) stays "not found", although
    // the clearing before the later passes removed it, unless its last request failed as a whole
    // (it is then "not downloaded" only). False when the user aborted.
    [[nodiscard]] bool reconcileReport(data::clsData& bookkeeping);

  private:
    struct Booking {
        enum class Kind { Name, Failed, NotFound, Rejected } kind;
        QString symbol, name;
        bool again2 = false;
    };
    [[nodiscard]] static bool store(data::clsData& bookkeeping, const Booking& b);

    static QString key(const QString& symbol) { return symbol.trimmed().toUpper(); }
    std::unique_ptr<data::clsData> bookkeeping_;
    std::vector<Booking> bookings_;
    QHash<QString, QString> written_, notFound_, rejected_, failed_, earlierNotFound_;
    QHash<QString, QString> renamedFrom_;  // new symbol -> old symbol
};

}  // namespace download
