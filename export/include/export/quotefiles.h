#pragma once

#include <QString>
#include <QStringView>
#include <utility>
#include <vector>

#include "data/globals.h"
#include "data/numbers.h"

// The per-symbol quote files (StockGuru PRN, ASCII, Advanced GET, KBF): their names, the
// three text line layouts and the reading of a stored line's date. The writers, the history
// merge and the reader of the last stored date share them.
namespace xport {

enum class QuoteFormat { StockguruPrn, Ascii, AdvancedGet, Kbf };

// The format a writer's flags choose: KBF before Advanced GET before ASCII; none is StockGuru.
QuoteFormat formatFromFlags(bool ascii, bool kbf, bool get);

// Where a format's files live and what they are called.
struct QuoteFormatFiles {
    QuoteFormat format;
    bool data::Settings::*longNames;  // name the file after the security name
    QString data::Settings::*folder;
    const char* extension;
};
const QuoteFormatFiles& formatFiles(QuoteFormat format);

// The file base name of a symbol: every "." becomes "_", every "?" goes, and (with replacePrn)
// every "prn" becomes "pr1" and every "PRN" "PR1" (exact case: "Prn" stays).
QString symbolBaseName(const QString& symbol, bool replacePrn = true);

// A base name that cannot leave its folder or break a line: path separators, drive colons,
// the characters Windows refuses in names, "," and control characters are dropped, blanks
// and dots at both ends trimmed. Empty when nothing usable is left.
QString safeBaseName(const QString& name);

// The format's folder, the safe base name and the extension; empty (refused) when the base
// name or the folder is empty.
QString quoteFilePath(QuoteFormat format, const QString& baseName);

using data::decimalText;

// A price text as a line carries it: blanks trimmed, "," turned into ".", control
// characters dropped.
QString priceField(const QString& text);

// The text lines; `date` is the eight-digit yyyymmdd text, cut as the layouts say.
// PRN:   base,D,yymmdd,open,high,low,close,volume,1
// ASCII: yyyymmdd,open,high,low,close,volume
// GET:   mm/dd/yy,open,high,low,close,volume,0
QString prnQuoteLine(QStringView base, QStringView date, QStringView open, QStringView high,
                     QStringView low, QStringView close, QStringView volume);
QString asciiQuoteLine(QStringView date, QStringView open, QStringView high, QStringView low,
                       QStringView close, QStringView volume);
QString getQuoteLine(QStringView date, QStringView open, QStringView high, QStringView low,
                     QStringView close, QStringView volume);
// The format's line; KBF gives the PRN line (what the log shows of a KBF record).
QString quoteLine(QuoteFormat format, QStringView base, QStringView date, QStringView open,
                  QStringView high, QStringView low, QStringView close, QStringView volume);

// The date of a stored line as yyyymmdd, or 0 when the line is not a quote line of the
// format (a header, an empty line, a foreign layout). Two-digit years are widened by
// data::expandTwoDigitYear.
int lineDate(QuoteFormat format, QStringView line);
// The same with the current year given (loops over many lines read today's year once).
int lineDate(QuoteFormat format, QStringView line, int currentYear);

// The messages of the per-symbol writers (titled with the product name, OK only). While a
// WriteFailures lives, the corrupt and unwritable files go to it instead of a message each.
void reportCorruptFile(const QString& path);
void reportUnwritableFile(const QString& path, const QString& why);

// Gathers the files the per-symbol writers could not write, for as long as it lives, so that a
// run says once what failed rather than a message box per symbol. The newest one made gathers;
// it puts the one before back when it goes.
class WriteFailures {
  public:
    struct Failure {
        QString path;
        QString why;
    };
    WriteFailures();
    ~WriteFailures();
    WriteFailures(const WriteFailures&) = delete;
    WriteFailures& operator=(const WriteFailures&) = delete;

    // The failures since the last take, oldest first.
    std::vector<Failure> take() { return std::exchange(failures_, {}); }

    // The one gathering now; null: none, each failure is shown.
    static WriteFailures* current();
    void add(Failure failure) { failures_.push_back(std::move(failure)); }

  private:
    WriteFailures* previous_ = nullptr;
    std::vector<Failure> failures_;
};

// The format's name in messages: "StockGuru PRN", "ASCII", "Advanced GET", "KBF".
QString formatName(QuoteFormat format);
// "The file <path> could not be written: <why>".
QString fileNotWrittenText(const WriteFailures::Failure& failure);
// Why a symbol is missing from a format the run went on without.
QString leftOutText(const QString& format);
// A run's question, once for a format whose files fail: Yes stops the run, No goes on without
// the format. True for Yes.
QString writeFailedQuestion(const QString& format, const WriteFailures::Failure& failure);
[[nodiscard]] bool askStopAfterFailedFormat(const QString& format,
                                            const WriteFailures::Failure& failure);
void reportUnrecognisedFile(const QString& path, int lineNumber);

}  // namespace xport
