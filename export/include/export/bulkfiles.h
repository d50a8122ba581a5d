#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <memory>
#include <vector>

#include "data/bulkquote.h"
#include "data/runstate.h"

// The one-file exports of a download run: the bulk files "ami1.txt" (one-file PRN), "adv.txt"
// (EasyCharts/StockEasy/Maus) and "ami2.txt" (AmiBroker import) in the program folder, the
// run's Vision 2000 and Vikingen files in their export folders, the numbered names of these
// files and the copies at the end of a run.
namespace xport {

// ---- numbered file names ----------------------------------------------------------------------

// The one-file exports that get numbered names: folder, prefix, (current runs) date, "-", n.
enum class NumberedFile { Vision2000, Vikingen, PrnCopy, EasyChartsCopy, Excel };
inline constexpr int kNumberedFileLimit = 5000;

// The name with number n (1 to 5000) for a current run (history false, with today's date) or
// a historical run or package import (history true); empty when the format's folder is not set.
// Vision 2000: quotes20120827-1.vsn / history-1.vsn; Vikingen: C0827-1.txt / H-1.txt;
// PRN copy: Quotes20120827-1.PRN / History-1.PRN (the prnExtension setting); EasyCharts copy:
// EZYQuotes20120827-1.PRN / EZYHistory-1.PRN; Excel: quotes20120827-1.xls / history-1.xls.
QString numberedFileName(NumberedFile file, bool history, int number);

// The first numbered name no file has. When all 5000 are taken (or no folder is set) the run
// is refused: the user is told, the run's stop flag is set and the result is empty; no
// existing file is ever overwritten.
QString newNumberedFileName(data::RunState& run, NumberedFile file, bool history);

// ---- the writers and their files ----------------------------------------------------------------

// Who appends bulk lines; their lines differ in small, fixed ways.
enum class BulkWriter { CurrentQuotes, History, PackageImport };
// The two sets of bulk files a run state keeps: the current-quote run and the package import
// write the current family.
enum class BulkFamily { CurrentQuotes, History };
BulkFamily familyOf(BulkWriter writer);

enum class BulkFile { Ami1, Ami2, Adv, Vision, Vikingen };

// The run's bulk file of the family.
data::OpenBulkFile& bulkFile(data::RunState& run, BulkFamily family, BulkFile file);
// "ami1.txt", "ami2.txt" and "adv.txt" of the program folder; empty for Vision and Vikingen,
// whose paths the run keeps.
QString bulkFilePath(BulkFile file);

// First line of "ami1.txt" (and of the package import's "ami2.txt").
QString bulkHeaderLine();
// The 13 lines before the AmiBroker lines of "ami2.txt": format directives, the group and
// market settings (amiGroupId, amiMarketId) as numbers, and the header line.
QStringList amiBrokerPreamble();
// The first line of a Vision 2000 file and of a Vikingen file.
QString visionHeaderLine();
QString vikingenHeaderLine();

using data::BulkQuote;

// The lines. Symbols and names lose (or, in names, have replaced by a blank) the characters
// that would break the line: the line's delimiter, the quote character, CR, LF and other
// control characters, and a leading "$" that AmiBroker would read as a directive.
QString ami1Line(BulkWriter writer, const BulkQuote& q);
// Whether the writer writes an adv line for the quote (not for a close of 0, except the
// package import).
bool writesAdvLine(BulkWriter writer, const BulkQuote& q);
QString advLine(BulkWriter writer, const BulkQuote& q);
QString ami2Line(BulkWriter writer, const BulkQuote& q);
QString vision2000Line(const BulkQuote& q);
// Three lines: "+" symbol "," name; "#" date; symbol "," high "," low "," close "," volume
// ",," open. The symbol with "." turned into "_", cut to 11 characters.
QStringList vikingenRecord(BulkWriter writer, const BulkQuote& q);

// ---- the life of a run's files -----------------------------------------------------------------

// At a run's start: closes its family's bulk files and creates "ami1.txt" with its header,
// an empty "adv.txt" and "ami2.txt" with the AmiBroker preamble (package import: with the
// header line alone), replacing earlier ones. False when the user aborted a failing step.
[[nodiscard]] bool startBulkFiles(data::RunState& run, BulkWriter writer);

// The run's Vision 2000 / Vikingen file: the first free numbered name, created with its
// header line. Empty when no name is free or the user aborted a failing step.
QString newVisionFile(data::RunState& run, bool history);
QString newVikingenFile(data::RunState& run, bool history);

using data::RunFiles;

// Appends lines to a bulk file of the run's family, opening the file for appending at its
// first line; it stays open for the run. A number that no longer names this file (closed by an
// earlier Abort) is never written through: the file is opened again. Failures go to the error
// dialog: Retry, Ignore (the lines are lost) or Abort (every file is closed, false is
// returned).
[[nodiscard]] bool appendBulkLines(data::RunState& run, BulkFamily family, BulkFile file,
                                   const QString& path, const QStringList& lines);

// Which of the bulk files an append may write: "ami1.txt", "ami2.txt" and "adv.txt", the run's
// Vision 2000 file, its Vikingen file.
struct BulkFileChoice {
    bool oneFile = true;
    bool vision = true;
    bool vikingen = true;
};

// Appends the lines of the quotes to every bulk file of the choice that the switched-on exports
// need, as the writer's rules say. False when the user aborted.
[[nodiscard]] bool appendBulkQuotes(data::RunState& run, BulkWriter writer,
                                    const std::vector<BulkQuote>& quotes, const RunFiles& files,
                                    const BulkFileChoice& choice = {});

// The lines of current quotes for every bulk file of the run that the switched-on exports need,
// made in one pass over the quotes, so that each quote's fields and values are read once; each
// file's lines are written when a writer's block asks for them, so that the blocks keep their
// order. The same lines as appendBulkQuotes. Lines not written when it goes are dropped.
class BulkQuoteLines {
  public:
    BulkQuoteLines(data::RunState& run, BulkWriter writer, const std::vector<BulkQuote>& quotes,
                   const RunFiles& files);
    ~BulkQuoteLines();
    BulkQuoteLines(const BulkQuoteLines&) = delete;
    BulkQuoteLines& operator=(const BulkQuoteLines&) = delete;

