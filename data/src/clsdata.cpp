#include "data/clsdata.h"

#include <array>

#include "clsdata_internal.h"
#include "data/errorlog.h"
#include "data/programdb.h"

namespace data {

using platform::Database;
using platform::DbParams;
using platform::Status;

namespace {

const std::array<const char*, 16> kListColumns = {
    "list1", "list2",  "list3",  "list4",  "list5",  "list6",  "list7",  "list8",
    "list9", "list10", "list11", "list12", "list13", "list14", "list15", "list16"};

// The symbol columns whose length the schema enforces; a longer symbol would make the statement
// fail in the middle of a run, so it is left out with a log line instead.
struct ColumnLimit {
    const char* table;
    int maxLength;
};
const ColumnLimit kSymbolLimits[] = {
    {"verworpen", 25},
    {"tbAgain", 75},
    {"tbAgain2", 75},
    {"ddetickers", 75},
};

}  // namespace

QString listColumn(int n) {
    if (n < 1 || n > static_cast<int>(kListColumns.size())) return {};
    return QString::fromLatin1(kListColumns[static_cast<size_t>(n - 1)]);
}

int listNumberOfColumn(const QString& column) {
    for (size_t i = 0; i < kListColumns.size(); ++i)
        if (column.compare(QLatin1String(kListColumns[i]), Qt::CaseInsensitive) == 0)
            return static_cast<int>(i) + 1;
    return 0;
}

namespace clsdata_detail {

int execChanged(Database& db, const QString& sql, const DbParams& params, Status* status) {
    Status st = db.exec(sql, params);
    if (status) *status = st;
    // After a failed statement the engine still reports the count of the one before.
    return st.ok() ? db.changes() : 0;
}

bool runChanged(Database& db, const QString& sql, const DbParams& params, int* changed) {
    int n = 0;
    bool goOn = runStep([&] {
        Status st;
        n = execChanged(db, sql, params, &st);
        return st;
    });
    if (changed) *changed = n;
    return goOn;
}

QString isoDate(const QDate& date) { return date.toString(Qt::ISODate); }

QDate dateOf(const QString& iso) { return QDate::fromString(iso.left(10), Qt::ISODate); }

}  // namespace clsdata_detail

clsData::clsData() {
    // Ignore and Abort both leave the instance without a connection; its statements then fail
    // into their own handling.
    (void)runStep([&] { return openProgramDatabase(db); });
}

bool clsData::fitsColumn(const QString& table, const QString& symbol) const {
    for (const ColumnLimit& limit : kSymbolLimits) {
        if (table.compare(QLatin1String(limit.table), Qt::CaseInsensitive) != 0) continue;
        if (symbol.size() <= limit.maxLength) return true;
        writeLog(QStringLiteral("symbol longer than %1 characters not stored in %2: %3")
                     .arg(limit.maxLength)
                     .arg(table, symbol));
        return false;
    }
    return true;
}

}  // namespace data
