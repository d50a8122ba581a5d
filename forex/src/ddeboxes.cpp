/*
 * Rebuilds, unlinks and searches the row store; each new Row starts with the template text in
 * every box and its linked and valued flags all false.
 */
#include "forex/ddeboxes.h"

namespace forex {

void DdeBoxes::rebuild(const QStringList& symbols) {
    rows_.clear();
    for (const QString& s : symbols) {
        Row r;
        r.symbol = s;
        r.text.fill(templateText());
        rows_.push_back(std::move(r));
    }
}

void DdeBoxes::unlinkAll() {
    for (Row& r : rows_) r.linked.fill(false);
}

// A linear scan: a repeated symbol gives several rows, and an unknown one gives an empty vector.
std::vector<int> DdeBoxes::rowsOf(const QString& symbol) const {
    std::vector<int> out;
    for (size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].symbol == symbol) out.push_back(static_cast<int>(i));
    return out;
}

}  // namespace forex
