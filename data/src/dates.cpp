#include "data/dates.h"

#include "platform/clock.h"

namespace data {

int expandTwoDigitYear(int yy) { return expandTwoDigitYear(yy, platform::today().year()); }

int expandTwoDigitYear(int yy, int currentYear) {
    if (yy < 0 || yy > 99) return yy;
    const int century = currentYear - currentYear % 100;
    return yy <= currentYear % 100 + 1 ? century + yy : century - 100 + yy;
}

qint32 dateNumber(const QDate& date) {
    if (!date.isValid()) return 0;
    return date.year() * 10000 + date.month() * 100 + date.day();
}

QDate dateOfNumber(qint32 yyyymmdd) {
    return QDate(yyyymmdd / 10000, yyyymmdd / 100 % 100, yyyymmdd % 100);
}

QString dateText(const QDate& date) {
    if (!date.isValid()) return QString();
    // Written digit by digit: the history decoders call this once per day of long answers,
    // where a formatted conversion would cost more than the rest of the line.
    QString text(8, QLatin1Char('0'));
    const int year = date.year(), month = date.month(), day = date.day();
    const int digits[] = {year / 1000 % 10, year / 100 % 10, year / 10 % 10, year % 10,
                          month / 10,       month % 10,      day / 10,       day % 10};
    for (int i = 0; i < 8; ++i) text[i] = QLatin1Char(static_cast<char>('0' + digits[i]));
    return text;
}

}  // namespace data
