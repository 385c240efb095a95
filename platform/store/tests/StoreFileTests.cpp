/*
 * Checks how a store meets its file: the layout of a new one, sharing of an instance already open,
 * refusal of files it cannot use, and migration from an older version. The tests prepare a file
 * through a store, through raw SQL or by overwriting its bytes, open it with Store::open, then
 * inspect the error code, the loaded records or the file itself. Where a file is changed or opened
 * with another configuration, the earlier store is closed first, because a store still held open
 * would be shared or cause a mismatch.
 */
#include <sqlite3.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "platform/store/tests/StoreTestFixture.hpp"
#include "platform/testkit/RemovedCurrentFolder.hpp"

namespace pf::test {
namespace {

using StoreFile = StoreTest;

// A file that cannot be opened gives an empty string, not an error, so callers also need a size or
// content check that would notice it.
std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The stream closes when the function returns, so the bytes are written out before the caller
// opens the path as a store.
void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Runs one SQL statement on the file with a plain connection and returns the first column
// of the first row as text.
std::string querySql(const std::string& path, const char* sql) {
    // A statement that fails to prepare or yields no row gives an empty string, which a caller
    // comparing with a number such as "1" sees as a failure.
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    std::string out;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(stmt, 0);
        // The text belongs to the statement, so it is copied before the finalize below; an SQL
        // NULL arrives as a null pointer and becomes an empty string.
        out = text ? reinterpret_cast<const char*>(text) : "";
    }
    // Finalizing comes first because sqlite3_close refuses a connection that still has statements;
    // finalizing a null statement does nothing.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return out;
}

TEST_F(StoreFile, aNewFileIsPrivateVersionedAndInWalMode) {
    auto store = openFile(16);
    ASSERT_NE(store, nullptr);
    struct stat info {};
    ASSERT_EQ(::stat(storePath().c_str(), &info), 0);
    // The mask drops the file type bits, leaving the permissions: read and write for the owner,
    // nothing for group or others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(querySql(storePath(), "PRAGMA user_version"), "16");
    EXPECT_EQ(querySql(storePath(), "PRAGMA journal_mode"), "wal");
    EXPECT_EQ(querySql(storePath(), "SELECT count(*) FROM sqlite_master WHERE name = 'TParent_children'"),
              "1");
}

TEST_F(StoreFile, openingTheSameFileTwiceGivesTheSameStore) {
    auto first = openFile();
    auto second = openFile();
    EXPECT_EQ(first.get(), second.get());
    // The file is still held open by the two handles above, so asking for it with another version
    // is an error rather than a second store or a migration.
    auto other = Store::open(fileConfig(2));
    ASSERT_FALSE(other.ok());
    EXPECT_EQ(other.error().code, static_cast<std::int64_t>(StoreErrorCode::ConfigurationMismatch));
    EXPECT_NE(openMemory("a").get(), openMemory("b").get());
}

TEST_F(StoreFile, inMemoryStoresLastAsLongAsAnInstanceIsOpen) {
    auto store = openMemory("kept");
    commit(store, [&] { store->add(makeRecord<TLoose>("L")); });
    // This second handle is a temporary; the record stays because the outer handle still holds the
    // store. After the reset below nothing does, and the same name starts empty.
    EXPECT_NE(openMemory("kept")->object<TLoose>("L"), nullptr);
    store.reset();
    EXPECT_EQ(openMemory("kept")->object<TLoose>("L"), nullptr);
}

// One file content that Store::open must refuse, with the error it must give; the name only labels
// failures.
struct UnopenableCase {
    const char* name;
    std::string bytes;  // the file's content before the open
    std::uint64_t expectedCode;
};

TEST_F(StoreFile, aNewerOrDamagedFileFailsCleanlyAndIsLeftAlone) {
    {
        // The inner scope closes the store before the bytes are read, as closing moves the log
        // into the main file.
        auto store = openFile(20);
        commit(store, [&] { store->add(makeRecord<TLoose>("L")); });
    }
    const std::string newer = readBytes(storePath());
    auto damagedStore = [this](std::uint64_t version) {
        std::filesystem::remove(storePath());
        {
            auto store = openFile(version);
            commit(store, [&] {
                // 300 names of 100 characters come to 30,000 bytes, well over the 12,288 checked
                // below, so there are plenty of pages to damage.
                for (int i = 0; i < 300; ++i) {
                    auto parent = makeRecord<TParent>("P" + std::to_string(i));
                    parent->setName(std::string(100, 'n'));
                    store->add(parent);
                }
            });
        }
        std::string bytes = readBytes(storePath());
        EXPECT_GT(bytes.size(), 3 * 4096u);
        // The first 4096 bytes stay intact, so the file still has a valid SQLite header and its
        // version number. From there every third byte (4096, 4099, 4102 and so on) is changed; XOR
        // with a nonzero value can't leave a byte as it was.
        for (std::size_t i = 4096; i < bytes.size(); i += 3) {
            bytes[i] = static_cast<char>(bytes[i] ^ 0x5a);
        }
        return bytes;
    };
    // Version 1 takes the open towards a migration, while 16 matches the version asked for below,
    // so damage is met on both routes.
    const std::string damagedOlder = damagedStore(1);
    const std::string damaged = damagedStore(16);
    const std::vector<UnopenableCase> cases = {
        {"newer version", newer, static_cast<std::uint64_t>(StoreErrorCode::NewerSchemaVersion)},
        {"garbage", std::string(4096, 'x'), static_cast<std::uint64_t>(StoreErrorCode::NotAStore)},
        {"damaged pages", damaged, static_cast<std::uint64_t>(StoreErrorCode::NotAStore)},
        {"damaged pages of an older version", damagedOlder,
         static_cast<std::uint64_t>(StoreErrorCode::NotAStore)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A log left by an earlier store would otherwise be read together with the bytes written
        // here.
        std::filesystem::remove(storePath() + "-wal");
        std::filesystem::remove(storePath() + "-shm");
        writeBytes(storePath(), c.bytes);
        auto opened = Store::open(fileConfig(16));
        ASSERT_FALSE(opened.ok());
        EXPECT_EQ(opened.error().domain, kStoreErrorDomain);
        EXPECT_EQ(static_cast<std::uint64_t>(opened.error().code), c.expectedCode)
            << opened.error().localizedDescription;
        const std::string after = readBytes(storePath());
        EXPECT_EQ(after.size(), c.bytes.size());
        // Comparing inside EXPECT_TRUE keeps the binary content out of the failure message.
        EXPECT_TRUE(after == c.bytes) << "the file changed";
    }
}

TEST_F(StoreFile, aFileOfAnotherProgramIsRefused) {
    // This is a sound SQLite database, so the refusal must come from what it contains, not from
    // its format.
    execSql(storePath(), "CREATE TABLE notes (body TEXT)");
    auto opened = Store::open(fileConfig());
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.error().code, static_cast<std::int64_t>(StoreErrorCode::NotAStore));
}

TEST_F(StoreFile, aMissingDirectoryFailsTheOpen) {
    auto opened = Store::open(StoreConfiguration::file(
        (Sandbox::current()->home() / "no" / "such" / "dir" / "x.sqlite").string(), 1, testSchema()));
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.error().code, static_cast<std::int64_t>(StoreErrorCode::OpenFailed));
}

