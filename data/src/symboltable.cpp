/*
 * Reads and changes the symbol table (fondsen) and the market table (markt). Each list is a column
 * of fondsen chosen by listColumn(list), and a symbol is on the list when that column is not 0.
 * The readers take a Status pointer and return empty results on failure or for an unknown list.
 * The writers return a Status, and an unknown list gives the error from noSuchList.
 */
#include "data/symboltable.h"

#include "data/clsdata.h"
#include "data/programdb.h"

namespace data {

using platform::Database;
using platform::DbRow;
using platform::Status;

namespace {

// Every market with its symbols; a market without symbols gives one row without a symbol.
const QString kSymbolsOfMarkets = QStringLiteral(
    "SELECT markt.Market, markt.id, fondsen.TypeYahoo, fondsen.CodeYahoo, fondsen.NaamYahoo "
    "FROM markt LEFT JOIN fondsen ON markt.id = fondsen.Marktid ");

// The error the list writers return when listColumn gives no column for the list number.
Status noSuchList(int list) {
    return Status::error(platform::err::kDatabase,
                         QStringLiteral("list %1 does not exist").arg(list));
}

// Appends `where` to the market-symbol left join. A market's row with NULL CodeYahoo is skipped,
// so a market without symbols adds nothing. typeMissing keeps a NULL type apart from an empty one,
// which only giveEmptyType sets.
std::vector<StoredSymbol> storedSymbols(Database& db, const QString& where,
                                        const platform::DbParams& params, Status* st) {
    std::vector<StoredSymbol> out;
    for (const DbRow& row : db.query(kSymbolsOfMarkets + where, params, st)) {
        if (row.isNull(3)) continue;  // a market without symbols
        StoredSymbol s;
        s.market = row.text(0);
        s.marketId = row.integer(1);
        s.typeMissing = row.isNull(2);
        s.type = row.text(2);
        s.symbol = row.text(3);
        s.name = row.text(4);
        out.push_back(std::move(s));
    }
    return out;
}

}  // namespace

// Ordered by market id, so one code stored in several markets comes back in a stable order.
std::vector<StoredSymbol> symbolsWithCode(Database& db, const QString& symbol, Status* st) {
    return storedSymbols(db, QStringLiteral("WHERE fondsen.CodeYahoo = ? ORDER BY markt.id"),
                         {symbol}, st);
}

// The pattern is bound as given, with backslash as the escape character: a caller matching a
// literal % or _ must put a backslash before it.
std::vector<StoredSymbol> symbolsNamedLike(Database& db, const QString& pattern, Status* st) {
    return storedSymbols(
        db, QStringLiteral("WHERE fondsen.NaamYahoo LIKE ? ESCAPE '\\' ORDER BY markt.Market"),
        {pattern}, st);
}

// Touches only rows of this code whose type is still NULL; rows with any type, even '', stay as
// they are.
Status giveEmptyType(Database& db, const QString& symbol) {
    return db.exec(
        QStringLiteral(
            "UPDATE fondsen SET TypeYahoo = '' WHERE CodeYahoo = ? AND TypeYahoo IS NULL"),
        {symbol});
}

// Returns nullopt when the count cannot be read or is not an integer, so a caller can tell "not
// stored" (false) from "unknown".
std::optional<bool> isStoredSymbol(Database& db, const QString& symbol) {
    const auto count =
        db.scalar(QStringLiteral("SELECT count(*) FROM fondsen WHERE codeyahoo = ?"), {symbol});
    if (!count || std::get_if<std::int64_t>(&*count) == nullptr) return std::nullopt;
    return std::get<std::int64_t>(*count) != 0;
}

QStringList listSymbols(Database& db, int list, Status* st) {
    const QString column = listColumn(list);
    // An unknown list reads as an empty list and leaves *st untouched.
    if (column.isEmpty()) return {};
    QStringList out;
    for (const DbRow& row : db.query(
             QStringLiteral("SELECT codeyahoo FROM fondsen WHERE %1 <> 0").arg(column), {}, st))
        out << row.text(0);
    return out;
}

std::vector<StoredSymbol> symbolsOfList(Database& db, int list, Status* st) {
    const QString column = listColumn(list);
    if (column.isEmpty()) return {};
    // Booleans are stored as -1/0: a member is any value but 0.
    return storedSymbols(db, QStringLiteral("WHERE fondsen.%1 <> 0").arg(column), {}, st);
}

std::vector<StoredSymbol> symbolsOfMarket(Database& db, qint64 marketId, Status* st) {
    return storedSymbols(db, QStringLiteral("WHERE markt.id = ?"), {marketId}, st);
}

Status setListOfMarket(Database& db, int list, qint64 marketId, bool flag) {
    const QString column = listColumn(list);
    // Unlike the readers, the writers report an unknown list as an error.
    if (column.isEmpty()) return noSuchList(list);
    // The column name is put into the statement text because a column cannot be bound; only
    // listColumn supplies it.
    return db.exec(QStringLiteral("UPDATE fondsen SET %1 = ? WHERE marktid = ?").arg(column),
                   {flag, marketId});
}

Status emptyList(Database& db, int list) {
    const QString column = listColumn(list);
    if (column.isEmpty()) return noSuchList(list);
    // Only members are rewritten; a NULL in the column is neither matched nor changed.
    return db.exec(QStringLiteral("UPDATE fondsen SET %1 = 0 WHERE %1 <> 0").arg(column));
}

std::optional<SymbolRowId> firstRowOfSymbol(Database& db, const QString& symbol, Status* st) {
    // With duplicate codes, the oldest row (lowest rowid) wins.
    const auto rows = db.query(QStringLiteral("SELECT rowid, naamyahoo, codeyahoo FROM fondsen "
                                              "WHERE codeyahoo = ? ORDER BY rowid LIMIT 1"),
                               {symbol}, st);
    if (rows.empty()) return std::nullopt;
    return SymbolRowId{rows.front().integer(0), rows.front().text(1), rows.front().text(2)};
}

Status setListOfRow(Database& db, int list, qint64 rowId, bool flag) {
    const QString column = listColumn(list);
    if (column.isEmpty()) return noSuchList(list);
    return db.exec(QStringLiteral("UPDATE fondsen SET %1 = ? WHERE rowid = ?").arg(column),
                   {flag, rowId});
}

Status insertSymbol(Database& db, const QString& symbol, const QString& name, qint64 marketId,
                    const QString& type) {
    return db.exec(QStringLiteral("INSERT INTO fondsen (codeyahoo, naamyahoo, marktid, "
                                  "typeyahoo) VALUES (?, ?, ?, ?)"),
                   {symbol, name, marketId, type});
}

std::vector<MarketName> marketsByName(Database& db, Status* st) {
    std::vector<MarketName> out;
    for (const DbRow& row :
         db.query(QStringLiteral("SELECT id, Market FROM markt ORDER BY Market"), {}, st))
        out.push_back({row.integer(0), row.text(1)});
    return out;
}

Status addInstalledMarket(Database& db, qint64 id) {
    const InstalledMarket* m = installedMarket(id);
    if (!m)
        return Status::error(platform::err::kDatabase,
                             QStringLiteral("no installed market %1").arg(id));
    // ?1 is used twice. The insert is skipped when the id exists, so adding the same market again
    // changes nothing.
    return db.exec(QStringLiteral("INSERT INTO markt (id, Market) SELECT ?1, ?2 WHERE NOT EXISTS "
                                  "(SELECT 1 FROM markt WHERE id = ?1)"),
                   {id, QString::fromUtf8(m->name)});
}

QStringList symbolsEndingWith(Database& db, const QString& suffix, Status* st) {
    QStringList out;
    for (const DbRow& row :
         db.query(QStringLiteral("SELECT codeyahoo FROM fondsen WHERE codeyahoo LIKE '%' || ?"),
                  {suffix}, st))
        out << row.text(0);
    return out;
}

QStringList listedSymbolsEndingWith(Database& db, const QString& suffix, Status* st) {
    QStringList onAny;
    // One test per list, joined with OR. COALESCE makes a NULL count as not a member, so a symbol
    // with all sixteen columns NULL or 0 is left out.
    for (int list = 1; list <= 16; ++list)
        onAny << QStringLiteral("COALESCE(%1, 0) <> 0").arg(listColumn(list));
    QStringList out;
    for (const DbRow& row :
         db.query(QStringLiteral("SELECT codeyahoo FROM fondsen WHERE codeyahoo LIKE '%' || ? "
                                 "AND (%1)")
                      .arg(onAny.join(QStringLiteral(" OR "))),
                  {suffix}, st))
        out << row.text(0);
    return out;
}

Status deleteSymbolsEndingWith(Database& db, const QString& suffix) {
    // LIKE ignores case; the suffix is bound.
    return db.exec(QStringLiteral("DELETE FROM fondsen WHERE codeyahoo LIKE '%' || ?"), {suffix});
}

}  // namespace data
