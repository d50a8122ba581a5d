#include "export/bulkfiles.h"

#include <QFile>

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

void refuseRun(const QString& text) {
    data::writeLog(text);
    platform::msgBox(text, platform::Buttons::Ok, platform::Icon::Exclamation, data::g().appTitle);
    data::g().stopDownload = true;
}

// ---- fields ----

// What a field may not hold: the line's delimiter, the quote character and control
// characters. Symbols and values lose them, names get a blank in their place; in values a
// "," is a decimal comma and becomes ".".
enum class Field { Symbol, Name, Value };

using detail::ByteBuffer;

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

// The fields of a quote that depend on its symbol and name alone, worked out once for the
// rows of one symbol, and only for the lines that are written.
struct SymbolFields {
    // The lines whose fields are wanted.
    enum Lines : unsigned { Ami1 = 1, Adv = 2, Ami2 = 4, Vision = 8, Vikingen = 16, All = 31 };

    BulkWriter writer = BulkWriter::CurrentQuotes;
    QString symbol, name;
    unsigned made = 0;  // the lines whose fields are worked out for symbol and name
    // Whether PRN and AmiBroker lines end in an open interest: read once for all the rows.
    bool openInterest = data::g().prnOpenInterest != QLatin1String("0");
    QByteArray ami1Symbol, advSymbol, ami2Symbol, ami2Name, visionSymbol, visionGroup, visionName,
        vikingenSymbol, vikingenName;

