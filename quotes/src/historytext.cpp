/*
 * Shared field checks for the history decoders: whether a price or volume text is a plain decimal,
 * whether it is zero, how a volume becomes a whole-number text, which field of a day is unusable,
 * and whether a date falls outside the asked range or after tomorrow. The date check reads today
 * once per DateLimits, so dateRefusal reads it on every call. The rest log remote text in short
 * form or read the program settings.
 */
#include "historytext.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "data/dates.h"
#include "data/errorlog.h"
#include "data/globals.h"
#include "data/numbers.h"
#include "platform/clock.h"

namespace quotes::historytext {

namespace {

// Only ASCII '0' to '9' count, so other Unicode digits that QChar::isDigit would accept are
// refused.
bool isAsciiDigit(QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; }

}  // namespace

// Leading or trailing blanks, signs and a second '.' make the text fail; "12." and ".5" pass,
// while "", "." and ".." fail because no digit was seen.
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

// "0.00" gives true and "0.01" false in the fast pass; only texts with a sign, exponent or other
// character reach leadingNumber.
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
            // The fallback reads the whole untrimmed text, not just the trimmed part.
            return data::leadingNumber(text) == 0.0;
        }
    }
    // A text of only blanks, or only ".", has no digit and also goes to leadingNumber.
    return digit ? !nonZero : data::leadingNumber(text) == 0.0;
}

// "007" gives "7", and "000" gives "0" because the loop keeps the last character; "  " gives "0"
// like an empty text.
QString wholeNumberText(QStringView text) {
    const QStringView t = text.trimmed();
    if (t.isEmpty()) return QStringLiteral("0");
    if (t.size() > kMaxFieldChars || !isPlainDecimal(t)) return {};
    if (!t.contains(QLatin1Char('.'))) {
        qsizetype first = 0;
        while (first + 1 < t.size() && t[first] == QLatin1Char('0')) ++first;
        return t.mid(first).toString();
    }
    // A fraction of a share: rounded, unless the number is beyond what the rounding can hold.
    if (data::leadingNumber(t) >= 2147483647.0) return {};
    return QString::number(data::leadingWholeNumber(t));
}

const char* faultyField(QStringView open, QStringView high, QStringView low, QStringView close,
                        QStringView volume) {
    const std::pair<const char*, QStringView> prices[] = {
        {"open", open}, {"high", high}, {"low", low}, {"close", close}};
    // Fields are tried in the order open, high, low, close, so the first bad one is named.
    for (const auto& [name, value] : prices)
        if (value.size() > kMaxFieldChars || !isPlainDecimal(value)) return name;
    // The volume must be pure digits with no point, so a null text from wholeNumberText is
    // reported as "volume".
    const bool whole = !volume.isEmpty() && volume.size() <= kMaxFieldChars &&
                       std::all_of(volume.begin(), volume.end(), isAsciiDigit);
    return whole ? nullptr : "volume";
}

// An invalid bound becomes the extreme qint32 value, so that side never refuses a date.
DateLimits::DateLimits(const QDate& from, const QDate& to)
    : from_(from.isValid() ? data::dateNumber(from) : std::numeric_limits<qint32>::min()),
      to_(to.isValid() ? data::dateNumber(to) : std::numeric_limits<qint32>::max()),
      tomorrow_(data::dateNumber(platform::today().addDays(1))) {}

const char* dateRefusal(qint32 date, const QDate& from, const QDate& to) {
    return DateLimits(from, to).refusal(date);
}

QString loggedText(QStringView text) { return data::logExcerpt(text); }

bool bulkLinesWanted() {
    const data::Settings& g = data::settings();
    return g.usePrn || g.useAmibroker || g.useEasyCharts || g.useVision || g.useVikingen;
}

// The '^' test needs no case; the other two compare against the upper-cased symbol, so "omxs30.st"
// and "eur=x" match too.
bool keepsZeroVolume(const QString& symbol) {
    const QString upper = symbol.toUpper();
    return symbol.startsWith(QLatin1Char('^')) || upper == QLatin1String("OMXS30.ST") ||
           upper.contains(QLatin1String("=X"));
}

}  // namespace quotes::historytext
