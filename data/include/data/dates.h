#pragma once

#include <QDate>
#include <QString>

// Dates as the export files and replies write them.
namespace data {

// A two-digit year (0 to 99) as a full year. Files and replies that carry two digits are read
// relative to today's date (platform::today()): up to one year past the current year's two
// digits the year lies in the current century, above that in the century before. In 2026,
// 00 to 27 are 2000 to 2027 and 28 to 99 are 1928 to 1999. Any other value is returned as it is.
int expandTwoDigitYear(int yy);
// The same rule for a given current year; loops over many lines read today's year once.
int expandTwoDigitYear(int yy, int currentYear);

// A date as the number yyyymmdd (14 December 2026 is 20261214), the form in which the run
// files and the writers compare days; 0 for an invalid date.
qint32 dateNumber(const QDate& date);
// The date a yyyymmdd number names; invalid when it names none.
QDate dateOfNumber(qint32 yyyymmdd);
// A date as the eight-digit text "yyyymmdd" of the quote lines; empty for an invalid date.
QString dateText(const QDate& date);

}  // namespace data
