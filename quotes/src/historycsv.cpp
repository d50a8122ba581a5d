#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "data/dates.h"
#include "data/errorlog.h"
#include "data/globals.h"
#include "data/numbers.h"
#include "historytext.h"
#include "pagetext.h"
#include "platform/clock.h"
#include "platform/events.h"
#include "quotes/historydecode.h"

namespace quotes {

namespace ht = historytext;

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// The fields of a line without copying them; more than seven are counted, not kept.
struct Fields {
    std::array<QStringView, 7> at;
    int count = 0;
};

// One pass over the line's characters: the answers are long, and a search call per field
// would cost more than the reading.
Fields splitFields(QStringView line) {
    Fields out;
    const char16_t* p = line.utf16();
    const qsizetype n = line.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i <= n; ++i) {
        if (i < n && p[i] != u',') continue;
        if (out.count < static_cast<int>(out.at.size()))
            out.at[out.count] = QStringView(p + start, i - start);
        ++out.count;
        start = i + 1;
    }
    return out;
}

bool isBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// Blanks off both ends; most fields have none, so the common case stays a test of two ends.
QStringView trimmedView(QStringView t) {
    const char16_t* p = t.utf16();
    qsizetype b = 0, e = t.size();
    while (b < e && isBlank(p[b])) ++b;
    while (e > b && isBlank(p[e - 1])) --e;
    return QStringView(p + b, e - b);
}

// A price or volume field read once for every check the day asks of it.
struct Value {
    QStringView text;      // without blanks at the ends
    bool plain = false;    // digits with at most one point, at least one digit
    bool nonZero = false;  // plain, with a digit other than 0
    bool point = false;
};

Q_ALWAYS_INLINE Value readValue(QStringView field) {
    Value v;
    v.text = trimmedView(field);
    const char16_t* p = v.text.utf16();
    bool digit = false;
    for (qsizetype i = 0; i < v.text.size(); ++i) {
        const char16_t c = p[i];
        if (c >= u'0' && c <= u'9') {
            digit = true;
            v.nonZero = v.nonZero || c != u'0';
        } else if (c == u'.' && !v.point) {
            v.point = true;
        } else {
            v.nonZero = false;
            return v;
        }
    }
    v.plain = digit;
    return v;
}

// historytext::isZeroValue, without reading a plain value again.
bool isZero(const Value& v) { return v.plain ? !v.nonZero : ht::isZeroValue(v.text); }

// A price historytext::faultyField would let through.
bool fitPrice(const Value& v) { return v.plain && v.text.size() <= ht::kMaxFieldChars; }

// Whether the adjusted close, its line ends left out, reads as the close: the common case,
// checked without making a text of it.
bool sameAsClose(QStringView close, QStringView adjusted) {
    qsizetype k = 0;
    for (QChar c : adjusted) {
        if (c == u'\n' || c == u'\r') continue;
        if (k == close.size() || close[k] != c) return false;
        ++k;
    }
    return k == close.size();
}

bool holdsDash(QStringView t) {
    const char16_t* p = t.utf16();
    for (qsizetype i = 0; i < t.size(); ++i)
        if (p[i] == u'-') return true;
    return false;
}

// One line read from its end back to the LF before it, in one pass: where its fields lie and
// what their characters are, so that the plain prices and volumes need no second reading.
struct LineScan {
    enum Seen : unsigned {
        Digit = 1,
        NonZero = 2,
        Point = 4,
        SecondPoint = 8,
        Other = 16,
        Break = 32  // a comma or LF
    };
    // Lines with more commas than this are split again the slow way.
    static constexpr int kTracked = 8;

    qsizetype lf = -1;  // the LF before the line, or -1
    QStringView line;
    Fields fields;
    bool known = false;  // whether seen[] holds the first fields' characters
    // seen[] is worked out for the prices and the volume alone: no one asks about the others.
    static constexpr int kFirstValue = 1, kLastValue = 5;
    std::array<unsigned, 7> seen{};

#if defined(__SSE2__)
    // A day's line is some 60 characters: the 64 before its end nearly always hold it and the
    // LF before it, and are read sixteen at a time.
    static constexpr int kWindow = 64;