// Two versions of one record type, for the migration.
class MigratedV1 : public Record {
public:
    static const RecordType& declaredType() {
        static const RecordType& type = RecordType::declare<MigratedV1>(
            "Migrated", {Field::string("id"), Field::string("name"), Field::int64("legacy", 3)});
        return type;
    }
    MigratedV1() : Record(declaredType()) {}
    explicit MigratedV1(RecordHandle handle) : Record(std::move(handle)) {}
};

// Declares the same record name as MigratedV1, so both describe one table: "legacy" goes, and
// "added", "stamp", "note" and "tags" are new.
class MigratedV2 : public Record {
public:
    // These are field positions and must follow the order of the list in declaredType(); kName is
    // 1, the position MigratedV1 writes "kept" to.
    enum : std::size_t { kId, kName, kAdded, kStamp, kNote, kTags };
    static const RecordType& declaredType() {
        static const RecordType& type = RecordType::declare<MigratedV2>(
            "Migrated", {Field::string("id"), Field::string("name"), Field::int64("added", 42),
                         Field::date("stamp", [] { return 77.0; }), Field::optionalString("note"),
                         Field::list("tags", "TTag")});
        return type;
    }
    MigratedV2() : Record(declaredType()) {}
    explicit MigratedV2(RecordHandle handle) : Record(std::move(handle)) {}
};

