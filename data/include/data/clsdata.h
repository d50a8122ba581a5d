#pragma once

#include <QDate>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>
#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "data/globals.h"
#include "platform/database.h"
#include "platform/status.h"

// The program's database class: symbols, markets, list flags, the bookkeeping tables of a run,
// the history ranges, the Forex symbols and the request settings, and the list export.
namespace data {

// The membership column of list n ("list1" ... "list16"), or empty text when n is not 1 to 16.
// Column names in statements come only from this table.
QString listColumn(int n);
// The list number of a column name such as "list3" (any letter case), or 0 when it names none.
int listNumberOfColumn(const QString& column);

// The four collector passes of a current-quote run, in the order they run.
enum class CollectorPass { OwnServer = 1, Regional = 2, Again = 3, Again2 = 4 };

// Which lists a current-quote pass reads.
struct ListChoice {
    bool schedulerMode = false;
    bool singleList = true;                            // "Download List:" (else "Download Lists:")
    int currentList = 1;                               // the list of "Download List:"
    int scheduledList = 1;                             // the list the scheduler downloads
    std::array<bool, kListCount + 1> downloadFlags{};  // "Download Lists:" (1..16)
};

// The bookkeeping tables a run's report reads back.
enum class BookedTable { NotFound /* vervallen */, NotUpdated /* verworpen */ };

// The history table's flags a range is listed under.
enum class HistoryFlag { Downloaded /* gelukt */, Failed /* nietgelukt */, TimedOut /* timeout */ };

// A symbol a run downloads: its symbol (trimmed; Null reads as empty) and name, and for a
// historical retry the range to ask again (the stored dates' first ten characters, ISO).
struct RunSymbol {
    QString symbol, name;
    QDate start, end;  // retry rows only
};

class clsData {
  public:
    // Opens the instance's own connection; a failure goes to the shared error dialog (Retry
    // repeats, Ignore and Abort leave the instance without a usable connection).
    clsData();
    ~clsData();  // writes the ranges of a batch left open
    clsData(const clsData&) = delete;
    clsData& operator=(const clsData&) = delete;

    platform::Database db;  // other objects may run their own statements through it
    QString symbolID;       // the Forex symbol deleteSymbol removes

    // ---- Symbols and markets ----------------------------------------------------------------

    // Inputs of go; go may replace MarktNaam by the market it derives.
    QString tickercode;
    QString fondsnaam;
    QString MarktNaam;
    QString fondstype;
    bool geentype = false;  // true: compare the type; false: hand the stored type back and keep it

    // Checks one search result against the database, corrects a known symbol's name, type and
    // market and notes new symbols and changes in the search-result tables. An error reaches
    // the caller.
    platform::Status go();

    qint32 marketid() const { return marketid_; }
    const QString& fondstypedatabase() const { return fondstypedatabase_; }
    bool marketchanged() const { return marketchanged_; }
    bool namechanged() const { return namechanged_; }
    bool typechanged() const { return typechanged_; }
    bool notfound() const { return notfound_; }

    // Inserts a new symbol; a known symbol (in any letter case) is refused. Returns addgelukt.
    [[nodiscard]] bool addtodatabase2(const QString& symbol, const QString& name, qint32 marketId,
                                      const QString& type);
    // Puts the symbol into list 1 to 16, inserting it in the given market when missing.
    // Returns addgelukt.
    [[nodiscard]] bool addtodatabase3(const QString& symbol, const QString& name, qint32 marketId,
                                      int list);
    bool addgelukt() const { return addgelukt_; }

    // The id of the market "Unknown", created when missing; 0 with the error in *error.
    qint32 markt0(platform::Status* error = nullptr);

    // Renames a symbol and records the rename for the download report. Returns true when a
    // row was renamed; only then is the rename recorded.
    [[nodiscard]] bool changeticker(const QString& oldSymbol, const QString& newSymbol);
    // Stores the name unless it is blank.
    void changeName(const QString& symbol, const QString& name);
    void removeticker(const QString& symbol);

    // ---- Run bookkeeping (each returns false when the user aborted) -------------------------

