/*
 * Builds the file names, paths and text lines of the quote export formats, and reports files that
 * could not be written. kFormatFiles gives each format its extension and the Settings members
 * holding its long-name flag and folder. quoteFilePath cleans a base name and joins it to that
 * folder. appendQuoteLine writes a line into a byte buffer as a format-specific head,
 * comma-separated prices and putLineTail; quoteLine decodes those bytes back into text as
 * Windows-1252. While a WriteFailures object is alive on the thread, corrupt and unwritable files
 * are gathered into it instead of being shown in a message box.
 */
#include "export/quotefiles.h"

#include "bytetext.h"
#include "data/dates.h"
#include "data/errorlog.h"
#include "data/globals.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/folders.h"

namespace xport {

namespace {

using data::Settings;

// Pointers to Settings members, read per format through formatFiles; StockguruPrn and AdvancedGet
// share the .prn extension.
const QuoteFormatFiles kFormatFiles[] = {
    {QuoteFormat::StockguruPrn, &Settings::stockguruLongNames, &Settings::folderStockguru, ".prn"},
    {QuoteFormat::Ascii, &Settings::asciiLongNames, &Settings::folderAscii, ".asc"},
    {QuoteFormat::AdvancedGet, &Settings::advancedGetLongNames, &Settings::folderAdvancedGet,
     ".prn"},
    {QuoteFormat::Kbf, &Settings::kbfLongNames, &Settings::folderKbf, ".kbf"},
};

// ASCII control characters 0 to 31, and DEL.
bool isControl(QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; }

// Characters a base name never keeps: they would leave the folder, upset Windows file names
// or split the PRN line whose first field is the base name.
bool isRefusedInName(QChar c) { return isControl(c) || QStringView(u"/\\:*?\"<>|,").contains(c); }

QString messageTitle() { return data::g().appTitle; }

}  // namespace

// KBF wins over GET, and GET over ASCII: ascii and get both true give AdvancedGet, and no flag at
// all gives StockguruPrn.
QuoteFormat formatFromFlags(bool ascii, bool kbf, bool get) {
    if (kbf) return QuoteFormat::Kbf;
    if (get) return QuoteFormat::AdvancedGet;
    if (ascii) return QuoteFormat::Ascii;
    return QuoteFormat::StockguruPrn;
}

const QuoteFormatFiles& formatFiles(QuoteFormat format) {
    for (const QuoteFormatFiles& f : kFormatFiles)
        if (f.format == format) return f;
    // A format missing from the table falls back to the first entry, StockguruPrn.
    return kFormatFiles[0];
}

// Dots become underscores and question marks are dropped. With replacePrn, only the all-lowercase
// and all-uppercase spellings are replaced, so "ab.prn?" gives "ab_pr1" while "Prn" stays as it
// is.
QString symbolBaseName(const QString& symbol, bool replacePrn) {
    QString base = symbol;
    base.replace(QLatin1Char('.'), QLatin1Char('_'));
    base.remove(QLatin1Char('?'));
    if (replacePrn) {
        base.replace(QStringLiteral("prn"), QStringLiteral("pr1"), Qt::CaseSensitive);
        base.replace(QStringLiteral("PRN"), QStringLiteral("PR1"), Qt::CaseSensitive);
    }
    return base;
}

QString safeBaseName(const QString& name) {
    QString out;
    out.reserve(name.size());
    // Drops refused characters, then strips leading and trailing blanks and dots; " a:b. " becomes
    // " ab. " and then "ab".
    for (QChar c : name)
        if (!isRefusedInName(c)) out += c;
    qsizetype from = 0, to = out.size();
    auto trimmable = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('.'); };
    while (from < to && trimmable(out[from])) ++from;
    while (to > from && trimmable(out[to - 1])) --to;
    return out.mid(from, to - from);
}

