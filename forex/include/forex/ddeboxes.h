#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <vector>

#include "forex/forexrules.h"

namespace forex {

// The five values of each list row as the feed last delivered them (the window's "DDE boxes"):
// element i belongs to list row i and carries that row's symbol. A new element holds the
// template text "1.3788" in every box, and no link.
class DdeBoxes {
  public:
    static QString templateText() { return QStringLiteral("1.3788"); }

    // Drops every element and makes one per symbol, in the list's order.
    void rebuild(const QStringList& symbols);
    int size() const { return static_cast<int>(rows_.size()); }
    const QString& symbol(int row) const { return rows_[index(row)].symbol; }
    const QString& text(int row, Topic topic) const {
        return rows_[index(row)].text[static_cast<size_t>(topic)];
    }
    void setText(int row, Topic topic, const QString& text) {
        rows_[index(row)].text[static_cast<size_t>(topic)] = text;
    }
    // A value the feed delivered.
    void setValue(int row, Topic topic, const QString& text) {
        setText(row, topic, text);
        rows_[index(row)].valued[static_cast<size_t>(topic)] = true;
    }
    // The text of a box once the feed delivered a value into it; until then empty, so that the
    // template text is never taken for a price.
    QString value(int row, Topic topic) const {
        const Row& r = rows_[index(row)];
        return r.valued[static_cast<size_t>(topic)] ? r.text[static_cast<size_t>(topic)]
                                                    : QString();
    }
    bool linked(int row, Topic topic) const {
        return rows_[index(row)].linked[static_cast<size_t>(topic)];
    }
    void setLinked(int row, Topic topic, bool on) {
        rows_[index(row)].linked[static_cast<size_t>(topic)] = on;
    }
    void unlinkAll();
    // The rows whose element carries the symbol.
    std::vector<int> rowsOf(const QString& symbol) const;

  private:
    struct Row {
        QString symbol;
        std::array<QString, kTopicCount> text;
        std::array<bool, kTopicCount> linked{};
        std::array<bool, kTopicCount> valued{};
    };
    static size_t index(int row) { return static_cast<size_t>(row); }
    std::vector<Row> rows_;
};

}  // namespace forex
