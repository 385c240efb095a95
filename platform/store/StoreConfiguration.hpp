// How to open a store: where its file is (or an in-memory identifier), the schema version,
// the migration callback and the record types. Plain value.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/store/Schema.hpp"

namespace pf {

struct StoreConfiguration {
    // Called once, inside the migration, when a file of an older schema version is opened;
    // the store has already added and dropped columns. Its argument is the file's version.
    using Migration = std::function<void(std::uint64_t oldSchemaVersion)>;

    // The store file; empty for an in-memory store.
    std::string filePath;
    // Names an in-memory store; its records live as long as a store instance is open.
    std::string inMemoryIdentifier;
    // At least 1; written to the file's `user_version`.
    std::uint64_t schemaVersion = 1;
    Migration migration;
    std::shared_ptr<const Schema> schema;

    static StoreConfiguration file(std::string path, std::uint64_t version,
                                   std::shared_ptr<const Schema> schema, Migration migration = {}) {
        StoreConfiguration c;
        c.filePath = std::move(path);
        c.schemaVersion = version;
        c.schema = std::move(schema);
        c.migration = std::move(migration);
        return c;
    }
    static StoreConfiguration inMemory(std::string identifier, std::uint64_t version,
                                       std::shared_ptr<const Schema> schema) {
        StoreConfiguration c;
        c.inMemoryIdentifier = std::move(identifier);
        c.schemaVersion = version;
        c.schema = std::move(schema);
        return c;
    }
    bool isInMemory() const { return filePath.empty(); }
};

}  // namespace pf
