#include "export/bulkfiles.h"

#include <QFile>
#include <array>
#include <cstring>
#include <memory>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "bytetext.h"
#include "data/errorlog.h"
#include "data/globals.h"
#include "data/numbers.h"
#include "data/shellroutines.h"
#include "data/symbols.h"
#include "export/quotefiles.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/folders.h"
#include "platform/textfile.h"

namespace xport {

namespace {

using data::Globals;

// ---- numbered names ----

struct NumberedLayout {
    NumberedFile file;
    QString Globals::*folder;
    const char* currentPrefix;
    const char* historyPrefix;
    const char* datePattern;  // current runs only
    const char* extension;    // nullptr: "." and the prnExtension setting
};

const NumberedLayout kNumberedLayouts[] = {
    {NumberedFile::Vision2000, &Globals::folderVision, "quotes", "history", "yyyyMMdd", ".vsn"},
    {NumberedFile::Vikingen, &Globals::folderVikingen, "C", "H", "MMdd", ".txt"},
    {NumberedFile::PrnCopy, &Globals::folderPrn, "Quotes", "History", "yyyyMMdd", nullptr},
    {NumberedFile::EasyChartsCopy, &Globals::folderEasyCharts, "EZYQuotes", "EZYHistory",
     "yyyyMMdd", ".PRN"},
    {NumberedFile::Excel, &Globals::folderExcel, "quotes", "history", "yyyyMMdd", ".xls"},
};

const NumberedLayout& layoutOf(NumberedFile file) {
    for (const NumberedLayout& l : kNumberedLayouts)
        if (l.file == file) return l;
    return kNumberedLayouts[0];
}

// The name up to the number ("folder/prefix[date]-") and the extension.
bool numberedParts(NumberedFile file, bool history, QString* stem, QString* extension) {
    const NumberedLayout& l = layoutOf(file);
    const QString folder = (data::g().*l.folder).trimmed();
    if (folder.isEmpty()) return false;
    *stem = platform::withTrailingSeparator(folder) +
            QLatin1String(history ? l.historyPrefix : l.currentPrefix);
    if (!history) *stem += platform::today().toString(QLatin1String(l.datePattern));
    *stem += QLatin1Char('-');
    // The extension setting is typed by the user: it may not carry the name elsewhere.
    *extension = l.extension ? QString::fromLatin1(l.extension)
                             : QLatin1Char('.') + safeBaseName(data::g().prnExtension.trimmed());
    return true;
}

void refuseRun(data::RunState& run, const QString& text) {
    data::writeLog(text);
    platform::msgBox(text, platform::Buttons::Ok, platform::Icon::Exclamation, data::g().appTitle);
    run.stopDownload = true;
}

// ---- fields ----

// What a field may not hold: the line's delimiter, the quote character and control
// characters. Symbols and values lose them, names get a blank in their place; in values a
// "," is a decimal comma and becomes ".".
enum class Field { Symbol, Name, Value };

using detail::ByteBuffer;

[[nodiscard]] bool appendBulkBytes(data::RunState& run, BulkFamily family, BulkFile file,
                                   const QString& path, const QByteArray& bytes);

void putField(ByteBuffer& sink, QStringView text, char delimiter, Field kind) {
    for (QChar qc : text) {
        char16_t c = qc.unicode();
        if (kind == Field::Value && c == u',') c = u'.';
        if (c < 0x20 || c == 0x7F || c == char16_t(delimiter)) {
            if (kind == Field::Name) sink.put(' ');
            continue;
        }
        if (c == u'"') continue;
        sink.put(c < 0x80 ? static_cast<char>(c) : detail::cp1252Byte(qc));
    }
}

QByteArray field(QStringView text, char delimiter, Field kind) {
    ByteBuffer out;
    out.ensure(text.size());
    putField(out, text, delimiter, kind);
    return out.take();
}

// The first field of a line AmiBroker may read: no leading "$", which would make the line a
// directive.
QByteArray leadingSymbolField(QStringView text) {
    QByteArray out = field(text, ',', Field::Symbol);
    while (out.startsWith('$')) out.remove(0, 1);
    return out;
}

QByteArray vikingenSymbol(BulkWriter writer, const QString& symbol) {
    QString t = writer == BulkWriter::History ? symbol : symbol.trimmed();
    t.replace(QLatin1Char('.'), QLatin1Char('_'));
    QByteArray out = field(t, ',', Field::Symbol);
    // "+", "#" and "%" open the file's other kinds of lines.
    while (!out.isEmpty() && (out[0] == '+' || out[0] == '#' || out[0] == '%')) out.remove(0, 1);
    return out.left(11);
}

// The field of a text that is plain printable ASCII without the delimiter and the quote
// character, as nearly every symbol and name is, put into `out` in the room it has kept from the
// symbol before: the same bytes field() makes, without a new array per field. `skipped` is left
// out (0: none) and `from` becomes `to`. False, with `out` undefined, when the text needs the
// general rules.
bool setPlainField(QByteArray& out, QStringView text, char delimiter, char16_t skipped = 0,
                   char16_t from = 0, char to = 0) {
    const qsizetype n = text.size();
    if (n == 0) {
        if (!out.isEmpty()) out.resize(0);
        return true;
    }
    // A byte per character at most; fields of one batch are mostly of one length.
    if (out.size() != n) out.resize(n);
    char* const p = out.data();
    const char16_t* const s = text.utf16();
    const auto d = static_cast<char16_t>(static_cast<unsigned char>(delimiter));
    if (skipped == 0 && from == 0) {
        // Checked and copied in one pass without exits, which the compiler can widen.
        bool plain = true;
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t c = s[i];
            plain &= static_cast<char16_t>(c - 0x20) < 0x5F && c != d && c != u'"';
            p[i] = static_cast<char>(c);
        }
        return plain;
    }
    qsizetype k = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = s[i];
        if (c < 0x20 || c >= 0x7F || c == d || c == u'"') return false;
        if (c == skipped) continue;
        p[k++] = c == from ? to : static_cast<char>(c);
    }
    if (k != n) out.resize(k);
    return true;
}

// The pieces one after the other in `out`, in the room it has kept.
void joinInto(QByteArray& out, std::initializer_list<QByteArrayView> pieces) {
    qsizetype n = 0;
    for (QByteArrayView piece : pieces) n += piece.size();
    out.resize(n);
    char* p = out.data();
    for (QByteArrayView piece : pieces) {
        if (piece.isEmpty()) continue;
        std::memcpy(p, piece.data(), static_cast<size_t>(piece.size()));
        p += piece.size();
    }
}

