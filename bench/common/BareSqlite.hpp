// What the benchmarks share on their bare-SQLite side and around it: a scratch directory per
// run, a status check that stops the run on an SQLite error, and a full read of a query's
// rows that touches every column, as a load of the same rows would.
#pragma once

#include <sqlite3.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace bench {

// A fresh directory "<temp>/<prefix>-<pid>", made once per process.
inline std::filesystem::path scratchDirectory(const std::string& prefix) {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / (prefix + "-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

inline void check(int rc, sqlite3* db, const char* what) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "%s: %s\n", what, sqlite3_errmsg(db));
        std::abort();
    }
}

// Steps through every row of `sql`, reading each column by its type; the returned sum keeps
// the reads from being optimised away.
inline std::size_t readEveryRow(sqlite3* db, const char* sql) {
    std::size_t sink = 0;
    sqlite3_stmt* stmt = nullptr;
    check(sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr), db, "prepare");
    const int columns = sqlite3_column_count(stmt);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c) {
            switch (sqlite3_column_type(stmt, c)) {
                case SQLITE_TEXT:
                    sink += static_cast<std::size_t>(sqlite3_column_bytes(stmt, c));
                    sink += static_cast<unsigned char>(
                        reinterpret_cast<const char*>(sqlite3_column_text(stmt, c))[0]);
                    break;
                case SQLITE_INTEGER:
                    sink += static_cast<std::size_t>(sqlite3_column_int64(stmt, c));
                    break;
                case SQLITE_FLOAT:
                    sink += static_cast<std::size_t>(sqlite3_column_double(stmt, c));
                    break;
                default:
                    break;
            }
        }
    }
    sqlite3_finalize(stmt);
    return sink;
}

}  // namespace bench
