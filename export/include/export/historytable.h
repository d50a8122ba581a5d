#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <array>
#include <vector>

namespace xport {

// A raw history text ("symbol,yyyymmdd,open,high,low,close,volume" lines) cut into its lines
// and fields once, for every writer of one symbol: each writer would otherwise read the same
// text again. Lines are cut at LF, a CR before it dropped. A table refilled with `assign`
// keeps its room: a run that cuts one history after another then takes no fresh memory per
// symbol.
class HistoryTable {
  public:
    HistoryTable() = default;
    explicit HistoryTable(const QString& text) { assign(text); }
    HistoryTable(const HistoryTable&) = delete;
    HistoryTable& operator=(const HistoryTable&) = delete;

    struct Line {
        // Up to seven comma-separated fields (symbol, date, open, high, low, close, volume);
        // more are not kept.
        std::array<QStringView, 7> fields;
        int count = 0;
        // The date field as a number when it is one to nine digits and nothing else, else -1:
        // read once for every writer.
        int plainDate = -1;
    };
    // The leading numbers of a seven-field line's open, high, low, close and volume.
    using Values = std::array<double, 5>;

    // Cuts `text`, in place of what the table held.
    void assign(const QString& text);

    const QString& text() const { return text_; }
    const std::vector<Line>& lines() const { return lines_; }
    // The values of line i (0 for lines with fewer fields), all worked out at the first call.
    const Values& values(size_t i) const;
    // True when every CR and every LF of the text belong to a CR LF pair: cutting the lines at
    // CR LF alone then gives the same lines.
    bool crLfOnly() const { return crLfOnly_; }
    // The text as bytes, character for byte, when it is all ASCII; else null.
    const char* asciiBytes() const { return ascii_ ? bytes_.constData() : nullptr; }

  private:
    QString text_;
    QByteArray bytes_;  // the text as bytes while ascii_
    bool ascii_ = false;
    std::vector<Line> lines_;
    mutable std::vector<Values> values_;
    mutable bool valuesRead_ = false;
    bool crLfOnly_ = true;
};

}  // namespace xport