// The leading characters of `out` that are in `set` removed.
void dropLeading(QByteArray& out, const char* set) {
    qsizetype k = 0;
    while (k < out.size() && std::strchr(set, out[k]) != nullptr) ++k;
    if (k > 0) out.remove(0, k);
}

// The fields of a quote that depend on its symbol and name alone, worked out once for the
// rows of one symbol, and only for the lines that are written. A current-quote batch has a new
// symbol on every row: the fields are filled in the room of the ones before.
struct SymbolFields {
    // The lines whose fields are wanted.
    enum Lines : unsigned { Ami1 = 1, Adv = 2, Ami2 = 4, Vision = 8, Vikingen = 16, All = 31 };

    BulkWriter writer = BulkWriter::CurrentQuotes;
    QString symbol, name;
    unsigned made = 0;     // the lines whose fields are worked out for symbol and name
    unsigned changes = 0;  // counts the times the fields were worked out
    // Whether PRN and AmiBroker lines end in an open interest: read once for all the rows.
    bool openInterest = data::g().prnOpenInterest != QLatin1String("0");
    QByteArray ami1Symbol, advSymbol, ami2Symbol, ami2Name, visionSymbol, visionGroup, visionName,
        vikingenSymbol, vikingenName;
    // What the plain lines begin with: '"' symbol '","' name '"'; "7|" group "|" symbol "|" name
    // "|"; "+" symbol "," name CR LF "#".
    QByteArray ami2Head, visionHead, vikingenHead;

    void prepare(BulkWriter w, const BulkQuote& q, unsigned lines = All) {
        if (made != 0 && w == writer && q.symbol == symbol && q.name == name) {
            if ((made & lines) == lines) return;
        } else {
            writer = w;
            symbol = q.symbol;
            name = q.name;
            made = 0;
            // A line not wanted has no fields.
            for (QByteArray* f : {&ami1Symbol, &advSymbol, &ami2Symbol, &ami2Name, &visionSymbol,
                                  &visionGroup, &visionName, &vikingenSymbol, &vikingenName,
                                  &ami2Head, &visionHead, &vikingenHead})
                if (!f->isEmpty()) f->resize(0);
        }
        const unsigned missing = lines & ~made;
        made |= lines;
        ++changes;
        if (missing & Ami1) {
            if (setPlainField(ami1Symbol, symbol, ','))
                dropLeading(ami1Symbol, "$");
            else
                ami1Symbol = leadingSymbolField(symbol);
        }
        if (missing & Adv) {
            if (setPlainField(advSymbol, symbol, ',', u'.')) {
                dropLeading(advSymbol, "$");
            } else {
                QString noDots = symbol;
                noDots.remove(QLatin1Char('.'));
                advSymbol = leadingSymbolField(noDots);
            }
        }
        if (missing & Ami2) {
            if (!setPlainField(ami2Symbol, symbol, ','))
                ami2Symbol = field(symbol, ',', Field::Symbol);
            if (!setPlainField(ami2Name, name, ',')) ami2Name = field(name, ',', Field::Name);
            joinInto(ami2Head, {"\"", ami2Symbol, "\",\"", ami2Name, "\""});
        }
        if (missing & Vision) {
            // A plain symbol's field is the symbol's own characters.
            const bool plain = setPlainField(visionSymbol, symbol, '|');
            if (!plain) visionSymbol = field(symbol, '|', Field::Symbol);
            const QString group =
                data::amiBrokerGroup(plain ? symbol : platform::fromCp1252(visionSymbol));
            if (!setPlainField(visionGroup, group, '\0')) visionGroup = platform::toCp1252(group);
            if (!setPlainField(visionName, name, '|')) visionName = field(name, '|', Field::Name);
            joinInto(visionHead, {"7|", visionGroup, "|", visionSymbol, "|", visionName, "|"});
        }
        if (missing & Vikingen) {
            // A symbol of printable characters without blanks at its ends needs no trimming.
            const bool untrimmed =
                w == BulkWriter::History || symbol.isEmpty() ||
                (symbol.front() != QLatin1Char(' ') && symbol.back() != QLatin1Char(' '));
            if (untrimmed && setPlainField(vikingenSymbol, symbol, ',', 0, u'.', '_')) {
                dropLeading(vikingenSymbol, "+#%");
                vikingenSymbol.truncate(11);
            } else {
                vikingenSymbol = xport::vikingenSymbol(w, symbol);
            }
            if (!setPlainField(vikingenName, name, ','))
                vikingenName = field(name, ',', Field::Name);
            if (w != BulkWriter::PackageImport) vikingenName.truncate(30);
            joinInto(vikingenHead, {"+", vikingenSymbol, ",", vikingenName, "\r\n#"});
        }
    }
};

// Room for a line: every character of the quote's texts at most twice, the prepared fields,
// the four decimals a price may gain and the fixed characters.
qsizetype roomFor(const SymbolFields& f, const BulkQuote& q) {
    return 2 * (q.symbol.size() + q.name.size() + q.date.size() + q.open.size() + q.high.size() +
                q.low.size() + q.close.size() + q.volume.size() + q.time.size()) +
           f.ami2Symbol.size() + f.ami2Name.size() + f.visionGroup.size() + f.visionName.size() +
           f.vikingenSymbol.size() * 2 + f.vikingenName.size() + 64;
}

// A value's text as putField writes it; digits and points, nearly every value, go straight
// through.
void putValueText(ByteBuffer& sink, QStringView text, char delimiter = ',') {
    const qsizetype i = sink.putDigits(text);
    if (i < text.size()) putField(sink, text.mid(i), delimiter, Field::Value);
}

void putValue(ByteBuffer& sink, QStringView text, char delimiter = ',') {
    sink.put(delimiter);
    putValueText(sink, text, delimiter);
}

// A price with exactly four decimals (data::priceText4), cut and padded straight into the line.
void putPrice4(ByteBuffer& sink, const QString& text, QString& scratch) {
    const char16_t* p = QStringView(text).utf16();
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && p[i] >= 0x20 && p[i] < 0x7F && p[i] != u',' && p[i] != u'"') ++i;
    QStringView value = text;
    if (i < n) {
        scratch = platform::fromCp1252(field(text, ',', Field::Value));
        value = scratch;
    }
    const data::PriceCut cut = data::priceText4Cut(value);
    sink.put(',');
    const QStringView kept = value.left(cut.kept);
    if (const qsizetype digits = sink.putDigits(kept); digits < kept.size())
        sink.put(kept.mid(digits));
    if (cut.point) sink.put('.');
    sink.put("0000", cut.zeros);
}

