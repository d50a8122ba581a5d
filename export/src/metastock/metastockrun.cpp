#include "export/metastockrun.h"

#include <QDir>
#include <algorithm>

#include "data/errorlog.h"
#include "data/programdb.h"
#include "platform/folders.h"

namespace xport {

namespace ml = platform::metalib;

namespace {

// A batch of pending rows goes into the table in one transaction once it is this long, so that
// the table never lags far behind and a run does not pay one disk flush per placed security.
constexpr int kRowBatch = 256;

const QString kSelectRows =
    QStringLiteral("SELECT ticker, map FROM metastock WHERE ticker = ? ORDER BY rowid");

QString folderKey(const QString& folder) { return QDir::cleanPath(folder); }

std::vector<MetaStockRun::Row> rowsFrom(platform::Statement& st, platform::Status* status) {
    std::vector<MetaStockRun::Row> rows;
    while (st.next()) {
        const platform::DbRow r = st.row();
        rows.push_back({r.text(0), r.text(1)});
    }
    if (status) *status = st.status();
    st.reset();
    return rows;
}

}  // namespace

QString folderOfMap(const QString& map) { return platform::folderOf(map); }

std::vector<MetaStockRun::Row> folderTableRows(platform::Database& db, const QString& symbol,
                                               platform::Status* status) {
    platform::Status prepared;
    platform::Statement st = db.prepare(kSelectRows, &prepared);
    if (!prepared.ok()) {
        if (status) *status = prepared;
        return {};
    }
    st.bind(1, symbol);
    return rowsFrom(st, status);
}

platform::Status insertFolderTableRow(platform::Database& db, const QString& ticker,
                                      const QString& map) {
    return db.exec(QStringLiteral("INSERT INTO metastock (ticker, map) VALUES (?, ?)"),
                   {ticker, map});
}

MetaStockRun::MetaStockRun() {
    const platform::Status st = data::openProgramDatabase(db_);
    if (!st.ok()) data::writeLog(QStringLiteral("metastock run: ") + st.description());
}

MetaStockRun::~MetaStockRun() { releaseFolders(); }

platform::Status MetaStockRun::writer(const QString& folder, ml::metaWriter** out) {
    const QString key = folderKey(folder);
    auto it = writers_.find(key);
    if (it == writers_.end()) {
        auto w = std::make_unique<ml::metaWriter>();
        if (platform::Status st = w->openFolder(folder); !st.ok()) {
            *out = nullptr;
            return st;
        }
        it = writers_.emplace(key, std::move(w)).first;
    } else if (platform::Status st = it->second->openFolder(folder); !st.ok()) {
        // The folder changed under the writer in a way it cannot follow: take it anew next time.
        writers_.erase(it);
        *out = nullptr;
        return st;
    }
    *out = it->second.get();
    return {};
}

void MetaStockRun::releaseFolders() {
    const platform::Status st = flushRows();
    if (!st.ok()) data::writeLog(QStringLiteral("metastock table: ") + st.description());
    writers_.clear();
}

std::vector<MetaStockRun::Row> MetaStockRun::rowsOf(const QString& symbol,
                                                    platform::Status* status) {
    std::vector<Row> rows;
    if (!select_.valid()) {
        platform::Status prepared;
        select_ = db_.prepare(kSelectRows, &prepared);
        if (!prepared.ok() && status) *status = prepared;
    }
    if (select_.valid()) {
        select_.bind(1, symbol);
        rows = rowsFrom(select_, status);
    }
    if (auto it = pendingBySymbol_.constFind(symbol.toLower()); it != pendingBySymbol_.cend())
        for (int i : *it) rows.push_back(pending_[static_cast<size_t>(i)]);
    return rows;
}

void MetaStockRun::addRow(const QString& ticker, const QString& map) {
    pendingBySymbol_[ticker.toLower()].push_back(static_cast<int>(pending_.size()));
    pending_.push_back({ticker, map});
    if (pendingRows() >= kRowBatch) {
        const platform::Status st = flushRows();
        if (!st.ok()) data::writeLog(QStringLiteral("metastock table: ") + st.description());
    }
}

platform::Status MetaStockRun::renameRows(const QString& map, const QString& newTicker) {
    for (auto& row : pending_) {
        if (row.map != map) continue;
        const QString old = row.ticker.toLower();
        row.ticker = newTicker;
        std::vector<int>& list = pendingBySymbol_[old];
        const int index = static_cast<int>(&row - pending_.data());
        list.erase(std::remove(list.begin(), list.end(), index), list.end());
        if (list.empty()) pendingBySymbol_.remove(old);
        pendingBySymbol_[newTicker.toLower()].push_back(index);
    }
    return db_.exec(QStringLiteral("UPDATE metastock SET ticker = ? WHERE map = ?"),
                    {newTicker, map});
}

std::vector<ml::Record> MetaStockRun::takeRecordBuffer() {
    std::vector<ml::Record> buffer = std::move(records_);
    records_ = {};
    buffer.clear();
    return buffer;
}

void MetaStockRun::returnRecordBuffer(std::vector<ml::Record>&& buffer) {
    if (buffer.capacity() > records_.capacity()) records_ = std::move(buffer);
}

platform::Status MetaStockRun::flushRows() {
    if (pending_.empty()) return {};
    platform::Transaction t(db_);
    if (!t.status().ok()) return t.status();
    platform::Status prepared;
    platform::Statement insert =
        db_.prepare(QStringLiteral("INSERT INTO metastock (ticker, map) VALUES (?, ?)"), &prepared);
    if (!prepared.ok()) return prepared;
    for (const Row& row : pending_) {
        insert.bind(1, row.ticker).bind(2, row.map);
        // A row that cannot be stored is lost alone, as in the rebuild.
        if (platform::Status st = insert.run(); !st.ok())
            data::writeLog(QStringLiteral("metastock table: ") + st.description());
        insert.reset();
    }
    // Rows of a batch that cannot be committed stay pending, so the run still finds them.
    if (platform::Status st = t.commit(); !st.ok()) return st;
    pending_.clear();
    pendingBySymbol_.clear();
    return {};
}

}  // namespace xport
