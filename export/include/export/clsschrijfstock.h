#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "data/runstate.h"
#include "export/quotefiles.h"

namespace xport {

class HistoryTable;

namespace detail {
struct RawRows;
}

// Writes quotes into one per-symbol format: StockGuru PRN (no flag), ASCII (`schrijfascii`),
// Advanced GET (`schrijfGET`) or KBF (`schrijfkbf`). A current quote is set through the
// properties and merged by `go`; a whole history is handed over with `raw` and merged by
// `goraw`. Files are opened and closed within each call.
class clsschrijfstock {
  public:
    clsschrijfstock();
    virtual ~clsschrijfstock();
    clsschrijfstock(const clsschrijfstock&) = delete;
    clsschrijfstock& operator=(const clsschrijfstock&) = delete;

    // Merges the one quote into its file by date: appends after the last day, replaces the
    // line of the same day or inserts it in date order. Nothing happens for date 0.
    void go();
    // Takes a raw history text: CR LF separated lines "symbol,yyyymmdd,open,high,low,close,
    // volume"; lines without seven fields or without symbol are skipped.
    void raw(const QString& text);
    // The same from a text already cut into lines, which must outlive the writes.
    void raw(const HistoryTable& table);
    // Merges the history of `raw` into the format's file. Virtual: the package import's writer
    // takes its rows another way, and a call through this class must reach its own.
    virtual void goraw();

    // The properties; each writes a line to the program log.
    void ticker(const QString& value);
    void tDate(const QString& value);  // yyyymmdd, kept as its leading number
    void topen(const QString& value);
    void thigh(const QString& value);
    void tlow(const QString& value);
    void tclose(const QString& value);
    void tvolume(const QString& value);  // kept as its leading number
    void tname(const QString& value);
    // The run served: its stop flag ends a history's merge, and its first write into a folder
    // clears away what killed writers left there. None: never stopped, nothing cleared.
    void setRun(data::RunState* run) { run_ = run; }
    void schrijfascii(bool value) { ascii_ = value; }
    void schrijfkbf(bool value) { kbf_ = value; }
    void schrijfGET(bool value) { get_ = value; }

    // The symbol as the file name has it, after `go` replaced its characters.
    const QString& tickerText() const { return ticker_; }

  protected:
    QuoteFormat currentFormat() const { return formatFromFlags(ascii_, kbf_, get_); }
    const QString& currentName() const { return name_; }
    data::RunState* run_ = nullptr;

  private:
    void writeKbf(const QString& path);
    void mergeText(const QString& path, const QString& line);

    bool ascii_ = false, kbf_ = false, get_ = false;
    QString ticker_, name_, open_, high_, low_, close_;
    qint32 date_ = 0;
    double volume_ = 0;
    std::shared_ptr<const HistoryTable> ownTable_;  // the table of a raw text
    const HistoryTable* table_ = nullptr;           // the rows point into its text
    std::shared_ptr<detail::RawRows> rows_;         // the table's lines that are rows
};

}  // namespace xport
