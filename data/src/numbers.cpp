#include "data/numbers.h"

#include <QString>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

namespace data {

namespace {

bool isBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }
bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Collects the characters of the number (blanks skipped, as the old reader skipped them)
// into `digits`; false when the text does not begin with a number.
template <typename Sink>
bool scanNumber(QStringView text, Sink&& put) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    auto skipBlanks = [&] {
        while (i < n && isBlank(text[i].unicode())) ++i;
    };
    auto takeDigits = [&] {
        qsizetype count = 0;
        for (skipBlanks(); i < n && isDigit(text[i].unicode()); skipBlanks()) {
            put(static_cast<char>(text[i].unicode()));
            ++i;
            ++count;
        }
        return count;
    };
    skipBlanks();
    if (i < n && text[i] == u'-') put('-');
    if (i < n && (text[i] == u'-' || text[i] == u'+')) ++i;
    qsizetype mantissa = takeDigits();
    if (i < n && text[i] == u'.') {
        put('.');
        ++i;
        mantissa += takeDigits();
    }
    if (mantissa == 0) return false;
    if (i < n && (text[i] == u'e' || text[i] == u'E' || text[i] == u'd' || text[i] == u'D')) {
        // The exponent counts only with digits: a bare "E" is not part of the number.
        qsizetype j = i + 1;
        while (j < n && isBlank(text[j].unicode())) ++j;
        if (j < n && (text[j] == u'-' || text[j] == u'+')) ++j;
        while (j < n && isBlank(text[j].unicode())) ++j;
        if (j < n && isDigit(text[j].unicode())) {
            put('e');
            ++i;
            skipBlanks();
            if (text[i] == u'-') put('-');
            if (text[i] == u'-' || text[i] == u'+') ++i;
            takeDigits();
        }
    }
    return true;
}

// The common price and volume texts ("12.34", "1234567") read directly: digits with at most
// one point and nothing after them that could continue the number. Exact: both parts are
// whole numbers below 2^53, and one division rounds correctly.
bool plainDecimal(QStringView text, double* value) {
    static constexpr double kPowers[] = {1,   10,  100,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    // Digits and at most one point: a longer text has more than 15 digits.
    const qsizetype n = text.size();
    if (n == 0 || n > 16) return false;
    const char16_t* p = text.utf16();
    const char16_t* const end = p + n;
    // The whole part, then the fraction: a loop each, so that no digit asks about the point.
    quint64 mantissa = 0;
    unsigned d;
    for (; p != end && (d = static_cast<unsigned>(*p) - u'0') < 10; ++p)
        mantissa = mantissa * 10 + d;
    if (p == end) {
        if (n > 15) return false;
        *value = static_cast<double>(mantissa);
        return true;
    }
    if (*p != u'.' || n == 1) return false;  // n - 1 digits remain: at most 15
    const char16_t* const fraction = ++p;
    for (; p != end; ++p) {
        d = static_cast<unsigned>(*p) - u'0';
        if (d >= 10) return false;
        mantissa = mantissa * 10 + d;
    }
    *value = static_cast<double>(mantissa) / kPowers[end - fraction];
    return true;
}

// Texts other than plain decimals. Apart from the plain path, so that the common call sets up
// none of this.
[[gnu::noinline]] double otherNumber(QStringView text) {
    // Short texts are collected on the stack; from_chars never follows the locale's decimal
    // comma.
    char small[64];
    size_t size = 0;
    std::string large;
    const bool found = scanNumber(text, [&](char c) {
        if (size < sizeof small)
            small[size] = c;
        else {
            if (large.empty()) large.assign(small, size);
            large += c;
        }
        ++size;
    });
    if (!found) return 0.0;
    const char* begin = large.empty() ? small : large.data();
    double value = 0.0;
    const auto result = std::from_chars(begin, begin + size, value);
    if (result.ec != std::errc()) return 0.0;
    return std::isfinite(value) ? value : 0.0;
}

}  // namespace

double leadingNumber(QStringView text) {
    double plain;
    if (plainDecimal(text, &plain)) return plain;
    return otherNumber(text);
}

int leadingWholeNumber(QStringView text) {
    // Plain digits, as dates come, need no floating point.
    if (!text.isEmpty() && text.size() <= 9) {
        int v = 0;
        bool digits = true;
        for (QChar c : text) {
            if (!isDigit(c.unicode())) {
                digits = false;
                break;
            }
            v = v * 10 + (c.unicode() - u'0');
        }
        if (digits) return v;
    }
    const double d = std::nearbyint(leadingNumber(text));
    if (d > std::numeric_limits<int>::max() || d < std::numeric_limits<int>::min()) return 0;
    return static_cast<int>(d);
}

QString decimalText(double value) {
    if (!std::isfinite(value) || value == 0.0) return QStringLiteral("0");
    // Every quote of a run passes here several times: the digits are made without the locale
    // machinery, rounded exactly as a fixed ten-decimal text.
    char digits[400];
    std::to_chars_result made;
    if (value == std::trunc(value) && std::fabs(value) < 1e15)
        made = std::to_chars(digits, digits + sizeof digits, static_cast<qint64>(value));
    else
        made = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 10);
    if (made.ec != std::errc()) return QString::number(value, 'f', 10);
    std::string_view text(digits, static_cast<size_t>(made.ptr - digits));
    if (text.find('.') != std::string_view::npos) {
        while (text.back() == '0') text.remove_suffix(1);
        if (text.back() == '.') text.remove_suffix(1);
    }
    if (text == "-0") return QStringLiteral("0");
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace data
