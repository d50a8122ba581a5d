#pragma once

#include <QDate>
#include <QString>
#include <QStringView>
#include <algorithm>

#include "quotes/historydecode.h"

// Small readers shared by the two history decoders.
namespace quotes::historytext {

// True for digits with at most one "." among them and at least one digit: the form in which
// prices and volumes arrive.
bool isPlainDecimal(QStringView text);

// Whether the number the text begins with is 0 (a text that begins with no number is 0).
bool isZeroValue(QStringView text);

// The longest price or volume a day may carry; a longer field is no number this program writes.
inline constexpr qsizetype kMaxFieldChars = 20;

// The volume as a whole-number text: leading zeros go, an empty text gives "0", a plain decimal
// such as "1234.5" is rounded as the program rounds elsewhere. Empty (a null text) when the
// volume is no plain number, is longer than kMaxFieldChars or does not fit a whole number.
QString wholeNumberText(QStringView text);

// The first field of the day that cannot go into the raw history text ("open", "high", "low",
// "close" or "volume"), or nullptr when all can: prices must be plain decimal numbers and the
// volume a whole number, each of at most kMaxFieldChars characters.
const char* faultyField(QStringView open, QStringView high, QStringView low, QStringView close,
                        QStringView volume);

// Why a day dated yyyymmdd may not be written, or nullptr: it lies outside the range asked
// (when `from` and `to` are valid) or more than a day after today (a market ahead of the local
// time zone may date a day tomorrow).
const char* dateRefusal(qint32 date, const QDate& from, const QDate& to);

// The same limits worked out once, for the thousands of days of one answer (today is read when
// the limits are made).
class DateLimits {
  public:
    DateLimits(const QDate& from, const QDate& to);
    const char* refusal(qint32 date) const {
        if (date < from_) return "before the range asked";
        if (date > to_) return "after the range asked";
        if (date > tomorrow_) return "after tomorrow";
        return nullptr;
    }

  private:
    qint32 from_, to_, tomorrow_;
};

// Remote text as the log takes it (data::logExcerpt), so that one malformed answer cannot flood
// the log.
QString loggedText(QStringView text);

// A text written through a plain pointer: a decoded answer has thousands of lines of seven
// short fields, and a checked append per field would cost more than reading them. The text
// is cut to what was written when the sink goes.
class TextSink {
  public:
    explicit TextSink(QString& text) : text_(text) {}
    ~TextSink() { text_.resize(used_); }
    TextSink(const TextSink&) = delete;
    TextSink& operator=(const TextSink&) = delete;

    // Makes room for n more characters; every put must lie within room made before it.
    void ensure(qsizetype n) {
        if (text_.size() - used_ < n) {
            text_.resize(std::max<qsizetype>(2 * text_.size(), used_ + n + 4096));
            data_ = reinterpret_cast<char16_t*>(text_.data());
        }
    }
    void put(char16_t c) { data_[used_++] = c; }
    void put(QStringView t) {
        std::copy(t.utf16(), t.utf16() + t.size(), data_ + used_);
        used_ += t.size();
    }
    char16_t& at(qsizetype i) { return data_[i]; }
    void skip(qsizetype n) { used_ += n; }
    qsizetype size() const { return used_; }
    void reserve(qsizetype n) { ensure(n); }

  private:
    QString& text_;
    char16_t* data_ = nullptr;
    qsizetype used_ = 0;
};

// The fields of one day's line of the raw history text.
struct DayLine {
    qint32 date;  // yyyymmdd
    QStringView open, high, low, close, volume;
};

// Appends the day's line "symbol,yyyymmdd,open,high,low,close,volume" and its CR LF, and notes
// in *span where its fields lie. Both decoders build their lines here, so that the text and the
// places the bulk files read from it always agree. dateDigits, when given, is the date as
// "yyyy-mm-dd" (the answer's own field): its digits are copied instead of worked out again.
inline void putDayLine(TextSink& text, QStringView symbol, const DayLine& day, DaySpan* span,
                       const char16_t* dateDigits = nullptr) {
    text.ensure(symbol.size() + 9 + day.open.size() + day.high.size() + day.low.size() +
                day.close.size() + day.volume.size() + 7);
    text.put(symbol);
    text.put(u',');
    span->key = static_cast<qint32>(text.size());
    if (dateDigits != nullptr) {
        char16_t* to = &text.at(span->key);
        std::copy(dateDigits, dateDigits + 4, to);
        std::copy(dateDigits + 5, dateDigits + 7, to + 4);
        std::copy(dateDigits + 8, dateDigits + 10, to + 6);
    } else {
        // Two digits at a time: century, year, month, day.
        const unsigned n = static_cast<unsigned>(day.date) % 100000000u;
        const unsigned pairs[] = {n / 1000000u, n / 10000u % 100u, n / 100u % 100u, n % 100u};
        for (int k = 0; k < 4; ++k) {
            text.at(span->key + 2 * k) = static_cast<char16_t>(u'0' + pairs[k] / 10u);
            text.at(span->key + 2 * k + 1) = static_cast<char16_t>(u'0' + pairs[k] % 10u);
        }
    }
    text.skip(8);
    text.put(u',');
    span->open = static_cast<qint32>(text.size());
    // Fields that follow one another in the answer, comma by comma, as nearly all do, go over
    // in one copy.
    const char16_t* o = day.open.utf16();
    auto follows = [](QStringView a, QStringView b) {
        return b.utf16() == a.utf16() + a.size() + 1 && a.utf16()[a.size()] == u',';
    };
    if (follows(day.open, day.high) && follows(day.high, day.low) && follows(day.low, day.close) &&
        follows(day.close, day.volume)) {
        text.put(QStringView(o, day.volume.utf16() + day.volume.size() - o));
        span->high = span->open + static_cast<qint32>(day.high.utf16() - o);
        span->low = span->open + static_cast<qint32>(day.low.utf16() - o);
        span->close = span->open + static_cast<qint32>(day.close.utf16() - o);
        span->volume = span->open + static_cast<qint32>(day.volume.utf16() - o);
        span->end = static_cast<qint32>(text.size());
    } else {
        const QStringView fields[] = {day.high, day.low, day.close, day.volume};
        qint32* const starts[] = {&span->high, &span->low, &span->close, &span->volume};
        text.put(day.open);
        for (int k = 0; k < 4; ++k) {
            text.put(u',');
            *starts[k] = static_cast<qint32>(text.size());
            text.put(fields[k]);
        }
        span->end = static_cast<qint32>(text.size());
    }
    text.put(u'\r');
    text.put(u'\n');
}

// Whether the engine's decoders should collect the days for the bulk files: one of the formats
// that take them is switched on.
bool bulkLinesWanted();

// The zero-volume rule's exemptions: indices, the OMX Stockholm 30 and currency pairs keep
// their days without volume.
bool keepsZeroVolume(const QString& symbol);

// Lets the message loop run every so many lines of a long answer, and then only once this many
// milliseconds have passed since its last turn: a yield per line would cost more than the
// decoding itself, while Stop is still seen within a few milliseconds.
inline constexpr int kYieldEveryLines = 256;
inline constexpr int kYieldMillis = 10;
// The window's progress dots: one every so many days.
inline constexpr int kProgressEveryDays = 10;

}  // namespace quotes::historytext
