// What the current-quote and historical runs and their reports read from and mend in the
// database: the collector's and the symbol loop's statements, the bookkeeping tables read back
// for the report, and the history table's ranges.

#include "clsdata_internal.h"
#include "data/clsdata.h"
#include "data/errorlog.h"
#include "data/programdb.h"

namespace data {

namespace {

// The suffixes of the symbols the own quote server serves.
const char* const kOwnServerSuffixes[] = {".fi", ".gr", ".as", ".br", ".ls", ".st", ".pa", ".ax"};

// The last three characters, compared without case in the ASCII letters as LIKE '%.fi' would,
// in one test per row in place of eight pattern matches. The engine's look-up in the list is slow
// for a suffix that is not in it, which most symbols' are: a symbol whose third character from
// the end is no "." is settled by the GLOB before it. A Null symbol is in neither pass.
QString ownServerFilter(bool own) {
    QStringList suffixes;
    for (const char* suffix : kOwnServerSuffixes)
        suffixes << QLatin1Char('\'') + QLatin1String(suffix) + QLatin1Char('\'');
    const QString served = QStringLiteral(
                               "codeyahoo GLOB '*.?" /* no trigraph */
                               "?' AND substr(codeyahoo, -3) "
                               "COLLATE NOCASE IN (") +
                           suffixes.join(QStringLiteral(", ")) + QLatin1Char(')');
    return own ? QStringLiteral(" AND ") + served
               : QStringLiteral(" AND NOT (") + served + QLatin1Char(')');
}

QString listCondition(const ListChoice& choice) {
    if (choice.schedulerMode) return listColumn(choice.scheduledList) + QStringLiteral(" <> 0");
    if (choice.singleList) return listColumn(choice.currentList) + QStringLiteral(" <> 0");
    QStringList terms;
    for (int n = 1; n <= kListCount; ++n)
        if (choice.downloadFlags[static_cast<size_t>(n)])
            terms << listColumn(n) + QStringLiteral(" <> 0");
    // No ticked list reads no row.
    if (terms.isEmpty()) return QStringLiteral("0");
    return QLatin1Char('(') + terms.join(QStringLiteral(" OR ")) + QLatin1Char(')');
}

const char* tableOf(BookedTable table) {
    return table == BookedTable::NotFound ? "vervallen" : "verworpen";
}

// Reads one column of a table under the error dialog; a failed read leaves no rows.
[[nodiscard]] bool readColumn(platform::Database& db, const QString& sql, QStringList* out) {
    return runStep([&] {
        platform::Status st;
        const std::vector<platform::DbRow> rows = db.query(sql, {}, &st);
        out->clear();
        if (st.ok())
            for (const platform::DbRow& row : rows) *out << row.text(0);
        return st;
    });
}

bool historyHolds(const QString& condition) {
    platform::Database db;
    if (!openProgramDatabase(db).ok()) return false;
    platform::Status st;
    const std::vector<platform::DbRow> rows =
        db.query(QStringLiteral("SELECT COUNT(*) FROM history WHERE ") + condition, {}, &st);
    return st.ok() && !rows.empty() && rows.front().integer(0) > 0;
}

}  // namespace

// ---- the current-quote run ------------------------------------------------------------------

QString clsData::collectorQuery(CollectorPass pass, const ListChoice& choice) {
    switch (pass) {
        case CollectorPass::Again:
            return QStringLiteral("SELECT codeyahoo, naamyahoo FROM tbAgain");
        case CollectorPass::Again2:
            return QStringLiteral("SELECT codeyahoo, naamyahoo FROM tbAgain2");
        case CollectorPass::OwnServer:
        case CollectorPass::Regional:
            break;
    }
    QString condition = listCondition(choice);
    // A list number out of range has no column: the pass reads nothing.
    if (condition.startsWith(QLatin1Char(' '))) condition = QStringLiteral("0");
    return QStringLiteral("SELECT codeyahoo, naamyahoo FROM fondsen WHERE ") + condition +
           ownServerFilter(pass == CollectorPass::OwnServer);
}

platform::Status clsData::readCollectorRows(platform::Database& db, CollectorPass pass,
                                            const ListChoice& choice, std::vector<RunSymbol>* out) {
    out->clear();
    platform::Status st;
    if (!db.isOpen()) st = openProgramDatabase(db);
    if (!st.ok()) return st;
    // Read column by column: a pass can read thousands of rows.
    {
        platform::Statement rows = db.prepare(collectorQuery(pass, choice), &st);
        if (st.ok()) {
            while (rows.next()) {
                const QString symbol = rows.text(0).trimmed();  // Null reads as empty
                if (symbol.isEmpty()) {
                    writeLog(QStringLiteral("skipped a row without a symbol (name: ") +
                             logExcerpt(rows.text(1)) + QLatin1Char(')'));
                    continue;
                }
                RunSymbol row;
                row.symbol = symbol;
                row.name = rows.text(1);
                out->push_back(std::move(row));
            }
            st = rows.status();
        }
    }
    if (!st.ok()) db.close();
    return st;
}

platform::Status clsData::bookedSymbols(BookedTable table, QStringList* symbols) {
    platform::Status st;
    const std::vector<platform::DbRow> rows =
        db.query(QStringLiteral("SELECT codeyahoo FROM ") + QLatin1String(tableOf(table)), {}, &st);
    symbols->clear();
    if (!st.ok()) return st;
    for (const platform::DbRow& row : rows)
        if (!row.isNull(0)) *symbols << row.text(0);
    return st;
}

bool clsData::unbook(BookedTable table, const QString& symbol) {
    const QString sql = table == BookedTable::NotFound
                            ? QStringLiteral("DELETE FROM vervallen WHERE codeyahoo = ?")
                            : QStringLiteral("DELETE FROM verworpen WHERE codeyahoo = ?");
    return runStep([&] { return db.exec(sql, {symbol}); });
}

bool clsData::keepNotFound(const QString& symbol) {
    return runStep([&] {
        return db.exec(
            QStringLiteral("INSERT INTO vervallen (codeyahoo) SELECT ?1 WHERE NOT EXISTS "
                           "(SELECT 1 FROM vervallen WHERE codeyahoo = ?1)"),
            {symbol});
    });
}

// ---- the current download report ------------------------------------------------------------

bool clsData::readRenamedSymbols(QVector<QPair<QString, QString>>* renamed) {
    return runStep([&] {
        platform::Status st;
        const std::vector<platform::DbRow> rows = db.query(
            QStringLiteral("SELECT oldticker, newticker FROM newtickers ORDER BY oldticker"), {},
            &st);
        renamed->clear();
        if (st.ok())
            for (const platform::DbRow& row : rows) renamed->append({row.text(0), row.text(1)});
        return st;
    });
}

bool clsData::readNotFoundSymbols(QStringList* symbols) {
    return readColumn(db, QStringLiteral("SELECT codeyahoo FROM vervallen ORDER BY codeyahoo"),
                      symbols);
}

bool clsData::readNotDownloadedSymbols(QStringList* symbols) {
    return readColumn(db, QStringLiteral("SELECT ticker FROM nietgelukt ORDER BY ticker"), symbols);
}

bool clsData::readNotUpdatedSymbols(QStringList* symbols) {
    return readColumn(db, QStringLiteral("SELECT codeyahoo FROM verworpen ORDER BY codeyahoo"),
                      symbols);
}

// ---- the historical run -----------------------------------------------------------------------

bool clsData::historyHoldsFailed() {
    return historyHolds(QStringLiteral("nietgelukt <> 0 OR timeout <> 0"));
}

bool clsData::historyHoldsDownloaded() { return historyHolds(QStringLiteral("gelukt <> 0")); }

platform::Status clsData::historyRanges(platform::Database& db, HistoryFlag flag,
                                        std::vector<platform::DbRow>* rows) {
    const char* column = flag == HistoryFlag::Downloaded ? "gelukt"
                         : flag == HistoryFlag::Failed   ? "nietgelukt"
                                                         : "timeout";
    const QString sql = QStringLiteral(
                            "SELECT ticker, naam, startdatum, einddatum FROM history "
                            "WHERE %1 <> 0 ORDER BY rowid")
                            .arg(QLatin1String(column));
    platform::Status st;
    *rows = db.query(sql, {}, &st);
    if (!st.ok()) rows->clear();
    return st;
}

QString clsData::listSymbolsQuery(bool oneList, int listNumber,
                                  const std::array<bool, kListCount + 1>& flags) {
    const QString select = QStringLiteral("SELECT codeyahoo, naamyahoo FROM fondsen WHERE ");
    if (oneList) return select + listColumn(listNumber) + QStringLiteral(" <> 0");
    QStringList terms;
    for (int n = 1; n <= kListCount; ++n)
        if (flags[static_cast<size_t>(n)]) terms << listColumn(n) + QStringLiteral(" <> 0");
    // No ticked list reads no row (the window refuses to start so).
    if (terms.isEmpty()) return select + QStringLiteral("0");
    return select + terms.join(QStringLiteral(" OR "));
}

namespace {

// The rows of `sql` on a connection of its own; `ranges`: the rows carry a range to ask again.
platform::Status readRunSymbols(const QString& sql, bool ranges, std::vector<RunSymbol>* out) {
    out->clear();
    platform::Database db;
    platform::Status st = openProgramDatabase(db);
    if (!st.ok()) return st;
    const std::vector<platform::DbRow> found = db.query(sql, {}, &st);
    if (!st.ok()) return st;
    for (const platform::DbRow& r : found) {
        RunSymbol row;
        row.symbol = r.isNull(0) ? QString() : r.text(0).trimmed();
        row.name = r.isNull(1) ? QString() : r.text(1);
        if (ranges) {
            row.start = QDate::fromString(r.text(2).left(10), Qt::ISODate);
            row.end = QDate::fromString(r.text(3).left(10), Qt::ISODate);
        }
        out->push_back(row);
    }
    return st;
}

}  // namespace

platform::Status clsData::readListSymbols(bool oneList, int listNumber,
                                          const std::array<bool, kListCount + 1>& flags,
                                          std::vector<RunSymbol>* out) {
    return readRunSymbols(listSymbolsQuery(oneList, listNumber, flags), false, out);
}

platform::Status clsData::readFailedRanges(std::vector<RunSymbol>* out) {
    return readRunSymbols(
        QStringLiteral("SELECT ticker, naam, startdatum, einddatum FROM history WHERE gelukt = 0 "
                       "ORDER BY rowid"),
        true, out);
}

platform::Status clsData::dropDownloadedRanges(const QString& symbol, const QDate& start,
                                               const QDate& end) {
    return db.exec(QStringLiteral("DELETE FROM history WHERE ticker = ? AND gelukt <> 0 AND "
                                  "startdatum >= ? AND einddatum <= ?"),
                   {symbol, start.toString(Qt::ISODate), end.toString(Qt::ISODate)});
}

bool clsData::updateSettingsColumns(const QStringList& columns, const platform::DbParams& values) {
    platform::Database db;
    if (!runStep([&] { return openProgramDatabase(db); })) return false;
    if (!db.isOpen()) return true;  // ignored: nothing to write to
    QStringList sets;
    for (const QString& c : columns) sets << c + QStringLiteral(" = ?");
    const QString sql = QStringLiteral("UPDATE globaal SET ") + sets.join(QStringLiteral(", ")) +
                        QStringLiteral(" WHERE rowid = (SELECT min(rowid) FROM globaal)");
    return runStep([&] { return db.exec(sql, values); });
}

}  // namespace data