    // Empties vervallen and, unless blAgain, tbAgain, tbAgain2 and verworpen; with blNoOwn the
    // rows of Amsterdam, Brussels, Lisbon and Paris stay.
    [[nodiscard]] bool leegvervallen(bool blAgain, bool blNoOwn);
    // Empties the retry queues tbAgain and tbAgain2 (every row), as each scheduled run starts.
    [[nodiscard]] bool leegAgain();
    [[nodiscard]] bool leegnewtickers();
    [[nodiscard]] bool leegnietgelukt();
    [[nodiscard]] bool leegtijdelijk();
    [[nodiscard]] bool leegmetastock();
    // A symbol not found: into vervallen and tbAgain, and into tbAgain2 when blAgain2.
    [[nodiscard]] bool voegvervallentoe(const QString& symbol, const QString& name, bool blAgain2);
    // A quote rejected for lack of trade or volume.
    [[nodiscard]] bool voegverWorpentoe(const QString& symbol);
    // Symbols not downloaded; blank symbols are left out.
    void tickersmislukt(const QStringList& symbols);
    void tickermislukt(const QString& symbol);

    // ---- What a current-quote run reads and mends -------------------------------------------

    // The statement of a collector pass: the symbols and names of the chosen lists served by the
    // own quote server (pass 1) or of the others (pass 2), or the retry queues (passes 3 and 4).
    static QString collectorQuery(CollectorPass pass, const ListChoice& choice);
    // The symbols and names of a collector pass, in table order, on `db` (opened here when it
    // is closed; a failed read closes it, so that the next read opens it afresh). A row without
    // a symbol cannot be requested: it is left out with a log line. Null names read as empty.
    [[nodiscard]] static platform::Status readCollectorRows(platform::Database& db,
                                                            CollectorPass pass,
                                                            const ListChoice& choice,
                                                            std::vector<RunSymbol>* out);
    // The symbols of a bookkeeping table, in the order it holds them; Null rows left out.
    [[nodiscard]] platform::Status bookedSymbols(BookedTable table, QStringList* symbols);
    // Removes one symbol from a bookkeeping table, under the error dialog; false when the user
    // aborted.
    [[nodiscard]] bool unbook(BookedTable table, const QString& symbol);
    // Lists the symbol in vervallen unless it is there (in this spelling) already; false when
    // the user aborted.
    [[nodiscard]] bool keepNotFound(const QString& symbol);

    // ---- The current download report (each read goes to the error dialog: Retry reads again,
    // Ignore leaves the list empty, Abort gives false) ----------------------------------------

    [[nodiscard]] bool readRenamedSymbols(QVector<QPair<QString, QString>>* renamed);
    [[nodiscard]] bool readNotFoundSymbols(QStringList* symbols);
    [[nodiscard]] bool readNotDownloadedSymbols(QStringList* symbols);
    [[nodiscard]] bool readNotUpdatedSymbols(QStringList* symbols);

    // ---- History ranges -----------------------------------------------------------------------

    // Inputs of writehistory; they keep their values between calls.
    QString historyTicker;
    QString historynaam;
    QDate historystartdate;
    QDate historyenddate;
    bool historygelukt = false;
    bool historymislukt = false;
    bool historytimeout = false;

    // Empties the history table, or during the automatic retry only its failed and timed-out
    // rows. False when the user aborted.
    // `retryOnly`: the automatic retry runs, the downloaded rows stay.
    [[nodiscard]] bool leeghistory(bool retryOnly = false);
    // Records the range of the inputs, merged with the symbol's rows where it meets them.
    // Within a batch the range is kept and written when the batch flushes.
    void writehistory();

    // A batch of history ranges: a run records one or more ranges per symbol, and each
    // statement on its own would wait for its own disk sync. The ranges of a batch are written
    // in the order they came, merged exactly as one by one, in one transaction when it flushes:
    // when the outermost batch ends, or before a statement of another kind reads or changes
    // the history table (flushHistory).
    void beginHistoryBatch();
    void endHistoryBatch();
    void flushHistory();

