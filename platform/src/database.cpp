/*
 * Wraps SQLite. A Database owns one connection, and Statements step prepared SQL, keeping the
 * first error they meet in their status. exec, query and scalar first look in a small cache of
 * kept statements keyed by their SQL text, then bind parameters, step, and return the statement
 * through keep(), which resets it. DbRow gives one row's values, converted on request, and all
 * rows of one statement share one list of column names. Every engine failure is reported as
 * err::kDatabase.
 */
#include "platform/database.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <cstring>

namespace platform {

namespace {

// The message comes from the connection's last error, or is "database not open" when there is no
// handle; a context is put in front as "context: message".
Status sqliteError(sqlite3* db, const QString& context = {}) {
    QString msg = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("database not open");
    if (!context.isEmpty()) msg = context + QStringLiteral(": ") + msg;
    return Status::error(err::kDatabase, msg);
}

// A single empty value, so that value() can return a reference even for a column that is missing.
const DbValue& nullValue() {
    static const DbValue v;
    return v;
}

}  // namespace

// ---- DbRow -----------------------------------------------------------------------------------

int DbRow::indexOf(const QString& column) const {
    // A row without names finds no column. The comparison ignores case, and the first match wins
    // when names repeat.
    if (!names_) return -1;
    for (size_t i = 0; i < names_->size(); ++i)
        if ((*names_)[i].compare(column, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
    return -1;
}

const DbValue& DbRow::value(const QString& column) const {
    int i = indexOf(column);
    return i < 0 ? nullValue() : values_[static_cast<size_t>(i)];
}

// Reals keep 15 significant digits, so 0.1 gives "0.1" rather than its binary tail. NULL gives an
// empty string.
static QString toText(const DbValue& v) {
    if (auto s = std::get_if<QString>(&v)) return *s;
    if (auto n = std::get_if<std::int64_t>(&v)) return QString::number(*n);
    if (auto d = std::get_if<double>(&v)) return QString::number(*d, 'g', 15);
    return {};
}

// Reals are truncated toward zero: 2.9 gives 2 and -2.9 gives -2. Text is trimmed and parsed, and
// text that is not a number gives 0.
static std::int64_t toInteger(const DbValue& v) {
    if (auto n = std::get_if<std::int64_t>(&v)) return *n;
    // A real that is not finite or beyond 64 bits reads as 0 rather than reaching the cast.
    if (auto d = std::get_if<double>(&v))
        return std::fabs(*d) < 9.2e18 ? static_cast<std::int64_t>(*d) : 0;
    if (auto s = std::get_if<QString>(&v)) return s->trimmed().toLongLong();
    return 0;
}

// NULL, and text that is not a number, read as 0.
static double toReal(const DbValue& v) {
    if (auto n = std::get_if<std::int64_t>(&v)) return static_cast<double>(*n);
    if (auto d = std::get_if<double>(&v)) return *d;
    if (auto s = std::get_if<QString>(&v)) return s->trimmed().toDouble();
    return 0;
}

QString DbRow::text(int i) const { return toText(value(i)); }
QString DbRow::text(const QString& c) const { return toText(value(c)); }
std::int64_t DbRow::integer(int i) const { return toInteger(value(i)); }
std::int64_t DbRow::integer(const QString& c) const { return toInteger(value(c)); }
double DbRow::real(int i) const { return toReal(value(i)); }

// ---- Statement -------------------------------------------------------------------------------

Statement::Statement(Statement&& o) noexcept
    : db_(o.db_), stmt_(o.stmt_), status_(std::move(o.status_)), names_(std::move(o.names_)) {
    // The moved-from statement gives up its handle, so only this one finalizes it.
    o.stmt_ = nullptr;
}

Statement& Statement::operator=(Statement&& o) noexcept {
    if (this != &o) {
        // Our own handle is finalized before the other's is taken, or it would never be freed.
        if (stmt_) sqlite3_finalize(stmt_);
        db_ = o.db_;
        stmt_ = o.stmt_;
        status_ = std::move(o.status_);
        names_ = std::move(o.names_);
        o.stmt_ = nullptr;
    }
    return *this;
}

Statement::~Statement() {
    if (stmt_) sqlite3_finalize(stmt_);
}

// Does nothing on an invalid statement. SQLITE_TRANSIENT makes the engine copy the text, which is
// needed because the UTF-8 buffer dies at the end of this block.
Statement& Statement::bind(int index, const DbParam& param) {
    if (!stmt_) return *this;
    int rc = SQLITE_OK;
    const DbValue& v = param.value;
    if (std::holds_alternative<std::monostate>(v)) {
        rc = sqlite3_bind_null(stmt_, index);
    } else if (auto n = std::get_if<std::int64_t>(&v)) {
        rc = sqlite3_bind_int64(stmt_, index, *n);
    } else if (auto d = std::get_if<double>(&v)) {
        rc = sqlite3_bind_double(stmt_, index, *d);
    } else if (auto s = std::get_if<QString>(&v)) {
        QByteArray utf8 = s->toUtf8();
        rc = sqlite3_bind_text(stmt_, index, utf8.constData(), static_cast<int>(utf8.size()),
                               SQLITE_TRANSIENT);
    }
    // Only the first failure is kept; later binds cannot hide it.
    if (rc != SQLITE_OK && status_.ok()) status_ = sqliteError(db_ ? db_->handle() : nullptr);
    return *this;
}

// The engine numbers parameters from 1, so values[0] binds to ?1.
Statement& Statement::bindAll(const DbParams& values) {
    for (size_t i = 0; i < values.size(); ++i) bind(static_cast<int>(i) + 1, values[i]);
    return *this;
}

// Returns false when the statement has finished, is invalid, or has already failed. Any step
// result other than a row or done becomes the status.
bool Statement::next() {
    if (!stmt_ || !status_.ok()) return false;
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) status_ = sqliteError(db_->handle());
    return false;
}

// Column names are read once per statement and shared with every later row. That is why the const
// method caches them through const_cast.
DbRow Statement::row() const {
    int n = sqlite3_column_count(stmt_);
    auto* self = const_cast<Statement*>(this);
    if (!names_) {
        auto names = std::make_shared<std::vector<QString>>();
        for (int i = 0; i < n; ++i)
            names->push_back(QString::fromUtf8(sqlite3_column_name(stmt_, i)));
        self->names_ = std::move(names);
    }
    std::vector<DbValue> values;
    values.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) values.push_back(value(i));
    return DbRow(names_, std::move(values));
}

// Integers, reals and NULL follow each cell's storage type. Anything else is read as UTF-8 text;
// the text is fetched before its byte count, as the engine requires.
DbValue Statement::value(int i) const {
    switch (sqlite3_column_type(stmt_, i)) {
        case SQLITE_INTEGER:
            return static_cast<std::int64_t>(sqlite3_column_int64(stmt_, i));
        case SQLITE_FLOAT:
            return sqlite3_column_double(stmt_, i);
        case SQLITE_NULL:
            return {};
        default: {
            auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
            int len = sqlite3_column_bytes(stmt_, i);
            return QString::fromUtf8(p, len);
        }
    }
}

QString Statement::text(int i) const { return toText(value(i)); }

// Steps until done and throws away any rows. The result is ok or the first error.
Status Statement::run() {
    while (next()) {
    }
    return status_;
}

// The caller now owns the handle and must finalize it; this statement becomes invalid.
sqlite3_stmt* Statement::release() {
    sqlite3_stmt* stmt = stmt_;
    stmt_ = nullptr;
    return stmt;
}

// Rewinds the statement, unbinds its parameters (they become NULL) and forgets its error, so it
// can be run again.
void Statement::reset() {
    if (!stmt_) return;
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    status_ = Status();
}

// ---- Database --------------------------------------------------------------------------------

Database::Database(Database&& o) noexcept
    : db_(o.db_), path_(std::move(o.path_)), kept_(std::move(o.kept_)), uses_(o.uses_) {
    // The kept statements now belong here. Clearing them in the source keeps its destructor from
    // finalizing them.
    o.db_ = nullptr;
    o.kept_.clear();
}

Database& Database::operator=(Database&& o) noexcept {
    if (this != &o) {
        // Closing first frees this object's own connection and kept statements before it takes the
        // other's.
        close();
        db_ = o.db_;
        path_ = std::move(o.path_);
        kept_ = std::move(o.kept_);
        uses_ = o.uses_;
        o.db_ = nullptr;
        o.kept_.clear();
    }
    return *this;
}

Database::~Database() { close(); }

// Any open connection is closed first. Without createIfMissing, a path that is not a file fails
// with kFileNotFound before the engine is asked. A read-only open never creates the file.
Status Database::open(const QString& path, const Options& options) {
    close();
    if (!options.createIfMissing && !QFileInfo(path).isFile())
        return Status::error(err::kFileNotFound,
                             QStringLiteral("Could not find file '%1'.").arg(path));
    int flags = options.readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    if (options.createIfMissing && !options.readOnly) flags |= SQLITE_OPEN_CREATE;
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        Status st = sqliteError(db, path);
        // The engine's "unable to open database file" says nothing of why: the system's reason
        // (permission denied, no such folder) goes with it.
        if (const int error = db ? sqlite3_system_errno(db) : 0; error != 0)
            st = Status::error(st.number(), st.description() + QStringLiteral(": ") +
                                                QString::fromLocal8Bit(std::strerror(error)));
        // The engine may hand back a handle even when opening fails, and that handle must still be
        // closed.
        sqlite3_close(db);
        return st;
    }
    db_ = db;
    path_ = path;
    // Waits up to busyTimeoutMs for another connection's lock before giving up with "busy".
    sqlite3_busy_timeout(db_, options.busyTimeoutMs);
    sqlite3_extended_result_codes(db_, 1);
    // A file that is not a database shows up only at the first read.
    Status st = exec(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    if (!st.ok()) {
        close();
        return st;
    }
    return {};
}

// Kept statements must be finalized first. close_v2 still defers the real close while Statements
// outside the cache remain unfinalized.
void Database::close() {
    finalizeKept();
    if (db_) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
}

// Only the first SQL statement in the text is compiled; the rest is ignored, so scripts go through
// execScript. On failure the returned Statement is invalid.
Statement Database::prepare(const QString& sql, Status* status) {
    if (!db_) {
        if (status) *status = sqliteError(nullptr);
        return {};
    }
    QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt* stmt = nullptr;
    int rc =
        sqlite3_prepare_v2(db_, utf8.constData(), static_cast<int>(utf8.size()), &stmt, nullptr);
    if (rc != SQLITE_OK) {
        if (status) *status = sqliteError(db_);
        sqlite3_finalize(stmt);
        return {};
    }
    if (status) *status = Status();
    return Statement(this, stmt);
}

// The cached statement is taken out of the cache while in use, so a nested use of the same SQL
// prepares a second one. On this path status must not be null.
Statement Database::keptOrPrepared(const QString& sql, Status* status) {
    const auto it = kept_.find(sql);
    if (it == kept_.end()) return prepare(sql, status);
    sqlite3_stmt* stmt = it->stmt;
    kept_.erase(it);
    *status = Status();
    return Statement(this, stmt);
}

// Hands a statement back to the cache. It is finalized instead when it failed, when the connection
// is closed, or when the same SQL is already kept (the nested case).
void Database::keep(const QString& sql, Statement& statement) {
    if (!statement.valid()) return;
    const bool failed = !statement.status().ok();
    sqlite3_stmt* stmt = statement.release();
    // Reset at once: a statement stopped after its first row would keep the file locked.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    if (failed || !db_ || kept_.contains(sql)) {
        sqlite3_finalize(stmt);
        return;
    }
    // When the cache is full, the entry handed back longest ago is found by a linear scan and
    // dropped.
    if (kept_.size() >= kKeptStatements) {
        auto oldest = kept_.begin();
        for (auto it = kept_.begin(); it != kept_.end(); ++it)
            if (it->lastUse < oldest->lastUse) oldest = it;
        sqlite3_finalize(oldest->stmt);
        kept_.erase(oldest);
    }
    // ++uses_ stamps each entry, so a larger lastUse means more recently kept.
    kept_.insert(sql, {stmt, ++uses_});
}