    static quint64 above(int bit) { return bit >= 64 ? 0 : ~quint64(0) << bit; }

    // False when the window holds no LF: the line is longer, and read the plain way.
    bool scanWindow(QStringView text, qsizetype end) {
        const char16_t* w = text.utf16() + end - kWindow;
        quint64 lfs = 0, commas = 0, digits = 0, zeros = 0, points = 0;
        const __m128i lineFeed = _mm_set1_epi8('\n'), comma = _mm_set1_epi8(','),
                      point = _mm_set1_epi8('.'), zero = _mm_set1_epi8('0'),
                      nine = _mm_set1_epi8(9);
        for (int b = 0; b < kWindow / 16; ++b) {
            const auto* at = reinterpret_cast<const __m128i*>(w + 16 * b);
            // Characters beyond Latin-1 become 0 or 255: neither is one of those looked for.
            const __m128i c = _mm_packus_epi16(_mm_loadu_si128(at), _mm_loadu_si128(at + 1));
            const __m128i fromZero = _mm_sub_epi8(c, zero);
            const __m128i digit = _mm_cmpeq_epi8(_mm_min_epu8(fromZero, nine), fromZero);
            auto bits = [&](__m128i m) {
                return quint64(static_cast<unsigned>(_mm_movemask_epi8(m))) << (16 * b);
            };
            lfs |= bits(_mm_cmpeq_epi8(c, lineFeed));
            commas |= bits(_mm_cmpeq_epi8(c, comma));
            digits |= bits(digit);
            zeros |= bits(_mm_cmpeq_epi8(c, zero));
            points |= bits(_mm_cmpeq_epi8(c, point));
        }
        if (lfs == 0) return false;
        const int first = 64 - std::countl_zero(lfs);  // the line's first character
        const qsizetype start = end - kWindow + first;
        lf = start - 1;
        line = text.mid(start, end - start);
        known = true;
        quint64 rest = commas & above(first);
        int k = 0;
        // The bit of a field's first character and of the comma after it; past the window both
        // wrap to 0, so that their difference still marks the field's characters.
        quint64 fromBit = 0;
        for (int from = first;; ++k) {
            const int to = rest ? std::countr_zero(rest) : kWindow;
            const quint64 toBit = rest & (0 - rest);
            if (k < static_cast<int>(fields.at.size()))
                fields.at[k] = QStringView(w + from, to - from);
            if (k >= kFirstValue && k <= kLastValue) {
                const quint64 in = toBit - fromBit, pointsIn = points & in;
                seen[k] = ((digits & in) ? Digit : 0u) | ((digits & ~zeros & in) ? NonZero : 0u) |
                          (pointsIn ? Point : 0u) |
                          ((pointsIn & (pointsIn - 1)) ? SecondPoint : 0u) |
                          ((~(digits | points) & in) ? Other : 0u);
            }
            if (rest == 0) break;
            rest &= rest - 1;
            from = to + 1;
            fromBit = toBit << 1;
        }
        fields.count = k + 1;
        return true;
    }
#endif

    // What each ASCII character tells.
    static constexpr std::array<unsigned char, 128> kKinds = [] {
        std::array<unsigned char, 128> k{};
        for (unsigned c = 0; c < 128; ++c) k[c] = Other;
        for (unsigned c = '1'; c <= '9'; ++c) k[c] = Digit | NonZero;
        k['0'] = Digit;
        k['.'] = Point;
        k[','] = Break;
        k['\n'] = Break;
        return k;
    }();

