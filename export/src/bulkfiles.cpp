#include "export/bulkfiles.h"

#include <QFile>
#include <array>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <utility>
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
    QString data::Settings::*folder;
    const char* currentPrefix;
    const char* historyPrefix;
    const char* datePattern;  // current runs only
    const char* extension;    // nullptr: "." and the prnExtension setting
};

const NumberedLayout kNumberedLayouts[] = {
    {NumberedFile::Vision2000, &data::Settings::folderVision, "quotes", "history", "yyyyMMdd",
     ".vsn"},
    {NumberedFile::Vikingen, &data::Settings::folderVikingen, "C", "H", "MMdd", ".txt"},
    {NumberedFile::PrnCopy, &data::Settings::folderPrn, "Quotes", "History", "yyyyMMdd", nullptr},
    {NumberedFile::EasyChartsCopy, &data::Settings::folderEasyCharts, "EZYQuotes", "EZYHistory",
     "yyyyMMdd", ".PRN"},
    {NumberedFile::Excel, &data::Settings::folderExcel, "quotes", "history", "yyyyMMdd", ".xls"},
};

const NumberedLayout& layoutOf(NumberedFile file) {
    for (const NumberedLayout& l : kNumberedLayouts)
        if (l.file == file) return l;
    return kNumberedLayouts[0];
}

