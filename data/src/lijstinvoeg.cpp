#include "data/lijstinvoeg.h"

#include "data/clsdata.h"
#include "data/errorlog.h"
#include "data/programdb.h"
#include "platform/events.h"

namespace data {

using platform::Status;

Lijstinvoeg::Lijstinvoeg() { openStatus_ = openProgramDatabase(db_); }

Status Lijstinvoeg::downloaden(const QString& symbol, bool flag, const QString& column) {
    if (symbol.isEmpty()) return {};
    const int list = listNumberOfColumn(column);
    if (list == 0)
        return Status::error(platform::err::kDatabase,
                             QStringLiteral("There is no list column ") + column);
    platform::BusyCursor busy;
    runStep([&] {
        return db_.exec(
            QStringLiteral("UPDATE fondsen SET %1 = ? WHERE codeyahoo = ?").arg(listColumn(list)),
            {flag, symbol});
    });
    return {};
}

void Lijstinvoeg::remove(const QString& symbol) {
    db_.exec(QStringLiteral("DELETE FROM fondsen WHERE codeyahoo = ?"), {symbol});
}

}  // namespace data