    LineScan(QStringView text, qsizetype end) {
        const char16_t* p = text.utf16();
#if defined(__SSE2__)
        if (end >= kWindow && scanWindow(text, end)) return;
#endif
        std::array<qsizetype, kTracked> commaAt;  // from the line's end
        std::array<unsigned, kTracked> seenAfter;
        int commas = 0;
        unsigned now = 0;
        qsizetype i = end;
        for (; i > 0; --i) {
            const char16_t c = p[i - 1];
            const unsigned kind = c < 128 ? kKinds[c] : unsigned(Other);
            if (kind & Break) {
                if (c == u'\n') break;
                if (commas < kTracked) {
                    commaAt[commas] = i - 1;
                    seenAfter[commas] = now;
                }
                ++commas;
                now = 0;
                continue;
            }
            // A point seen before makes this one the second.
            now |= kind | ((now & kind & Point) << 1);
        }
        lf = i - 1;
        line = text.mid(i, end - i);
        if (commas >= kTracked) {
            fields = splitFields(line);
            return;
        }
        known = true;
        fields.count = commas + 1;
        // Field k lies after comma commas - k (counted from the end), before comma commas - k - 1.
        for (int k = 0; k < fields.count && k < static_cast<int>(fields.at.size()); ++k) {
            const int after = commas - k;  // the comma after the field, from the end
            const qsizetype from = k == 0 ? i : commaAt[after] + 1;
            const qsizetype to = after == 0 ? end : commaAt[after - 1];
            fields.at[k] = QStringView(p + from, to - from);
            seen[k] = k == 0 ? now : seenAfter[after];
        }
    }
};

// A field as readValue would read it, from what the line scan saw of its characters.
Q_ALWAYS_INLINE Value valueOf(const LineScan& scan, int k) {
    const unsigned seen = scan.seen[k];
    if (!scan.known || (seen & (LineScan::SecondPoint | LineScan::Other)))
        return readValue(scan.fields.at[k]);
    Value v;
    v.text = scan.fields.at[k];
    v.plain = seen & LineScan::Digit;
    v.nonZero = seen & LineScan::NonZero;
    v.point = seen & LineScan::Point;
    return v;
}

bool allDigits(QStringView t) {
    return !t.isEmpty() && std::all_of(t.begin(), t.end(), [](QChar c) {
        return c.unicode() >= u'0' && c.unicode() <= u'9';
    });
}

int number(QStringView digits) { return digits.toInt(); }

std::optional<QDate> validDate(int y, int m, int d) {
    const QDate date(y, m, d);
    if (!date.isValid()) return std::nullopt;
    return date;
}

// A price cut (not rounded) to four decimals. The small allowance keeps a quotient such as
// 2899.99999999996 (binary noise for 2900) from losing its last unit.
double cutToFourDecimals(double value) { return std::floor(value * 10000.0 + 1e-6) / 10000.0; }

// Why a line is not a day.
enum class LineVerdict { Day, NotADay, TooFewFields, TooManyFields, UnreadableDate, NoClose };

// One day as read from its line: views into the answer, or into the decoder's own texts where
// it changed a field (a volume put in whole-number form, a split adjustment).
struct DayFields {
    int date = 0;                          // yyyymmdd
    const char16_t* dateDigits = nullptr;  // "yyyy-mm-dd" in the answer, when written so
    QStringView open, high, low, close, volume;
    int fieldCount = 0;
    QStringView adjustedClose, rawClose;
    bool fits = false;  // every field as historytext::faultyField wants it
};

// Whether the day exists, as QDate::isValid has it for a four-digit year (there is no year 0).
bool isDay(int y, int m, int d) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (y == 0 || m < 1 || m > 12 || d < 1) return false;
    const bool leap = y % 4 == 0 && (y % 100 != 0 || y % 400 == 0);
    return d <= kDays[m - 1] + (m == 2 && leap ? 1 : 0);
}

