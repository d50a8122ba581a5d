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
    Status last;
    const bool goOn = runStep([&] {
        last = db_.exec(
            QStringLiteral("UPDATE fondsen SET %1 = ? WHERE codeyahoo = ?").arg(listColumn(list)),
            {flag, symbol});
        return last;
    });
    // After Ignore the user chose to go on as if it was stored; after Abort the caller learns
    // the flag was not stored (the dialog has already shown why).
    return goOn ? Status() : last;
}

void Lijstinvoeg::remove(const QString& symbol) {
    // A failure is skipped: the row stays, and nothing the user made is lost.
    (void)db_.exec(QStringLiteral("DELETE FROM fondsen WHERE codeyahoo = ?"), {symbol});
}

}  // namespace data