void Database::finalizeKept() {
    for (const Kept& k : std::as_const(kept_)) sqlite3_finalize(k.stmt);
    kept_.clear();
}

// The statement is stepped to completion and then returned to the cache. A prepare failure is
// returned without caching anything.
Status Database::exec(const QString& sql, const DbParams& params) {
    Status st;
    Statement s = keptOrPrepared(sql, &st);
    if (!st.ok()) return st;
    s.bindAll(params);
    st = s.run();
    keep(sql, s);
    return st;
}

// On failure the rows read so far are still returned, with the error in *status.
std::vector<DbRow> Database::query(const QString& sql, const DbParams& params, Status* status) {
    std::vector<DbRow> rows;
    Status st;
    Statement s = keptOrPrepared(sql, &st);
    if (st.ok()) {
        s.bindAll(params);
        while (s.next()) rows.push_back(s.row());
        st = s.status();
        keep(sql, s);
    }
    if (status) *status = st;
    return rows;
}

// The result is the first column of the first row, or nullopt when there is no row or preparing
// failed. A NULL cell gives an empty DbValue. keep() resets the statement, so unread rows hold no
// lock.
std::optional<DbValue> Database::scalar(const QString& sql, const DbParams& params,
                                        Status* status) {
    Status st;
    Statement s = keptOrPrepared(sql, &st);
    std::optional<DbValue> result;
    if (st.ok()) {
        s.bindAll(params);
        if (s.next()) result = s.row().value(0);
        st = s.status();
        keep(sql, s);
    }
    if (status) *status = st;
    return result;
}