void putOpenInterest(ByteBuffer& sink, const SymbolFields& f) {
    if (f.openInterest) sink.put(",0", 2);
}

void appendAmi1(ByteBuffer& sink, const SymbolFields& f, const BulkQuote& q) {
    sink.ensure(roomFor(f, q));
    sink.put(f.ami1Symbol);
    for (const QString* v : {&q.date, &q.open, &q.high, &q.low, &q.close, &q.volume})
        putValue(sink, *v);
    putOpenInterest(sink, f);
}

void appendAdv(ByteBuffer& sink, BulkWriter writer, const SymbolFields& f, const BulkQuote& q,
               QString& scratch) {
    sink.ensure(roomFor(f, q));
    sink.put(f.advSymbol);
    putValue(sink,
             writer == BulkWriter::History ? QStringView(q.date) : QStringView(q.date).right(6));
    for (const QString* v : {&q.open, &q.high, &q.low, &q.close}) {
        if (writer == BulkWriter::PackageImport)
            putValue(sink, *v);
        else
            putPrice4(sink, *v, scratch);
    }
    putValue(sink, q.volume);
}

void appendAmi2(ByteBuffer& sink, BulkWriter writer, const SymbolFields& f, const BulkQuote& q) {
    sink.ensure(roomFor(f, q));
    sink.put('"');
    sink.put(f.ami2Symbol);
    sink.put("\",\"", 3);
    sink.put(f.ami2Name);
    sink.put('"');
    putValue(sink, q.close);
    const QStringView d(q.date);
    sink.put(",\"", 2);
    putValueText(sink, d.mid(4, 2));
    sink.put('/');
    putValueText(sink, d.mid(6, 2));
    sink.put('/');
    putValueText(sink, d.left(4));
    sink.put("\",\"", 3);
    if (writer == BulkWriter::CurrentQuotes) putField(sink, q.time, ',', Field::Symbol);
    if (writer == BulkWriter::PackageImport) sink.put("0.00", 4);
    sink.put("\",0.00", 6);
    for (const QString* v : {&q.open, &q.high, &q.low, &q.volume}) putValue(sink, *v);
    if (writer != BulkWriter::History) putOpenInterest(sink, f);
}

void appendVision(ByteBuffer& sink, const SymbolFields& f, const BulkQuote& q) {
    sink.ensure(roomFor(f, q));
    sink.put("7|", 2);
    sink.put(f.visionGroup);
    sink.put('|');
    sink.put(f.visionSymbol);
    sink.put('|');
    sink.put(f.visionName);
    sink.put('|');
    for (const QString* v : {&q.date, &q.open, &q.high, &q.low, &q.close, &q.volume})
        putValue(sink, *v, '|');
}

void appendVikingen(ByteBuffer& sink, const SymbolFields& f, const BulkQuote& q) {
    sink.ensure(roomFor(f, q));
    sink.put('+');
    sink.put(f.vikingenSymbol);
    sink.put(',');
    sink.put(f.vikingenName);
    sink.put("\r\n#", 3);
    putValueText(sink, q.date);
    sink.put("\r\n", 2);
    sink.put(f.vikingenSymbol);
    for (const QString* v : {&q.high, &q.low, &q.close, &q.volume}) putValue(sink, *v);
    sink.put(',');
    putValue(sink, q.open);
}

// ---- quotes of plain values ----

// Lines put together on the stack copy their pieces in whole blocks of this size, reading and
// writing up to a block past a piece's end: far cheaper than a library call for each piece of a
// few bytes. Every source of such a copy keeps that much room after its bytes.
constexpr qsizetype kBlock = 32;

char* putBlocks(char* to, const char* from, qsizetype n) {
    char* const end = to + n;
    for (;;) {
        std::memcpy(to, from, kBlock);
        if (n <= kBlock) return end;
        to += kBlock;
        from += kBlock;
        n -= kBlock;
    }
}

template <size_t N>
char* putLiteral(char* to, const char (&text)[N]) {
    std::memcpy(to, text, N - 1);
    return to + (N - 1);
}

// A field of the symbol's lines with room for block copies after it; empty (not fitting) when
// too long for that, and the lines go the general way.
struct BlockField {
    static constexpr qsizetype kLongest = 256;
    char bytes[kLongest + kBlock];
    qsizetype size = 0;
    bool fits = true;

    void set(const QByteArray& b) {
        fits = b.size() <= kLongest;
        size = fits ? b.size() : 0;
        if (fits && size > 0) std::memcpy(bytes, b.constData(), static_cast<size_t>(size));
    }
    char* put(char* to) const { return size == 0 ? to : putBlocks(to, bytes, size); }
};

// The longest value the plain path takes; longer ones go the general way.
constexpr qsizetype kPlainValueChars = 20;

// A quote whose six values are all digits and points, as nearly every one is: such values go
// into every line unchanged, so they are narrowed once and each format copies their bytes
// instead of reading the texts again.
#if defined(__SSE2__)
// The set bits of a 16-bit mask, without the library call that a popcount is on a processor
// baseline without its instruction.
inline int bitsOf16(unsigned v) {
    v = v - ((v >> 1) & 0x5555u);
    v = (v & 0x3333u) + ((v >> 2) & 0x3333u);
    v = (v + (v >> 4)) & 0x0F0Fu;
    return static_cast<int>((v + (v >> 8)) & 0x1Fu);
}
#endif

struct PlainQuote {
    enum Value { Date, Open, High, Low, Close, Volume };
    // What a byte of a day's values may be.
    static constexpr unsigned char kComma = 1, kNotPlain = 2;
    static constexpr std::array<unsigned char, 256> kPlainKinds = [] {
        std::array<unsigned char, 256> k{};
        for (unsigned c = 0; c < 256; ++c)
            k[c] = (c >= '0' && c <= '9') || c == '.' ? 0 : c == ',' ? kComma : kNotPlain;
        return k;
    }();
    static constexpr qsizetype kRoom = 6 * (kPlainValueChars + 1);
    // ",date,open,high,low,close,volume"; at[i] is where value i's "," lies, at[6] the end.
    char tail[kRoom + kBlock];  // with room for block copies
    qsizetype at[7];
    bool closeNonZero = false;