// The name up to the number ("folder/prefix[date]-") and the extension.
bool numberedParts(NumberedFile file, bool history, QString* stem, QString* extension) {
    const NumberedLayout& l = layoutOf(file);
    const QString folder = (data::settings().*l.folder).trimmed();
    if (folder.isEmpty()) return false;
    *stem = platform::withTrailingSeparator(folder) +
            QLatin1String(history ? l.historyPrefix : l.currentPrefix);
    if (!history) *stem += platform::today().toString(QLatin1String(l.datePattern));
    *stem += QLatin1Char('-');
    // The extension setting is typed by the user: it may not carry the name elsewhere.
    *extension = l.extension
                     ? QString::fromLatin1(l.extension)
                     : QLatin1Char('.') + safeBaseName(data::settings().prnExtension.trimmed());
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

// The field from `to` on, a byte at most per character; returns where it ends.
char* putField(char* to, QStringView text, char delimiter, Field kind) {
    for (QChar qc : text) {
        char16_t c = qc.unicode();
        if (kind == Field::Value && c == u',') c = u'.';
        if (c < 0x20 || c == 0x7F || c == char16_t(delimiter)) {
            if (kind == Field::Name) *to++ = ' ';
            continue;
        }
        if (c == u'"') continue;
        *to++ = c < 0x80 ? static_cast<char>(c) : detail::cp1252Byte(qc);
    }
    return to;
}

QByteArray field(QStringView text, char delimiter, Field kind) {
    QByteArray out(text.size(), Qt::Uninitialized);
    out.truncate(putField(out.data(), text, delimiter, kind) - out.data());
    return out;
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

// The leading characters of `out` that are in `set` removed.
void dropLeading(QByteArray& out, const char* set) {
    qsizetype k = 0;
    while (k < out.size() && std::strchr(set, out[k]) != nullptr) ++k;
    if (k > 0) out.remove(0, k);
}

// ---- the lines ----

// The bulk lines, in the order of the run's file buffers.
enum class BulkLine : unsigned char { Ami1, Adv, Ami2, Vision, Vikingen };
constexpr int kBulkLines = 5;

// The fields of a quote that depend on its symbol and name alone, each cleaned for its line
// (SymbolFields::prepare).
enum class SymbolField : unsigned char {
    Ami1Symbol,
    AdvSymbol,
    Ami2Symbol,
    Ami2Name,
    VisionGroup,
    VisionSymbol,
    VisionName,
    VikingenSymbol,
    VikingenName,
};
constexpr int kSymbolFields = 9;

// A day's values, in the order a quote holds them.
enum DayValue : unsigned char { Date, Open, High, Low, Close, Volume };

// The forms of a day's yyyymmdd date in a line: as it is, its last six characters (yymmdd),
// and mm/dd/yyyy.
enum class DateForm : unsigned char { Yyyymmdd, Yymmdd, MonthDayYear };

// Which writers a piece of a line is for.
constexpr unsigned kCurrent = 1, kHistory = 2, kPackage = 4, kEvery = 7;
constexpr unsigned writerBit(BulkWriter writer) { return 1u << static_cast<unsigned>(writer); }
static_assert(writerBit(BulkWriter::CurrentQuotes) == kCurrent &&
              writerBit(BulkWriter::History) == kHistory &&
              writerBit(BulkWriter::PackageImport) == kPackage);

// One piece of a line.
enum class Step : unsigned char {
    Text,          // fixed text
    Field,         // a field of the symbol
    Values,        // values first to last, each after the delimiter, which they may not hold
    Prices,        // prices first to last, each after ",", with exactly four decimals
    Date,          // the date in a form
    Time,          // the quote's time
    OpenInterest,  // ",0" when the open-interest setting is on
};

struct Piece {
    Step step;
    unsigned writers = kEvery;
    const char* text = nullptr;
    SymbolField field = SymbolField::Ami1Symbol;
    DayValue first = Date, last = Date;
    char delimiter = ',';
    DateForm form = DateForm::Yyyymmdd;
};

constexpr Piece text(const char* text, unsigned writers = kEvery) {
    return {.step = Step::Text, .writers = writers, .text = text};
}
constexpr Piece field(SymbolField field) { return {.step = Step::Field, .field = field}; }
constexpr Piece values(DayValue first, DayValue last, char delimiter = ',',
                       unsigned writers = kEvery) {
    return {.step = Step::Values,
            .writers = writers,
            .first = first,
            .last = last,
            .delimiter = delimiter};
}
constexpr Piece prices(DayValue first, DayValue last, unsigned writers) {
    return {.step = Step::Prices, .writers = writers, .first = first, .last = last};
}
constexpr Piece date(DateForm form, unsigned writers = kEvery) {
    return {.step = Step::Date, .writers = writers, .form = form};
}
constexpr Piece time(unsigned writers) { return {.step = Step::Time, .writers = writers}; }
constexpr Piece openInterest(unsigned writers) {
    return {.step = Step::OpenInterest, .writers = writers};
}

// Each line, piece by piece: the general way (any texts, cleaned as they are written) and the
// short way (plain values, copied as bytes) both put a line together from its recipe alone.
using enum SymbolField;

// "ami1.txt", one-file PRN: symbol,yyyymmdd,open,high,low,close,volume[,0]
constexpr Piece kAmi1Line[] = {field(Ami1Symbol), values(Date, Volume), openInterest(kEvery)};

// "adv.txt", EasyCharts: symbol without points,yymmdd (a history's yyyymmdd),open,high,low,
// close with four decimals (the package import's as they are),volume
constexpr Piece kAdvLine[] = {
    field(AdvSymbol),
    text(","),
    date(DateForm::Yyyymmdd, kHistory),
    date(DateForm::Yymmdd, kCurrent | kPackage),
    prices(Open, Close, kCurrent | kHistory),
    values(Open, Close, ',', kPackage),
    values(Volume, Volume),
};

// "ami2.txt", AmiBroker import: "symbol","name",close,"mm/dd/yyyy","time",0.00,open,high,low,
// volume[,0]; the time field is empty in a history and "0.00" in a package import, which both
// know no time; a history's lines have no open interest.
constexpr Piece kAmi2Line[] = {
    text("\""),
    field(Ami2Symbol),
    text("\",\""),
    field(Ami2Name),
    text("\""),
    values(Close, Close),
    text(",\""),
    date(DateForm::MonthDayYear),
    text("\",\""),
    time(kCurrent),
    text("0.00", kPackage),
    text("\",0.00"),
    values(Open, Low),
    values(Volume, Volume),
    openInterest(kCurrent | kPackage),
};

// Vision 2000: 7|group|symbol|name||yyyymmdd|open|high|low|close|volume
constexpr Piece kVisionLine[] = {
    text("7|"), field(VisionGroup), text("|"), field(VisionSymbol),
    text("|"),  field(VisionName),  text("|"), values(Date, Volume, '|'),
};

// Vikingen, three lines: +symbol,name / #yyyymmdd / symbol,high,low,close,volume,,open
constexpr Piece kVikingenRecord[] = {
    text("+"),           field(VikingenSymbol), text(","),
    field(VikingenName), text("\r\n#"),         date(DateForm::Yyyymmdd),
    text("\r\n"),        field(VikingenSymbol), values(High, Volume),
    text(","),           values(Open, Open),
};

constexpr std::span<const Piece> recipeOf(BulkLine line) {
    switch (line) {
        case BulkLine::Ami1:
            return kAmi1Line;
        case BulkLine::Adv:
            return kAdvLine;
        case BulkLine::Ami2:
            return kAmi2Line;
        case BulkLine::Vision:
            return kVisionLine;
        case BulkLine::Vikingen:
            return kVikingenRecord;
    }
    return {};
}

// How many pieces a line begins with that depend on the symbol alone: its head, the same for
// every day of the symbol.
constexpr size_t headOf(BulkLine line) {
    const std::span<const Piece> r = recipeOf(line);
    size_t n = 0;
    while (n < r.size() && (r[n].step == Step::Text || r[n].step == Step::Field)) ++n;
    return n;
}

// Whether a symbol field is used after the head of a line.
constexpr bool usedAfterHead(SymbolField f) {
    for (BulkLine line :
         {BulkLine::Ami1, BulkLine::Adv, BulkLine::Ami2, BulkLine::Vision, BulkLine::Vikingen}) {
        const std::span<const Piece> r = recipeOf(line);
        for (size_t i = headOf(line); i < r.size(); ++i)
            if (r[i].step == Step::Field && r[i].field == f) return true;
    }
    return false;
}

// Puts piece I of the line for the day from `e` on and returns where it ends. The piece is
// known when compiling: a line costs what one written out by hand would. A day (TextDay,
// PlainDay, HeadDay) says how its fields, values, date and time are put.
template <BulkLine L, size_t I, typename Day>
Q_ALWAYS_INLINE char* putPiece(const Day& day, char* e) {
    constexpr Piece p = recipeOf(L)[I];
    if constexpr (p.writers != kEvery) {
        if ((p.writers & writerBit(day.writer())) == 0) return e;
    }
    if constexpr (p.step == Step::Text) {
        constexpr size_t n = std::char_traits<char>::length(p.text);
        std::memcpy(e, p.text, n);
        return e + n;
    } else if constexpr (p.step == Step::Field) {
        return day.field(e, p.field);
    } else if constexpr (p.step == Step::Values) {
        return day.values(e, p.first, p.last, p.delimiter);
    } else if constexpr (p.step == Step::Prices) {
        return day.prices(e, p.first, p.last);
    } else if constexpr (p.step == Step::Date) {
        return day.date(e, p.form);
    } else if constexpr (p.step == Step::Time) {
        return day.time(e);
    } else {
        static_assert(p.step == Step::OpenInterest);
        if (!day.openInterest()) return e;
        std::memcpy(e, ",0", 2);
        return e + 2;
    }
}

// Pieces From to To (not included) of the line.
template <BulkLine L, size_t From, size_t To, typename Day>
Q_ALWAYS_INLINE char* putPieces(const Day& day, char* e) {
    [&]<size_t... I>(std::index_sequence<I...>) { ((e = putPiece<L, From + I>(day, e)), ...); }
    (std::make_index_sequence<To - From>());
    return e;
}

// The line after its head.
template <BulkLine L, typename Day>
Q_ALWAYS_INLINE char* putDay(const Day& day, char* e) {
    return putPieces<L, headOf(L), recipeOf(L).size()>(day, e);
}

// The whole line.
template <BulkLine L, typename Day>
Q_ALWAYS_INLINE char* putLine(const Day& day, char* e) {
    return putPieces<L, 0, recipeOf(L).size()>(day, e);
}

char* putBytes(char* to, const QByteArray& bytes) {
    if (bytes.isEmpty()) return to;
    std::memcpy(to, bytes.constData(), static_cast<size_t>(bytes.size()));
    return to + bytes.size();
}

// The fields of a quote that depend on its symbol and name alone, worked out once for the
// rows of one symbol, and only for the lines that are written. A current-quote batch has a new
// symbol on every row: the fields are filled in the room of the ones before.
struct SymbolFields {
    // The lines whose fields are wanted, a bit per BulkLine.
    enum Lines : unsigned { Ami1 = 1, Adv = 2, Ami2 = 4, Vision = 8, Vikingen = 16, All = 31 };

    BulkWriter writer = BulkWriter::CurrentQuotes;
    QString symbol, name;
    unsigned made = 0;     // the lines whose fields are worked out for symbol and name
    unsigned changes = 0;  // counts the times the fields were worked out
    // Whether PRN and AmiBroker lines end in an open interest: read once for all the rows.
    bool openInterest = data::settings().prnOpenInterest != QLatin1String("0");
    QByteArray fields[kSymbolFields];

    QByteArray& operator[](SymbolField f) { return fields[static_cast<int>(f)]; }
    const QByteArray& operator[](SymbolField f) const { return fields[static_cast<int>(f)]; }

    void prepare(BulkWriter w, const BulkQuote& q, unsigned lines = All) {
        if (made != 0 && w == writer && q.symbol == symbol && q.name == name) {
            if ((made & lines) == lines) return;
        } else {
            writer = w;
            symbol = q.symbol;
            name = q.name;
            made = 0;
            // A line not wanted has no fields.
            for (QByteArray& f : fields)
                if (!f.isEmpty()) f.resize(0);
        }
        const unsigned missing = lines & ~made;
        made |= lines;
        ++changes;
        SymbolFields& f = *this;
        if (missing & Ami1) {
            if (setPlainField(f[Ami1Symbol], symbol, ','))
                dropLeading(f[Ami1Symbol], "$");
            else
                f[Ami1Symbol] = leadingSymbolField(symbol);
        }
        if (missing & Adv) {
            if (setPlainField(f[AdvSymbol], symbol, ',', u'.')) {
                dropLeading(f[AdvSymbol], "$");
            } else {
                QString noDots = symbol;
                noDots.remove(QLatin1Char('.'));
                f[AdvSymbol] = leadingSymbolField(noDots);
            }
        }
        if (missing & Ami2) {
            if (!setPlainField(f[Ami2Symbol], symbol, ','))
                f[Ami2Symbol] = field(symbol, ',', Field::Symbol);
            if (!setPlainField(f[Ami2Name], name, ',')) f[Ami2Name] = field(name, ',', Field::Name);
        }
        if (missing & Vision) {
            // A plain symbol's field is the symbol's own characters.
            const bool plain = setPlainField(f[VisionSymbol], symbol, '|');
            if (!plain) f[VisionSymbol] = field(symbol, '|', Field::Symbol);
            const QString group =
                data::amiBrokerGroup(plain ? symbol : platform::fromCp1252(f[VisionSymbol]));
            if (!setPlainField(f[VisionGroup], group, '\0'))
                f[VisionGroup] = platform::toCp1252(group);
            if (!setPlainField(f[VisionName], name, '|'))
                f[VisionName] = field(name, '|', Field::Name);
        }
        if (missing & Vikingen) {
            // A symbol of printable characters without blanks at its ends needs no trimming.
            const bool untrimmed =
                w == BulkWriter::History || symbol.isEmpty() ||
                (symbol.front() != QLatin1Char(' ') && symbol.back() != QLatin1Char(' '));
            if (untrimmed && setPlainField(f[VikingenSymbol], symbol, ',', 0, u'.', '_')) {
                dropLeading(f[VikingenSymbol], "+#%");
                f[VikingenSymbol].truncate(11);
            } else {
                f[VikingenSymbol] = xport::vikingenSymbol(w, symbol);
            }
            if (!setPlainField(f[VikingenName], name, ','))
                f[VikingenName] = field(name, ',', Field::Name);
            if (w != BulkWriter::PackageImport) f[VikingenName].truncate(30);
        }
    }
};

// Room for a line: every character of the quote's texts at most twice, the prepared fields,
// the four decimals a price may gain and the fixed characters.
qsizetype roomFor(const SymbolFields& f, const BulkQuote& q) {
    return 2 * (q.symbol.size() + q.name.size() + q.date.size() + q.open.size() + q.high.size() +
                q.low.size() + q.close.size() + q.volume.size() + q.time.size()) +
           f[Ami2Symbol].size() + f[Ami2Name].size() + f[VisionGroup].size() +
           f[VisionName].size() + f[VikingenSymbol].size() * 2 + f[VikingenName].size() + 64;
}

// A value's text as putField writes it; digits and points, nearly every value, go straight
// through.
char* putValueText(char* e, QStringView text, char delimiter = ',') {
    const char16_t* s = text.utf16();
    const qsizetype n = text.size();
    qsizetype i = 0;
    for (; i < n; ++i) {
        const char16_t c = s[i];
        if (!((c >= u'0' && c <= u'9') || c == u'.')) break;
        e[i] = static_cast<char>(c);
    }
    if (i == n) return e + n;
    return putField(e + i, text.mid(i), delimiter, Field::Value);
}

// A price with exactly four decimals (data::priceText4), cut and padded straight into the line.
char* putPrice4(char* e, const QString& text, QString& scratch) {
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
    *e++ = ',';
    for (QChar c : value.left(cut.kept))
        *e++ = c.unicode() < 0x80 ? static_cast<char>(c.unicode()) : detail::cp1252Byte(c);
    if (cut.point) *e++ = '.';
    std::memcpy(e, "0000", static_cast<size_t>(cut.zeros));
    return e + cut.zeros;
}

// A quote of any texts for the recipes: each field and value cleaned as it is written. The
// line needs the room roomFor gives.
struct TextDay {
    const SymbolFields& f;
    const BulkQuote& q;
    BulkWriter w;
    QString& scratch;  // a price that needed cleaning

    BulkWriter writer() const { return w; }
    bool openInterest() const { return f.openInterest; }
    const QString& value(DayValue v) const {
        const QString* texts[] = {&q.date, &q.open, &q.high, &q.low, &q.close, &q.volume};
        return *texts[v];
    }
    char* field(char* e, SymbolField s) const { return putBytes(e, f[s]); }
    char* values(char* e, DayValue first, DayValue last, char delimiter) const {
        for (int v = first; v <= last; ++v) {
            *e++ = delimiter;
            e = putValueText(e, value(static_cast<DayValue>(v)), delimiter);
        }
        return e;
    }
    char* prices(char* e, DayValue first, DayValue last) const {
        for (int v = first; v <= last; ++v)
            e = putPrice4(e, value(static_cast<DayValue>(v)), scratch);
        return e;
    }
    char* date(char* e, DateForm form) const {
        const QStringView d(q.date);
        switch (form) {
            case DateForm::Yyyymmdd:
                return putValueText(e, d);
            case DateForm::Yymmdd:
                return putValueText(e, d.right(6));
            case DateForm::MonthDayYear:
                e = putValueText(e, d.mid(4, 2));
                *e++ = '/';
                e = putValueText(e, d.mid(6, 2));
                *e++ = '/';
                return putValueText(e, d.left(4));
        }
        return e;
    }
    char* time(char* e) const { return putField(e, q.time, ',', Field::Symbol); }
};

// The symbol's side of a line: its head, made once for the days of the symbol.
struct HeadDay {
    const SymbolFields& f;
    BulkWriter w;

    BulkWriter writer() const { return w; }
    char* field(char* e, SymbolField s) const { return putBytes(e, f[s]); }
};

template <BulkLine L>
qsizetype headSize(const SymbolFields& f, BulkWriter w) {
    qsizetype n = 0;
    const std::span<const Piece> r = recipeOf(L);
    for (size_t i = 0; i < headOf(L); ++i) {
        if ((r[i].writers & writerBit(w)) == 0) continue;
        n += r[i].step == Step::Text ? static_cast<qsizetype>(std::strlen(r[i].text))
                                     : f[r[i].field].size();
    }
    return n;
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

// A head or field of the symbol's lines with room for block copies after it.
class BlockField {
  public:
    // Room for `size` bytes, to be filled at the place returned.
    char* room(qsizetype size) {
        size_ = size;
        if (bytes_.size() < size + kBlock) bytes_.resize(size + kBlock);
        return bytes_.data();
    }
    void set(const QByteArray& bytes) {
        if (!bytes.isEmpty())
            std::memcpy(room(bytes.size()), bytes.constData(), static_cast<size_t>(bytes.size()));
        else
            size_ = 0;
    }
    qsizetype size() const { return size_; }
    char* put(char* to) const { return size_ == 0 ? to : putBlocks(to, bytes_.constData(), size_); }

  private:
    QByteArray bytes_;
    qsizetype size_ = 0;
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
    qsizetype sizeOf(DayValue v) const { return at[v + 1] - at[v] - 1; }
};

// A plain quote for the recipes: its values copied as bytes, the symbol's fields from their
// blocks. The line needs the room BulkAppend keeps for it, with a block to spare.
struct PlainDay {
    const PlainQuote& p;
    const BlockField* fields;  // by SymbolField; those used after a head
    BulkWriter w;
    bool interest;
    QStringView timeText;

    BulkWriter writer() const { return w; }
    bool openInterest() const { return interest; }
    char* field(char* e, SymbolField s) const { return fields[static_cast<int>(s)].put(e); }
    char* values(char* e, DayValue first, DayValue last, char delimiter) const {
        char* const from = e;
        e = putBlocks(e, p.tail + p.at[first], p.at[last + 1] - p.at[first]);
        // Each value has its "," before it: another delimiter takes its place.
        if (delimiter != ',')
            for (int v = first; v <= last; ++v) from[p.at[v] - p.at[first]] = delimiter;
        return e;
    }
    char* prices(char* e, DayValue first, DayValue last) const {
        for (int v = first; v <= last; ++v) {
            const char* value = p.tail + p.at[v];  // its "," first
            const data::PriceCut cut = data::priceText4Cut(value + 1, p.at[v + 1] - p.at[v] - 1);
            e = putBlocks(e, value, cut.kept + 1);
            if (cut.point) *e++ = '.';
            std::memcpy(e, "0000", 4);
            e += cut.zeros;
        }
        return e;
    }
    // Characters [from, from + n) of the date, as far as it has them.
    char* datePart(char* e, qsizetype from, qsizetype n) const {
        const qsizetype size = p.sizeOf(Date);
        from = std::min(from, size);
        return putBlocks(e, p.tail + p.at[Date] + 1 + from, std::min(n, size - from));
    }
    char* date(char* e, DateForm form) const {
        const qsizetype size = p.sizeOf(Date);
        switch (form) {
            case DateForm::Yyyymmdd:
                return datePart(e, 0, size);
            case DateForm::Yymmdd:
                return datePart(e, std::max<qsizetype>(size - 6, 0), 6);
            case DateForm::MonthDayYear:
                e = datePart(e, 4, 2);
                *e++ = '/';
                e = datePart(e, 6, 2);
                *e++ = '/';
                return datePart(e, 0, 4);
        }
        return e;
    }
    char* time(char* e) const { return putField(e, timeText, ',', Field::Symbol); }
};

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
        const data::Settings& g = data::settings();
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
        if (plain_.read(q)) return addPlain(q.time);
        const TextDay day{f_, q, writer_, scratch_};
        const qsizetype room = roomFor(f_, q);
        if (collect_) {
            putTextLine<BulkLine::Ami1>(day, room);
            putTextLine<BulkLine::Ami2>(day, room);
        }
        if (adv_ && writesAdvLine(writer_, q)) putTextLine<BulkLine::Adv>(day, room);
        if (vision_) putTextLine<BulkLine::Vision>(day, room);
        if (vikingen_) putTextLine<BulkLine::Vikingen>(day, room);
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
        if (plain_.read(text, d)) return addPlain({});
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

    // A line of any texts, and its CR LF, into its file's buffer.
    template <BulkLine L>
    void putTextLine(const TextDay& day, qsizetype room) {
        ByteBuffer& out = *outs_[static_cast<int>(L)].bytes;
        out.done(putLiteral(putLine<L>(day, out.room(room)), "\r\n"));
    }

    // A line of a plain quote: its head and its values copied in blocks.
    template <BulkLine L>
    void putPlainLine(const PlainDay& day, qsizetype room) {
        ByteBuffer& out = *outs_[static_cast<int>(L)].bytes;
        char* const e = heads_[static_cast<int>(L)].put(out.room(room));
        out.done(putLiteral(putDay<L>(day, e), "\r\n"));
    }

    template <BulkLine L>
    void makeHead() {
        BlockField& head = heads_[static_cast<int>(L)];
        char* const e = head.room(headSize<L>(f_, writer_));
        putPieces<L, 0, headOf(L)>(HeadDay{f_, writer_}, e);
        headsRoom_ += head.size();
    }

    // The heads of the lines written and the fields used after them, for the symbol's days.
    void makeBlocks() {
        blocksMade_ = f_.changes;
        headsRoom_ = 0;
        if (collect_) {
            makeHead<BulkLine::Ami1>();
            makeHead<BulkLine::Ami2>();
        }
        if (adv_) makeHead<BulkLine::Adv>();
        if (vision_) makeHead<BulkLine::Vision>();
        if (vikingen_) makeHead<BulkLine::Vikingen>();
        for (int s = 0; s < kSymbolFields; ++s) {
            if (!usedAfterHead(static_cast<SymbolField>(s))) continue;
            fields_[s].set(f_.fields[s]);
            headsRoom_ += fields_[s].size();
        }
    }

    [[nodiscard]] bool addPlain(QStringView time) {
        if (f_.changes != blocksMade_) makeBlocks();
        // The longest line: a head, every value twice with the decimals a price may gain, the
        // time, the fixed characters and a block to spare.
        const qsizetype room = headsRoom_ + 2 * PlainQuote::kRoom + time.size() + 64 + kBlock;
        const PlainDay day{plain_, fields_, writer_, f_.openInterest, time};
        if (collect_) {
            putPlainLine<BulkLine::Ami1>(day, room);
            putPlainLine<BulkLine::Ami2>(day, room);
        }
        // A plain close is 0 exactly when it has no digit but zeros.
        if (adv_ && (writer_ == BulkWriter::PackageImport || plain_.closeNonZero))
            putPlainLine<BulkLine::Adv>(day, room);
        if (vision_) putPlainLine<BulkLine::Vision>(day, room);
        if (vikingen_) putPlainLine<BulkLine::Vikingen>(day, room);
        return flushAll(piece_);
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
    BulkQuote spanQuote_;
    // For the plain days of the symbol: each line's head, and the fields used after a head.
    BlockField heads_[kBulkLines];
    BlockField fields_[kSymbolFields];
    qsizetype headsRoom_ = 0;
    unsigned blocksMade_ = 0;
};

// The writer's line of one quote, alone.
template <BulkLine L>
QString lineOf(BulkWriter writer, const BulkQuote& q) {
    SymbolFields f;
    f.prepare(writer, q);
    QString scratch;
    ByteBuffer bytes;
    bytes.done(putLine<L>(TextDay{f, q, writer, scratch}, bytes.room(roomFor(f, q))));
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
    run.beforeWriteInto(name);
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
        refuseRun(run, QStringLiteral("No export folder is set for the file ") +
                           QLatin1String(history ? layoutOf(file).historyPrefix
                                                 : layoutOf(file).currentPrefix) +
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
    const data::Settings& g = data::settings();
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
    return lineOf<BulkLine::Ami1>(writer, q);
}

bool writesAdvLine(BulkWriter writer, const BulkQuote& q) {
    return writer == BulkWriter::PackageImport || data::leadingNumber(q.close) != 0.0;
}

QString advLine(BulkWriter writer, const BulkQuote& q) { return lineOf<BulkLine::Adv>(writer, q); }

QString ami2Line(BulkWriter writer, const BulkQuote& q) {
    return lineOf<BulkLine::Ami2>(writer, q);
}

QString vision2000Line(const BulkQuote& q) {
    return lineOf<BulkLine::Vision>(BulkWriter::CurrentQuotes, q);
}

QStringList vikingenRecord(BulkWriter writer, const BulkQuote& q) {
    return platform::splitLines(lineOf<BulkLine::Vikingen>(writer, q));
}

bool startBulkFiles(data::RunState& run, BulkWriter writer) {
    closeBulkFiles(run, familyOf(writer));
    run.beforeWriteInto(bulkFilePath(BulkFile::Ami1));  // the three share the program folder
    const QStringList ami2 =
        writer == BulkWriter::PackageImport ? QStringList{bulkHeaderLine()} : amiBrokerPreamble();
    return data::runStep([&] {
               return platform::replaceFileLines(bulkFilePath(BulkFile::Ami1), {bulkHeaderLine()});
           }) &&
           data::runStep(
               [&] { return platform::replaceFile(bulkFilePath(BulkFile::Adv), QByteArray()); }) &&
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
            run.beforeWriteInto(path);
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

bool appendHistoryDays(data::RunState& run, const QString& symbol, const QString& name,
                       QStringView text, const BulkSpan* days, size_t count,
                       const RunFiles& files) {
    return appendBulkDays(run, BulkWriter::History, symbol, name, text, days, count, files);
}

void closeBulkFiles(data::RunState& run, BulkFamily family) {
    for (BulkFile f : kAllBulkFiles) closeBulkFile(bulkFile(run, family, f));
}

void closeBulkFile(data::OpenBulkFile& file) {
    // Cannot fail: the files are unbuffered, every line is on the disk already. A number that
    // another file took since a close of every file is left to that file.
    if (file.number != 0 && file.isOpenAs(file.path)) (void)platform::OpenFiles::close(file.number);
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
