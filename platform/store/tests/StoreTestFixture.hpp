// Fixture of the store's tests: the virtual clock first, then a store file in the test's
// temporary sandbox (or an in-memory store), with helpers to close and reopen it.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/runtime/Sandbox.hpp"
#include "platform/store/tests/TestRecords.hpp"
#include "platform/testkit/VirtualClockTest.hpp"

namespace pf::test {

// Runs SQL on the file with a plain connection of its own, as another program would.
inline void execSql(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

class StoreTest : public VirtualClockTest {
protected:
    std::string storePath() const { return (Sandbox::current()->documents() / "test.sqlite").string(); }

    StoreConfiguration fileConfig(std::uint64_t version = 1) const {
        return StoreConfiguration::file(storePath(), version, testSchema());
    }

    std::shared_ptr<Store> openFile(std::uint64_t version = 1) {
        auto opened = Store::open(fileConfig(version));
        EXPECT_TRUE(opened.ok()) << (opened.ok() ? "" : opened.error().localizedDescription);
        return opened.ok() ? opened.value() : nullptr;
    }

    std::shared_ptr<Store> openMemory(const std::string& name = "memory") {
        auto opened = Store::open(StoreConfiguration::inMemory(name, 1, testSchema()));
        EXPECT_TRUE(opened.ok());
        return opened.value();
    }

    // Closes `store` (the caller must hold no other reference) and opens the file again.
    std::shared_ptr<Store> reopen(std::shared_ptr<Store>& store) {
        std::weak_ptr<Store> weak = store;
        store.reset();
        EXPECT_TRUE(weak.expired()) << "the store is still held elsewhere";
        return openFile();
    }

    void commit(const std::shared_ptr<Store>& store, const std::function<void()>& body) {
        auto result = store->write(body);
        ASSERT_TRUE(result.ok()) << result.error().localizedDescription;
    }
};

}  // namespace pf::test