// The "yyyy-mm-dd" fast path, else the other forms; 0 when the field is no date. *digits is set
// to the field's characters when they hold the date's digits in that form, else to nullptr.
int fieldDate(QStringView f, int currentYear, const char16_t** digits) {
    *digits = nullptr;
    auto d = [&](qsizetype i) { return f[i].unicode() - u'0'; };
    auto isDigit = [&](qsizetype i) { return f[i].unicode() >= u'0' && f[i].unicode() <= u'9'; };
    if (f.size() == 10 && f[4] == QLatin1Char('-') && f[7] == QLatin1Char('-') && isDigit(0) &&
        isDigit(1) && isDigit(2) && isDigit(3) && isDigit(5) && isDigit(6) && isDigit(8) &&
        isDigit(9)) {
        const int y = d(0) * 1000 + d(1) * 100 + d(2) * 10 + d(3);
        const int m = d(5) * 10 + d(6), day = d(8) * 10 + d(9);
        if (!isDay(y, m, day)) return 0;
        *digits = f.utf16();
        return y * 10000 + m * 100 + day;
    }
    const std::optional<QDate> date = csvHistoryDate(f, currentYear);
    return date ? data::dateNumber(*date) : 0;
}

class CsvDecoder {
  public:
    CsvDecoder(const HistoryDecodeArgs& args, QDate& first, QDate& last)
        : args_(args),
          first_(first),
          last_(last),
          currentYear_(platform::today().year()),
          dateLimits_(args.from, args.to),
          adjustSplits_(data::settings().adjustSplits != 0),
          rejectZeroVolume_(data::settings().rejectZeroVolume),
          keepsZeroVolume_(ht::keepsZeroVolume(args.symbol)),
          logging_(data::settings().logToFile != 0),
          required_(std::max({5, args.hasVolume ? 6 : 5, args.headerFields})),
          allowed_(args.headerFields > 0 ? std::max(args.headerFields, required_) : 7) {}

    DecodedHistory run(QStringView answer);

  private:
    LineVerdict read(const LineScan& scan, DayFields* day);
    bool take(DayFields& day, QStringView line);
    void passOver(const DayFields& day, QStringView line, const QString& why);
    void writeLine(ht::TextSink& text, const DayFields& day, DaySpan* span) const;
    [[nodiscard]] bool readLines(QStringView answer, qsizetype lineGuess, QString* broken);

    const HistoryDecodeArgs& args_;
    QDate& first_;
    QDate& last_;
    const int currentYear_;
    const ht::DateLimits dateLimits_;
    const bool adjustSplits_, rejectZeroVolume_, keepsZeroVolume_, logging_;
    const int required_;
    const int allowed_;  // the most fields a line may have: as many as its header named
    int firstDay_ = 0, lastDay_ = 0;  // yyyymmdd of the earliest and latest day read
    QString volumeScratch_;
    QString adjusted_[5];  // open, high, low, close, volume after a split adjustment
    QString full_;         // every day read, when the zero-volume rule may drop some
    ht::TextSink* decodedSink_ = nullptr;
    ht::TextSink* fullSink_ = nullptr;
    DecodedHistory out_;
    platform::YieldPacer yields_{ht::kYieldMillis};
};

LineVerdict CsvDecoder::read(const LineScan& scan, DayFields* day) {
    const Fields& f = scan.fields;
    if (!holdsDash(f.at[0])) return LineVerdict::NotADay;
    if (f.count < required_) return LineVerdict::TooFewFields;
    // More fields than named shift the columns ("1,234.5" would give an open of 1).
    if (f.count > allowed_) return LineVerdict::TooManyFields;
    day->date = fieldDate(trimmedView(f.at[0]), currentYear_, &day->dateDigits);
    if (day->date == 0) return LineVerdict::UnreadableDate;
    const Value close = valueOf(scan, 4);
    if (isZero(close)) return LineVerdict::NoClose;
    day->close = close.text;

    bool fits = fitPrice(close);
    auto priceOrClose = [&](int k) {
        const Value v = valueOf(scan, k);
        const Value& price = isZero(v) ? close : v;
        fits = fits && fitPrice(price);
        return price.text;
    };
    day->open = priceOrClose(1);
    day->high = priceOrClose(2);
    day->low = priceOrClose(3);
    day->volume = u"0";
    if (args_.hasVolume) {
        const Value v = valueOf(scan, 5);
        if (v.plain && !v.point && v.text.size() <= ht::kMaxFieldChars && v.text[0] != u'0') {
            day->volume = v.text;
        } else {
            volumeScratch_ = ht::wholeNumberText(v.text);
            day->volume = volumeScratch_;
            fits = false;  // left to faultyField
        }
    }
    day->fits = fits;
    day->fieldCount = f.count;
    day->rawClose = f.at[4];
    day->adjustedClose = f.count == 7 ? f.at[6] : QStringView();
    return LineVerdict::Day;
}

