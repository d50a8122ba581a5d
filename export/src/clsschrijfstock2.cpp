/*
 * Builds one history row per symbol from parallel lists of dates, prices and volumes, hands them
 * to writeHistoryRows and keeps its count of failed files.
 */
#include "export/clsschrijfstock2.h"

#include "historywriter.h"

namespace xport {

namespace {

// A list shorter than the symbols gives an empty field for each missing row, so no list is read
// past its end.
QStringView at(const QStringList& values, qsizetype i) {
    return i < values.size() ? QStringView(values[i]) : QStringView();
}

}  // namespace

void clsschrijfstock2::goraw() {
    // Reset before the empty check, so a call with no symbols reports zero failed files.
    failedFiles_ = 0;
    if (symbols_.isEmpty()) return;
    std::vector<detail::HistoryRow> rows;
    rows.reserve(symbols_.size());
    for (qsizetype i = 0; i < symbols_.size(); ++i)
        rows.push_back({symbols_[i], at(dates_, i), at(opens_, i), at(highs_, i), at(lows_, i),
                        at(closes_, i), at(volumes_, i)});
    detail::HistoryTarget target;
    target.format = currentFormat();
    target.tname = currentName();
    target.symbolWhenNoName = true;
    target.run = run_;
    failedFiles_ = detail::writeHistoryRows(rows, target);
}

}  // namespace xport
