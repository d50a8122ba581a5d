#include "quotes/googlequote.h"

#include <QRegularExpression>
#include <QStringList>
#include <cmath>

#include "data/dates.h"
#include "data/numbers.h"
#include "pagetext.h"

namespace quotes {

namespace {

using pagetext::instr;

// The text from position p up to, not including, position q (both 1-based); false when the
// positions do not make a piece.
bool mid(const QString& page, int p, int q, QString* out) {
    if (p < 1 || q < p || q - 1 > page.size()) return false;
    *out = page.mid(p - 1, q - p);
    return true;
}

// The quote's date and time: today with the real-time marker, else the day shown near the close.
void readDateAndTime(const QString& page, const QDate& today, QString* date, QString* time) {
    int p = instr(page, 1, QStringLiteral("Real-time"));
    if (p > 100) {
        p = instr(page, p, QStringLiteral(">"));
        if (p > 0) mid(page, p + 2, instr(page, p + 2, QStringLiteral(" ")), time);
        *date = data::dateText(today);
        return;
    }
    QString t;
    p = instr(page, 1, QStringLiteral("class=nwp"));
    if (p > 0) {
        p = instr(page, p, QStringLiteral(">"));
        if (p > 0) mid(page, p + 2, instr(page, p + 2, QStringLiteral("-")) - 1, &t);
    }
    const int month = pagetext::monthNumber(QStringView(t).left(3));
    const QString dayText = t.mid(3).remove(QLatin1Char(' '));
    const int day = dayText.toInt();
    QDate d(today.year(), month, day);
    if (month > 0 && d.isValid()) {
        if (d > today) d = QDate(today.year() - 1, month, day);
        if (d.isValid()) {
            *date = data::dateText(d);
            return;
        }
    }
    // Unreadable: the reply line then carries a date that is counted as no quote.
    *date = QString::number(today.year()) + t.remove(QLatin1Char(' '));
}

// Follows `count` ">" from p and returns the position after the last one; 0 when one is missing.
int afterTags(const QString& page, int p, int count) {
    for (int i = 0; i < count; ++i) {
        p = instr(page, p, QStringLiteral(">"));
        if (p == 0) return 0;
        p += 1;
    }
    return p;
}

}  // namespace

QString googleVolume(const QString& shown) {
    QString t = shown.trimmed();
    t.remove(QLatin1Char(','));
    double factor = 1;
    const QChar unit = t.isEmpty() ? QChar() : t.back().toUpper();
    if (unit == QLatin1Char('K')) factor = 1e3;
    if (unit == QLatin1Char('M')) factor = 1e6;
    if (unit == QLatin1Char('B')) factor = 1e9;
    if (factor == 1) t.remove(QLatin1Char('.'));  // a dot without a unit groups thousands
    if (t.isEmpty() || !(t[0].isDigit() || t[0] == QLatin1Char('.'))) return {};
    return QString::number(std::llround(data::leadingNumber(t) * factor));
}

QString googleQuoteLine(const QString& symbol, const QString& page, const QDate& today) {
    QString date, time, last, low, high, open, volume, name;
    readDateAndTime(page, today, &date, &time);

    int p = instr(page, 1, QStringLiteral("class=\"pr")) + 2;
    if (p < 10) return {};
    p = afterTags(page, p, 2);
    if (p == 0 || !mid(page, p, instr(page, p, QStringLiteral("<")), &last)) return {};

    p = instr(page, 1, QStringLiteral("range")) + 2;
    if (p < 10) return {};
    p = afterTags(page, p, 3);
    int q = instr(page, p, QStringLiteral(" "));
    if (p == 0 || !mid(page, p, q, &low)) return {};
    p = q + 3;  // past " - "
    if (!mid(page, p, instr(page, p, QStringLiteral("<")) - 1, &high)) return {};

    p = instr(page, p, QStringLiteral("Open")) + 2;
    if (p < 10) return {};
    p = afterTags(page, p, 2);
    if (p == 0 || !mid(page, p, instr(page, p, QStringLiteral("<")) - 1, &open)) return {};

    const int vol = instr(page, p, QStringLiteral("Vol."));
    p = vol > 0 ? afterTags(page, vol + 2, 2) : 0;
    if (p > 0 && mid(page, p, instr(page, p, QStringLiteral("<")) - 1, &volume))
        volume = googleVolume(volume);

    p = instr(page, 1, QStringLiteral("var _companyName")) + 2;
    if (p < 10) return {};
    p = instr(page, p, QStringLiteral("'")) + 1;
    if (p == 1 || !mid(page, p, instr(page, p, QStringLiteral("'")), &name)) return {};

    QStringList fields{
        symbol, date, time.toLower(), open, high, low, last, volume, QStringLiteral("Indices"),
        name};
    // Nothing from the page may add a field, a line or the other delimiter to the answer.
    for (int i = 1; i < fields.size(); ++i)
        fields[i].remove(QRegularExpression(QStringLiteral("[,;\\r\\n]")));
    return fields.join(QLatin1Char(','));
}

}  // namespace quotes
