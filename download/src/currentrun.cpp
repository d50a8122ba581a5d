#include "download/currentrun.h"

#include <QSet>

#include "data/clsdata.h"
#include "data/errorlog.h"
#include "data/symbols.h"
#include "export/metastockrun.h"
#include "platform/database.h"

namespace download {

QString tickedListsText(const std::array<bool, data::kListCount + 1>& flags) {
    QStringList numbers;
    for (int n = 1; n <= data::kListCount; ++n)
        if (flags[static_cast<size_t>(n)]) numbers << QString::number(n);
    return numbers.join(QStringLiteral(", "));
}

QString exportDecimalPoint(const QString& text) { return data::toDecimalPoint(text); }

// ---- the run's bookkeeping ----------------------------------------------------------------------

BookingScope::BookingScope(platform::Database& db) : db_(db) {
    open_ = db_.isOpen() && db_.begin().ok();
}

void BookingScope::commit() {
    if (!open_) return;
    open_ = false;
    bool committed = false;
    (void)data::runStep([&] {
        const platform::Status st = db_.commit();
        committed = st.ok();
        return st;
    });
    if (committed) return;
    // Given up (Ignore or Abort): the transaction may still be open, and must not keep the
    // database locked.
    data::writeLog(QStringLiteral("bookkeeping of this step not stored"));
    (void)db_.rollback();
}

// ---- the run -----------------------------------------------------------------------------------

CurrentRun::CurrentRun() = default;
CurrentRun::~CurrentRun() = default;

data::clsData& CurrentRun::bookkeeping() {
    if (!bookkeeping_ || !bookkeeping_->db.isOpen())
        bookkeeping_ = std::make_unique<data::clsData>();
    return *bookkeeping_;
}

void CurrentRun::noteWritten(const QString& symbol) {
    const QString k = key(symbol);
    written_.insert(k, symbol);
    // Renames are few: most runs have none to look the symbol up in.
    if (renamedFrom_.isEmpty()) return;
    const auto from = renamedFrom_.constFind(k);
    if (from != renamedFrom_.cend()) written_.insert(key(*from), *from);
}

void CurrentRun::noteNotFound(const QString& symbol) { notFound_.insert(key(symbol), symbol); }
void CurrentRun::noteRejected(const QString& symbol) { rejected_.insert(key(symbol), symbol); }
void CurrentRun::noteFailed(const QString& symbol) { failed_.insert(key(symbol), symbol); }

void CurrentRun::noteRenamed(const QString& oldSymbol, const QString& newSymbol) {
    renamedFrom_.insert(key(newSymbol), oldSymbol);
}

bool CurrentRun::wrote(const QString& symbol) const { return written_.contains(key(symbol)); }

void CurrentRun::bookName(const QString& symbol, const QString& name) {
    bookings_.push_back({Booking::Kind::Name, symbol, name});
}
void CurrentRun::bookFailed(const QString& symbol) {
    bookings_.push_back({Booking::Kind::Failed, symbol, {}});
}
void CurrentRun::bookNotFound(const QString& symbol, const QString& name, bool again2) {
    bookings_.push_back({Booking::Kind::NotFound, symbol, name, again2});
}
void CurrentRun::bookRejected(const QString& symbol) {
    bookings_.push_back({Booking::Kind::Rejected, symbol, {}});
}

bool CurrentRun::store(data::clsData& bookkeeping, const Booking& b) {
    switch (b.kind) {
        case Booking::Kind::Name:
            bookkeeping.changeName(b.symbol, b.name);
            return true;
        case Booking::Kind::Failed:
            bookkeeping.tickermislukt(b.symbol);
            return true;
        case Booking::Kind::NotFound:
            return bookkeeping.voegvervallentoe(b.symbol, b.name, b.again2);
        case Booking::Kind::Rejected:
            return bookkeeping.voegverWorpentoe(b.symbol);
    }
    return true;
}

bool CurrentRun::storeBookings(data::clsData& bookkeeping) {
    const std::vector<Booking> bookings = std::move(bookings_);
    bookings_.clear();
    for (const Booking& b : bookings)
        if (!store(bookkeeping, b)) return false;
    return true;
}

bool CurrentRun::rememberEarlierNotFound(data::clsData& bookkeeping) {
    return data::runStep([&] {
        QStringList symbols;
        const platform::Status st =
            bookkeeping.bookedSymbols(data::BookedTable::NotFound, &symbols);
        for (const QString& symbol : symbols) earlierNotFound_.insert(key(symbol), symbol);
        return st;
    });
}

bool CurrentRun::reconcileReport(data::clsData& bookkeeping) {
    BookingScope booking(bookkeeping.db);
    // An Abort there drops the bookings left, as it ended a batch's handling: the report is
    // still put right.
    (void)storeBookings(bookkeeping);
    using data::BookedTable;
    // The symbols each table holds now: a written symbol is deleted only from a table that holds
    // it (the tables compare without case, as key() does), not with a statement per symbol.
    QSet<QString> listed[2];
    const BookedTable tables[2] = {BookedTable::NotFound, BookedTable::NotUpdated};
    for (int t = 0; t < 2; ++t) {
        QStringList symbols;
        if (!bookkeeping.bookedSymbols(tables[t], &symbols).ok()) {
            // Unknown: every written symbol is deleted, as if each table held it.
            for (auto it = written_.cbegin(); it != written_.cend(); ++it)
                listed[t].insert(it.key());
            continue;
        }
        for (const QString& symbol : symbols) listed[t].insert(key(symbol));
    }
    for (auto it = written_.cbegin(); it != written_.cend(); ++it) {
        if (listed[0].contains(it.key()) && !bookkeeping.unbook(BookedTable::NotFound, *it))
            return false;
        if (listed[1].contains(it.key()) && !bookkeeping.unbook(BookedTable::NotUpdated, *it))
            return false;
    }
    for (auto it = rejected_.cbegin(); it != rejected_.cend(); ++it) {
        if (written_.contains(it.key())) continue;
        if (!bookkeeping.unbook(BookedTable::NotFound, *it)) return false;
        if (!bookkeeping.voegverWorpentoe(*it)) return false;
    }
    const auto keepNotFound = [&](const QHash<QString, QString>& symbols) {
        for (auto it = symbols.cbegin(); it != symbols.cend(); ++it) {
            if (written_.contains(it.key()) || rejected_.contains(it.key()) ||
                failed_.contains(it.key()))
                continue;
            if (!bookkeeping.keepNotFound(*it)) return false;
        }
        return true;
    };
    return keepNotFound(earlierNotFound_) && keepNotFound(notFound_);
}

}  // namespace download