    // False when a value is no plain text of digits and points (or too long).
    bool read(const BulkQuote& q) {
        qsizetype n = 0;
        int i = 0;
        for (const QString* v : {&q.date, &q.open, &q.high, &q.low, &q.close, &q.volume}) {
            const qsizetype size = v->size();
            if (size > kPlainValueChars) return false;
            const char16_t* s = QStringView(*v).utf16();
            at[i++] = n;
            tail[n++] = ',';
            for (qsizetype k = 0; k < size; ++k) {
                const char16_t c = s[k];
                if (!((c >= u'0' && c <= u'9') || c == u'.')) return false;
                tail[n++] = static_cast<char>(c);
            }
        }
        at[6] = n;
        noteClose();
        return true;
    }

    // The same for a day whose values follow one another, comma by comma, in `text`.
    bool read(QStringView text, const BulkSpan& d) {
        const qsizetype from = d.key - 1, n = d.end - from;
        const qint32 starts[] = {d.key, d.open, d.high, d.low, d.close, d.volume, d.end + 1};
        // Each value 0 to kPlainValueChars long: one unsigned comparison apiece.
        bool fits = true;
        at[0] = 0;
        for (int i = 1; i < 7; ++i) {
            at[i] = starts[i] - 1 - from;
            fits &= static_cast<quint64>(at[i] - at[i - 1] - 1) <=
                    static_cast<quint64>(kPlainValueChars);
        }
        if (!fits) return false;
        if (from < 0 || d.end > text.size()) return false;
        const char16_t* s = text.utf16() + from;
#if defined(__SSE2__)
        if (n >= 16) {
            // Sixteen characters at a time; a last piece overlaps the one before it, and its
            // commas seen already are not counted again.
            const __m128i zero = _mm_set1_epi8('0'), nine = _mm_set1_epi8(9),
                          comma = _mm_set1_epi8(','), point = _mm_set1_epi8('.');
            bool plain = true;
            int commas = 0;
            auto piece = [&](qsizetype k, int seen) {
                const auto* at16 = reinterpret_cast<const __m128i*>(s + k);
                // Characters beyond Latin-1 become 0 or 255, which are no plain bytes.
                const __m128i c =
                    _mm_packus_epi16(_mm_loadu_si128(at16), _mm_loadu_si128(at16 + 1));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(tail + k), c);
                const __m128i fromZero = _mm_sub_epi8(c, zero);
                const __m128i digit = _mm_cmpeq_epi8(_mm_min_epu8(fromZero, nine), fromZero);
                const __m128i commaAt = _mm_cmpeq_epi8(c, comma);
                const __m128i good =
                    _mm_or_si128(_mm_or_si128(digit, commaAt), _mm_cmpeq_epi8(c, point));
                plain = plain && _mm_movemask_epi8(good) == 0xFFFF;
                commas += bitsOf16(static_cast<unsigned>(_mm_movemask_epi8(commaAt)) >> seen);
            };
            qsizetype k = 0;
            for (; k + 16 <= n; k += 16) piece(k, 0);
            if (k < n) piece(n - 16, static_cast<int>(16 - (n - k)));
            if (!plain || commas != 6) return false;
            for (int i = 0; i < 6; ++i)
                if (tail[at[i]] != ',') return false;
            noteClose();
            return true;
        }
#endif
        // Narrowed and checked in one pass without exits: the day is nearly always plain.
        char16_t wide = 0;
        unsigned kinds = 0, commas = 0;
        for (qsizetype k = 0; k < n; ++k) {
            wide |= s[k];
            const auto c = static_cast<unsigned char>(s[k]);
            tail[k] = static_cast<char>(c);
            const unsigned kind = kPlainKinds[c];
            kinds |= kind;
            commas += kind & kComma;
        }
        if (wide >= 0x80 || (kinds & kNotPlain) || commas != 6) return false;
        for (int i = 0; i < 6; ++i)
            if (tail[at[i]] != ',') return false;
        noteClose();
        return true;
    }

    // Whether the close reads as a number other than 0; it ends at a second point.
    void noteClose() {
        closeNonZero = false;
        bool point = false;
        for (qsizetype k = at[Close] + 1; k < at[Volume]; ++k) {
            if (tail[k] == '.') {
                if (point) break;
                point = true;
            } else if (tail[k] != '0') {
                closeNonZero = true;
            }
        }
    }
    // Values first to last, each with its "," before it.
    void put(ByteBuffer& sink, Value first, Value last) const {
        sink.put(tail + at[first], at[last + 1] - at[first]);
    }
    // The value alone.
    void putText(ByteBuffer& sink, Value v) const {
        sink.put(tail + at[v] + 1, at[v + 1] - at[v] - 1);
    }
    qsizetype sizeOf(Value v) const { return at[v + 1] - at[v] - 1; }
};

// Room for any one line of a plain quote.
qsizetype plainRoom(const SymbolFields& f, const PlainQuote& p, QStringView time) {
    return f.ami1Symbol.size() + f.advSymbol.size() + f.ami2Symbol.size() + f.ami2Name.size() +
           f.visionGroup.size() + f.visionSymbol.size() + f.visionName.size() +
           2 * f.vikingenSymbol.size() + f.vikingenName.size() + 3 * p.at[6] + time.size() + 64;
}

void appendAmi1(ByteBuffer& sink, const SymbolFields& f, const PlainQuote& p) {
    sink.put(f.ami1Symbol);
    p.put(sink, PlainQuote::Date, PlainQuote::Volume);
    putOpenInterest(sink, f);
}

void appendAdv(ByteBuffer& sink, BulkWriter writer, const SymbolFields& f, const PlainQuote& p) {
    sink.put(f.advSymbol);
    if (writer == BulkWriter::History) {
        p.put(sink, PlainQuote::Date, PlainQuote::Date);
    } else {
        const qsizetype size = p.sizeOf(PlainQuote::Date), kept = std::min<qsizetype>(size, 6);
        sink.put(',');
        sink.put(p.tail + p.at[PlainQuote::Date] + 1 + size - kept, kept);
    }
    if (writer == BulkWriter::PackageImport) {
        p.put(sink, PlainQuote::Open, PlainQuote::Close);
    } else {
        for (int v = PlainQuote::Open; v <= PlainQuote::Close; ++v) {
            const auto value = static_cast<PlainQuote::Value>(v);
            const data::PriceCut cut =
                data::priceText4Cut(p.tail + p.at[value] + 1, p.sizeOf(value));
            sink.put(p.tail + p.at[value], cut.kept + 1);
            if (cut.point) sink.put('.');
            sink.put("0000", cut.zeros);
        }
    }
    p.put(sink, PlainQuote::Volume, PlainQuote::Volume);
}

