#include "data/foldertable.h"

namespace data {

platform::Status folderRowsOf(platform::Database& db, const QString& ticker,
                              std::vector<FolderRow>* out) {
    out->clear();
    platform::Status st;
    platform::Statement rows = db.prepare(
        QStringLiteral("SELECT ticker, map FROM metastock WHERE ticker = ? ORDER BY rowid"), &st);
    if (!st.ok()) return st;
    rows.bind(1, ticker);
    while (rows.next()) {
        const platform::DbRow r = rows.row();
        out->push_back({r.text(0), r.text(1)});
    }
    st = rows.status();
    rows.reset();
    return st;
}

platform::Status forEachFolderRow(
    platform::Database& db,
    const std::function<void(const QString& ticker, const QString& map)>& each) {
    platform::Status st;
    platform::Statement all =
        db.prepare(QStringLiteral("SELECT ticker, map FROM metastock ORDER BY rowid"), &st);
    if (!st.ok()) return st;
    while (all.next()) {
        const platform::DbRow r = all.row();
        each(r.text(0), r.text(1));
    }
    return all.status();
}

platform::Status insertFolderRow(platform::Database& db, const QString& ticker,
                                 const QString& map) {
    return db.exec(QStringLiteral("INSERT INTO metastock (ticker, map) VALUES (?, ?)"),
                   {ticker, map});
}

platform::Status renameFolderRows(platform::Database& db, const QString& map,
                                  const QString& ticker) {
    return db.exec(QStringLiteral("UPDATE metastock SET ticker = ? WHERE map = ?"), {ticker, map});
}

FolderRowInserter::FolderRowInserter(platform::Database& db)
    : insert_(db.prepare(QStringLiteral("INSERT INTO metastock (ticker, map) VALUES (?, ?)"),
                         &status_)) {}

platform::Status FolderRowInserter::insert(const QString& ticker, const QString& map) {
    insert_.bind(1, ticker).bind(2, map);
    const platform::Status st = insert_.run();
    insert_.reset();
    return st;
}

}  // namespace data