QString quoteFilePath(QuoteFormat format, const QString& baseName) {
    const QuoteFormatFiles& f = formatFiles(format);
    const QString base = safeBaseName(baseName);
    const QString folder = (data::settings().*f.folder).trimmed();
    // The path is empty when cleaning leaves no base name or when the format's folder setting is
    // blank, so callers must test for an empty result.
    if (base.isEmpty() || folder.isEmpty()) return QString();
    // The folder, with a trailing separator, then the cleaned base name, then the format's
    // extension.
    return platform::withTrailingSeparator(folder) + base + QLatin1String(f.extension);
}

// Trims the field, turns a decimal comma into a point and removes control characters, so " 12,5 "
// gives "12.5".
QString priceField(const QString& text) {
    QString out = text.trimmed();
    out.replace(QLatin1Char(','), QLatin1Char('.'));
    out.removeIf(isControl);
    return out;
}

namespace {

// The line up to the date's field; the base name as text or as Windows-1252 bytes.
template <typename Base>
void putLineHead(detail::ByteBuffer& sink, QuoteFormat format, const Base& base, QStringView date) {
    // ASCII starts with the date as given. GET writes date characters 4-5, the last two, then 2-3,
    // joined by slashes. Every other format writes the base name, ",D," and the last six date
    // characters.
    switch (format) {
        case QuoteFormat::Ascii:
            sink.put(date);
            break;
        case QuoteFormat::AdvancedGet:
            sink.put(date.mid(4, 2));
            sink.put('/');
            sink.put(date.right(2));
            sink.put('/');
            sink.put(date.mid(2, 2));
            break;
        default:
            sink.put(base);
            sink.put(",D,", 3);
            sink.put(date.right(6));
            break;
    }
}

}  // namespace

void detail::appendQuoteLine(ByteBuffer& sink, QuoteFormat format, QStringView base,
                             QStringView date, QStringView open, QStringView high, QStringView low,
                             QStringView close, QStringView volume) {
    // Reserves room for all the fields plus 16 for the commas, the head's separators and the tail.
    sink.ensure(base.size() + date.size() + open.size() + high.size() + low.size() + close.size() +
                volume.size() + 16);
    auto field = [&sink](QStringView text) {
        sink.put(',');
        sink.put(text);
    };
    putLineHead(sink, format, base, date);
    field(open);
    field(high);
    field(low);
    field(close);
    field(volume);
    detail::putLineTail(sink, format);
}

// The base name comes as Windows-1252 bytes and the prices as one preformatted run, so only a
// single comma is written before them.
void detail::appendQuoteLine(ByteBuffer& sink, QuoteFormat format, const QByteArray& base,
                             QStringView date, QStringView prices) {
    sink.ensure(base.size() + date.size() + prices.size() + 16);
    putLineHead(sink, format, base, date);
    sink.put(',');
    sink.put(prices);
    detail::putLineTail(sink, format);
}

QString quoteLine(QuoteFormat format, QStringView base, QStringView date, QStringView open,
                  QStringView high, QStringView low, QStringView close, QStringView volume) {
    detail::ByteBuffer bytes;
    detail::appendQuoteLine(bytes, format, base, date, open, high, low, close, volume);
    // The line's bytes are decoded back into text as Windows-1252.
    return platform::fromCp1252(bytes.take());
}

QString prnQuoteLine(QStringView base, QStringView date, QStringView open, QStringView high,
                     QStringView low, QStringView close, QStringView volume) {
    return quoteLine(QuoteFormat::StockguruPrn, base, date, open, high, low, close, volume);
}

QString asciiQuoteLine(QStringView date, QStringView open, QStringView high, QStringView low,
                       QStringView close, QStringView volume) {
    // The ASCII and GET heads never use the base name, so an empty one is passed.
    return quoteLine(QuoteFormat::Ascii, {}, date, open, high, low, close, volume);
}

QString getQuoteLine(QStringView date, QStringView open, QStringView high, QStringView low,
                     QStringView close, QStringView volume) {
    return quoteLine(QuoteFormat::AdvancedGet, {}, date, open, high, low, close, volume);
}

int lineDate(QuoteFormat format, QStringView line) {
    // Uses the year of today's date as currentYear.
    return lineDate(format, line, platform::today().year());
}

