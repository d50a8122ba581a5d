#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <algorithm>
#include <cstring>

#include "data/dates.h"
#include "export/quotefiles.h"
#include "platform/textfile.h"

// Building Windows-1252 lines straight into a byte buffer: the writers produce millions of
// lines in a long history, and a text per line would cost more than writing the file.
namespace xport::detail {

// One character outside ASCII in Windows-1252, by platform::toCp1252's table.
inline char cp1252Byte(QChar c) { return platform::toCp1252(QString(c)).at(0); }

// A growing byte buffer written through a plain pointer: the writers produce millions of
// short fields, and a checked append per field would cost more than writing the file.
class ByteBuffer {
  public:
    ByteBuffer() = default;
    ByteBuffer(const ByteBuffer&) = delete;
    ByteBuffer& operator=(const ByteBuffer&) = delete;

    // Makes room for n more bytes; every put must lie within room made before it.
    void ensure(qsizetype n) {
        if (end_ - p_ < n) grow(n);
    }
    qsizetype size() const { return p_ - begin_; }
    bool isEmpty() const { return p_ == begin_; }
    const char* data() const { return begin_; }

    void put(char c) { *p_++ = c; }
    void put(const char* s, qsizetype n) {
        std::memcpy(p_, s, static_cast<size_t>(n));
        p_ += n;
    }
    void put(const QByteArray& b) { put(b.constData(), b.size()); }
    // Text in Windows-1252: one byte per character. Nearly all text is ASCII: a test of the
    // whole text and a plain narrowing copy, both loops the compiler vectorises.
    void put(QStringView text) {
        const char16_t* s = text.utf16();
        const qsizetype n = text.size();
        if (n <= 8) {  // short fields: one pass, taken back in the rare text outside ASCII
            char16_t seen = 0;
            for (qsizetype i = 0; i < n; ++i) {
                seen |= s[i];
                p_[i] = static_cast<char>(s[i]);
            }
            if (seen < 0x80) {
                p_ += n;
                return;
            }
        }
        char16_t bits = 0;
        for (qsizetype i = 0; i < n; ++i) bits |= s[i];
        if (bits < 0x80) {
            for (qsizetype i = 0; i < n; ++i) p_[i] = static_cast<char>(s[i]);
            p_ += n;
            return;
        }
        for (QChar c : text)
            *p_++ = c.unicode() < 0x80 ? static_cast<char>(c.unicode()) : cp1252Byte(c);
    }
    void putCrLf() { put("\r\n", 2); }
    // Room for n more bytes at the place returned, for lines put together in place; done()
    // tells where their writing ended.
    char* room(qsizetype n) {
        ensure(n);
        return p_;
    }
    void done(char* end) { p_ = end; }
    // Copies the digits and points the text begins with, the whole of nearly every value, and
    // returns how many there were.
    qsizetype putDigits(QStringView text) {
        const char16_t* s = text.utf16();
        const qsizetype n = text.size();
        char* out = p_;
        qsizetype i = 0;
        for (; i < n; ++i) {
            const char16_t c = s[i];
            if (!((c >= u'0' && c <= u'9') || c == u'.')) break;
            out[i] = static_cast<char>(c);
        }
        p_ = out + i;
        return i;
    }

    // The bytes written so far, valid until the next change of the buffer.
    QByteArray view() const { return QByteArray::fromRawData(begin_, size()); }
    // Empties the buffer and keeps its room.
    void clear() { p_ = begin_; }

    // The bytes written; the buffer is empty afterwards.
    QByteArray take() {
        bytes_.truncate(size());
        QByteArray out = std::move(bytes_);
        bytes_ = QByteArray();
        begin_ = p_ = end_ = nullptr;
        return out;
    }

  private:
    void grow(qsizetype n) {
        const qsizetype used = size();
        bytes_.resize(std::max<qsizetype>(2 * bytes_.size(), used + n));
        begin_ = bytes_.data();
        p_ = begin_ + used;
        end_ = begin_ + bytes_.size();
    }

