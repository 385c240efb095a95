// An open SQLite connection (RAII) with the few helpers the store needs.
//
// Errors come back as pf::Error values in the "pf.store" domain, carrying SQLite's message.
// Owned by one store; store thread.
#pragma once

#include <string>
#include <string_view>

#include "platform/runtime/Result.hpp"
#include "platform/store/SqliteStatement.hpp"
#include "platform/store/StoreError.hpp"

struct sqlite3;

namespace pf {

class SqliteDatabase {
public:
    // How long a statement waits for a lock that another connection holds on the file.
    static constexpr int kBusyTimeoutMilliseconds = 2000;

    SqliteDatabase() = default;
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;
    ~SqliteDatabase();

    // Opens an existing file for reading and writing (never creates it), or an in-memory
    // database when `path` is empty.
    Result<void> open(const std::string& path);
    void close();
    bool isOpen() const { return m_db != nullptr; }

    Result<SqliteStatement> prepare(std::string_view sql);
    // Runs statements that take no parameters.
    Result<void> exec(const char* sql);

    // An error of kind `kind` for SQLite's result `code`, with `what` and SQLite's own
    // message; a damaged or foreign file always gives NotAStore, a file or folder that cannot
    // be written ReadOnly.
    Error error(int code, std::string_view what, StoreErrorCode kind = StoreErrorCode::OpenFailed) const;

    sqlite3* handle() const { return m_db; }

private:
    sqlite3* m_db = nullptr;
};

}  // namespace pf