TEST_F(StoreFile, anOlderVersionMigratesOnceAndKeepsItsRecords) {
    auto v1 = std::make_shared<const Schema>(std::vector<const RecordType*>{&MigratedV1::declaredType()});
    // TTag is part of this schema because the "tags" list names it as its element type.
    auto v2 = std::make_shared<const Schema>(
        std::vector<const RecordType*>{&MigratedV2::declaredType(), &TTag::declaredType()});
    {
        auto store = Store::open(StoreConfiguration::file(storePath(), 15, v1)).value();
        commit(store, [&] {
            auto r = std::make_shared<MigratedV1>();
            r->setStringField(0, "R1");
            r->setStringField(1, "kept");
            store->add(r);
        });
    }
    std::vector<std::uint64_t> calls;
    auto migrate = [&calls](std::uint64_t old) { calls.push_back(old); };
    {
        auto opened = Store::open(StoreConfiguration::file(storePath(), 16, v2, migrate));
        ASSERT_TRUE(opened.ok()) << opened.error().localizedDescription;
        auto r = opened.value()->object<MigratedV2>("R1");
        ASSERT_NE(r, nullptr);
        // The old value survives, and the new fields take their declared defaults: 42, 77.0, no
        // note and an empty list.
        EXPECT_EQ(r->stringField(MigratedV2::kName), "kept");
        EXPECT_EQ(r->int64Field(MigratedV2::kAdded), 42);
        EXPECT_EQ(r->dateField(MigratedV2::kStamp), 77.0);
        EXPECT_FALSE(r->optionalStringField(MigratedV2::kNote).has_value());
        EXPECT_EQ(r->listField(MigratedV2::kTags).count(), 0u);
    }
    EXPECT_EQ(calls, std::vector<std::uint64_t>{15});
    EXPECT_EQ(querySql(storePath(), "PRAGMA user_version"), "16");
    EXPECT_EQ(
        querySql(storePath(), "SELECT count(*) FROM pragma_table_info('Migrated') WHERE name = 'legacy'"),
        "0");

    // The file is at version 16 by now, so the callback must not run again and the count stays at
    // one.
    ASSERT_TRUE(Store::open(StoreConfiguration::file(storePath(), 16, v2, migrate)).ok());
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(StoreFile, aFieldChangeWithoutANewVersionFailsTheOpen) {
    auto v1 = std::make_shared<const Schema>(std::vector<const RecordType*>{&MigratedV1::declaredType()});
    auto v2 = std::make_shared<const Schema>(
        std::vector<const RecordType*>{&MigratedV2::declaredType(), &TTag::declaredType()});
    // The temporary result closes this store at the end of the statement, so the next open reads
    // the file instead of meeting an open instance.
    ASSERT_TRUE(Store::open(StoreConfiguration::file(storePath(), 3, v1)).ok());
    auto opened = Store::open(StoreConfiguration::file(storePath(), 3, v2));
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.error().code, static_cast<std::int64_t>(StoreErrorCode::SchemaMismatch));
}

TEST_F(StoreFile, aFieldWhoseKindChangedCannotBeMigrated) {
    // Here "name" is an INTEGER column where MigratedV2 declares a string, and version 2 is below
    // 16, so the open has to attempt a migration.
    execSql(storePath(),
            "CREATE TABLE \"Migrated\" (\"_seq\" INTEGER PRIMARY KEY, \"id\" TEXT NOT NULL UNIQUE, \"name\" "
            "INTEGER); PRAGMA user_version = 2;");
    const std::string before = readBytes(storePath());
    auto v2 = std::make_shared<const Schema>(
        std::vector<const RecordType*>{&MigratedV2::declaredType(), &TTag::declaredType()});
    auto opened = Store::open(StoreConfiguration::file(storePath(), 16, v2));
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.error().code, static_cast<std::int64_t>(StoreErrorCode::SchemaMismatch));
    // The version is still 2, so a refused migration does not mark the file as migrated.
    EXPECT_EQ(querySql(storePath(), "PRAGMA user_version"), "2");
}

TEST_F(StoreFile, listRowsNamingMissingRecordsAreSkippedAndRewritten) {
    {
        auto store = openFile();
        commit(store, [&] {
            auto parent = makeRecord<TParent>("P");
            parent->children().append({makeRecord<TChild>("A"), makeRecord<TChild>("B")});
            store->add(parent);
        });
    }
    // The list was stored as A at 0 and B at 1; moving B to 2 frees position 1 for a row whose
    // target does not exist.
    execSql(storePath(), "UPDATE \"TParent_children\" SET position = 2 WHERE target = 'B'");
    execSql(storePath(), "INSERT INTO \"TParent_children\" VALUES ('P', 1, 'ghost'); ");
    auto store = openFile();
    auto parent = store->object<TParent>("P");
    ASSERT_EQ(parent->children().count(), 2u);
    commit(store, [&] { parent->children().append(makeRecord<TChild>("C")); });
    parent.reset();
    store = reopen(store);
    parent = store->object<TParent>("P");
    ASSERT_EQ(parent->children().count(), 3u);
    EXPECT_EQ(parent->children().at(2)->id(), "C");
    // Rows for A, B and C make three; a fourth would mean the ghost row had outlived the rewrite.
    EXPECT_EQ(querySql(storePath(), "SELECT count(*) FROM \"TParent_children\""), "3");
}

// A store file named by a relative path while the current folder has been removed cannot be
// opened: the open says why instead of throwing.
TEST_F(StoreFile, aRelativePathWhileTheCurrentFolderIsRemovedFailsTheOpen) {
    // This must stay in scope during the open, since a relative path can only be resolved against
    // the current folder.
    RemovedCurrentFolder gone;
    ASSERT_TRUE(gone.removed());
    auto opened = Store::open(StoreConfiguration::file("relative.sqlite", 1, testSchema()));
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.error().code, static_cast<std::int64_t>(StoreErrorCode::OpenFailed));
    EXPECT_NE(opened.error().localizedDescription.find("relative.sqlite"), std::string::npos);
}

}  // namespace
}  // namespace pf::test
