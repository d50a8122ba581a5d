#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <vector>

#include "data/foldertable.h"
#include "platform/database.h"
#include "platform/events.h"
#include "platform/metalib.h"
#include "platform/status.h"

// What the MetaStock export keeps open for one download run. Without it every lookup opens its
// own database connection and every write opens and closes its folder, which makes a quote
// several times dearer than the record it writes. A run that passes one to its `metaclass`
// objects keeps one connection, one writer per folder (so the folder's lock stays taken until
// the run ends) and writes the folder-table rows of the securities it places in batches.
// A downloader makes one after the folder table was rebuilt for its run (the rebuild empties
// the table) and lets it go when the run ends.
namespace xport {

class MetaStockRun {
  public:
    MetaStockRun();   // opens the run's connection to the program database
    ~MetaStockRun();  // writes the rows still pending and lets every folder go
    MetaStockRun(const MetaStockRun&) = delete;
    MetaStockRun& operator=(const MetaStockRun&) = delete;

    platform::Database& database() { return db_; }

    // The run's writer of the folder, opened at its first use; 1652 and the other errors of
    // openFolder when it cannot be taken (the next call tries again). Once per quote the folder
    // is opened again, which follows a folder renamed or replaced meanwhile.
    platform::Status writer(const QString& folder, platform::metalib::metaWriter** out);
    // A new quote (or symbol) begins: each folder is looked at again at its first use in it.
    void nextQuote() { ++quote_; }
    // The writers' yields to the message loop during the run: a quote takes a few dozen
    // microseconds, far less than a yield is worth, so they are paced.
    void yieldEvents() { pacer_.yield(); }
    // Lets the folders go (the next write takes them again) after writing the pending rows.
    void releaseFolders();

    // The folder-table rows of the symbol: first those of the table, then those the run added.
    // Symbols compare without case, as the table's column does. The table is read at the first
    // call and again only after something else changed it: a query per quote costs the
    // database's locking every time.
    using Row = data::FolderRow;
    std::vector<Row> rowsOf(const QString& symbol, platform::Status* status = nullptr);
    // A security the run created: its row joins the table with the next batch.
    void addRow(const QString& ticker, const QString& map);
    // Gives the rows of a data file a new symbol (a security renamed during the run).
    platform::Status renameRows(const QString& map, const QString& newTicker);
    // Writes the pending rows in one transaction.
    platform::Status flushRows();
    int pendingRows() const { return static_cast<int>(pending_.size()); }

    // A buffer for the records of one history, kept across the run: a fresh one per security
    // costs the process a heap shrink and growth each time. It comes with the records of its
    // last use, which a resize then writes over without clearing them first; empty when it is
    // lent out already.
    std::vector<platform::metalib::Record> takeRecordBuffer();
    void returnRecordBuffer(std::vector<platform::metalib::Record>&& buffer);

  private:
    platform::Database db_;
    struct HeldWriter {
        std::unique_ptr<platform::metalib::metaWriter> writer;
        quint64 openedIn = 0;  // the quote in which the folder was opened last
    };
    std::map<QString, HeldWriter> writers_;
    QString lastFolder_, lastKey_;  // the folder asked for last, and its key in writers_
    quint64 quote_ = 1;
    bool loaded_ = false;
    quint64 version_ = 0;                    // of the table when it was read
    QHash<QString, std::vector<Row>> rows_;  // the table and the run's additions, by folded symbol
    std::vector<Row> pending_;               // additions not yet written to the table
    std::vector<platform::metalib::Record> records_;
    platform::YieldPacer pacer_;
};

// The folder-table rows of a symbol on a connection (table order); symbols compare without case.
std::vector<MetaStockRun::Row> folderTableRows(platform::Database& db, const QString& symbol,
                                               platform::Status* status = nullptr);
platform::Status insertFolderTableRow(platform::Database& db, const QString& ticker,
                                      const QString& map);

// The folder of a table row: its data file's path up to and including the last separator.
QString folderOfMap(const QString& map);

}  // namespace xport
