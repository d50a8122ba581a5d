#pragma once

#include <QDate>
#include <QString>

// Index quotes ("^DJ" symbols) read from the Google Finance quote page.
namespace quotes {

// The answer line (ten comma-separated fields in the CSV answer's order: symbol, date yyyymmdd,
// time in lower case, open, high, low, last, volume, "Indices", name) read from the page, or
// empty text when the page holds no quote. A date shown without a year takes the year that puts
// it on or before today.
QString googleQuoteLine(const QString& symbol, const QString& page, const QDate& today);

// A volume as the page shows it ("1,234,567", "123.45M", "1.5M", "2.1B", "850K") as a whole
// number text; empty when it holds no number.
QString googleVolume(const QString& shown);

}  // namespace quotes
