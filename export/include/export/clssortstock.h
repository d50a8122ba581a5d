#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

#include "export/quotefiles.h"

namespace xport {

// What a merge did with its file.
enum class MergeOutcome {
    Written,       // the file holds the old and new lines, one per date, ascending
    Unrecognised,  // a stored line is no quote line of the format: file untouched, reported
    ReadFailed,    // the file could not be read: untouched, reported
    WriteFailed,   // the new file could not be written: the old one stays, reported
};

// Merges a history's lines into a per-symbol text file (StockGuru PRN, ASCII or Advanced
// GET): one line per date, a new line replacing an old one of the same day, ascending. The
// merged file is written beside the old one and replaces it only when complete. Old lines
// that are empty or begin with "0," or "<" are dropped; any other line whose date cannot be
// read leaves the whole file untouched and is reported. A history that only repeats stored
// days byte for byte leaves the file as it is and appends the days after its last one.
class clsSortstock {
  public:
    // The file has ASCII quote lines.
    void asciijn(bool value) { ascii_ = value; }
    // The file has GET quote lines; with neither flag it has PRN quote lines.
    void GETiijn(bool value) { get_ = value; }
    // The new lines as Windows-1252 text, every line ended by CR LF.
    void geefgegevens(QByteArray lines) { lines_ = std::move(lines); }
    // The date (yyyymmdd) of each new line, in the same order.
    void geefdatums(std::vector<int> dates) { dates_ = std::move(dates); }
    // Where each new line begins in the lines given, one for each date, when the writer knows
    // every line is ended by its CR LF, holds no other LF and is not empty: the merge then need
    // not look for the lines.
    void lineStarts(std::vector<qsizetype> starts);
    // The file's path; setting it runs the merge, so it is set last.
    void geefTicker(const QString& path);

    MergeOutcome outcome() const { return outcome_; }
    // The dates given, back to the caller after the merge (for the room they take).
    std::vector<int> takeDates() { return std::move(dates_); }
    std::vector<qsizetype> takeLineStarts() { return std::move(starts_); }

  private:
    QuoteFormat format() const;

    bool ascii_ = false;
    bool get_ = false;
    QByteArray lines_;
    std::vector<int> dates_;
    std::vector<qsizetype> starts_;
    bool startsGiven_ = false;
    MergeOutcome outcome_ = MergeOutcome::Written;
};

}  // namespace xport