void appendAmi2(ByteBuffer& sink, BulkWriter writer, const SymbolFields& f, const PlainQuote& p,
                QStringView date, QStringView time) {
    sink.put(f.ami2Head);
    p.put(sink, PlainQuote::Close, PlainQuote::Close);
    sink.put(",\"", 2);
    sink.putDigits(date.mid(4, 2));
    sink.put('/');
    sink.putDigits(date.mid(6, 2));
    sink.put('/');
    sink.putDigits(date.left(4));
    sink.put("\",\"", 3);
    if (writer == BulkWriter::CurrentQuotes) putField(sink, time, ',', Field::Symbol);
    if (writer == BulkWriter::PackageImport) sink.put("0.00", 4);
    sink.put("\",0.00", 6);
    p.put(sink, PlainQuote::Open, PlainQuote::Low);
    p.put(sink, PlainQuote::Volume, PlainQuote::Volume);
    if (writer != BulkWriter::History) putOpenInterest(sink, f);
}

void appendVision(ByteBuffer& sink, const SymbolFields& f, const PlainQuote& p) {
    sink.put(f.visionHead);
    // The values with "|" in place of their commas.
    char bar[PlainQuote::kRoom];
    std::memcpy(bar, p.tail, static_cast<size_t>(p.at[6]));
    for (int v = PlainQuote::Date; v <= PlainQuote::Volume; ++v) bar[p.at[v]] = '|';
    sink.put(bar, p.at[6]);
}

void appendVikingen(ByteBuffer& sink, const SymbolFields& f, const PlainQuote& p) {
    sink.put(f.vikingenHead);
    p.putText(sink, PlainQuote::Date);
    sink.put("\r\n", 2);
    sink.put(f.vikingenSymbol);
    p.put(sink, PlainQuote::High, PlainQuote::Volume);
    sink.put(',');
    p.put(sink, PlainQuote::Open, PlainQuote::Open);
}

// The file buffers of a history's bulk lines, kept from one symbol to the next: fresh buffers
// of a few hundred KB per symbol would cost a page fault per 4 KB each time.
struct HistoryBuffers {
    ByteBuffer bytes[5];
    bool inUse = false;
};
HistoryBuffers& historyBuffers() {
    static HistoryBuffers buffers;
    return buffers;
}

// The lines of one append: the files the switched-on exports need, each filled in a buffer
// that goes out in pieces.
class BulkAppend {
  public:
    BulkAppend(data::RunState& run, BulkWriter writer, size_t quotes, const RunFiles& files,
               const BulkFileChoice& choice)
        : run_(run),
          writer_(writer),
          family_(familyOf(writer)),
          piece_(writer == BulkWriter::History ? kHistoryPiece : kPiece) {
        // A history's days come a whole range at a time: its lines go out in a few large writes,
        // through the buffers kept for it (unless an append is under way in them already).
        HistoryBuffers& kept = historyBuffers();
        borrowed_ = writer == BulkWriter::History && !kept.inUse;
        if (borrowed_) kept.inUse = true;
        for (int i = 0; i < 5; ++i) outs_[i].bytes = borrowed_ ? &kept.bytes[i] : &outs_[i].own;
        const Globals& g = data::g();
        collect_ = choice.oneFile && (writer == BulkWriter::History
                                          ? (g.usePrn || g.useAmibroker)
                                          : (g.usePrn || g.useAmibroker || g.useEasyCharts));
        adv_ = choice.oneFile && (writer == BulkWriter::History ? g.useEasyCharts : collect_);
        vision_ = choice.vision && g.useVision && !files.vision.isEmpty();
        vikingen_ = choice.vikingen && g.useVikingen && !files.vikingen.isEmpty();
        const bool on[] = {collect_, adv_, collect_, vision_, vikingen_};
        const QString paths[] = {bulkFilePath(BulkFile::Ami1), bulkFilePath(BulkFile::Adv),
                                 bulkFilePath(BulkFile::Ami2), files.vision, files.vikingen};
        // Room for the lines up front (a few hundred days' lines fit below a piece): a buffer
        // that grew by doubling would copy its lines again and again.
        constexpr qsizetype kRoomPerQuote = 192;
        const qsizetype room =
            std::min<qsizetype>(piece_, static_cast<qsizetype>(quotes) * kRoomPerQuote) + 4096;
        for (int i = 0; i < 5; ++i) {
            outs_[i].path = paths[i];
            outs_[i].on = on[i];
            outs_[i].bytes->clear();
            if (on[i]) outs_[i].bytes->ensure(room);
        }
        lines_ = (collect_ ? SymbolFields::Ami1 | SymbolFields::Ami2 : 0u) |
                 (adv_ ? SymbolFields::Adv : 0u) | (vision_ ? SymbolFields::Vision : 0u) |
                 (vikingen_ ? SymbolFields::Vikingen : 0u);
    }

    [[nodiscard]] bool add(const BulkQuote& q) {
        f_.prepare(writer_, q, lines_);
        if (plain_.read(q)) return addPlain(q.date, q.time);
        if (collect_) {
            viaLine(0, [&](ByteBuffer& b) { appendAmi1(b, f_, q); });
            viaLine(2, [&](ByteBuffer& b) { appendAmi2(b, writer_, f_, q); });
        }
        if (adv_ && writesAdvLine(writer_, q))
            viaLine(1, [&](ByteBuffer& b) { appendAdv(b, writer_, f_, q, scratch_); });
        if (vision_) viaLine(3, [&](ByteBuffer& b) { appendVision(b, f_, q); });
        if (vikingen_) viaLine(4, [&](ByteBuffer& b) { appendVikingen(b, f_, q); });
        return flushAll(piece_);
    }

    // The symbol and name of the days added from a text.
    void setSymbol(const QString& symbol, const QString& name) {
        spanQuote_.symbol = symbol;
        spanQuote_.name = name;
        f_.prepare(writer_, spanQuote_, lines_);
    }

    // A day whose values lie in a text (setSymbol first): a plain one is read straight from it.
    [[nodiscard]] bool add(QStringView text, const BulkSpan& d) {
        BulkQuote& q = spanQuote_;
        if (plain_.read(text, d)) return addPlain(text.mid(d.key, d.open - 1 - d.key), {});
        const QChar* base = reinterpret_cast<const QChar*>(text.utf16());
        auto view = [&](qint32 begin, qint32 end) {
            return QString::fromRawData(base + begin, end - begin);
        };
        q.date = view(d.key, d.open - 1);
        q.open = view(d.open, d.high - 1);
        q.high = view(d.high, d.low - 1);
        q.low = view(d.low, d.close - 1);
        q.close = view(d.close, d.volume - 1);
        q.volume = view(d.volume, d.end);
        const bool ok = add(q);
        for (QString* v : {&q.date, &q.open, &q.high, &q.low, &q.close, &q.volume}) v->clear();
        return ok;
    }

