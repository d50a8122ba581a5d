#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "data/runstate.h"
#include "platform/metalib.h"

// The MetaStock export: one current quote (`go`) or a whole history or package (`goraw`) into
// every MetaStock folder that holds the symbol, through the symbol lookup, which also places
// symbols no folder holds yet.
namespace xport {

class HistoryTable;
class MetaStockRun;

class metaclass {
  public:
    // `state`: the run served, whose stop flag and placement the writes follow. With a
    // MetaStock context, folders stay open across quotes and the lookup shares the run's
    // connection; without one each folder is opened and closed for each write.
    explicit metaclass(data::RunState& state, MetaStockRun* run = nullptr);
    ~metaclass();
    metaclass(const metaclass&) = delete;
    metaclass& operator=(const metaclass&) = delete;

    // ---- one current quote ----
    // Each property write goes to the program log first.
    void ticker(const QString& value);
    void tDate(qint32 value);  // yyyymmdd
    void topen(double value);
    void thigh(double value);
    void tlow(double value);
    void tclose(double value);
    void tvolume(double value);
    void tname(const QString& value);
    // Appends the quote to every folder that holds the symbol, or changes the stored record of
    // the date unless that holds a greater volume.
    void go();

    // ---- histories and packages ----
    void NaamHistorie(const QString& value);
    void GeefHistorieticker(const QString& value);
    // The rows, parallel arrays from index 0. Texts are read as their leading number.
    void Isymbool(const QStringList& value) { symbols_ = value; }
    void Inaam(const QStringList& value) { names_ = value; }
    void Idatum(std::vector<qint32> value) { dates_ = std::move(value); }
    void Idatum(const QStringList& value);
    void Iopen(std::vector<float> value) { opens_ = std::move(value); }
    void Iopen(const QStringList& value);
    void Ihigh(std::vector<float> value) { highs_ = std::move(value); }
    void Ihigh(const QStringList& value);
    void Ilow(std::vector<float> value) { lows_ = std::move(value); }
    void Ilow(const QStringList& value);
    void Iclose(std::vector<float> value) { closes_ = std::move(value); }
    void Iclose(const QStringList& value);
    void Ivolume(std::vector<float> value) { volumes_ = std::move(value); }
    void Ivolume(const QStringList& value);
    void Ioi(std::vector<float> value) { ois_ = std::move(value); }
    void Ioi(const QStringList& value);
    void Itime(std::vector<qint32> value) { times_ = std::move(value); }
    void Itime(const QStringList& value);
    // Takes the lines of `GeefHistorieticker` from a raw history text as the rows.
    void raw(const QString& text);
    // The same from a text already cut into lines.
    void raw(const HistoryTable& table);
    // Adds the rows before the first and after the last stored record of every folder that
    // holds the symbol (all rows where it holds none); stored records are never changed.
    void goraw();

    // True once goraw added rows to a security that already held records: the historical
    // downloader then asks for current quotes (its `downloadCurrent`).
    bool downloadCurrent() const { return downloadCurrent_; }
    // Folders whose write failed in this object (each failure is in the program log too).
    int failedFolders() const { return failedFolders_; }
    // Lookups in this object that could not read the folder table (each in the program log):
    // the symbol's folders were not known, so nothing was written for it.
    int failedLookups() const { return failedLookups_; }
    // The rows that raw took, for the tests and the log.
    int rowCount() const { return static_cast<int>(dates_.size()); }

  private:
    // With history set, a security placed now is created with the rows.
    QStringList lookUp(bool history);
    void writeQuote(const QString& folder);
    void writeRows(const QString& folder, bool* stop);
    platform::metalib::Record row(size_t i) const;
    // The rows a security without records takes: every row of a calendar day.
    void allRows(std::vector<platform::metalib::Record>& out) const;
    void clearRows();
    // The columns' room goes to the next object that reads a history, and comes from the last.
    void lendColumns();
    void borrowColumns(size_t rows);
    struct RawState;
    void startRaw(RawState& state, size_t lines);
    // One line of seven fields; `values` holds the leading numbers of open to volume, or null,
    // and `plainDate` the date when its field is plain digits, else -1.
    void takeRawLine(RawState& state, const QStringView* fields, const double* values,
                     qint32 plainDate);

    data::RunState& state_;
    MetaStockRun* run_ = nullptr;
    platform::metalib::metaWriter writer_;  // without a run
    QString ticker_, tname_, historyName_, historyTicker_;
    qint32 date_ = 0;
    double open_ = 0, high_ = 0, low_ = 0, close_ = 0, volume_ = 0;
    QStringList symbols_, names_;
    std::vector<qint32> dates_, times_;
    std::vector<float> opens_, highs_, lows_, closes_, volumes_, ois_;
    bool downloadCurrent_ = false;
    int failedFolders_ = 0;
    int failedLookups_ = 0;
    QString rowsPlacedIn_;  // the folder whose new security the lookup created with the rows
};

// The latest date a history row may carry: a month after today. Later dates are no prices
// yet, and one stored would hide every later history behind it.
qint32 latestHistoryDate();

}  // namespace xport