    // Appends the lines of the choice's files that are not written yet. False when the user
    // aborted (every file is then closed).
    [[nodiscard]] bool write(const BulkFileChoice& choice);

  private:
    struct Lines;
    std::unique_ptr<Lines> lines_;
};

using data::BulkSpan;

// appendBulkQuotes for days that lie in one text, as a decoder left them, without a quote
// per day: the same lines, byte for byte.
[[nodiscard]] bool appendBulkDays(data::RunState& run, BulkWriter writer, const QString& symbol,
                                  const QString& name, QStringView text, const BulkSpan* days,
                                  size_t count, const RunFiles& files,
                                  const BulkFileChoice& choice = {});

// appendBulkDays of a historical run, into the run's bulk files.
[[nodiscard]] bool appendHistoryDays(data::RunState& run, const QString& symbol,
                                     const QString& name, QStringView text, const BulkSpan* days,
                                     size_t count, const RunFiles& files);
// What a historical run hands its history engine: appendHistoryDays into the run's files.
inline auto historyDaysWriter(data::RunState& run) {
    return [&run](const QString& symbol, const QString& name, QStringView text,
                  const BulkSpan* days, size_t count, const RunFiles& files) {
        return appendHistoryDays(run, symbol, name, text, days, count, files);
    };
}

// Closes the run's bulk files of the family and forgets their numbers.
void closeBulkFiles(data::RunState& run, BulkFamily family);
// Closes one of them (unless its number names another file by now) and forgets it.
void closeBulkFile(data::OpenBulkFile& file);

// After a run: copies "adv.txt" (easyCharts) or "ami1.txt" to the first free numbered name in
// the EasyCharts or one-file PRN folder, after closing every open file.
void saveBulkExportFile(data::RunState& run, bool history, bool easyCharts);

}  // namespace xport