    // Whether the history table holds a failed or timed-out range, or a downloaded one; each
    // opens a connection of its own, and a database that cannot be read holds none.
    static bool historyHoldsFailed();
    // Writes the columns of the one settings row ("globaal") with bound values; the column names
    // come from the caller's fixed tables. A failure goes to the shared error dialog; false when
    // the user aborted. A database that cannot be opened is left alone (true).
    static bool updateSettingsColumns(const QStringList& columns, const platform::DbParams& values);
    static bool historyHoldsDownloaded();
    // The ranges listed under the flag on `db`, in the order the table holds them: symbol,
    // name, start and end as stored.
    static platform::Status historyRanges(platform::Database& db, HistoryFlag flag,
                                          std::vector<platform::DbRow>* rows);
    // The statement of a historical run's symbols: list `listNumber`, or every list ticked in
    // `flags` (none ticked reads no row). List columns come only from the list table.
    static QString listSymbolsQuery(bool oneList, int listNumber,
                                    const std::array<bool, kListCount + 1>& flags);
    // The symbols of listSymbolsQuery, in table order, read on a connection of their own;
    // nothing on failure.
    [[nodiscard]] static platform::Status readListSymbols(
        bool oneList, int listNumber, const std::array<bool, kListCount + 1>& flags,
        std::vector<RunSymbol>* out);
    // The symbols of a retry run: every range not downloaded, in table order, read on a
    // connection of their own; nothing on failure.
    [[nodiscard]] static platform::Status readFailedRanges(std::vector<RunSymbol>* out);
    // Drops the symbol's downloaded ranges that lie within start..end (ISO dates), so that they
    // are listed as not downloaded.
    [[nodiscard]] platform::Status dropDownloadedRanges(const QString& symbol, const QDate& start,
                                                        const QDate& end);

    // ---- Forex symbols and the request settings ------------------------------------------------

    void addsymbol(const QString& symbol, const QString& server);
    void editsymbol(const QString& symbol, const QString& factor, const QString& factortype);
    void deleteSymbol();  // every row of symbolID
    // The Forex symbols in table order, with their factor and factor type as text; NULL reads
    // as "0".
    struct ForexSymbol {
        QString ticker, factor, factortype;
    };
    [[nodiscard]] platform::Status readForexSymbols(std::vector<ForexSymbol>* rows);
    // Writes the request settings into globaal and "split"/"dcurrent" into the settings store.
    platform::Status schrijftimeout();

    // ---- List export ----------------------------------------------------------------------------

    // Shows a progress text (the export window's status bar).
    using StatusText = std::function<void(const QString&)>;
    // Writes list 1 to 16 into the file, one line per symbol with the chosen columns
    // ("Symbol", "Name", "Market") in order. An empty list only shows "List n is empty".
    platform::Status Export(const QString& bestandsnaam, int lijst, const QStringList& formaat,
                            const StatusText& statusBar = {});

  private:
    // Gives the rows of a symbol table that hold the symbol its spelling (and name, when given),
    // or adds a row; false when the user aborted.
    [[nodiscard]] bool upsertSymbol(const QString& table, const QString& symbol,
                                    const QString* name);
    bool fitsColumn(const QString& table, const QString& symbol) const;
    platform::Status lookUpMarket(const QString& name, std::optional<qint32>* id);
    platform::Status insertSearchRow(const char* table);
    // The inputs of one writehistory.
    struct HistoryRange {
        QString ticker, name;
        QDate start, end;
        bool downloaded = false, failed = false, timedOut = false;
    };
    // `yield`: events may run between the statements (not inside a batch's transaction).
    void writeHistoryRange(const HistoryRange& range, bool yield);
    int historyBatchDepth_ = 0;
    std::vector<HistoryRange> pendingRanges_;

    qint32 marketid_ = 0;
    QString fondstypedatabase_;
    bool marketchanged_ = false;
    bool namechanged_ = false;
    bool typechanged_ = false;
    bool notfound_ = false;
    bool addgelukt_ = false;
};

// Keeps the instance's history ranges in a batch for its lifetime; none: no batch.
class HistoryBatch {
  public:
    explicit HistoryBatch(clsData* data) : data_(data) {
        if (data_ != nullptr) data_->beginHistoryBatch();
    }
    ~HistoryBatch() {
        if (data_ != nullptr) data_->endHistoryBatch();
    }
    HistoryBatch(const HistoryBatch&) = delete;
    HistoryBatch& operator=(const HistoryBatch&) = delete;

  private:
    clsData* data_;
};

}  // namespace data
