#pragma once

#include <sqlite3.h>

#include <QHash>
#include <QString>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "platform/status.h"

namespace platform {

// A value bound to or read from a statement. Null is std::monostate.
using DbValue = std::variant<std::monostate, std::int64_t, double, QString>;

struct DbNull {};
inline constexpr DbNull kNull{};

// A value handed to a statement; converts implicitly from what callers have at hand.
// Booleans are stored as -1/0 and read as "<> 0".
struct DbParam {
    DbValue value;
    DbParam(DbNull) {}
    DbParam(int v) : value(std::int64_t{v}) {}
    DbParam(long v) : value(std::int64_t{v}) {}
    DbParam(long long v) : value(std::int64_t{v}) {}
    DbParam(unsigned v) : value(std::int64_t{v}) {}
    DbParam(double v) : value(v) {}
    DbParam(bool v) : value(std::int64_t{v ? -1 : 0}) {}
    DbParam(const QString& v) : value(v) {}
    DbParam(const char* v) : value(QString::fromUtf8(v)) {}
    DbParam(const DbValue& v) : value(v) {}
};
using DbParams = std::vector<DbParam>;

// One row of a result, by position or by column name (names compared without case).
class DbRow {
  public:
    DbRow() = default;
    DbRow(std::shared_ptr<const std::vector<QString>> names, std::vector<DbValue> values)
        : names_(std::move(names)), values_(std::move(values)) {}

    int size() const { return static_cast<int>(values_.size()); }
    int indexOf(const QString& column) const;
    const DbValue& value(int i) const { return values_.at(static_cast<size_t>(i)); }
    const DbValue& value(const QString& column) const;
    bool isNull(int i) const { return std::holds_alternative<std::monostate>(value(i)); }
    bool isNull(const QString& c) const { return std::holds_alternative<std::monostate>(value(c)); }
    QString text(int i) const;
    QString text(const QString& column) const;
    std::int64_t integer(int i) const;
    std::int64_t integer(const QString& column) const;
    double real(int i) const;
    // A Boolean column holds -1/0; anything other than 0 is True.
    bool boolean(int i) const { return integer(i) != 0; }
    bool boolean(const QString& column) const { return integer(column) != 0; }

  private:
    std::shared_ptr<const std::vector<QString>> names_;
    std::vector<DbValue> values_;
};

class Database;

// A prepared statement. Values are always bound, never spliced into the SQL text.
class Statement {
  public:
    Statement() = default;
    Statement(Statement&&) noexcept;
    Statement& operator=(Statement&&) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    bool valid() const { return stmt_ != nullptr; }
    Statement& bind(int index, const DbParam& value);  // 1-based
    Statement& bindAll(const DbParams& values);
    // Steps once: true with a row available, false when done; errors land in status().
    [[nodiscard]] bool next();
    DbRow row() const;
    // Column i of the current row as row() gives it, without making the whole row: for reading
    // many rows.
    DbValue value(int i) const;
    bool isNull(int i) const { return std::holds_alternative<std::monostate>(value(i)); }
    QString text(int i) const;
    Status status() const { return status_; }
    Status run();  // steps to completion
    void reset();

  private:
    friend class Database;
    Statement(Database* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
    // Hands the engine's statement over, unfinalized.
    sqlite3_stmt* release();
    Database* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
    Status status_;
    std::shared_ptr<const std::vector<QString>> names_;
};

// One connection to a database file. Every window or class opens its own.
//
// exec, query and scalar keep the statements they prepared, by their text, for the next call
// with the same text: a run repeats a few statements thousands of times, and preparing one costs
// more than running it. A kept statement is reset as soon as its call ends, so it holds no lock.
class Database {
  public:
    struct Options {
        bool createIfMissing = false;
        bool readOnly = false;
        int busyTimeoutMs = 5000;
    };

    Database() = default;
    Database(Database&&) noexcept;
    Database& operator=(Database&&) noexcept;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    ~Database();

    Status open(const QString& path, const Options& options);
    Status open(const QString& path) { return open(path, Options{}); }
    void close();
    bool isOpen() const { return db_ != nullptr; }
    const QString& path() const { return path_; }

    Statement prepare(const QString& sql, Status* status = nullptr);

    // Runs one statement with bound values.
    Status exec(const QString& sql, const DbParams& params = {});
    // Runs a query and returns all rows.
    std::vector<DbRow> query(const QString& sql, const DbParams& params = {},
                             Status* status = nullptr);
    // First column of the first row, or nullopt when there is no row or an error.
    std::optional<DbValue> scalar(const QString& sql, const DbParams& params = {},
                                  Status* status = nullptr);
    // Several statements of our own fixed text, no parameters (schema scripts).
    Status execScript(const QString& sql);

    int changes() const;  // rows changed by the last statement
    std::int64_t lastInsertId() const;
    bool tableExists(const QString& table);
    bool columnExists(const QString& table, const QString& column);

    Status begin();
    Status commit();
    Status rollback();

    Status lastError() const;
    sqlite3* handle() const { return db_; }

    // How many statements the connection keeps at most; the one unused longest goes first.
    static constexpr int kKeptStatements = 48;
    int keptStatements() const { return static_cast<int>(kept_.size()); }

  private:
    // A kept statement of this text, taken out of the keeping while in use, else a new one.
    Statement keptOrPrepared(const QString& sql, Status* status);
    // Back into the keeping after use, reset; a statement that failed is finalized instead.
    void keep(const QString& sql, Statement& statement);
    void finalizeKept();

    struct Kept {
        sqlite3_stmt* stmt = nullptr;
        quint64 lastUse = 0;
    };
    sqlite3* db_ = nullptr;
    QString path_;
    QHash<QString, Kept> kept_;
    quint64 uses_ = 0;
};

// Rolls back unless committed.
class Transaction {
  public:
    explicit Transaction(Database& db) : db_(db) { status_ = db_.begin(); }
    ~Transaction() {
        // Nothing to tell from here: a rollback that fails leaves the transaction to the
        // engine, which rolls it back when the connection closes.
        if (status_.ok() && !done_) (void)db_.rollback();
    }
    Status status() const { return status_; }
    Status commit() {
        done_ = true;
        return status_.ok() ? db_.commit() : status_;
    }

  private:
    Database& db_;
    Status status_;
    bool done_ = false;
};

}  // namespace platform
