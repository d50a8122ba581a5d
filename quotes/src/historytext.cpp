#include "historytext.h"

#include "data/globals.h"
#include "data/numbers.h"
#include "export/quotefiles.h"

namespace quotes::historytext {

namespace {

bool isAsciiDigit(QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; }

}  // namespace

bool isPlainDecimal(QStringView text) {
    bool digit = false, point = false;
    for (QChar c : text) {
        if (isAsciiDigit(c)) {
            digit = true;
        } else if (c == QLatin1Char('.') && !point) {
            point = true;
        } else {
            return false;
        }
    }
    return digit;
}

bool isZeroValue(QStringView text) {
    // One pass for the plain form "digits[.digits]" between blanks; anything else is read as
    // a number the long way.
    const char16_t* p = text.utf16();
    qsizetype i = 0, n = text.size();
    while (i < n && (p[i] == u' ' || p[i] == u'\t' || p[i] == u'\r' || p[i] == u'\n')) ++i;
    while (n > i &&
           (p[n - 1] == u' ' || p[n - 1] == u'\t' || p[n - 1] == u'\r' || p[n - 1] == u'\n'))
        --n;
    bool digit = false, point = false, nonZero = false;
    for (qsizetype k = i; k < n; ++k) {
        const char16_t c = p[k];
        if (c >= u'0' && c <= u'9') {
            digit = true;
            nonZero = nonZero || c != u'0';
        } else if (c == u'.' && !point) {
            point = true;
        } else {
            return data::leadingNumber(text) == 0.0;
        }
    }
    return digit ? !nonZero : data::leadingNumber(text) == 0.0;
}

QString wholeNumberText(QStringView text) {
    const QStringView t = text.trimmed();
    bool digitsOnly = !t.isEmpty();
    for (QChar c : t) digitsOnly = digitsOnly && isAsciiDigit(c);
    if (!digitsOnly) return xport::decimalText(data::leadingNumber(t));
    qsizetype first = 0;
    while (first + 1 < t.size() && t[first] == QLatin1Char('0')) ++first;
    return t.mid(first).toString();
}

bool bulkLinesWanted() {
    const data::Globals& g = data::g();
    return g.usePrn || g.useAmibroker || g.useEasyCharts || g.useVision || g.useVikingen;
}

bool keepsZeroVolume(const QString& symbol) {
    const QString upper = symbol.toUpper();
    return symbol.startsWith(QLatin1Char('^')) || upper == QLatin1String("OMXS30.ST") ||
           upper.contains(QLatin1String("=X"));
}

}  // namespace quotes::historytext