    [[nodiscard]] bool finish() { return flushAll(1); }

    // The lines are kept in their files' buffers until written with writeChosen.
    void defer() { deferred_ = true; }
    // Writes the kept lines of the choice's files, in the order finish() writes them.
    [[nodiscard]] bool writeChosen(const BulkFileChoice& c) {
        static constexpr BulkFile kFiles[] = {BulkFile::Ami1, BulkFile::Adv, BulkFile::Ami2,
                                              BulkFile::Vision, BulkFile::Vikingen};
        const bool chosen[] = {c.oneFile, c.oneFile, c.oneFile, c.vision, c.vikingen};
        for (int i = 0; i < 5; ++i) {
            Out& out = outs_[i];
            if (!chosen[i] || out.bytes->isEmpty()) continue;
            const bool ok = appendBulkBytes(run_, family_, kFiles[i], out.path, out.bytes->view());
            out.bytes->clear();
            if (!ok) return false;
        }
        return true;
    }
    ~BulkAppend() {
        if (!borrowed_) return;
        for (Out& out : outs_) out.bytes->clear();  // lines not written after an abort go
        historyBuffers().inUse = false;
    }
    BulkAppend(const BulkAppend&) = delete;
    BulkAppend& operator=(const BulkAppend&) = delete;

  private:
    // Each file's lines go out in pieces of about this size, so the buffers stay small and
    // are filled again in place.
    static constexpr qsizetype kPiece = 64 * 1024;
    // A history's buffers are kept: a symbol's whole block of a few thousand days per write.
    static constexpr qsizetype kHistoryPiece = 1024 * 1024;

    struct Out {
        QString path;
        bool on = false;
        ByteBuffer own;
        ByteBuffer* bytes = nullptr;  // own, or one of the history's kept buffers
    };

    // A line written by one of the appenders, and its CR LF, into file i's buffer.
    template <typename Append>
    void viaLine(int i, Append&& append) {
        append(line_);
        line_.putCrLf();
        ByteBuffer& out = *outs_[i].bytes;
        out.ensure(line_.size());
        out.put(line_.data(), line_.size());
        line_.clear();
    }

    [[nodiscard]] bool addPlain(QStringView date, QStringView time) {
        if (f_.changes != blocksMade_) {
            blocksMade_ = f_.changes;
            blocks_[0].set(f_.ami1Symbol);
            blocks_[1].set(f_.advSymbol);
            blocks_[2].set(f_.ami2Head);
            blocks_[3].set(f_.visionHead);
            blocks_[4].set(f_.vikingenHead);
            blocks_[5].set(f_.vikingenSymbol);
            blocksFit_ = std::all_of(std::begin(blocks_), std::end(blocks_),
                                     [](const BlockField& b) { return b.fits; });
        }
        if (blocksFit_ && time.isEmpty() && plain_.sizeOf(PlainQuote::Date) == 8) {
            putStackLines();
            return flushAll(piece_);
        }
        line_.ensure(plainRoom(f_, plain_, time));
        if (collect_) {
            viaLine(0, [&](ByteBuffer& b) { appendAmi1(b, f_, plain_); });
            viaLine(2, [&](ByteBuffer& b) { appendAmi2(b, writer_, f_, plain_, date, time); });
        }
        // A plain close is 0 exactly when it has no digit but zeros.
        if (adv_ && (writer_ == BulkWriter::PackageImport || plain_.closeNonZero))
            viaLine(1, [&](ByteBuffer& b) { appendAdv(b, writer_, f_, plain_); });
        if (vision_) viaLine(3, [&](ByteBuffer& b) { appendVision(b, f_, plain_); });
        if (vikingen_) viaLine(4, [&](ByteBuffer& b) { appendVikingen(b, f_, plain_); });
        return flushAll(piece_);
    }

    // The lines of a plain day with an eight-digit date and no time, each put together on the
    // stack and copied once into its file's buffer; the same bytes as the appenders above.
    void putStackLines() {
        using V = PlainQuote::Value;
        const char* t = plain_.tail;
        const qsizetype* at = plain_.at;
        // Values first to last, each with its "," before it.
        auto values = [&](char* to, V first, V last) {
            return putBlocks(to, t + at[first], at[last + 1] - at[first]);
        };
        const char* date = t + at[V::Date] + 1;  // yyyymmdd
        // The longest line with room for block copies after it.
        constexpr qsizetype kLineRoom = 4 * BlockField::kLongest + 4 * PlainQuote::kRoom;
        auto line = [&](int i) { return outs_[i].bytes->room(kLineRoom); };
        auto out = [&](int i, char* end) { outs_[i].bytes->done(putLiteral(end, "\r\n")); };
        if (collect_) {
            char* e = blocks_[0].put(line(0));
            e = values(e, V::Date, V::Volume);
            if (f_.openInterest) e = putLiteral(e, ",0");
            out(0, e);

            e = blocks_[2].put(line(2));
            e = values(e, V::Close, V::Close);
            e = putLiteral(e, ",\"");
            e = putBlocks(e, date + 4, 2);
            *e++ = '/';
            e = putBlocks(e, date + 6, 2);
            *e++ = '/';
            e = putBlocks(e, date, 4);
            e = putLiteral(e, "\",\"");
            if (writer_ == BulkWriter::PackageImport) e = putLiteral(e, "0.00");
            e = putLiteral(e, "\",0.00");
            e = values(e, V::Open, V::Low);
            e = values(e, V::Volume, V::Volume);
            if (writer_ != BulkWriter::History && f_.openInterest) e = putLiteral(e, ",0");
            out(2, e);
        }
        // A plain close is 0 exactly when it has no digit but zeros.
        if (adv_ && (writer_ == BulkWriter::PackageImport || plain_.closeNonZero)) {
            char* e = blocks_[1].put(line(1));
            if (writer_ == BulkWriter::History) {
                e = values(e, V::Date, V::Date);
            } else {
                *e++ = ',';
                e = putBlocks(e, date + 2, 6);
            }
            if (writer_ == BulkWriter::PackageImport) {
                e = values(e, V::Open, V::Close);
            } else {
                for (int v = V::Open; v <= V::Close; ++v) {
                    const data::PriceCut cut =
                        data::priceText4Cut(t + at[v] + 1, at[v + 1] - at[v] - 1);
                    e = putBlocks(e, t + at[v], cut.kept + 1);
                    if (cut.point) *e++ = '.';
                    std::memcpy(e, "0000", 4);
                    e += cut.zeros;
                }
            }
            e = values(e, V::Volume, V::Volume);
            out(1, e);
        }
        if (vision_) {
            char* e = blocks_[3].put(line(3));
            char* const bar = e;
            e = values(e, V::Date, V::Volume);
            // The values with "|" in place of their commas.
            for (int v = V::Date; v <= V::Volume; ++v) bar[at[v]] = '|';
            out(3, e);
        }
        if (vikingen_) {
            char* e = blocks_[4].put(line(4));
            e = putBlocks(e, date, 8);
            e = putLiteral(e, "\r\n");
            e = blocks_[5].put(e);
            e = values(e, V::High, V::Volume);
            *e++ = ',';
            e = values(e, V::Open, V::Open);
            out(4, e);
        }
    }

