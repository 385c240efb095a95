// A prepared SQLite statement (RAII), used by the store for every SQL it runs.
//
// The text is fixed when prepared; values go in through bind*() only. Indices of bind*()
// start at 1, those of column*() at 0. Owned by the store that prepared it; store thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace pf {

class SqliteStatement {
public:
    SqliteStatement() = default;
    SqliteStatement(sqlite3* db, sqlite3_stmt* stmt) : m_db(db), m_stmt(stmt) {}
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;
    SqliteStatement(SqliteStatement&& other) noexcept;
    SqliteStatement& operator=(SqliteStatement&& other) noexcept;
    ~SqliteStatement();

    bool isValid() const { return m_stmt != nullptr; }

    void bindNull(int index);
    void bindInt64(int index, std::int64_t value);
    void bindDouble(int index, double value);
    void bindText(int index, std::string_view value);

    // Steps once: SQLITE_ROW, SQLITE_DONE or an error code.
    int step();
    // Runs to completion and resets; SQLITE_DONE or an error code.
    int run();
    void reset();

    bool columnIsNull(int index) const;
    std::int64_t columnInt64(int index) const;
    double columnDouble(int index) const;
    std::string_view columnText(int index) const;
    int columnType(int index) const;

private:
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
};

}  // namespace pf