void CsvDecoder::writeLine(ht::TextSink& text, const DayFields& day, DaySpan* span) const {
    ht::putDayLine(text, args_.symbol,
                   {day.date, day.open, day.high, day.low, day.close, day.volume}, span,
                   day.dateDigits);
}

void CsvDecoder::passOver(const DayFields& day, QStringView line, const QString& why) {
    ++out_.daysPassedOver;
    data::writeLog(QStringLiteral("day ") + QString::number(day.date) +
                   QStringLiteral(" passed over, ") + why + QStringLiteral(": ") +
                   ht::loggedText(trimmedView(line)));
}

// Writes the day; false when it was passed over (and logged).
bool CsvDecoder::take(DayFields& day, QStringView line) {
    if (const char* why = dateLimits_.refusal(day.date)) {
        passOver(day, line, QStringLiteral("it lies ") + QLatin1String(why));
        return false;
    }
    auto faulty = [&] {
        const char* field = ht::faultyField(day.open, day.high, day.low, day.close, day.volume);
        if (field)
            passOver(day, line,
                     QStringLiteral("its ") + QLatin1String(field) +
                         QStringLiteral(" is no plain number"));
        return field != nullptr;
    };
    if (!day.fits && faulty()) return false;
    if (adjustSplits_ && day.fieldCount == 7 && !sameAsClose(day.rawClose, day.adjustedClose)) {
        QString adjusted = day.adjustedClose.toString();
        adjusted.remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
        const QString a = adjusted.trimmed();
        if (a.size() > ht::kMaxFieldChars || !ht::isPlainDecimal(a)) {
            passOver(day, line, QStringLiteral("its adjusted close is no plain number"));
            return false;
        }
        QStringView* fields[] = {&day.open, &day.high, &day.low, &day.close, &day.volume};
        for (int i = 0; i < 5; ++i) adjusted_[i] = fields[i]->toString();
        adjustForSplit(adjusted_[0], adjusted_[1], adjusted_[2], adjusted_[3], adjusted_[4],
                       adjusted.trimmed());
        for (int i = 0; i < 5; ++i) *fields[i] = adjusted_[i];
        // A far-off ratio can scale a field beyond what a day may carry.
        if (faulty()) return false;
    }
    ++out_.daysRead;
    if (firstDay_ == 0 || day.date < firstDay_) firstDay_ = day.date;
    if (day.date > lastDay_) lastDay_ = day.date;
    if (args_.progress && out_.daysRead % ht::kProgressEveryDays == 0) args_.progress();

    // Days without trade go no further when the user rejects them; they still count above.
    const bool kept = !rejectZeroVolume_ || keepsZeroVolume_ || !ht::isZeroValue(day.volume);
    DaySpan span{};
    if (rejectZeroVolume_) writeLine(*fullSink_, day, &span);
    if (kept) writeLine(*decodedSink_, day, &span);
    if (logging_) {
        const QString& text = kept ? out_.decoded : full_;
        data::writeLog(QStringLiteral("Decoded ") +
                       QStringView(text)
                           .mid(span.key - args_.symbol.size() - 1,
                                span.end - span.key + args_.symbol.size() + 1)
                           .toString());
    }
    if (kept) out_.spans.push_back(span);
    return true;
}

