#include "lists/clslijst.h"

#include "data/clsdata.h"
#include "data/errorlog.h"
#include "data/programdb.h"
#include "data/symboltable.h"
#include "platform/events.h"

namespace lists {

using platform::Status;

namespace {

void logFailure(const QString& what, const Status& st) {
    data::writeLog(what + QStringLiteral(": ") + st.toString());
}

bool isIndexSymbol(const QString& symbol) {
    return symbol.startsWith(QLatin1Char('^')) || symbol.toUpper() == QStringLiteral("OMXS30.ST");
}

}  // namespace

clslijst::clslijst() { openStatus_ = data::openProgramDatabase(db_); }

QString clslijst::downloaden(const QString& ticker, bool wel, int lijst) {
    if (ticker.isEmpty()) return {};
    const QString column = data::listColumn(lijst);
    if (column.isEmpty()) {
        data::writeLog(
            QStringLiteral("list %1 does not exist: %2 not changed").arg(lijst).arg(ticker));
        return {};
    }
    platform::BusyCursor busy;
    Status st;
    // Symbols compare without letter case; only the first row found changes.
    const std::optional<data::SymbolRowId> row = data::firstRowOfSymbol(db_, ticker, &st);
    if (!st.ok()) {
        logFailure(QStringLiteral("list flag of ") + ticker + QStringLiteral(" not read"), st);
        return {};
    }
    if (!row) return {};
    st = data::setListOfRow(db_, lijst, row->rowId, wel);
    if (!st.ok()) {
        logFailure(QStringLiteral("list flag of ") + ticker + QStringLiteral(" not set"), st);
        return {};
    }
    return row->name;
}

void clslijst::addtodatabase1(const QString& ticker, const QString& fondsnaam,
                              const QString& marktnummer) {
    bool isNumber = false;
    const qint64 market = marktnummer.trimmed().toLongLong(&isNumber);
    if (ticker.trimmed().isEmpty() || !isNumber) {
        data::writeLog(
            QStringLiteral("symbol '%1' of market '%2' not added").arg(ticker, marktnummer));
        return;
    }
    const QString type =
        isIndexSymbol(ticker) ? QStringLiteral("Indices") : QStringLiteral("Stock");
    const Status st = data::insertSymbol(db_, ticker, fondsnaam, market, type);
    if (!st.ok()) logFailure(QStringLiteral("symbol ") + ticker + QStringLiteral(" not added"), st);
}

void clslijst::leegLijsten(int nummer) {
    if (data::listColumn(nummer).isEmpty()) {
        data::writeLog(QStringLiteral("list %1 does not exist: nothing emptied").arg(nummer));
        return;
    }
    const Status st = data::emptyList(db_, nummer);
    if (!st.ok()) logFailure(QStringLiteral("list %1 not emptied").arg(nummer), st);
}

}  // namespace lists
