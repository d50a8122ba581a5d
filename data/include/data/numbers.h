#pragma once

#include <QString>
#include <QStringView>

// Numbers read from texts of files, replies and settings, and written into files.
namespace data {

// The number a text begins with: blanks skipped, an optional sign, "." as the only decimal
// point, an optional exponent ("E" or "D"); 0 when the text does not begin with a number.
// "12.5abc" gives 12.5, "N/A" gives 0, " 1e3" gives 1000.
double leadingNumber(QStringView text);

// The leading number rounded to a whole number (halves to even); 0 when it does not fit.
int leadingWholeNumber(QStringView text);

// The number as the files write it: "." as decimal point, no grouping, no exponent, no
// trailing zeros ("1234567", "12.5").
QString decimalText(double value);

}  // namespace data