// Reads the lines from the last to the first; false when the answer is unsound.
bool CsvDecoder::readLines(QStringView answer, qsizetype lineGuess, QString* broken) {
    ht::TextSink decoded(out_.decoded);
    ht::TextSink full(full_);
    decoded.reserve(answer.size() + lineGuess * (args_.symbol.size() + 2));
    if (rejectZeroVolume_) full.reserve(answer.size() + lineGuess * (args_.symbol.size() + 2));
    decodedSink_ = &decoded;
    fullSink_ = &full;
    // An answer that stops without its line end may have been cut off inside its last line.
    const bool unterminated = !answer.endsWith(QLatin1Char('\n'));
    // Newest day first in the answer: read from the end so that the days come out ascending.
    qsizetype end = answer.size();
    if (!unterminated) --end;  // the empty piece after the final line end
    DayFields day;             // every field is set again before a day is taken
    for (int count = 1;; ++count) {
        const LineScan scan(answer, end);
        const qsizetype lf = scan.lf;
        const QStringView line = scan.line;
        const bool lastLine = end == answer.size() && unterminated;
        if (logging_) data::writeLog(ht::loggedText(line));
        // A day's line begins with its date: the blanks are looked for only when it does not.
        const bool blank =
            line.isEmpty() || (isBlank(line[0].unicode()) && trimmedView(line).isEmpty());
        if (lastLine && !blank && !args_.complete) {
            // The transfer does not vouch for its end: the line may stop inside a field.
            ++out_.daysPassedOver;
            data::writeLog(QStringLiteral("last line passed over, the answer may have been cut "
                                          "off inside it: ") +
                           ht::loggedText(trimmedView(line)));
        } else {
            const LineVerdict verdict = blank ? LineVerdict::NotADay : read(scan, &day);
            // A last line that stops short is what a cut leaves; more fields than named are not.
            const bool cutLine = lastLine && lf >= 0 && !blank && verdict != LineVerdict::Day &&
                                 verdict != LineVerdict::TooManyFields;
            if (cutLine) {
                *broken = QStringLiteral("the answer ends inside a line: ") +
                          ht::loggedText(trimmedView(line));
                return false;
            }
            if (verdict == LineVerdict::TooFewFields || verdict == LineVerdict::TooManyFields) {
                // Its columns cannot be trusted ("1,234.5" would give an open of 1); the other
                // lines can.
                ++out_.daysPassedOver;
                data::writeLog(QStringLiteral("line passed over, it has ") +
                               (verdict == LineVerdict::TooManyFields ? QStringLiteral("more")
                                                                      : QStringLiteral("fewer")) +
                               QStringLiteral(" fields than the header named: ") +
                               ht::loggedText(trimmedView(line)));
            } else if (verdict == LineVerdict::UnreadableDate) {
                ++out_.unreadableLines;
                data::writeLog(QStringLiteral("line passed over, its date cannot be read: ") +
                               ht::loggedText(trimmedView(line)));
            } else if (verdict == LineVerdict::NoClose) {
                data::writeLog(QStringLiteral("line passed over, it has no close: ") +
                               ht::loggedText(trimmedView(line)));
            } else if (verdict == LineVerdict::NotADay && !blank &&
                       trimmedView(line).compare(u"Adj Close", Qt::CaseInsensitive) != 0) {
                // The rest of the header after its cut is no news; anything else is.
                data::writeLog(QStringLiteral("line passed over, it holds no day: ") +
                               ht::loggedText(trimmedView(line)));
            }
            if (verdict == LineVerdict::Day) take(day, line);
        }
        if (count % ht::kYieldEveryLines == 0) yields_.yield();
        if (lf < 0) break;
        end = lf;
    }

    return true;
}

