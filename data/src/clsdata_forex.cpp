/*
 * Keeps the ddetickers table, whose rows tie a symbol to a quote server with a price factor, and
 * writes the request timeout settings back to the database. Server numbers and factors arrive as
 * text and pass through wholeNumber first, so addsymbol and editsymbol do nothing for text that is
 * no whole number. addsymbol updates the row for that server and symbol, and inserts one only when
 * that update changed no row.
 */
#include "clsdata_internal.h"
#include "data/clsdata.h"
#include "data/globals.h"
#include "data/settings.h"

namespace data {

using clsdata_detail::execChanged;
using platform::Status;

namespace {

// A whole number given as text (server numbers and price factors); nullopt when it is none.
std::optional<qint64> wholeNumber(const QString& text) {
    bool ok = false;
    // Trimmed first, so " 12 " gives 12, while "1.5" or "" gives nullopt.
    const qint64 n = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

}  // namespace

void clsData::addsymbol(const QString& symbol, const QString& server) {
    const QString s = symbol.trimmed();
    const auto serverId = wholeNumber(server);
    if (s.isEmpty() || !serverId || !fitsColumn(QStringLiteral("ddetickers"), s)) return;
    const int changed = execChanged(
        db, QStringLiteral("UPDATE ddetickers SET dde = ? WHERE ddeserver = ? AND ticker = ?"),
        {s, *serverId, s});
    if (changed != 0) return;
    execChanged(db,
                QStringLiteral("INSERT INTO ddetickers (ticker, ddeserver, dde) VALUES (?, ?, ?)"),
                {s, *serverId, s});
}

void clsData::editsymbol(const QString& symbol, const QString& factor, const QString& factortype) {
    // Text that is no number would have made the statement fail, and that is skipped.
    const auto f = wholeNumber(factor);
    const auto t = wholeNumber(factortype);
    if (!f || !t) return;
    execChanged(db,
                QStringLiteral("UPDATE ddetickers SET factor = ?, factortype = ? WHERE ticker = ?"),
                {*f, *t, symbol});
}

void clsData::deleteSymbol() {
    // Deletes by the symbolID member, so that member must hold the symbol before the call.
    execChanged(db, QStringLiteral("DELETE FROM ddetickers WHERE ticker = ?"), {symbolID});
}

Status clsData::readForexSymbols(std::vector<ForexSymbol>* rows) {
    Status st;
    const std::vector<platform::DbRow> found =
        db.query(QStringLiteral("SELECT ticker, factor, factortype FROM ddetickers ORDER BY rowid"),
                 {}, &st);
    const auto textOrZero = [](const platform::DbRow& r, int i) {
        // A Null factor or factor type reads as "0", so every field the caller gets is text.
        return r.isNull(i) ? QStringLiteral("0") : r.text(i);
    };
    for (const platform::DbRow& r : found)
        rows->push_back({r.text(0), textOrZero(r, 1), textOrZero(r, 2)});
    return st;
}

Status clsData::schrijftimeout() {
    const Settings& s = settings();
    // Only the row with the lowest rowid in globaal is written; with no row in globaal nothing
    // changes. The flags are stored as 0 or 1.
    Status st =
        db.exec(QStringLiteral("UPDATE globaal SET teller2 = ?, teller3 = ?, teller4 = ?, "
                               "teller5 = ? WHERE rowid = (SELECT min(rowid) FROM globaal)"),
                {static_cast<int>(s.requestTimeout), static_cast<int>(s.requestRetries),
                 static_cast<int>(s.logToFile), static_cast<int>(s.carriedCounter)});
    // When this update fails, the split and dcurrent settings are not saved either.
    if (!st.ok()) return st;
    saveSetting(QStringLiteral("split"), QString::number(s.adjustSplits));
    saveSetting(QStringLiteral("dcurrent"), QString::number(s.noCurrentInHistory));
    return {};
}

}  // namespace data
