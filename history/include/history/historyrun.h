#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "data/runstate.h"

namespace data {
class clsData;
struct RunSymbol;
}  // namespace data
namespace platform {
class TransferControl;
}
namespace quotes {
class loader;
class PacingTimer;
}  // namespace quotes
namespace xport {
class ewriter;
class MetaStockRun;
}  // namespace xport

// The writing side of one historical run: today's quote added to a symbol's downloaded history,
// the history handed to every switched-on per-symbol writer, and the one-file exports finished
// after the last symbol. The bulk-file lines were appended by the history engine already.
namespace history {

// What the run shows and reads of the window that drives it.
class RunHost {
  public:
    virtual ~RunHost() = default;
    // Status bars, panels numbered from 1.
    virtual void setStatus1(int panel, const QString& text) = 0;
    virtual void setStatus2(int panel, const QString& text) = 0;
    // "Download all data available" and the window's dates.
    virtual bool allData() const = 0;
    virtual QDate startDate() const = 0;
    virtual QDate endDate() const = 0;
    // The window's current-quote loader and Excel writer; null when there is none.
    virtual quotes::loader* loader() = 0;
    virtual xport::ewriter* excel() = 0;
    // MetaStock gained rows: the current quotes follow the run.
    virtual void setDownloadCurrent() = 0;

    // ---- what the symbol loop reads and sets ----
    virtual bool oneList() const = 0;   // "Download List:" rather than the ticked lists
    virtual int listIndex() const = 0;  // the list box's index, from 0
    // The boxes; setting one runs its click handler.
    virtual void setAllData(bool ticked) = 0;
    virtual bool examine() const = 0;
    virtual void setExamine(bool ticked) = 0;
    // False when the picker refuses the date (outside its limits); the date then stays.
    virtual bool setStartDate(const QDate& date) = 0;
    virtual void setEndDate(const QDate& date) = 0;
    virtual QDate startMaximum() const = 0;
    virtual void setStartMaximum(const QDate& date) = 0;
    // A stored yyyymmdd date as the starting date, or "all data" when it names none.
    virtual void setStartDateFromString(const QString& text) = 0;
    virtual void setProgress(int value, int maximum) = 0;
    // The window's database object, transfer control and pacing timer; null: none.
    virtual data::clsData* database() = 0;
    virtual platform::TransferControl* inet() = 0;
    virtual quotes::PacingTimer* pacing() = 0;
    // The symbol was downloaded but not written into every file, for the reason given; it is
    // listed as not downloaded already.
    virtual void bookNotWritten(const QString& symbol, const QString& reason) {
        (void)symbol;
        (void)reason;
    }
};

// The date chunks of one symbol's range, the same index in both.
struct Chunks {
    std::vector<QDate> starts, ends;
};

class HistoricalRun {
  public:
    explicit HistoricalRun(RunHost& host);
    ~HistoricalRun();
    HistoricalRun(const HistoricalRun&) = delete;
    HistoricalRun& operator=(const HistoricalRun&) = delete;

    // The run's state, handed to its engines and writers: the window's Stop sets its flag.
    data::RunState& state() { return state_; }
    void stop() { state_.stopDownload = true; }

    QString workbook;                          // the run's Excel workbook
    xport::MetaStockRun* metaStock = nullptr;  // the run's MetaStock context
    QString visionFile, vikingenFile;          // the run's Vision 2000 and Vikingen files
    // The per-symbol formats left out after their files failed, kept by the window across the
    // passes of one Go; null: the run keeps its own.
    QStringList* formatsLeftOut = nullptr;

    // The symbol loop: every symbol of the chosen lists (or every failed range of the history
    // table in a retry run) fetched in date chunks and written. False only when there was no
    // symbol to download.
    bool runHistoricalDownload();

    // Adds the symbol's current quote to `raw` when it lies beyond the downloaded days
    // (`lastDownloaded`, yyyymmdd) and not before the window's start date.
    void appendTodaysQuote(const QString& symbol, qint32 lastDownloaded, QString& raw);
    // Writes the raw history text into every switched-on per-symbol format, Excel first. The
    // first file of a format that fails asks whether to stop the run or go on without that
    // format. Returns why the symbol is not in every file; empty when it is.
    [[nodiscard]] QString writeSymbolHistory(const QString& symbol, const QString& name,
                                             const QString& raw);
    // After the last symbol: the AmiBroker import and the copies of the one-file exports.
    void finishHistoricalExports();

  private:
    using SourceRow = data::RunSymbol;
    [[nodiscard]] bool readSource(bool retry, std::vector<SourceRow>* rows);
    // The symbol's first date with prices; false (and the failed range recorded) when none.
    [[nodiscard]] bool lookUpFirstDate(const SourceRow& row);
    // Ranges that reached no file are listed as not downloaded, so the report offers them.
    void markNotDownloaded(const QString& symbol, const QString& name, const Chunks& chunks);
    void recordFailed(const QString& symbol, const QString& name, const QDate& start,
                      const QDate& end);

    QStringList& leftOut();

    RunHost& host_;
    QStringList ownLeftOut_;
    data::RunState state_;
    // What the writers of one symbol work in, kept for the next: fresh memory per symbol costs
    // a page fault for every page of it.
    struct SymbolScratch;
    std::unique_ptr<SymbolScratch> scratch_;
};

// Whether table history holds a failed or a timed-out range (`hasFailedSymbols`).
bool hasFailedSymbols();
// Whether table history holds a downloaded range.
bool hasDownloadedRange();

// Where a symbol's range starts.
enum class StartRule { WindowDates, Fixed, FirstDateLookup };
struct StartChoice {
    StartRule rule = StartRule::WindowDates;
    QDate date;  // Fixed only
};
StartChoice startRule(const QString& symbol, bool allData, bool firstDateMissing);

// The days of one request: 30000 for most symbols, 65 for the "^DJ" indices, 200 for symbols
// of an exchange with "." that the own server does not serve.
int chunkLength(const QString& symbol);
// The range cut into chunks of at most chunkLength + 1 days, in order, without gap.
Chunks historyChunks(const QString& symbol, const QDate& start, const QDate& end);

// The line of today's quote as the raw history text holds it (no line end); zero open, high
// and low become the close.
QString todaysQuoteLine(const QString& symbol, qint32 date, double open, double high, double low,
                        double close, double volume);

}  // namespace history
