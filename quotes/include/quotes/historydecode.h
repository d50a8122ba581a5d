#pragma once

#include <QDate>
#include <QString>
#include <QStringView>
#include <functional>
#include <optional>
#include <vector>

#include "data/bulkquote.h"

// The decoders of the historical downloader: the answer of one date range (the quote service's
// CSV, the own server's CSV in the same layout, or the quote service's HTML price page) turned
// into raw history text and the days for the run's bulk files.
//
// Raw history text: lines "symbol,yyyymmdd,open,high,low,close,volume" joined by CR LF in
// ascending date order, decimal points, no thousands separators, whole-number volumes.
namespace quotes {

struct DecodedHistory;

// What a decoder needs besides the answer.
struct HistoryDecodeArgs {
    QString symbol;          // as the host passed it; the lines carry it unchanged
    QString name;            // the security name of the bulk lines
    bool hasVolume = false;  // the answer's header named a volume column
    int headerFields = 0;    // the fields the CSV header named; 0 when it named none
    // The range asked: days outside it are passed over (not checked when invalid).
    QDate from, to;
    // Whether the transfer was complete by its own account (announced length reached, chunked
    // end seen). Otherwise a last line without its line end may have been cut and is passed over.
    bool complete = false;
    // Called now and then while decoding, so the window can show that work goes on.
    std::function<void()> progress;
    // An earlier decode's text and spans: the CSV decoder takes them and fills their room again,
    // so a long history per symbol does not take fresh memory each time. May be null.
    DecodedHistory* room = nullptr;
};

// Where one kept day's fields lie in the decoded text (offsets of their first characters; each
// field ends one character before the next begins, the volume at `end`).
using DaySpan = data::BulkSpan;

// One range's answer, decoded.
struct DecodedHistory {
    // The decoder's own text: CSV: every decoded day, the zero-volume rule not applied; HTML:
    // rows of date, open, high, low, close and adjusted close. Only its emptiness matters.
    QString result;
    // The raw history text of the kept days, ascending, without a final CR LF.
    QString decoded;
    // The kept days, ascending, as places in `decoded`.
    std::vector<DaySpan> spans;
    // Every day read (kept or dropped by the zero-volume rule).
    int daysRead = 0;
    // Day lines that were passed over because their date could not be read (logged).
    int unreadableLines = 0;
    // Days passed over for a field that is no plain number, a date outside the range asked or
    // after tomorrow, a CSV line with more or fewer fields than its header named, an HTML note
    // row or a row without all its cells, or a last line that may have been cut off (each
    // logged).
    int daysPassedOver = 0;
    // Non-empty when the answer itself is unsound (it ends inside a line, a cell or its price
    // table): nothing of it may be used.
    QString broken;

    // Kept days [from, from + count) as the bulk files take them, into *out (emptied first).
    // Their texts refer into `decoded`, which must stay as it is while they are in use: a long
    // history would otherwise copy every field of every day once more.
    void bulkDays(size_t from, size_t count, const QString& symbol, const QString& name,
                  std::vector<data::BulkQuote>* out) const;
    // All kept days, the same way.
    std::vector<data::BulkQuote> bulkDays(const QString& symbol, const QString& name) const;
};

// The CSV decoder. `answer` is the reply without its header; its lines are separated by LF,
// newest day first. `firstDate` and `lastDate` are narrowed to the earliest and latest day read
// (the caller starts them at the range's end and start).
DecodedHistory decodeHistoryCsv(QStringView answer, const HistoryDecodeArgs& args, QDate& firstDate,
                                QDate& lastDate);

// The HTML price-page decoder: the price table after "Adj Close", read cell by cell. Note rows
// (dividends, splits) are passed over without costing the row after them.
DecodedHistory decodeHistoryHtml(QStringView page, const HistoryDecodeArgs& args, QDate& firstDate,
                                 QDate& lastDate);

// Scales a day to its adjusted close: the ratio close / adjusted close divides the prices (cut,
// not rounded, to four decimals) and multiplies the volume. Nothing changes when the adjusted
// close equals the close as text or reads as 0.
void adjustForSplit(QString& open, QString& high, QString& low, QString& close, QString& volume,
                    const QString& adjustedClose);

// The date of a CSV day line: "yyyy-mm-dd", or "d-Mon-yy" with the two-digit year placed
// relative to currentYear (a four-digit year is taken as it is). nullopt when the text is no
// date, or names no month.
std::optional<QDate> csvHistoryDate(QStringView field, int currentYear);

// The date of an HTML price-table cell such as "aug 24, 2012" (any letter case). nullopt when
// the cell is no date.
std::optional<QDate> htmlHistoryDate(QStringView cell);

}  // namespace quotes