    [[nodiscard]] bool flushAll(qsizetype atLeast) {
        // Lines kept for the blocks of a writer go out when each block writes them.
        if (deferred_) return true;
        static constexpr BulkFile kFiles[] = {BulkFile::Ami1, BulkFile::Adv, BulkFile::Ami2,
                                              BulkFile::Vision, BulkFile::Vikingen};
        for (int i = 0; i < 5; ++i) {
            Out& out = outs_[i];
            if (out.bytes->size() < atLeast || out.bytes->isEmpty()) continue;
            const bool ok = appendBulkBytes(run_, family_, kFiles[i], out.path, out.bytes->view());
            out.bytes->clear();
            if (!ok) return false;
        }
        return true;
    }

    data::RunState& run_;
    const BulkWriter writer_;
    const BulkFamily family_;
    bool deferred_ = false;
    const qsizetype piece_;
    bool borrowed_ = false;
    bool collect_ = false, adv_ = false, vision_ = false, vikingen_ = false;
    unsigned lines_ = 0;
    Out outs_[5];  // ami1, adv, ami2, Vision, Vikingen
    SymbolFields f_;
    PlainQuote plain_;
    QString scratch_;
    ByteBuffer line_;  // a line of the appenders on its way to its file's buffer
    BulkQuote spanQuote_;
    // The symbol's fields for the stack lines: ami1 and adv symbols, ami2, Vision and Vikingen
    // heads, Vikingen symbol.
    BlockField blocks_[6];
    unsigned blocksMade_ = 0;
    bool blocksFit_ = false;
};

template <typename Append>
QString lineOf(Append&& append) {
    ByteBuffer bytes;
    append(bytes);
    return platform::fromCp1252(bytes.take());
}

// ---- files ----

constexpr BulkFile kAllBulkFiles[] = {BulkFile::Ami1, BulkFile::Ami2, BulkFile::Adv,
                                      BulkFile::Vision, BulkFile::Vikingen};

QByteArray joinedLines(const QStringList& lines) {
    QString text;
    qsizetype size = 0;
    for (const QString& l : lines) size += l.size() + 2;
    text.reserve(size);
    for (const QString& l : lines) text.append(l).append(u"\r\n");
    return platform::toCp1252(text);
}

QString newRunFile(data::RunState& run, NumberedFile kind, bool history, const QString& header) {
    const QString name = newNumberedFileName(run, kind, history);
    if (name.isEmpty()) return QString();
    if (!data::runStep([&] { return platform::replaceFileLines(name, {header}); }))
        return QString();
    return name;
}

platform::Status copyFile(const QString& source, const QString& target) {
    QFile from(source);
    if (!from.exists()) return platform::fileError(from, source);
    if (QFile::exists(target) && !QFile::remove(target)) {
        QFile to(target);
        return platform::fileError(to, target);
    }
    if (!from.copy(target)) {
        QFile to(target);
        return platform::fileError(to, target);
    }
    return {};
}

}  // namespace

// ---- numbered names ----

QString numberedFileName(NumberedFile file, bool history, int number) {
    QString stem, extension;
    if (!numberedParts(file, history, &stem, &extension)) return QString();
    return stem + QString::number(number) + extension;
}

QString newNumberedFileName(data::RunState& run, NumberedFile file, bool history) {
    QString stem, extension;
    if (!numberedParts(file, history, &stem, &extension)) {
        refuseRun(
            run, QStringLiteral("No export folder is set for the file ") +
            QLatin1String(history ? layoutOf(file).historyPrefix : layoutOf(file).currentPrefix) +
            QStringLiteral("; please choose one in the export settings."));
        return QString();
    }
    for (int n = 1; n <= kNumberedFileLimit; ++n) {
        const QString name = stem + QString::number(n) + extension;
        if (!data::fileExistsSafe(name)) return name;
    }
    refuseRun(run, QStringLiteral("All %1 file names %2-1%3 to %2-%1%3 are taken. Please move or "
                             "delete old files and start again.")
                  .arg(kNumberedFileLimit)
                  .arg(stem.chopped(1), extension));
    return QString();
}

// ---- writers and files ----

BulkFamily familyOf(BulkWriter writer) {
    return writer == BulkWriter::History ? BulkFamily::History : BulkFamily::CurrentQuotes;
}

data::OpenBulkFile& bulkFile(data::RunState& run, BulkFamily family, BulkFile file) {
    const auto i = static_cast<size_t>(file);
    return (family == BulkFamily::History ? run.historyBulkFiles : run.currentBulkFiles).at(i);
}

QString bulkFilePath(BulkFile file) {
    switch (file) {
        case BulkFile::Ami1:
            return platform::Folders::programFile(QStringLiteral("ami1.txt"));
        case BulkFile::Ami2:
            return platform::Folders::programFile(QStringLiteral("ami2.txt"));
        case BulkFile::Adv:
            return platform::Folders::programFile(QStringLiteral("adv.txt"));
        default:
            return QString();
    }
}

QString bulkHeaderLine() {
    return QStringLiteral("<TICKER>,<DTYYYYMMDD>,<OPEN>,<HIGH>,<LOW>,<CLOSE>,<VOL>");
}

QStringList amiBrokerPreamble() {
    const Globals& g = data::g();
    return {
        QStringLiteral("$FORMAT Ticker,FullName,Close,Date_MDY,Skip,Skip,Open,High,Low,Volume"),
        QStringLiteral("$SKIPLINES 0"),
        QStringLiteral("$SEPARATOR ,"),
        QStringLiteral("$DEBUG 1"),
        QStringLiteral("$CONT 1"),
        QStringLiteral("$CONT 1"),
        QStringLiteral("$GROUP ") + decimalText(data::leadingNumber(g.amiGroupId)),
        QStringLiteral("$MARKET ") + decimalText(data::leadingNumber(g.amiMarketId)),
        QStringLiteral("$BREAKONERR 0"),
        QStringLiteral("$STRICT 1"),
        QStringLiteral("$VOLFACTOR 0.01"),
        QStringLiteral("$AUTOADD 1"),
        bulkHeaderLine(),
    };
}

