#pragma once

#include <QString>
#include <functional>
#include <vector>

#include "platform/database.h"
#include "platform/status.h"

// The MetaStock folder table ("metastock"): which data file ("map") holds the security of a
// symbol. Its ticker column compares without case in the ASCII letters.
namespace data {

struct FolderRow {
    QString ticker, map;
};

// The rows of a symbol on `db`, in table order. A failed read keeps the rows read before it.
[[nodiscard]] platform::Status folderRowsOf(platform::Database& db, const QString& ticker,
                                            std::vector<FolderRow>* out);
// Every row of the table in table order, handed to `each` as it is read.
[[nodiscard]] platform::Status forEachFolderRow(
    platform::Database& db,
    const std::function<void(const QString& ticker, const QString& map)>& each);
[[nodiscard]] platform::Status insertFolderRow(platform::Database& db, const QString& ticker,
                                               const QString& map);
// Gives every row of the data file `map` the symbol `ticker`.
[[nodiscard]] platform::Status renameFolderRows(platform::Database& db, const QString& map,
                                                const QString& ticker);

// Inserts many rows through one prepared statement: a batch of thousands of rows pays for the
// preparing once. The caller holds the transaction around it.
class FolderRowInserter {
  public:
    explicit FolderRowInserter(platform::Database& db);
    // Whether the statement could be prepared; nothing can be inserted otherwise.
    const platform::Status& status() const { return status_; }
    [[nodiscard]] platform::Status insert(const QString& ticker, const QString& map);

  private:
    platform::Status status_;
    platform::Statement insert_;
};

}  // namespace data
