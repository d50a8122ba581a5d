#include "data/clsdata.h"
#include "data/globals.h"
#include "data/symbols.h"
#include "platform/dialogs.h"
#include "platform/events.h"
#include "platform/textfile.h"

namespace data {

using platform::DbRow;
using platform::Status;

namespace {

// The columns of the query below.
enum Column { kMarket = 0, kSymbol = 1, kName = 2 };

// One field of an export line; a column name the export does not know gives an empty field.
QString exportField(const QString& column, const DbRow& row) {
    if (column == QStringLiteral("Market")) return row.text(kMarket);
    if (column == QStringLiteral("Symbol")) return row.text(kSymbol);
    if (column == QStringLiteral("Name")) {
        const QString symbol = row.text(kSymbol);
        QString name = indexName(symbol);
        if (name.isEmpty()) name = row.text(kName);  // a missing name gives an empty field
        return name.remove(QLatin1Char(','));
    }
    return {};
}

}  // namespace

Status clsData::Export(const QString& bestandsnaam, int lijst, const QStringList& formaat,
                       const StatusText& statusBar) {
    const QString column = listColumn(lijst);
    if (column.isEmpty())
        return Status::error(platform::err::kDatabase,
                             QStringLiteral("There is no list %1").arg(lijst));
    if (bestandsnaam.trimmed().isEmpty())
        return Status::error(platform::err::kBadFileName, QStringLiteral("No file name"));
    platform::yieldEvents();

    // The symbols of the list whose market has a row: one without is neither written nor
    // counted.
    Status st;
    const auto rows = db.query(
        QStringLiteral("SELECT markt.Market, fondsen.codeyahoo, fondsen.naamyahoo FROM fondsen "
                       "JOIN markt ON markt.id = fondsen.marktid WHERE fondsen.%1 <> 0 "
                       "ORDER BY fondsen.rowid")
            .arg(column),
        {}, &st);
    if (!st.ok()) return st;
    if (rows.empty()) {
        platform::msgBox(
            QStringLiteral("List ") + QString::number(lijst) + QStringLiteral(" is empty"),
            platform::Buttons::Ok, platform::Icon::None, g().appTitle);
        return {};
    }

    const QString total = QString::number(rows.size());
    QStringList lines;
    lines.reserve(static_cast<qsizetype>(rows.size()));
    for (size_t n = 0; n < rows.size(); ++n) {
        platform::yieldEvents();
        if (statusBar)
            statusBar(QStringLiteral("Exporting ") + QString::number(n + 1) +
                      QStringLiteral(" of ") + total);
        QStringList fields;
        for (const QString& c : formaat) fields << exportField(c, rows[n]);
        lines << fields.join(QLatin1Char(','));
    }
    // Written whole beside the old file, so a failure leaves an existing file as it was.
    st = platform::replaceFileLines(bestandsnaam, lines);
    if (!st.ok()) return st;
    if (statusBar) statusBar(total + QStringLiteral(" Exported"));
    return {};
}

}  // namespace data