QString visionHeaderLine() { return QStringLiteral("0|8|precq"); }
QString vikingenHeaderLine() { return QStringLiteral("%I2"); }

QString ami1Line(BulkWriter writer, const BulkQuote& q) {
    SymbolFields f;
    f.prepare(writer, q);
    return lineOf([&](ByteBuffer& out) { appendAmi1(out, f, q); });
}

bool writesAdvLine(BulkWriter writer, const BulkQuote& q) {
    return writer == BulkWriter::PackageImport || data::leadingNumber(q.close) != 0.0;
}

QString advLine(BulkWriter writer, const BulkQuote& q) {
    SymbolFields f;
    f.prepare(writer, q);
    QString scratch;
    return lineOf([&](ByteBuffer& out) { appendAdv(out, writer, f, q, scratch); });
}

QString ami2Line(BulkWriter writer, const BulkQuote& q) {
    SymbolFields f;
    f.prepare(writer, q);
    return lineOf([&](ByteBuffer& out) { appendAmi2(out, writer, f, q); });
}

QString vision2000Line(const BulkQuote& q) {
    SymbolFields f;
    f.prepare(BulkWriter::CurrentQuotes, q);
    return lineOf([&](ByteBuffer& out) { appendVision(out, f, q); });
}

QStringList vikingenRecord(BulkWriter writer, const BulkQuote& q) {
    SymbolFields f;
    f.prepare(writer, q);
    return platform::splitLines(lineOf([&](ByteBuffer& out) { appendVikingen(out, f, q); }));
}

bool startBulkFiles(data::RunState& run, BulkWriter writer) {
    closeBulkFiles(run, familyOf(writer));
    const QStringList ami2 =
        writer == BulkWriter::PackageImport ? QStringList{bulkHeaderLine()} : amiBrokerPreamble();
    return data::runStep([&] {
               return platform::replaceFileLines(bulkFilePath(BulkFile::Ami1), {bulkHeaderLine()});
           }) &&
           data::runStep([&] { return platform::replaceFile(bulkFilePath(BulkFile::Adv), {}); }) &&
           data::runStep(
               [&] { return platform::replaceFileLines(bulkFilePath(BulkFile::Ami2), ami2); });
}

QString newVisionFile(data::RunState& run, bool history) {
    return newRunFile(run, NumberedFile::Vision2000, history, visionHeaderLine());
}

QString newVikingenFile(data::RunState& run, bool history) {
    return newRunFile(run, NumberedFile::Vikingen, history, vikingenHeaderLine());
}

namespace {

// Appends bytes through the family's number of the file.
[[nodiscard]] bool appendBulkBytes(data::RunState& run, BulkFamily family, BulkFile file,
                                   const QString& path, const QByteArray& bytes) {
    if (bytes.isEmpty()) return true;
    return data::runStep([&] {
        data::OpenBulkFile& open = bulkFile(run, family, file);
        if (open.number != 0 && !open.isOpenAs(path))
            open = {};  // stale: the number may name another file by now
        if (open.number == 0) {
            platform::Status st;
            const int opened =
                platform::OpenFiles::open(path, platform::OpenFiles::Mode::Append, &st);
            if (opened == 0) return st;
            open = {opened, path};
        }
        return platform::OpenFiles::writeBytes(open.number, bytes);
    });
}

}  // namespace

bool appendBulkLines(data::RunState& run, BulkFamily family, BulkFile file, const QString& path,
                     const QStringList& lines) {
    return appendBulkBytes(run, family, file, path, joinedLines(lines));
}

bool appendBulkQuotes(data::RunState& run, BulkWriter writer, const std::vector<BulkQuote>& quotes,
                      const RunFiles& files, const BulkFileChoice& choice) {
    BulkAppend append(run, writer, quotes.size(), files, choice);
    for (const BulkQuote& q : quotes)
        if (!append.add(q)) return false;
    return append.finish();
}

struct BulkQuoteLines::Lines {
    Lines(data::RunState& run, BulkWriter writer, size_t quotes, const RunFiles& files)
        : append(run, writer, quotes, files, BulkFileChoice{}) {}
    BulkAppend append;
};

BulkQuoteLines::BulkQuoteLines(data::RunState& run, BulkWriter writer,
                               const std::vector<BulkQuote>& quotes, const RunFiles& files)
    : lines_(std::make_unique<Lines>(run, writer, quotes.size(), files)) {
    lines_->append.defer();
    for (const BulkQuote& q : quotes) (void)lines_->append.add(q);  // kept: nothing written
}

BulkQuoteLines::~BulkQuoteLines() = default;

bool BulkQuoteLines::write(const BulkFileChoice& choice) {
    return lines_->append.writeChosen(choice);
}

bool appendBulkDays(data::RunState& run, BulkWriter writer, const QString& symbol,
                    const QString& name, QStringView text, const BulkSpan* days, size_t count,
                    const RunFiles& files, const BulkFileChoice& choice) {
    BulkAppend append(run, writer, count, files, choice);
    append.setSymbol(symbol, name);
    for (size_t i = 0; i < count; ++i)
        if (!append.add(text, days[i])) return false;
    return append.finish();
}

void closeBulkFiles(data::RunState& run, BulkFamily family) {
    for (BulkFile f : kAllBulkFiles) closeBulkFile(bulkFile(run, family, f));
}

void closeBulkFile(data::OpenBulkFile& file) {
    // Cannot fail: the files are unbuffered, every line is on the disk already. A number that
    // another file took since a close of every file is left to that file.
    if (file.number != 0 && file.isOpenAs(file.path))
        (void)platform::OpenFiles::close(file.number);
    file = {};
}

void saveBulkExportFile(data::RunState& run, bool history, bool easyCharts) {
    const QString name = newNumberedFileName(
        run, easyCharts ? NumberedFile::EasyChartsCopy : NumberedFile::PrnCopy, history);
    if (name.isEmpty()) return;
    data::closeAllFiles();
    const QString source = bulkFilePath(easyCharts ? BulkFile::Adv : BulkFile::Ami1);
    // The last step: after Ignore or Abort nothing follows, and the dialog has named the copy.
    (void)data::runStep([&] { return copyFile(source, name); });
}

}  // namespace xport
