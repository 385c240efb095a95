/*
 * Wraps SQLite connections and prepared statements so that handles are released by destructors and
 * failures become Error values. A database opens a connection and prepares statements on it; each
 * statement then owns its handle and is bound, stepped and read, and must be reset before it is
 * used again. Statement calls return raw SQLite codes, which SqliteDatabase::error can turn into
 * store errors.
 */
#include "platform/store/SqliteDatabase.hpp"

#include <sqlite3.h>

#include <utility>

#include "platform/store/StoreError.hpp"

namespace pf {

SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : m_db(std::exchange(other.m_db, nullptr)), m_stmt(std::exchange(other.m_stmt, nullptr)) {}

SqliteStatement& SqliteStatement::operator=(SqliteStatement&& other) noexcept {
    // Without this test a self-assignment would finalize the statement and then keep the dangling
    // pointer.
    if (this != &other) {
        sqlite3_finalize(m_stmt);
        m_db = std::exchange(other.m_db, nullptr);
        m_stmt = std::exchange(other.m_stmt, nullptr);
    }
    return *this;
}

SqliteStatement::~SqliteStatement() {
    sqlite3_finalize(m_stmt);
}

void SqliteStatement::bindNull(int index) {
    sqlite3_bind_null(m_stmt, index);
}
void SqliteStatement::bindInt64(int index, std::int64_t value) {
    sqlite3_bind_int64(m_stmt, index, value);
}
void SqliteStatement::bindDouble(int index, double value) {
    sqlite3_bind_double(m_stmt, index, value);
}
void SqliteStatement::bindText(int index, std::string_view value) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so `value` may go away before
    // the statement runs. The length is passed, so no terminating NUL is needed.
    sqlite3_bind_text64(m_stmt, index, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

int SqliteStatement::step() {
    return sqlite3_step(m_stmt);
}

// Discards any rows and keeps the code of the last step, taken before the reset. Bindings are
// cleared too, so a value left unbound in the next run is NULL rather than a leftover.
int SqliteStatement::run() {
    int rc = sqlite3_step(m_stmt);
    while (rc == SQLITE_ROW) {
        rc = sqlite3_step(m_stmt);
    }
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
    return rc;
}

void SqliteStatement::reset() {
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

bool SqliteStatement::columnIsNull(int index) const {
    return sqlite3_column_type(m_stmt, index) == SQLITE_NULL;
}
std::int64_t SqliteStatement::columnInt64(int index) const {
    return sqlite3_column_int64(m_stmt, index);
}
double SqliteStatement::columnDouble(int index) const {
    return sqlite3_column_double(m_stmt, index);
}
std::string_view SqliteStatement::columnText(int index) const {
    // The text is fetched before its size because fetching may convert the value to UTF-8 and
    // change its byte count. The view points into SQLite's memory and ends with the next step or
    // reset; NULL gives an empty view, which columnIsNull tells apart from empty text.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, index));
    const int size = sqlite3_column_bytes(m_stmt, index);
    return text == nullptr ? std::string_view() : std::string_view(text, static_cast<std::size_t>(size));
}
int SqliteStatement::columnType(int index) const {
    return sqlite3_column_type(m_stmt, index);
}

SqliteDatabase::~SqliteDatabase() {
    close();
}

Result<void> SqliteDatabase::open(const std::string& path) {
    // Reopening replaces the current connection instead of leaking it.
    close();
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (path.empty() ? SQLITE_OPEN_MEMORY : 0);
    const std::string name = path.empty() ? std::string(":memory:") : path;
    const int rc = sqlite3_open_v2(name.c_str(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open usually still leaves a handle, which holds the message and has to be
        // closed, so the error is built first.
        Error e = error(rc, "cannot open the store file");
        close();
        return e;
    }
    sqlite3_extended_result_codes(m_db, 1);
    // A program that ignores the store's lock (a backup, the sqlite3 shell) holds the file's
    // own locks for a moment at most: a statement waits for it rather than failing.
    sqlite3_busy_timeout(m_db, kBusyTimeoutMilliseconds);
    return Result<void>::success();
}

void SqliteDatabase::close() {
    if (m_db != nullptr) {
        // The v2 close lets statements outlive this call: SQLite frees the connection when the
        // last of them is finalized. Clearing the pointer makes a second close, such as the
        // destructor's, do nothing.
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

Result<SqliteStatement> SqliteDatabase::prepare(std::string_view sql) {
    sqlite3_stmt* stmt = nullptr;
    const int rc = sqlite3_prepare_v3(m_db, sql.data(), static_cast<int>(sql.size()),
                                      SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return error(rc, "cannot prepare a statement");
    }
    return SqliteStatement(m_db, stmt);
}

Result<void> SqliteDatabase::exec(const char* sql) {
    char* message = nullptr;
    const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, &message);
    // The separate copy of the message is not needed, since error() reads it from the connection;
    // freeing null is harmless.
    sqlite3_free(message);
    if (rc != SQLITE_OK) {
        return error(rc, "statement failed");
    }
    return Result<void>::success();
}

Error SqliteDatabase::error(int code, std::string_view what, StoreErrorCode kind) const {
    std::string text(what);
    text += ": ";
    // This is the text of the connection's latest failure, so call error() before using the
    // connection again. With no connection, only the generic text for `code` is available.
    text += m_db != nullptr ? sqlite3_errmsg(m_db) : sqlite3_errstr(code);
    // Extended codes keep the primary code in their low byte: 267, a form of SQLITE_CORRUPT, gives
    // 267 & 0xff = 11 and so NotAStore. Such matches override the caller's `kind`.
    const int primary = code & 0xff;
    const auto storeCode = (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT) ? StoreErrorCode::NotAStore
                           : primary == SQLITE_READONLY                            ? StoreErrorCode::ReadOnly
                                                                                   : kind;
    return Error{kStoreErrorDomain, static_cast<std::int64_t>(storeCode), text};
}

}  // namespace pf