    void prepare(BulkWriter w, const BulkQuote& q, unsigned lines = All) {
        if (made != 0 && w == writer && q.symbol == symbol && q.name == name) {
            if ((made & lines) == lines) return;
        } else {
            writer = w;
            symbol = q.symbol;
            name = q.name;
            made = 0;
            // A line not wanted has no fields, and takes no room.
            for (QByteArray* f : {&ami1Symbol, &advSymbol, &ami2Symbol, &ami2Name, &visionSymbol,
                                  &visionGroup, &visionName, &vikingenSymbol, &vikingenName})
                f->clear();
        }
        const unsigned missing = lines & ~made;
        made |= lines;
        if (missing & Ami1) ami1Symbol = leadingSymbolField(symbol);
        if (missing & Adv) {
            QString noDots = symbol;
            noDots.remove(QLatin1Char('.'));
            advSymbol = leadingSymbolField(noDots);
        }
        if (missing & Ami2) {
            ami2Symbol = field(symbol, ',', Field::Symbol);
            ami2Name = field(name, ',', Field::Name);
        }
        if (missing & Vision) {
            visionSymbol = field(symbol, '|', Field::Symbol);
            visionGroup =
                platform::toCp1252(data::amiBrokerGroup(platform::fromCp1252(visionSymbol)));
            visionName = field(name, '|', Field::Name);
        }
        if (missing & Vikingen) {
            vikingenSymbol = xport::vikingenSymbol(w, symbol);
            vikingenName = field(name, ',', Field::Name);
            if (w != BulkWriter::PackageImport) vikingenName.truncate(30);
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

// The longest value the plain path takes; longer ones go the general way.
constexpr qsizetype kPlainValueChars = 20;

// A quote whose six values are all digits and points, as nearly every one is: such values go
// into every line unchanged, so they are narrowed once and each format copies their bytes
// instead of reading the texts again.
struct PlainQuote {
    enum Value { Date, Open, High, Low, Close, Volume };
    // ",date,open,high,low,close,volume"; at[i] is where value i's "," lies, at[6] the end.
    char tail[6 * (kPlainValueChars + 1)];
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
        // The close as a number ends at a second point.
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
        return true;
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

void appendAmi1(ByteBuffer& sink, const SymbolFields& f, const BulkQuote& q, const PlainQuote& p) {
    sink.ensure(roomFor(f, q));
    sink.put(f.ami1Symbol);
    p.put(sink, PlainQuote::Date, PlainQuote::Volume);
    putOpenInterest(sink, f);
}

void appendAdv(ByteBuffer& sink, BulkWriter writer, const SymbolFields& f, const BulkQuote& q,
               const PlainQuote& p) {
    sink.ensure(roomFor(f, q));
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
            sink.put(',');
            sink.put(p.tail + p.at[value] + 1, cut.kept);
            if (cut.point) sink.put('.');
            sink.put("0000", cut.zeros);
        }
    }
    p.put(sink, PlainQuote::Volume, PlainQuote::Volume);
}

void appendAmi2(ByteBuffer& sink, BulkWriter writer, const SymbolFields& f, const BulkQuote& q,
                const PlainQuote& p) {
    sink.ensure(roomFor(f, q));
    sink.put('"');
    sink.put(f.ami2Symbol);
    sink.put("\",\"", 3);
    sink.put(f.ami2Name);
    sink.put('"');
    p.put(sink, PlainQuote::Close, PlainQuote::Close);
    const QStringView d(q.date);
    sink.put(",\"", 2);
    sink.putDigits(d.mid(4, 2));
    sink.put('/');
    sink.putDigits(d.mid(6, 2));
    sink.put('/');
    sink.putDigits(d.left(4));
    sink.put("\",\"", 3);
    if (writer == BulkWriter::CurrentQuotes) putField(sink, q.time, ',', Field::Symbol);
    if (writer == BulkWriter::PackageImport) sink.put("0.00", 4);
    sink.put("\",0.00", 6);
    p.put(sink, PlainQuote::Open, PlainQuote::Low);
    p.put(sink, PlainQuote::Volume, PlainQuote::Volume);
    if (writer != BulkWriter::History) putOpenInterest(sink, f);
}

void appendVision(ByteBuffer& sink, const SymbolFields& f, const BulkQuote& q,
                  const PlainQuote& p) {
    sink.ensure(roomFor(f, q));
    sink.put("7|", 2);
    sink.put(f.visionGroup);
    sink.put('|');
    sink.put(f.visionSymbol);
    sink.put('|');
    sink.put(f.visionName);
    sink.put('|');
    for (int v = PlainQuote::Date; v <= PlainQuote::Volume; ++v) {
        sink.put('|');
        p.putText(sink, static_cast<PlainQuote::Value>(v));
    }
}

void appendVikingen(ByteBuffer& sink, const SymbolFields& f, const BulkQuote& q,
                    const PlainQuote& p) {
    sink.ensure(roomFor(f, q));
    sink.put('+');
    sink.put(f.vikingenSymbol);
    sink.put(',');
    sink.put(f.vikingenName);
    sink.put("\r\n#", 3);
    p.putText(sink, PlainQuote::Date);
    sink.put("\r\n", 2);
    sink.put(f.vikingenSymbol);
    p.put(sink, PlainQuote::High, PlainQuote::Volume);
    sink.put(',');
    p.put(sink, PlainQuote::Open, PlainQuote::Open);
}

template <typename Append>
QString lineOf(Append&& append) {
    ByteBuffer bytes;
    append(bytes);
    return platform::fromCp1252(bytes.take());
}

// ---- files ----

int Globals::*const kCurrentNumbers[] = {&Globals::currentAmi1FileNo, &Globals::currentAmi2FileNo,
                                         &Globals::currentAdvFileNo, &Globals::currentVisionFileNo,
                                         &Globals::currentVikingenFileNo};
int Globals::*const kHistoryNumbers[] = {&Globals::ami1FileNo, &Globals::ami2FileNo,
                                         &Globals::advFileNo, &Globals::visionFileNo,
                                         &Globals::vikingenFileNo};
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

QString newRunFile(NumberedFile kind, bool history, const QString& header) {
    const QString name = newNumberedFileName(kind, history);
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

QString newNumberedFileName(NumberedFile file, bool history) {
    QString stem, extension;
    if (!numberedParts(file, history, &stem, &extension)) {
        refuseRun(
            QStringLiteral("No export folder is set for the file ") +
            QLatin1String(history ? layoutOf(file).historyPrefix : layoutOf(file).currentPrefix) +
            QStringLiteral("; please choose one in the export settings."));
        return QString();
    }
    for (int n = 1; n <= kNumberedFileLimit; ++n) {
        const QString name = stem + QString::number(n) + extension;
        if (!data::fileExistsSafe(name)) return name;
    }
    refuseRun(QStringLiteral("All %1 file names %2-1%3 to %2-%1%3 are taken. Please move or "
                             "delete old files and start again.")
                  .arg(kNumberedFileLimit)
                  .arg(stem.chopped(1), extension));
    return QString();
}

// ---- writers and files ----

BulkFamily familyOf(BulkWriter writer) {
    return writer == BulkWriter::History ? BulkFamily::History : BulkFamily::CurrentQuotes;
}

int& bulkFileNo(BulkFamily family, BulkFile file) {
    const auto i = static_cast<size_t>(file);
    return data::g().*(family == BulkFamily::History ? kHistoryNumbers[i] : kCurrentNumbers[i]);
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

bool startBulkFiles(BulkWriter writer) {
    closeBulkFiles(familyOf(writer));
    const QStringList ami2 =
        writer == BulkWriter::PackageImport ? QStringList{bulkHeaderLine()} : amiBrokerPreamble();
    return data::runStep([&] {
               return platform::replaceFileLines(bulkFilePath(BulkFile::Ami1), {bulkHeaderLine()});
           }) &&
           data::runStep([&] { return platform::replaceFile(bulkFilePath(BulkFile::Adv), {}); }) &&
           data::runStep(
               [&] { return platform::replaceFileLines(bulkFilePath(BulkFile::Ami2), ami2); });
}

QString newVisionFile(bool history) {
    return newRunFile(NumberedFile::Vision2000, history, visionHeaderLine());
}

QString newVikingenFile(bool history) {
    return newRunFile(NumberedFile::Vikingen, history, vikingenHeaderLine());
}

namespace {

// Appends bytes through the family's number of the file.
[[nodiscard]] bool appendBulkBytes(BulkFamily family, BulkFile file, const QString& path,
                                   const QByteArray& bytes) {
    if (bytes.isEmpty()) return true;
    return data::runStep([&] {
        int& number = bulkFileNo(family, file);
        if (number != 0 &&
            (!platform::OpenFiles::isOpen(number) || platform::OpenFiles::pathOf(number) != path))
            number = 0;  // stale: the number may name another file by now
        if (number == 0) {
            platform::Status st;
            const int opened =
                platform::OpenFiles::open(path, platform::OpenFiles::Mode::Append, &st);
            if (opened == 0) return st;
            number = opened;
        }
        return platform::OpenFiles::writeBytes(number, bytes);
    });
}

}  // namespace

bool appendBulkLines(BulkFamily family, BulkFile file, const QString& path,
                     const QStringList& lines) {
    return appendBulkBytes(family, file, path, joinedLines(lines));
}

bool appendBulkQuotes(BulkWriter writer, const std::vector<BulkQuote>& quotes,
                      const RunFiles& files, const BulkFileChoice& choice) {
    const Globals& g = data::g();
    const bool collect = choice.oneFile && (writer == BulkWriter::History
                                                ? (g.usePrn || g.useAmibroker)
                                                : (g.usePrn || g.useAmibroker || g.useEasyCharts));
    const bool adv = choice.oneFile && (writer == BulkWriter::History ? g.useEasyCharts : collect);
    const bool vision = choice.vision && g.useVision && !files.vision.isEmpty();
    const bool vikingen = choice.vikingen && g.useVikingen && !files.vikingen.isEmpty();
    // Each file's lines go out in pieces of about this size, so the buffers stay small and
    // are filled again in place.
    constexpr qsizetype kPiece = 64 * 1024;
    struct Out {
        BulkFile file;
        QString path;
        bool on;
        ByteBuffer bytes;
    };
    const BulkFamily family = familyOf(writer);
    Out outs[] = {{BulkFile::Ami1, bulkFilePath(BulkFile::Ami1), collect, {}},
                  {BulkFile::Adv, bulkFilePath(BulkFile::Adv), adv, {}},
                  {BulkFile::Ami2, bulkFilePath(BulkFile::Ami2), collect, {}},
                  {BulkFile::Vision, files.vision, vision, {}},
                  {BulkFile::Vikingen, files.vikingen, vikingen, {}}};
    auto flush = [&](Out& out, qsizetype atLeast) {
        if (out.bytes.size() < atLeast || out.bytes.isEmpty()) return true;
        const bool ok = appendBulkBytes(family, out.file, out.path, out.bytes.view());
        out.bytes.clear();
        return ok;
    };
    // Room for the lines up front (a few hundred days' lines fit below a piece): a buffer that
    // grew by doubling would copy its lines again and again.
    constexpr qsizetype kRoomPerQuote = 192;
    const qsizetype room =
        std::min<qsizetype>(kPiece, static_cast<qsizetype>(quotes.size()) * kRoomPerQuote) + 4096;
    for (Out& out : outs)
        if (out.on) out.bytes.ensure(room);
    const unsigned lines = (collect ? SymbolFields::Ami1 | SymbolFields::Ami2 : 0u) |
                           (adv ? SymbolFields::Adv : 0u) | (vision ? SymbolFields::Vision : 0u) |
                           (vikingen ? SymbolFields::Vikingen : 0u);
    SymbolFields f;
    QString scratch;
    PlainQuote plain;
    for (const BulkQuote& q : quotes) {
        f.prepare(writer, q, lines);
        if (plain.read(q)) {
            if (collect) {
                appendAmi1(outs[0].bytes, f, q, plain);
                outs[0].bytes.putCrLf();
                appendAmi2(outs[2].bytes, writer, f, q, plain);
                outs[2].bytes.putCrLf();
            }
            // A plain close is 0 exactly when it has no digit but zeros.
            if (adv && (writer == BulkWriter::PackageImport || plain.closeNonZero)) {
                appendAdv(outs[1].bytes, writer, f, q, plain);
                outs[1].bytes.putCrLf();
            }
            if (vision) {
                appendVision(outs[3].bytes, f, q, plain);
                outs[3].bytes.putCrLf();
            }
            if (vikingen) {
                appendVikingen(outs[4].bytes, f, q, plain);
                outs[4].bytes.putCrLf();
            }
            for (Out& out : outs)
                if (!flush(out, kPiece)) return false;
            continue;
        }
        if (collect) {
            appendAmi1(outs[0].bytes, f, q);
            outs[0].bytes.putCrLf();
            appendAmi2(outs[2].bytes, writer, f, q);
            outs[2].bytes.putCrLf();
        }
        if (adv && writesAdvLine(writer, q)) {
            appendAdv(outs[1].bytes, writer, f, q, scratch);
            outs[1].bytes.putCrLf();
        }
        if (vision) {
            appendVision(outs[3].bytes, f, q);
            outs[3].bytes.putCrLf();
        }
        if (vikingen) {
            appendVikingen(outs[4].bytes, f, q);
            outs[4].bytes.putCrLf();
        }
        for (Out& out : outs)
            if (!flush(out, kPiece)) return false;
    }
    for (Out& out : outs)
        if (!flush(out, 1)) return false;
    return true;
}

void closeBulkFiles(BulkFamily family) {
    for (BulkFile f : kAllBulkFiles) {
        int& number = bulkFileNo(family, f);
        // Cannot fail: the files are unbuffered, every line is on the disk already.
        if (number != 0) (void)platform::OpenFiles::close(number);
        number = 0;
    }
}

void saveBulkExportFile(bool history, bool easyCharts) {
    const QString name = newNumberedFileName(
        easyCharts ? NumberedFile::EasyChartsCopy : NumberedFile::PrnCopy, history);
    if (name.isEmpty()) return;
    data::closeAllFiles();
    const QString source = bulkFilePath(easyCharts ? BulkFile::Adv : BulkFile::Ami1);
    // The last step: after Ignore or Abort nothing follows, and the dialog has named the copy.
    (void)data::runStep([&] { return copyFile(source, name); });
}

}  // namespace xport