// Runs several statements separated by semicolons, with no parameters and no caching. The engine's
// message must be freed with sqlite3_free.
Status Database::execScript(const QString& sql) {
    if (!db_) return sqliteError(nullptr);
    char* msg = nullptr;
    int rc = sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &msg);
    if (rc != SQLITE_OK) {
        QString text = msg ? QString::fromUtf8(msg) : QStringLiteral("error");
        sqlite3_free(msg);
        return Status::error(err::kDatabase, text);
    }
    return {};
}

// The count of rows changed by the last completed write, or 0 when closed.
int Database::changes() const { return db_ ? sqlite3_changes(db_) : 0; }

std::int64_t Database::lastInsertId() const { return db_ ? sqlite3_last_insert_rowid(db_) : 0; }

// The table name is compared without case; a failed query reads as false.
bool Database::tableExists(const QString& table) {
    auto v =
        scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='table' AND name=? "
                              "COLLATE NOCASE"),
               {table});
    return v && std::get_if<std::int64_t>(&*v) && std::get<std::int64_t>(*v) > 0;
}

bool Database::columnExists(const QString& table, const QString& column) {
    auto v = scalar(QStringLiteral("SELECT count(*) FROM pragma_table_info(?) WHERE name=? "
                                   "COLLATE NOCASE"),
                    {table, column});
    return v && std::get_if<std::int64_t>(&*v) && std::get<std::int64_t>(*v) > 0;
}

// IMMEDIATE takes the write lock at once, so a competing writer waits or fails here, not at its
// first write.
Status Database::begin() { return exec(QStringLiteral("BEGIN IMMEDIATE")); }
Status Database::commit() { return exec(QStringLiteral("COMMIT")); }
Status Database::rollback() { return exec(QStringLiteral("ROLLBACK")); }

// Reports "database not open" when there is no connection.
Status Database::lastError() const { return sqliteError(db_); }

}  // namespace platform
