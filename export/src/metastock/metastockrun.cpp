#include "export/metastockrun.h"

#include <QDir>
#include <algorithm>

#include "data/errorlog.h"
#include "data/foldertable.h"
#include "data/programdb.h"
#include "metastock/metasteps.h"
#include "platform/folders.h"

namespace xport {

namespace ml = platform::metalib;

namespace {

// A batch of pending rows goes into the table in one transaction once it is this long, so that
// the table does not lag far behind (the rebuild before the next run finds any row a stop
// lost) and a run does not pay one disk flush per placed security.
constexpr int kRowBatch = 4096;

QString folderKey(const QString& folder) { return QDir::cleanPath(folder); }

// Symbols as the table's NOCASE column compares them: ASCII letters without case. Symbols
// come in capitals nearly always: those are their own key, without a copy.
QString foldedSymbol(const QString& symbol) {
    const auto small = [](QChar c) { return c.unicode() >= 'a' && c.unicode() <= 'z'; };
    if (std::none_of(symbol.begin(), symbol.end(), small)) return symbol;
    QString s = symbol;
    for (QChar& c : s)
        if (small(c)) c = QChar(c.unicode() - ('a' - 'A'));
    return s;
}

}  // namespace

QString folderOfMap(const QString& map) { return platform::folderOf(map); }

std::vector<MetaStockRun::Row> folderTableRows(platform::Database& db, const QString& symbol,
                                               platform::Status* status) {
    std::vector<MetaStockRun::Row> rows;
    const platform::Status st = data::folderRowsOf(db, symbol, &rows);
    if (status) *status = st;
    return rows;
}

platform::Status insertFolderTableRow(platform::Database& db, const QString& ticker,
                                      const QString& map) {
    data::noteFolderTableChanged();
    return data::insertFolderRow(db, ticker, map);
}

MetaStockRun::MetaStockRun() {
    const platform::Status st = data::openProgramDatabase(db_);
    if (!st.ok()) data::writeLog(QStringLiteral("metastock run: ") + st.description());
}

MetaStockRun::~MetaStockRun() { releaseFolders(); }

platform::Status MetaStockRun::writer(const QString& folder, ml::metaWriter** out) {
    // Quote after quote asks for the same folder.
    if (folder != lastFolder_) {
        lastFolder_ = folder;
        lastKey_ = folderKey(folder);
    }
    const QString key = lastKey_;
    auto it = writers_.find(key);
    if (it == writers_.end()) {
        auto w = std::make_unique<ml::metaWriter>();
        if (platform::Status st = detail::openForWriting(*w, folder); !st.ok()) {
            *out = nullptr;
            return st;
        }
        it = writers_.emplace(key, HeldWriter{std::move(w), quote_}).first;
    } else if (it->second.openedIn != quote_) {
        if (platform::Status st = detail::openForWriting(*it->second.writer, folder); !st.ok()) {
            // The folder changed under the writer in a way it cannot follow: take it anew next
            // time.
            writers_.erase(it);
            *out = nullptr;
            return st;
        }
        it->second.openedIn = quote_;
    }
    *out = it->second.writer.get();
    return {};
}

void MetaStockRun::releaseFolders() {
    const platform::Status st = flushRows();
    if (!st.ok()) data::writeLog(QStringLiteral("metastock table: ") + st.description());
    writers_.clear();
}

std::vector<MetaStockRun::Row> MetaStockRun::rowsOf(const QString& symbol,
                                                    platform::Status* status) {
    if (!loaded_ || version_ != data::folderTableVersion()) {
        loaded_ = false;
        version_ = data::folderTableVersion();
        QHash<QString, std::vector<Row>> rows;
        const platform::Status st =
            data::forEachFolderRow(db_, [&rows](const QString& ticker, const QString& map) {
                rows[foldedSymbol(ticker)].push_back({ticker, map});
            });
        if (st.ok()) {
            // The run's additions so far (none, unless the table could not be read before).
            for (const Row& row : pending_) rows[foldedSymbol(row.ticker)].push_back(row);
            rows_ = std::move(rows);
            loaded_ = true;
        }
        if (!st.ok()) {
            if (status) *status = st;
            // Without the table, the run's own additions still keep it from placing twice.
            std::vector<Row> own;
            for (const Row& row : pending_)
                if (foldedSymbol(row.ticker) == foldedSymbol(symbol)) own.push_back(row);
            return own;
        }
    }
    if (status) *status = platform::Status();
    return rows_.value(foldedSymbol(symbol));
}

void MetaStockRun::addRow(const QString& ticker, const QString& map) {
    pending_.push_back({ticker, map});
    if (loaded_) rows_[foldedSymbol(ticker)].push_back({ticker, map});
    if (pendingRows() >= kRowBatch) {
        const platform::Status st = flushRows();
        if (!st.ok()) data::writeLog(QStringLiteral("metastock table: ") + st.description());
    }
}

platform::Status MetaStockRun::renameRows(const QString& map, const QString& newTicker) {
    for (Row& row : pending_)
        if (row.map == map) row.ticker = newTicker;
    if (loaded_) {
        size_t moved = 0;
        for (auto it = rows_.begin(); it != rows_.end();) {
            moved += std::erase_if(it.value(), [&](const Row& r) { return r.map == map; });
            it = it.value().empty() ? rows_.erase(it) : std::next(it);
        }
        for (; moved > 0; --moved) rows_[foldedSymbol(newTicker)].push_back({newTicker, map});
    }
    return data::renameFolderRows(db_, map, newTicker);
}

std::vector<ml::Record> MetaStockRun::takeRecordBuffer() {
    std::vector<ml::Record> buffer = std::move(records_);
    records_ = {};
    return buffer;
}

void MetaStockRun::returnRecordBuffer(std::vector<ml::Record>&& buffer) {
    if (buffer.capacity() > records_.capacity()) records_ = std::move(buffer);
}

platform::Status MetaStockRun::flushRows() {
    if (pending_.empty()) return {};
    platform::Transaction t(db_);
    if (!t.status().ok()) return t.status();
    data::FolderRowInserter insert(db_);
    if (!insert.status().ok()) return insert.status();
    for (const Row& row : pending_) {
        // A row that cannot be stored is lost alone, as in the rebuild.
        if (platform::Status st = insert.insert(row.ticker, row.map); !st.ok())
            data::writeLog(QStringLiteral("metastock table: ") + st.description());
    }
    // Rows of a batch that cannot be committed stay pending, so the run still finds them.
    if (platform::Status st = t.commit(); !st.ok()) return st;
    pending_.clear();
    return {};
}

}  // namespace xport