DecodedHistory CsvDecoder::run(QStringView answer) {
    data::writeLog(QStringLiteral("Decoding raw data"));
    platform::yieldEvents();
    if (answer.isEmpty()) return {};

    if (args_.room != nullptr) {
        // Emptied, their room kept (a text still shared elsewhere is left to its holders).
        out_.decoded = std::move(args_.room->decoded);
        out_.decoded.resize(0);
        out_.spans = std::move(args_.room->spans);
        out_.spans.clear();
    }
    // About one line per 40 characters of the answer; the decoded lines add the symbol.
    const qsizetype lineGuess = answer.size() / 40 + 1;
    out_.spans.reserve(static_cast<size_t>(lineGuess));
    if (QString broken; !readLines(answer, lineGuess, &broken)) {
        DecodedHistory refused;
        refused.broken = broken;
        return refused;
    }
    if (out_.daysRead == 0) return {};

    auto finish = [](QString& text) {
        if (text.endsWith(kCrLf)) text.chop(2);
        while (text.endsWith(QLatin1Char(' '))) text.chop(1);
    };
    finish(out_.decoded);
    if (rejectZeroVolume_) {
        finish(full_);
        out_.result = std::move(full_);
    } else {
        out_.result = out_.decoded;  // the same days: shared, not copied
    }
    if (!first_.isValid() || firstDay_ < data::dateNumber(first_))
        first_ = data::dateOfNumber(firstDay_);
    if (!last_.isValid() || lastDay_ > data::dateNumber(last_))
        last_ = data::dateOfNumber(lastDay_);
    return std::move(out_);
}

}  // namespace

std::optional<QDate> csvHistoryDate(QStringView field, int currentYear) {
    const QStringView f = field.trimmed();
    if (f.size() == 10 && allDigits(f.mid(0, 4)) && f[4] == QLatin1Char('-') &&
        allDigits(f.mid(5, 2)) && f[7] == QLatin1Char('-') && allDigits(f.mid(8, 2)))
        return validDate(number(f.mid(0, 4)), number(f.mid(5, 2)), number(f.mid(8, 2)));
    // d-Mon-yy
    const qsizetype dash = f.indexOf(QLatin1Char('-'));
    if (dash < 1 || dash > 2 || !allDigits(f.left(dash))) return std::nullopt;
    const QStringView rest = f.mid(dash + 1);
    if (rest.size() < 5 || rest[3] != QLatin1Char('-')) return std::nullopt;
    const int month = pagetext::monthNumber(rest.left(3));
    const QStringView year = rest.mid(4);
    if (month == 0 || !allDigits(year)) return std::nullopt;
    int y = 0;
    if (year.size() == 2)
        y = data::expandTwoDigitYear(number(year), currentYear);
    else if (year.size() == 4)
        y = number(year);
    else
        return std::nullopt;
    return validDate(y, month, number(f.left(dash)));
}

void adjustForSplit(QString& open, QString& high, QString& low, QString& close, QString& volume,
                    const QString& adjustedClose) {
    const double adjusted = data::leadingNumber(adjustedClose);
    if (adjustedClose == close || adjusted == 0.0) return;
    const double ratio = data::leadingNumber(close) / adjusted;
    if (ratio == 0.0 || !std::isfinite(ratio)) return;
    for (QString* price : {&open, &high, &low, &close})
        *price = data::decimalText(cutToFourDecimals(data::leadingNumber(*price) / ratio));
    volume = data::decimalText(std::floor(data::leadingNumber(volume) * ratio + 1e-6));
}

DecodedHistory decodeHistoryCsv(QStringView answer, const HistoryDecodeArgs& args, QDate& firstDate,
                                QDate& lastDate) {
    return CsvDecoder(args, firstDate, lastDate).run(answer);
}

void DecodedHistory::bulkDays(size_t from, size_t count, const QString& symbol, const QString& name,
                              std::vector<data::BulkQuote>* out) const {
    out->clear();
    const QChar* base = decoded.constData();
    auto view = [&](qint32 begin, qint32 end) {
        return QString::fromRawData(base + begin, end - begin);
    };
    const size_t last = std::min(spans.size(), from + count);
    for (size_t i = from; i < last; ++i) {
        const DaySpan& d = spans[i];
        out->push_back({symbol, name, view(d.key, d.open - 1), view(d.open, d.high - 1),
                        view(d.high, d.low - 1), view(d.low, d.close - 1),
                        view(d.close, d.volume - 1), view(d.volume, d.end), QString()});
    }
}

std::vector<data::BulkQuote> DecodedHistory::bulkDays(const QString& symbol,
                                                      const QString& name) const {
    std::vector<data::BulkQuote> out;
    bulkDays(0, spans.size(), symbol, name, &out);
    return out;
}

}  // namespace quotes