int lineDate(QuoteFormat format, QStringView line, int currentYear) {
    // Hands the line over as a raw UTF-16 pointer and a length.
    return detail::lineDateOf(format, line.utf16(), line.size(), currentYear);
}

namespace {
// The writers run on the program's one thread; each thread would gather its own.
thread_local WriteFailures* gathering = nullptr;
}  // namespace

// Makes this object the thread's current gatherer and remembers the one before it. The destructor
// puts that one back, so gatherers nest and must end in the reverse order of their creation.
WriteFailures::WriteFailures() : previous_(std::exchange(gathering, this)) {}
WriteFailures::~WriteFailures() { gathering = previous_; }
// Null when no gatherer is alive on this thread.
WriteFailures* WriteFailures::current() { return gathering; }

QString formatName(QuoteFormat format) {
    switch (format) {
        case QuoteFormat::StockguruPrn:
            return QStringLiteral("StockGuru PRN");
        case QuoteFormat::Ascii:
            return QStringLiteral("ASCII");
        case QuoteFormat::AdvancedGet:
            return QStringLiteral("Advanced GET");
        case QuoteFormat::Kbf:
            return QStringLiteral("KBF");
    }
    // Only a value outside the four formats gets the empty name.
    return {};
}

QString fileNotWrittenText(const WriteFailures::Failure& failure) {
    return QStringLiteral("The file ") + failure.path + QStringLiteral(" could not be written: ") +
           failure.why;
}

QString leftOutText(const QString& format) {
    return format + QStringLiteral(" left out: its files could not be written");
}

// The question uses \r\n line breaks and tells the user what Yes and No each do.
QString writeFailedQuestion(const QString& format, const WriteFailures::Failure& failure) {
    return QStringLiteral("The ") + format + QStringLiteral(" files could not be written.\r\n") +
           fileNotWrittenText(failure) +
           QStringLiteral("\r\n\r\nStop the download?\r\nYes stops it; No goes on without ") +
           format + QStringLiteral(" and lists the symbols it could not take as not downloaded.");
}

bool askStopAfterFailedFormat(const QString& format, const WriteFailures::Failure& failure) {
    data::writeLog(QStringLiteral("asking whether to go on without ") + format);
    // True only when the user answers Yes.
    return platform::msgBox(writeFailedQuestion(format, failure), platform::Buttons::YesNo,
                            platform::Icon::Exclamation, messageTitle()) == platform::Answer::Yes;
}

void reportCorruptFile(const QString& path) {
    const QString text =
        QStringLiteral("The file ") + path.trimmed() + QStringLiteral(" is corrupt");
    data::writeLog(text);
    // While a gatherer is alive, the failure is recorded with its trimmed path and no box is
    // shown; otherwise the message box appears at once.
    if (WriteFailures* failures = WriteFailures::current()) {
        failures->add({path.trimmed(), QStringLiteral("it is corrupt or could not be read")});
        return;
    }
    platform::msgBox(text, platform::Buttons::Ok, platform::Icon::None, messageTitle());
}

void reportUnwritableFile(const QString& path, const QString& why) {
    const QString text = QStringLiteral("The file ") + path.trimmed() +
                         QStringLiteral(" could not be written: ") + why;
    data::writeLog(text);
    if (WriteFailures* failures = WriteFailures::current()) {
        failures->add({path.trimmed(), why});
        return;
    }
    platform::msgBox(text, platform::Buttons::Ok, platform::Icon::Exclamation, messageTitle());
}

// WriteFailures is not consulted here, so this report always shows a message box.
void reportUnrecognisedFile(const QString& path, int lineNumber) {
    const QString text = QStringLiteral("The file ") + path.trimmed() +
                         QStringLiteral(" was left unchanged: its line ") +
                         QString::number(lineNumber) +
                         QStringLiteral(" is not a quote line this program writes");
    data::writeLog(text);
    platform::msgBox(text, platform::Buttons::Ok, platform::Icon::Exclamation, messageTitle());
}

}  // namespace xport
