#pragma once

#include <QString>
#include <QStringView>
#include <vector>

#include "data/runstate.h"
#include "export/historytable.h"
#include "export/quotefiles.h"

// The history path shared by clsschrijfstock::goraw and clsschrijfstock2::goraw.
namespace xport::detail {

// One row of a history; the views point into texts the writer keeps.
struct HistoryRow {
    QStringView symbol;  // empty: the row is skipped
    QStringView date, open, high, low, close, volume;
    // Worked out once by a writer that hands the same rows to every format: the date's leading
    // whole number (-1: not worked out, and then the symbol is checked for blanks too) and the
    // row's line of the target's table, which holds its values (-1: none).
    int dateNumber = -1;
    qsizetype line = -1;
};

// A row of a history table's line: the rest of its fields are the line's. A writer keeps
// only the lines with seven fields and a symbol, so a row is a fifth of a line.
struct TableRow {
    QStringView symbol;  // not blank; "prn" made "pr1"
    int dateNumber = 0;  // the date's leading whole number
    int line = 0;        // of the target's table
};

struct HistoryTarget {
    QuoteFormat format = QuoteFormat::StockguruPrn;
    QString tname;                  // the base name while the format's long-names setting is on
    bool symbolWhenNoName = false;  // without a name, name the file after the symbol anyway
    // The table the rows with a line come from: their prices are one span of its text.
    const HistoryTable* table = nullptr;
    // The run served, whose stop flag ends the work and whose first write into a folder clears
    // away what killed writers left there; none: never stopped, nothing cleared.
    data::RunState* run = nullptr;
};

// Writes the rows into the format's files: KBF record by record in date order, the text
// formats through one merge per file. Rows without symbol or date are skipped; the stop flag
// ends the work (the KBF records placed so far stay). Returns how many files could not take
// their rows: each is reported and logged already.
int writeHistoryRows(const std::vector<HistoryRow>& rows, const HistoryTarget& target);
// The same for rows of the target's table; `linesAfter`: the table has lines after the last
// row, which the stop flag is checked for as for every line.
int writeHistoryRows(const std::vector<TableRow>& rows, const HistoryTarget& target,
                     bool linesAfter);

// The leading number of a price text, "," read as ".".
double priceValue(QStringView text);

}  // namespace xport::detail
