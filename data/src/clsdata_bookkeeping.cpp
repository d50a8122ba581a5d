#include <QHash>

#include "clsdata_internal.h"
#include "data/clsdata.h"
#include "data/errorlog.h"
#include "data/programdb.h"

namespace data {

using clsdata_detail::execChanged;
using clsdata_detail::isBlank;
using clsdata_detail::runChanged;

namespace {

// The symbols of the four exchanges whose rows the scheduler and the later endpoint passes keep
// (LIKE disregards letter case).
const QString kKeepOwnExchanges = QStringLiteral(
    " WHERE codeyahoo NOT LIKE '%.as' AND codeyahoo NOT LIKE '%.br' AND codeyahoo NOT LIKE "
    "'%.ls' AND codeyahoo NOT LIKE '%.pa'");

// Runs fixed statements in order under the error dialog; false when the user aborted.
[[nodiscard]] bool runAll(platform::Database& db, std::initializer_list<QString> statements) {
    for (const QString& sql : statements)
        if (!runChanged(db, sql, {})) return false;
    return true;
}

// The statements of upsertSymbol on a table, made once per table: a run books hundreds of
// symbols. The table names are the program's own.
struct UpsertTexts {
    QString select, updateNamed, update, insertNamed, insert;
};

const UpsertTexts& upsertTexts(const QString& table) {
    static QHash<QString, UpsertTexts> made;
    auto it = made.constFind(table);
    if (it == made.cend())
        it = made.insert(
            table,
            {QStringLiteral("SELECT rowid FROM %1 WHERE codeyahoo = ?").arg(table),
             QStringLiteral("UPDATE %1 SET codeyahoo = ?, naamyahoo = ? WHERE rowid = ?")
                 .arg(table),
             QStringLiteral("UPDATE %1 SET codeyahoo = ? WHERE rowid = ?").arg(table),
             QStringLiteral("INSERT INTO %1 (codeyahoo, naamyahoo) VALUES (?, ?)").arg(table),
             QStringLiteral("INSERT INTO %1 (codeyahoo) VALUES (?)").arg(table)});
    return *it;
}

}  // namespace

bool clsData::leegvervallen(bool blAgain, bool blNoOwn) {
    const QString filter = blNoOwn ? kKeepOwnExchanges : QString();
    if (!blAgain && !runAll(db, {QStringLiteral("DELETE FROM tbAgain") + filter,
                                 QStringLiteral("DELETE FROM tbAgain2") + filter,
                                 QStringLiteral("DELETE FROM verworpen") + filter}))
        return false;
    return runAll(db, {QStringLiteral("DELETE FROM vervallen") + filter});
}

bool clsData::leegAgain() {
    return runAll(db,
                  {QStringLiteral("DELETE FROM tbAgain"), QStringLiteral("DELETE FROM tbAgain2")});
}

bool clsData::leegnewtickers() { return runAll(db, {QStringLiteral("DELETE FROM newtickers")}); }

bool clsData::leegnietgelukt() { return runAll(db, {QStringLiteral("DELETE FROM nietgelukt")}); }

bool clsData::leegtijdelijk() {
    return runAll(db,
                  {QStringLiteral("DELETE FROM newname"), QStringLiteral("DELETE FROM newmarket"),
                   QStringLiteral("DELETE FROM newtype"), QStringLiteral("DELETE FROM newticker")});
}

bool clsData::leegmetastock() {
    noteFolderTableChanged();
    return runAll(db,
                  {QStringLiteral("DELETE FROM metastock"), QStringLiteral("DELETE FROM mappen")});
}

bool clsData::upsertSymbol(const QString& table, const QString& symbol, const QString* name) {
    const UpsertTexts& sql = upsertTexts(table);
    // The rows are looked up first and updated by rowid: an UPDATE that searches the index it
    // changes makes the engine build a temporary table on every call.
    std::vector<platform::DbRow> rows;
    if (!runStep([&] {
            platform::Status st;
            rows = db.query(sql.select, {symbol}, &st);
            return st;
        }))
        return false;
    // Each row takes the symbol's spelling (the column compares without case).
    int changed = 0;
    for (const platform::DbRow& row : rows) {
        int n = 0;
        const bool goOn = name
                              ? runChanged(db, sql.updateNamed, {symbol, *name, row.integer(0)}, &n)
                              : runChanged(db, sql.update, {symbol, row.integer(0)}, &n);
        if (!goOn) return false;
        changed += n;
    }
    if (changed != 0) return true;
    return name ? runChanged(db, sql.insertNamed, {symbol, *name})
                : runChanged(db, sql.insert, {symbol});
}

bool clsData::voegvervallentoe(const QString& symbol, const QString& name, bool blAgain2) {
    if (isBlank(symbol)) return true;  // nothing to record
    if (!upsertSymbol(QStringLiteral("vervallen"), symbol, nullptr)) return false;
    // The queues of the later endpoint passes carry the name to request again.
    auto queue = [&](const QString& table) {
        if (!fitsColumn(table, symbol)) return true;
        return upsertSymbol(table, symbol, &name);
    };
    if (!queue(QStringLiteral("tbAgain"))) return false;
    return !blAgain2 || queue(QStringLiteral("tbAgain2"));
}

bool clsData::voegverWorpentoe(const QString& symbol) {
    if (isBlank(symbol) || !fitsColumn(QStringLiteral("verworpen"), symbol)) return true;
    return upsertSymbol(QStringLiteral("verworpen"), symbol, nullptr);
}

void clsData::tickersmislukt(const QStringList& symbols) {
    for (const QString& symbol : symbols) tickermislukt(symbol);
}

void clsData::tickermislukt(const QString& symbol) {
    // The batch arrays have empty slots beyond their symbols; those are no failures.
    if (isBlank(symbol)) return;
    execChanged(db, QStringLiteral("INSERT INTO nietgelukt (ticker) VALUES (?)"), {symbol});
}

}  // namespace data