    QByteArray bytes_;
    char* begin_ = nullptr;
    char* p_ = nullptr;
    char* end_ = nullptr;
};

// The format's quote line (without CR LF) in Windows-1252; the layouts are quotefiles.h's.
void appendQuoteLine(ByteBuffer& out, QuoteFormat format, QStringView base, QStringView date,
                     QStringView open, QStringView high, QStringView low, QStringView close,
                     QStringView volume);
// The same line with the base name already in Windows-1252 and the prices one text
// "open,high,low,close,volume", as a history's line holds them: copied in one go.
void appendQuoteLine(ByteBuffer& out, QuoteFormat format, const QByteArray& base, QStringView date,
                     QStringView prices);
// The end of the format's line after the volume.
inline void putLineTail(ByteBuffer& sink, QuoteFormat format) {
    if (format == QuoteFormat::AdvancedGet) sink.put(",0", 2);
    if (format == QuoteFormat::StockguruPrn || format == QuoteFormat::Kbf) sink.put(",1", 2);
}

// The same when the date and the prices are one line's fields of `text`, one comma apart, and
// `bytes` holds that text all ASCII, character for byte: the line is copied from the bytes. Here
// for the writer's loop over a history's rows, of which it is nearly the whole work.
inline void appendQuoteLine(ByteBuffer& sink, QuoteFormat format, const QByteArray& base,
                            QStringView date, QStringView prices, const QChar* text,
                            const char* bytes) {
    sink.ensure(base.size() + date.size() + prices.size() + 16);
    // The bytes of the characters [from, to) of the text.
    const auto span = [&](const QChar* from, const QChar* to) {
        sink.put(bytes + (from - text), to - from);
    };
    const auto piece = [&](QStringView v) {
        if (!v.isEmpty()) span(v.data(), v.data() + v.size());
    };
    const QChar* end = prices.data() + prices.size();
    switch (format) {
        case QuoteFormat::Ascii:  // the line's text from the date on
            span(date.data(), end);
            break;
        case QuoteFormat::AdvancedGet:
            piece(date.mid(4, 2));
            sink.put('/');
            piece(date.right(2));
            sink.put('/');
            piece(date.mid(2, 2));
            sink.put(',');
            span(prices.data(), end);
            break;
        default:
            sink.put(base);
            sink.put(",D,", 3);
            span(date.right(6).data(), end);
            break;
    }
    putLineTail(sink, format);
}

// The date of a stored line, 0 when it is not a quote line of the format; for texts and for
// Windows-1252 bytes alike.
template <typename Char>
bool isDigitAt(const Char* p, qsizetype n, qsizetype i) {
    return i < n && p[i] >= '0' && p[i] <= '9';
}

template <typename Char>
int digitsAt(const Char* p, qsizetype at, int count) {
    int v = 0;
    for (int i = 0; i < count; ++i) v = v * 10 + (p[at + i] - '0');
    return v;
}

template <typename Char>
bool allDigits(const Char* p, qsizetype n, qsizetype at, int count) {
    for (int i = 0; i < count; ++i)
        if (!isDigitAt(p, n, at + i)) return false;
    return true;
}

template <typename Char>
bool fieldEndsAt(const Char* p, qsizetype n, qsizetype i) {
    return i == n || p[i] == ',';
}

template <typename Char>
int lineDateOf(QuoteFormat format, const Char* p, qsizetype n, int currentYear) {
    switch (format) {
        case QuoteFormat::Ascii:  // yyyymmdd
            return allDigits(p, n, 0, 8) && fieldEndsAt(p, n, 8) ? digitsAt(p, 0, 8) : 0;
        case QuoteFormat::AdvancedGet:  // mm/dd/yy
            if (n < 8 || p[2] != '/' || p[5] != '/' || !allDigits(p, n, 0, 2) ||
                !allDigits(p, n, 3, 2) || !allDigits(p, n, 6, 2) || !fieldEndsAt(p, n, 8))
                return 0;
            return data::expandTwoDigitYear(digitsAt(p, 6, 2), currentYear) * 10000 +
                   digitsAt(p, 0, 2) * 100 + digitsAt(p, 3, 2);
        case QuoteFormat::StockguruPrn: {  // symbol,D,yymmdd,...
            qsizetype at = 0;
            while (at + 2 < n && !(p[at] == ',' && p[at + 1] == 'D' && p[at + 2] == ',')) ++at;
            at += 3;
            if (at > n || !allDigits(p, n, at, 6) || !fieldEndsAt(p, n, at + 6)) return 0;
            return data::expandTwoDigitYear(digitsAt(p, at, 2), currentYear) * 10000 +
                   digitsAt(p, at + 2, 4);
        }
        case QuoteFormat::Kbf:
            return 0;
    }
    return 0;
}

}  // namespace xport::detail
