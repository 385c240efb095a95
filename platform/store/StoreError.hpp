// The error domain and codes of the object store.
#pragma once

namespace pf {

inline constexpr const char* kStoreErrorDomain = "pf.store";

enum class StoreErrorCode {
    OpenFailed = 1,          // the file could not be created or opened
    NotAStore = 2,           // damaged, or not a store file
    NewerSchemaVersion = 3,  // written by a newer schema version
    SchemaMismatch = 4,      // a change of the record types that cannot be brought over
    MigrationFailed = 5,
    LoadFailed = 6,
    CommitFailed = 7,
    ConfigurationMismatch = 8,  // the file is open already with another configuration
    InUse = 9,                  // another process, or another thread of this one, has the file open
    ReadOnly = 10,              // the file or its folder cannot be written
    // A commit that the file refuses for what it holds (a row or a rule that another program
    // put there contradicts the change): the same change is refused again however often it
    // is written, until the file is mended.
    Refused = 11,
};

}  // namespace pf
