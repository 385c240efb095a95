// Opening a store: the per-thread instance registry, creating, checking and migrating the
// file's tables, and loading every record into the identity map.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>

#include "platform/runtime/Logger.hpp"
#include "platform/runtime/MainLoop.hpp"
#include "platform/store/StoreInternals.hpp"

namespace pf {

namespace {

// Both live for the whole process and are never destroyed: a store kept by a static (a
// singleton, a fuzzer's store) closes after ordinary statics are gone and still unregisters.
std::mutex& registryMutex() {
    static auto* mutex = new std::mutex;
    return *mutex;
}
std::map<std::pair<std::thread::id, std::string>, std::weak_ptr<Store>>& registry() {
    static auto* instances = new std::map<std::pair<std::thread::id, std::string>, std::weak_ptr<Store>>;
    return *instances;
}

// The log's length, in pages, from which a commit has the log copied into the file (SQLite's
// own default), and the delay after which that is done: a commit, and a start-up that
// writes, does not wait for the copy and its sync. The copy loses nothing: a committed write
// is in the log and read from it, after a crash too, until it is copied. Past the second
// length the commit copies the log itself, so that a loop that never gets to its later turn
// cannot grow the log without end; so does a store whose thread is not the main loop's.
constexpr int kCheckpointPages = 1000;
constexpr int kCheckpointAtCommitPages = 16 * kCheckpointPages;
constexpr double kCheckpointDelaySeconds = 1.0;

// The most rows a table's index is sized for before its rows are read; a file whose seq
// numbers span more grows the index as the rows come in.
constexpr std::int64_t kMaxReservedRows = 1 << 22;

Error storeError(StoreErrorCode code, std::string text) {
    return Error{kStoreErrorDomain, static_cast<std::int64_t>(code), std::move(text)};
}

// Undoes an open SQLite transaction unless it was committed.
class TransactionGuard {
public:
    explicit TransactionGuard(SqliteDatabase& db) : m_db(db) {}
    ~TransactionGuard() {
        if (!m_done) {
            (void)m_db.exec("ROLLBACK");
        }
    }
    Result<void> commit() {
        auto r = m_db.exec("COMMIT");
        if (r) {
            m_done = true;
        }
        return r;
    }

private:
    SqliteDatabase& m_db;
    bool m_done = false;
};

// The process that holds a flock() on the file open as `fd`, as /proc/locks tells; none when
// it cannot be known.
std::optional<long> flockHolder(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        return std::nullopt;
    }
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line)) {
        // "1: FLOCK  ADVISORY  WRITE 1234 fe:00:5678 0 EOF"; a waiter's line has "->" after
        // the number.
        std::istringstream fields(line);
        std::string number, kind, mode, access, device;
        long pid = 0;
        fields >> number >> kind;
        if (kind != "FLOCK") {
            continue;
        }
        fields >> mode >> access >> pid >> device;
        unsigned major = 0;
        unsigned minor = 0;
        unsigned long long inode = 0;
        if (!fields || std::sscanf(device.c_str(), "%x:%x:%llu", &major, &minor, &inode) != 3) {
            continue;
        }
        if (inode == info.st_ino && major == major(info.st_dev) && minor == minor(info.st_dev)) {
            return pid;
        }
    }
    return std::nullopt;
}

std::string threadName(std::thread::id id) {
    std::ostringstream text;
    text << id;
    return text.str();
}

bool isReadOnlyErrno(int error) {
    return error == EACCES || error == EPERM || error == EROFS;
}

}  // namespace

const char* storeColumnType(FieldKind kind) {
    switch (kind) {
        case FieldKind::String:
        case FieldKind::OptionalString:
        case FieldKind::Link:
            return "TEXT";
        case FieldKind::Bool:
        case FieldKind::Int64:
            return "INTEGER";
        case FieldKind::Double:
        case FieldKind::Date:
            return "REAL";
        case FieldKind::List:
            break;
    }
    return "";
}

Result<std::shared_ptr<Store>> Store::open(const StoreConfiguration& configuration) {
    precondition(configuration.schema != nullptr, "Store::open: the configuration has no schema");
    precondition(configuration.schemaVersion >= 1, "Store::open: the schema version must be at least 1");
    std::string key;
    if (configuration.isInMemory()) {
        precondition(!configuration.inMemoryIdentifier.empty(),
                     "Store::open: a configuration needs a file path or an in-memory identifier");
        key = "memory:" + configuration.inMemoryIdentifier;
    } else {
        // A relative path while the current folder cannot be read keys on the path as given.
        std::error_code ec;
        auto canonical = std::filesystem::absolute(configuration.filePath, ec);
        if (!ec) {
            canonical = std::filesystem::weakly_canonical(canonical, ec);
        }
        key = "file:" + (ec ? configuration.filePath : canonical.string());
    }
    const auto registryKey = std::make_pair(std::this_thread::get_id(), key);
    {
        std::lock_guard lock(registryMutex());
        auto it = registry().find(registryKey);
        if (it != registry().end()) {
            if (auto live = it->second.lock()) {
                if (live->m_config.schema != configuration.schema ||
                    live->m_config.schemaVersion != configuration.schemaVersion) {
                    return storeError(StoreErrorCode::ConfigurationMismatch,
                                      "the store is open already with another schema or version");
                }
                return live;
            }
        }
        // A file open on another thread is refused here, before its lock is tried: closing a
        // second descriptor of the file would drop the locks SQLite holds on it for the
        // instance that has it.
        if (!configuration.isInMemory()) {
            for (const auto& [other, instance] : registry()) {
                if (other.second == key && other.first != registryKey.first && !instance.expired()) {
                    return storeError(StoreErrorCode::InUse, "the store file " + configuration.filePath +
                                                                 " is in use by this process, on thread " +
                                                                 threadName(other.first));
                }
            }
        }
    }
    auto store = std::make_shared<Store>(configuration, PrivateTag{});
    store->m_registryKey = key;
    if (auto opened = store->openImpl(); !opened) {
        store->m_registryKey.clear();
        return opened.error();
    }
    std::lock_guard lock(registryMutex());
    registry()[registryKey] = store;
    return store;
}

Store::Store(StoreConfiguration configuration, PrivateTag)
    : m_config(std::move(configuration)), m_thread(std::this_thread::get_id()) {
    const auto& types = m_config.schema->types();
    for (std::size_t t = 0; t < types.size(); ++t) {
        const RecordType& type = *types[t];
        auto table = std::make_unique<TypeTable>();
        table->type = &type;
        table->index = t;
        m_typeIndex.emplace(&type, t);

        std::string columns = storeQuotedName("_seq") + " INTEGER PRIMARY KEY";
        std::string names = storeQuotedName("_seq");
        std::string params = "?1";
        std::string sets;
        int param = 2;
        for (std::size_t f = 0; f < type.fields().size(); ++f) {
            const Field& field = type.field(f);
            if (field.kind() == FieldKind::List) {
                table->listFields.push_back(f);
                continue;
            }
            table->columnFields.push_back(f);
            columns += ", " + storeQuotedName(field.name()) + " " + storeColumnType(field.kind());
            if (f == type.primaryKeyIndex()) {
                columns += " NOT NULL UNIQUE";
            }
            names += ", " + storeQuotedName(field.name());
            params += ", ?" + std::to_string(param);
            // A stored record keeps its id: an update leaves the id column, and its unique
            // index, as they are.
            if (f != type.primaryKeyIndex()) {
                sets += (sets.empty() ? "" : ", ") + storeQuotedName(field.name()) + " = ?" +
                        std::to_string(param);
            }
            ++param;
        }
        const std::string name = storeQuotedName(type.name());
        table->createSql = "CREATE TABLE " + name + " (" + columns + ")";
        table->insertSql = "INSERT INTO " + name + " (" + names + ") VALUES (" + params + ")";
        table->updateSql = "UPDATE " + name + " SET " +
                           (sets.empty() ? storeQuotedName("_seq") + " = ?1" : sets) + " WHERE \"_seq\" = ?1";
        table->deleteSql = "DELETE FROM " + name + " WHERE \"_seq\" = ?1";
        table->selectSql = "SELECT " + names + " FROM " + name + " ORDER BY \"_seq\"";
        table->selectOneSql = "SELECT " + names + " FROM " + name + " WHERE \"_seq\" = ?1";
        std::string identityNames =
            storeQuotedName("_seq") + ", " + storeQuotedName(type.field(type.primaryKeyIndex()).name());
        for (std::size_t f : table->columnFields) {
            if (type.field(f).kind() == FieldKind::Link) {
                identityNames += ", " + storeQuotedName(type.field(f).name());
            }
        }
        table->selectIdentitySql = "SELECT " + identityNames + " FROM " + name + " ORDER BY \"_seq\"";
        for (std::size_t f : table->listFields) {
            const std::string listTable = type.name() + "_" + type.field(f).name();
            const std::string q = storeQuotedName(listTable);
            table->listTables.push_back(listTable);
            table->listCreateSql.push_back("CREATE TABLE " + q +
                                           " (\"owner\" TEXT NOT NULL, \"position\" INTEGER NOT NULL, "
                                           "\"target\" TEXT NOT NULL, PRIMARY KEY (\"owner\", \"position\")) "
                                           "WITHOUT ROWID");
            table->listInsertSql.push_back("INSERT INTO " + q +
                                           " (\"owner\", \"position\", \"target\") VALUES (?1, ?2, ?3)");
            table->listTrimSql.push_back("DELETE FROM " + q + " WHERE \"owner\" = ?1 AND \"position\" >= ?2");
            table->listSelectSql.push_back("SELECT \"owner\", \"position\", \"target\" FROM " + q +
                                           " ORDER BY \"owner\", \"position\"");
        }
        table->listInsert.resize(table->listFields.size());
        table->listTrim.resize(table->listFields.size());
        m_tables.push_back(std::move(table));
    }
}

Store::~Store() {
    // A closed store's record keeps its last values: a hollow one that something besides the
    // store's tables and relations holds is read before anything lets go of it. The id index
    // and the ordered records hold it once each, and each link or list slot of a record whose
    // values are read holds it once; a hollow owner holds nothing (its backref stands for a
    // link not read yet).
    m_closing = true;
    for (auto& table : m_tables) {
        for (const auto& data : table->bySeq) {
            if (!data->hollow) {
                continue;
            }
            long heldByStore = 2;
            for (std::size_t i = 0; i < data->owners.size(); ++i) {
                if (!data->owners[i].owner->hollow) {
                    ++heldByStore;
                }
            }
            if (data.use_count() > heldByStore) {
                fillHollow(*data);
            }
        }
    }
    for (auto& table : m_tables) {
        for (const auto& data : table->bySeq) {
            data->state = RecordData::State::Detached;
            data->store = nullptr;
            data->owners.clear();
            data->txIndex = -1;
            // Links and lists of a closed store's records are dropped, so that records that
            // reach each other do not keep each other alive.
            for (std::size_t f = 0; f < data->values.size(); ++f) {
                const FieldKind kind = data->type->field(f).kind();
                if (kind == FieldKind::Link) {
                    data->values[f] = std::monostate{};
                } else if (kind == FieldKind::List) {
                    data->values[f] = RecordList{};
                }
            }
        }
    }
    for (auto& entry : m_tx) {
        entry.record->txIndex = -1;
    }
    m_tables.clear();
    m_vanished.clear();
    m_db.close();
    // The lock goes after SQLite has let go of the file.
    if (m_lockFd >= 0) {
        ::close(m_lockFd);
        m_lockFd = -1;
    }
    if (!m_registryKey.empty()) {
        std::lock_guard lock(registryMutex());
        auto it = registry().find(std::make_pair(m_thread, m_registryKey));
        if (it != registry().end() && it->second.expired()) {
            registry().erase(it);
        }
    }
}

Result<void> Store::lockFile() {
    const std::string& path = m_config.filePath;
    // A new file is private; an existing one keeps its mode.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int error = errno;
        if (isReadOnlyErrno(error)) {
            return storeError(StoreErrorCode::ReadOnly,
                              "the store file " + path + " cannot be written: " + std::strerror(error));
        }
        return storeError(StoreErrorCode::OpenFailed,
                          "cannot create the store file " + path + ": " + std::strerror(error));
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        std::string holder = "another process";
        if (error == EWOULDBLOCK) {
            if (auto pid = flockHolder(fd)) {
                holder = *pid == static_cast<long>(::getpid())
                             ? "this process"
                             : "another process (process " + std::to_string(*pid) + ")";
            }
        }
        ::close(fd);
        if (error != EWOULDBLOCK) {
            return storeError(StoreErrorCode::OpenFailed,
                              "cannot lock the store file " + path + ": " + std::strerror(error));
        }
        return storeError(StoreErrorCode::InUse, "the store file " + path + " is in use by " + holder);
    }
    m_lockFd = fd;
    // SQLite keeps its -wal and -shm files beside the store file: a folder that takes no new
    // file cannot hold an open store.
    std::error_code ec;
    auto folder = std::filesystem::absolute(path, ec).parent_path();
    if (ec) {
        folder = std::filesystem::path(path).parent_path();
    }
    if (::access(folder.c_str(), W_OK) != 0 && isReadOnlyErrno(errno)) {
        return storeError(StoreErrorCode::ReadOnly, "the folder of the store file " + path +
                                                        " cannot be written: " + std::strerror(errno));
    }
    return Result<void>::success();
}

Result<bool> Store::tableExists(const std::string& table) {
    auto stmt = m_db.prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1");
    if (!stmt) {
        return stmt.error();
    }
    stmt->bindText(1, table);
    const int rc = stmt->step();
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        return m_db.error(rc, "cannot read the store's tables", StoreErrorCode::NotAStore);
    }
    return rc == SQLITE_ROW;
}

Result<std::vector<std::pair<std::string, std::string>>> Store::tableColumns(const std::string& table) {
    auto stmt = m_db.prepare("SELECT name, type FROM pragma_table_info(?1)");
    if (!stmt) {
        return stmt.error();
    }
    stmt->bindText(1, table);
    std::vector<std::pair<std::string, std::string>> columns;
    int rc;
    while ((rc = stmt->step()) == SQLITE_ROW) {
        columns.emplace_back(std::string(stmt->columnText(0)), std::string(stmt->columnText(1)));
    }
    if (rc != SQLITE_DONE) {
        return m_db.error(rc, "cannot read the columns of " + table, StoreErrorCode::NotAStore);
    }
    return columns;
}

Result<void> Store::createTables(bool onlyMissing) {
    for (auto& table : m_tables) {
        bool create = true;
        if (onlyMissing) {
            auto exists = tableExists(table->type->name());
            if (!exists) {
                return exists.error();
            }
            create = !*exists;
        }
        if (create) {
            if (auto r = m_db.exec(table->createSql.c_str()); !r) {
                return r;
            }
        }
        for (std::size_t i = 0; i < table->listFields.size(); ++i) {
            bool createList = true;
            if (onlyMissing) {
                auto exists = tableExists(table->listTables[i]);
                if (!exists) {
                    return exists.error();
                }
                createList = !*exists;
            }
            if (createList) {
                if (auto r = m_db.exec(table->listCreateSql[i].c_str()); !r) {
                    return r;
                }
            }
        }
    }
    return Result<void>::success();
}

Result<void> Store::checkColumns() {
    for (auto& table : m_tables) {
        const RecordType& type = *table->type;
        auto columns = tableColumns(type.name());
        if (!columns) {
            return columns.error();
        }
        std::map<std::string, std::string> have(columns->begin(), columns->end());
        std::map<std::string, std::string> want{{"_seq", "INTEGER"}};
        for (std::size_t f : table->columnFields) {
            want.emplace(type.field(f).name(), storeColumnType(type.field(f).kind()));
        }
        if (have != want) {
            return storeError(StoreErrorCode::SchemaMismatch,
                              "the stored fields of " + type.name() +
                                  " differ from the declared ones, and the schema version is the same");
        }
        for (const auto& listTable : table->listTables) {
            auto exists = tableExists(listTable);
            if (!exists) {
                return exists.error();
            }
            if (!*exists) {
                return storeError(StoreErrorCode::SchemaMismatch,
                                  "the list table " + listTable + " is missing");
            }
        }
    }
    return Result<void>::success();
}

namespace {

void bindDefault(SqliteStatement& stmt, int index, const StoredValue& value) {
    if (auto b = std::get_if<bool>(&value)) {
        stmt.bindInt64(index, *b ? 1 : 0);
    } else if (auto i = std::get_if<std::int64_t>(&value)) {
        stmt.bindInt64(index, *i);
    } else if (auto d = std::get_if<double>(&value)) {
        stmt.bindDouble(index, *d);
    } else if (auto s = std::get_if<std::string>(&value)) {
        stmt.bindText(index, *s);
    } else {
        stmt.bindNull(index);
    }
}

// Reads a row of a type's select (seq first, then the stored fields in declaration order)
// into `data`'s values; links stay as the target's id.
void readColumns(SqliteStatement& stmt, const std::vector<std::size_t>& columnFields,
                 const std::vector<std::size_t>& listFields, RecordData& data) {
    const RecordType& type = *data.type;
    int column = 1;
    for (std::size_t f : columnFields) {
        const Field& field = type.field(f);
        StoredValue& slot = data.values[f];
        if (stmt.columnIsNull(column)) {
            if (field.kind() != FieldKind::OptionalString && field.kind() != FieldKind::Link) {
                slot = field.makeDefault();
            }
        } else {
            switch (field.kind()) {
                case FieldKind::String:
                case FieldKind::OptionalString:
                case FieldKind::Link:
                    slot.emplace<std::string>(stmt.columnText(column));
                    break;
                case FieldKind::Bool:
                    slot = stmt.columnInt64(column) != 0;
                    break;
                case FieldKind::Int64:
                    slot = stmt.columnInt64(column);
                    break;
                case FieldKind::Double:
                case FieldKind::Date:
                    slot = stmt.columnDouble(column);
                    break;
                case FieldKind::List:
                    break;
            }
        }
        ++column;
    }
    for (std::size_t f : listFields) {
        data.values[f] = RecordList{};
    }
}

}  // namespace

Result<void> Store::migrate(std::uint64_t oldVersion) {
    auto failed = [](const Error& e) {
        return storeError(StoreErrorCode::MigrationFailed, "migration failed: " + e.localizedDescription);
    };
    for (auto& table : m_tables) {
        const RecordType& type = *table->type;
        auto exists = tableExists(type.name());
        if (!exists) {
            return exists.error();
        }
        if (!*exists) {
            continue;  // created below with the other missing tables
        }
        auto columns = tableColumns(type.name());
        if (!columns) {
            return columns.error();
        }
        std::map<std::string, std::string> have(columns->begin(), columns->end());
        if (have.count("_seq") == 0) {
            return storeError(StoreErrorCode::NotAStore,
                              "the table " + type.name() + " is not a store table");
        }
        const std::string name = storeQuotedName(type.name());
        for (std::size_t f : table->columnFields) {
            const Field& field = type.field(f);
            const std::string columnType = storeColumnType(field.kind());
            auto it = have.find(field.name());
            if (it != have.end()) {
                if (it->second != columnType) {
                    return storeError(StoreErrorCode::SchemaMismatch,
                                      "the field " + type.name() + "." + field.name() +
                                          " changed its kind; it cannot be migrated");
                }
                continue;
            }
            if (f == type.primaryKeyIndex()) {
                return storeError(StoreErrorCode::SchemaMismatch,
                                  "the table " + type.name() + " has no primary key");
            }
            const std::string add =
                "ALTER TABLE " + name + " ADD COLUMN " + storeQuotedName(field.name()) + " " + columnType;
            if (auto r = m_db.exec(add.c_str()); !r) {
                return failed(r.error());
            }
            // Existing records get the field's default.
            if (field.kind() == FieldKind::OptionalString || field.kind() == FieldKind::Link) {
                continue;
            }
            auto select = m_db.prepare("SELECT \"_seq\" FROM " + name);
            auto update = m_db.prepare("UPDATE " + name + " SET " + storeQuotedName(field.name()) +
                                       " = ?1 WHERE \"_seq\" = ?2");
            if (!select || !update) {
                return failed(!select ? select.error() : update.error());
            }
            int rc;
            while ((rc = select->step()) == SQLITE_ROW) {
                bindDefault(*update, 1, field.makeDefault());
                update->bindInt64(2, select->columnInt64(0));
                if (const int u = update->run(); u != SQLITE_DONE) {
                    return failed(m_db.error(u, "cannot fill a new field"));
                }
            }
            if (rc != SQLITE_DONE) {
                return failed(m_db.error(rc, "cannot read a table"));
            }
        }
        for (const auto& [column, columnType] : have) {
            if (column == "_seq" || type.fieldIndex(column).has_value()) {
                continue;
            }
            // The name comes from the file, so it is checked before it goes into SQL.
            if (!RecordType::isPlainIdentifier(column)) {
                return storeError(StoreErrorCode::SchemaMismatch,
                                  "the table " + type.name() + " has a column that cannot be dropped");
            }
            const std::string drop = "ALTER TABLE " + name + " DROP COLUMN " + storeQuotedName(column);
            if (auto r = m_db.exec(drop.c_str()); !r) {
                return failed(r.error());
            }
        }
    }
    if (auto r = createTables(true); !r) {
        return failed(r.error());
    }
    if (m_config.migration) {
        m_config.migration(oldVersion);
    }
    // The version is the program's own number, not outside data.
    const std::string setVersion = "PRAGMA user_version = " + std::to_string(m_config.schemaVersion);
    if (auto r = m_db.exec(setVersion.c_str()); !r) {
        return failed(r.error());
    }
    return Result<void>::success();
}

Result<void> Store::openImpl() {
    const bool inMemory = m_config.isInMemory();
    if (!inMemory) {
        if (auto r = lockFile(); !r) {
            return r;
        }
    }
    if (auto r = m_db.open(inMemory ? std::string() : m_config.filePath); !r) {
        return r;
    }
    if (auto r = openTables(); !r) {
        return r;
    }
    // Only a file that opened cleanly is switched to WAL, which survives a killed process
    // without a torn commit; NORMAL syncs the log at checkpoints.
    if (!inMemory) {
        if (auto r = m_db.exec("PRAGMA journal_mode = WAL"); !r) {
            return r;
        }
        // In place of SQLite's checkpoint inside the commit that makes the log long.
        sqlite3_wal_hook(m_db.handle(), &Store::logCommitted, this);
    }
    return m_db.exec("PRAGMA synchronous = NORMAL");
}

int Store::logCommitted(void* context, sqlite3* db, const char* name, int pages) {
    auto* store = static_cast<Store*>(context);
    if (pages < kCheckpointPages) {
        return SQLITE_OK;
    }
    if (pages >= kCheckpointAtCommitPages || !MainLoop::shared().isMainThread()) {
        // As SQLite's own checkpoint after a commit: its failure is not the commit's.
        (void)sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        return SQLITE_OK;
    }
    if (!store->m_checkpoint.isPending()) {
        std::weak_ptr<Store> weak = store->weak_from_this();
        store->m_checkpoint = postAfter(kCheckpointDelaySeconds, [weak] {
            if (auto alive = weak.lock()) {
                alive->checkpoint();
            }
        });
    }
    return SQLITE_OK;
}

void Store::checkpoint() {
    // Work of the main loop's turns never runs inside a write, so no transaction is open; a
    // checkpoint that cannot copy everything now leaves the rest to the next one (or the close).
    (void)sqlite3_wal_checkpoint_v2(m_db.handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
}

Result<void> Store::openTables() {
    // One transaction reads the version and the tables, creates or migrates them and loads
    // every record: what is loaded is one state of the file, and a damaged file or a failed
    // migration leaves the file untouched.
    if (auto r = m_db.exec("BEGIN IMMEDIATE"); !r) {
        return r;
    }
    TransactionGuard guard(m_db);
    std::uint64_t version = 0;
    std::int64_t tableCount = 0;
    {
        auto stmt = m_db.prepare("PRAGMA user_version");
        if (!stmt) {
            return stmt.error();
        }
        const int rc = stmt->step();
        if (rc != SQLITE_ROW) {
            return m_db.error(rc, "cannot read the store file", StoreErrorCode::NotAStore);
        }
        version = static_cast<std::uint64_t>(stmt->columnInt64(0));
        auto count = m_db.prepare("SELECT count(*) FROM sqlite_master WHERE type = 'table'");
        if (!count) {
            return count.error();
        }
        const int rc2 = count->step();
        if (rc2 != SQLITE_ROW) {
            return m_db.error(rc2, "cannot read the store file", StoreErrorCode::NotAStore);
        }
        tableCount = count->columnInt64(0);
    }

    if (version > m_config.schemaVersion) {
        return storeError(StoreErrorCode::NewerSchemaVersion,
                          "the store file has schema version " + std::to_string(version) +
                              ", newer than this program's " + std::to_string(m_config.schemaVersion));
    }
    if (version == 0 && tableCount != 0) {
        return storeError(StoreErrorCode::NotAStore, "the file holds tables but is not a store file");
    }

    if (version == 0) {
        if (auto r = createTables(false); !r) {
            return r;
        }
        const std::string setVersion = "PRAGMA user_version = " + std::to_string(m_config.schemaVersion);
        if (auto r = m_db.exec(setVersion.c_str()); !r) {
            return r;
        }
    } else if (version < m_config.schemaVersion) {
        if (auto r = migrate(version); !r) {
            return r;
        }
    } else if (auto r = checkColumns(); !r) {
        return r;
    }
    if (auto r = load(); !r) {
        return r;
    }
    return guard.commit();
}

namespace {

// Finds records by id while a file loads, trying first the record stored right after the one
// found last: the elements of a list, and the records that the rows of one type link in turn,
// were mostly stored one after the other, and the record next in the ordered records is read
// where the id index would cost a search through memory the processor has not cached. A run
// of wrong guesses turns the guessing off.
class StoreLoadCursor {
public:
    // Finds among the records of one type, held by `bySeq` and `byId`.
    StoreLoadCursor(const StoreOrderedRecords& bySeq, const StoreIdIndex& byId)
        : m_bySeq(bySeq), m_byId(byId) {}

    const std::shared_ptr<RecordData>* find(std::string_view id) {
        if (m_misses <= m_hits + kPatience) {
            if (const auto* next = m_bySeq.entryAt(m_next); next != nullptr && storeRecordId(**next) == id) {
                ++m_next;
                ++m_hits;
                fetchAhead();
                return next;
            }
            ++m_misses;
        }
        const std::shared_ptr<RecordData>* found = m_byId.find(id);
        if (found != nullptr && m_misses <= m_hits + kPatience) {
            m_next = m_bySeq.positionOf((*found)->seq) + 1;
        }
        return found;
    }

private:
    // While the guesses are right, the records the next ones reach are asked of memory ahead
    // of time: the state of the record kFetchAhead places on (its id and backrefs), and the id
    // text of the one half as far, whose state came in meanwhile. Without it every record
    // found waits for memory once the records outgrow the processor's caches.
    void fetchAhead() const {
        if (const auto* far = m_bySeq.entryAt(m_next + kFetchAhead)) {
            const RecordData& data = **far;
            __builtin_prefetch(&data.hollowId);
            __builtin_prefetch(&data.owners);
        }
        if (const auto* near = m_bySeq.entryAt(m_next + kFetchAhead / 2)) {
            __builtin_prefetch(storeRecordId(**near).data());
        }
    }

    static constexpr std::size_t kPatience = 64;
    static constexpr std::size_t kFetchAhead = 16;
    const StoreOrderedRecords& m_bySeq;
    const StoreIdIndex& m_byId;
    std::size_t m_next = static_cast<std::size_t>(-1);
    std::size_t m_hits = 0;
    std::size_t m_misses = 0;
};

}  // namespace

Result<void> Store::load() {
    auto loadFailed = [this](int rc) {
        return m_db.error(rc, "cannot load the store", StoreErrorCode::LoadFailed);
    };
    // One cursor per link field and per list field, each following the records it finds. The
    // loops below take their cursors once, not one look-up per link or element.
    std::map<std::pair<const TypeTable*, std::size_t>, StoreLoadCursor> cursors;
    auto cursorFor = [&cursors](const TypeTable& owner, std::size_t field, const TypeTable& target) {
        return &cursors.try_emplace({&owner, field}, target.bySeq, target.byId).first->second;
    };
    // The links of hollow records, as target ids, until every record is in. The ids lie one
    // after the other in one buffer rather than in a string each. The owner's state is not
    // read again to link it (its memory is no longer cached once the records are many): the
    // link carries what it needs.
    struct HollowLink {
        RecordData* owner;
        StoreLoadCursor* cursor;  // among the targets, for the owner's type and the field
        std::size_t idOffset;
        std::uint32_t field;
        std::uint32_t idSize;
    };
    std::vector<HollowLink> hollowLinks;
    std::string hollowLinkIds;
    constexpr std::size_t kIdPrefetchDistance = 8;
    std::vector<std::pair<std::shared_ptr<RecordData>, std::size_t>> pendingIds;
    std::size_t pendingNext = 0;
    // Pass 1: the records, with links still as target ids.
    for (auto& table : m_tables) {
        const RecordType& type = *table->type;
        // Hollow records need their seq, id and links only.
        auto stmt = m_db.prepare(table->opensHollow() ? table->selectIdentitySql : table->selectSql);
        if (!stmt) {
            return stmt.error();
        }
        // Sizing the id index and the ordered records once spares rehashing and regrowing
        // them while the rows come in. The span of the seq numbers bounds the row count and,
        // unlike counting the rows, is read from the ends of the table's index without
        // reading every page of it once more.
        {
            // Two subqueries: SQLite reads a lone min() or max() from the end of the index, but
            // scans the table for both in one select.
            const std::string name = storeQuotedName(type.name());
            auto span = m_db.prepare("SELECT (SELECT min(\"_seq\") FROM " + name +
                                     "), (SELECT max(\"_seq\") FROM " + name + ")");
            if (!span) {
                return span.error();
            }
            if (const int rc = span->step(); rc != SQLITE_ROW) {
                return loadFailed(rc);
            }
            if (!span->columnIsNull(0)) {
                const std::int64_t rows = span->columnInt64(1) - span->columnInt64(0) + 1;
                const auto capped =
                    static_cast<std::size_t>(std::clamp<std::int64_t>(rows, 0, kMaxReservedRows));
                table->byId.reserve(table->byId.size() + capped);
                table->bySeq.reserve(table->bySeq.size() + capped);
            }
        }
        const std::size_t fieldCount = type.fields().size();
        struct LinkColumn {
            int column;
            std::size_t field;
            StoreLoadCursor* cursor;
        };
        std::vector<LinkColumn> linkColumns;  // in the identity select
        for (std::size_t f : table->columnFields) {
            if (type.field(f).kind() == FieldKind::Link) {
                linkColumns.push_back(LinkColumn{
                    static_cast<int>(linkColumns.size()) + 2, f,
                    cursorFor(*table, f, *m_tables[*schema().indexOf(type.field(f).targetType())])});
            }
        }
        int rc;
        while ((rc = stmt->step()) == SQLITE_ROW) {
            auto data = std::make_shared<RecordData>();
            data->type = &type;
            data->seq = stmt->columnInt64(0);
            if (table->opensHollow()) {
                data->hollow = true;
                data->hollowId.assign(stmt->columnText(1));
                for (const LinkColumn& link : linkColumns) {
                    if (!stmt->columnIsNull(link.column)) {
                        const std::string_view id = stmt->columnText(link.column);
                        hollowLinks.push_back(HollowLink{data.get(), link.cursor, hollowLinkIds.size(),
                                                         static_cast<std::uint32_t>(link.field),
                                                         static_cast<std::uint32_t>(id.size())});
                        hollowLinkIds.append(id);
                    }
                }
            } else {
                data->values.resize(fieldCount);
                readColumns(*stmt, table->columnFields, table->listFields, *data);
            }
            data->state = RecordData::State::Managed;
            data->store = this;
            // The id index takes each record a few rows later, its slot fetched meanwhile.
            const std::size_t hash = StoreIdIndex::hashOf(storeRecordId(*data));
            table->byId.prefetch(hash);
            if (pendingIds.size() < kIdPrefetchDistance) {
                pendingIds.emplace_back(data, hash);
            } else {
                table->byId.put(pendingIds[pendingNext].first, pendingIds[pendingNext].second);
                pendingIds[pendingNext] = {data, hash};
                pendingNext = (pendingNext + 1) % kIdPrefetchDistance;
            }
            table->nextSeq = std::max(table->nextSeq, data->seq + 1);
            table->bySeq.insert(std::move(data));
        }
        for (std::size_t k = 0; k < pendingIds.size(); ++k) {
            const auto& [data, hash] = pendingIds[(pendingNext + k) % pendingIds.size()];
            table->byId.put(data, hash);
        }
        pendingIds.clear();
        pendingNext = 0;
        if (rc != SQLITE_DONE) {
            return loadFailed(rc);
        }
    }
    // Pass 2: links from ids to records. A hollow record's links only leave their backrefs in
    // the targets (its values read them again); one with a link to a missing record is read
    // whole now, so that the link is none from the start.
    std::size_t dangling = 0;
    std::vector<const std::shared_ptr<RecordData>*> found;
    for (std::size_t i = 0; i < hollowLinks.size();) {
        RecordData& owner = *hollowLinks[i].owner;
        found.clear();
        std::size_t end = i;
        for (; end < hollowLinks.size() && hollowLinks[end].owner == &owner; ++end) {
            found.push_back(hollowLinks[end].cursor->find(
                std::string_view(hollowLinkIds).substr(hollowLinks[end].idOffset, hollowLinks[end].idSize)));
        }
        const auto missing = static_cast<std::size_t>(std::count(found.begin(), found.end(), nullptr));
        if (missing != 0) {
            dangling += missing;
            fillHollow(owner, true);
        } else {
            for (std::size_t k = i; k < end; ++k) {
                addBackref(**found[k - i], owner, hollowLinks[k].field);
            }
        }
        i = end;
    }
    hollowLinks = {};
    hollowLinkIds = {};
    for (auto& table : m_tables) {
        const RecordType& type = *table->type;
        std::vector<std::pair<std::size_t, StoreLoadCursor*>> links;
        for (std::size_t f : table->columnFields) {
            if (type.field(f).kind() == FieldKind::Link) {
                links.emplace_back(
                    f, cursorFor(*table, f, *m_tables[*schema().indexOf(type.field(f).targetType())]));
            }
        }
        if (links.empty()) {
            continue;
        }
        for (const auto& data : table->bySeq) {
            if (data->hollow) {
                continue;
            }
            for (auto& [f, cursor] : links) {
                auto* id = std::get_if<std::string>(&data->values[f]);
                if (id == nullptr) {
                    continue;
                }
                const std::shared_ptr<RecordData>* linked = cursor->find(*id);
                if (linked == nullptr) {
                    data->values[f] = std::monostate{};
                    ++dangling;
                    continue;
                }
                data->values[f] = *linked;
                addBackref(**linked, *data, f);
            }
        }
    }
    // Pass 3: lists.
    for (auto& table : m_tables) {
        const RecordType& type = *table->type;
        for (std::size_t slot = 0; slot < table->listFields.size(); ++slot) {
            const std::size_t f = table->listFields[slot];
            StoreLoadCursor& cursor =
                *cursorFor(*table, f, *m_tables[*schema().indexOf(type.field(f).targetType())]);
            auto stmt = m_db.prepare(table->listSelectSql[slot]);
            if (!stmt) {
                return stmt.error();
            }
            std::shared_ptr<RecordData> owner;
            std::string ownerId;
            std::int64_t expected = 0;
            // The elements of the owner at hand gather here and go into its list together, so
            // that each list takes one allocation of its own size.
            RecordList gathered;
            auto flush = [&] {
                if (owner && !gathered.empty()) {
                    auto& elements = std::get<RecordList>(owner->values[f]);
                    elements.insert(elements.end(), std::make_move_iterator(gathered.begin()),
                                    std::make_move_iterator(gathered.end()));
                }
                gathered.clear();
            };
            int rc;
            while ((rc = stmt->step()) == SQLITE_ROW) {
                const std::string_view rowOwner = stmt->columnText(0);
                if (ownerId.empty() || rowOwner != ownerId) {
                    flush();
                    ownerId.assign(rowOwner);
                    const std::shared_ptr<RecordData>* found = table->byId.find(ownerId);
                    owner = found == nullptr ? nullptr : *found;
                    expected = 0;
                }
                const std::int64_t position = stmt->columnInt64(1);
                const std::shared_ptr<RecordData>* element = cursor.find(stmt->columnText(2));
                if (!owner || element == nullptr) {
                    ++dangling;
                    if (owner) {
                        table->irregularLists.emplace(owner.get(), f);
                    }
                    continue;
                }
                const std::size_t count = std::get<RecordList>(owner->values[f]).size() + gathered.size();
                if (position != expected || static_cast<std::size_t>(position) != count) {
                    table->irregularLists.emplace(owner.get(), f);
                }
                ++expected;
                gathered.push_back(*element);
                addBackref(**element, *owner, f);
            }
            flush();
            if (rc != SQLITE_DONE) {
                return loadFailed(rc);
            }
        }
    }
    if (dangling != 0) {
        Logger::shared().log(LogLevel::Warning, "Store: " + std::to_string(dangling) +
                                                    " links of the store file name missing records");
    }
    return Result<void>::success();
}

void fillHollowRecord(RecordData& data) {
    if (!data.hollow) {
        return;
    }
    if (data.store != nullptr) {
        data.store->fillHollow(data);
        return;
    }
    // Not reachable through a closed store's records (they are read before it closes); kept
    // safe all the same: the record has its id and its defaults.
    const RecordType& type = *data.type;
    data.values.clear();
    for (std::size_t f = 0; f < type.fields().size(); ++f) {
        data.values.push_back(type.field(f).makeDefault());
    }
    data.values[type.primaryKeyIndex()] = data.hollowId;
    data.hollow = false;
}

void Store::requireOwnThread(const char* what) const {
    const auto current = std::this_thread::get_id();
    if (current != m_thread) {
        fatal(std::string("Store: ") + what + " on thread " + threadName(current) +
              ", but the store was opened on thread " + threadName(m_thread) + " and is used there only");
    }
}

void Store::readTogether(const std::function<void()>& body) {
    requireOwnThread("readTogether() was called");
    struct Depth {
        Store& store;
        explicit Depth(Store& s) : store(s) { ++store.m_readTogetherDepth; }
        ~Depth() {
            if (--store.m_readTogetherDepth == 0) {
                store.endSharedRead();
            }
        }
        Depth(const Depth&) = delete;
        Depth& operator=(const Depth&) = delete;
    } depth(*this);
    body();
}

void Store::endSharedRead() {
    if (m_sharedReadOpen) {
        m_sharedReadOpen = false;
        // A read transaction has nothing to keep: its end cannot lose anything.
        (void)m_db.exec("COMMIT");
    }
}

void Store::fillHollow(RecordData& data, bool addBackrefs) {
    // A closing store reads what its holders keep on whatever thread lets go of it last.
    const bool closing = m_closing;
    if (!closing) {
        requireOwnThread("a stored record was read");
    }
    TypeTable& t = table(*data.type);
    const RecordType& type = *data.type;
    data.hollow = false;
    data.values.resize(type.fields().size());
    if (!t.selectOne) {
        auto stmt = m_db.prepare(t.selectOneSql);
        if (stmt) {
            t.selectOne.emplace(std::move(stmt.value()));
        }
    }
    // The row is looked up by the record's row number, and is the record's only when it holds
    // the record's id: a row number that another program freed may hold another record now,
    // and a record that it stored again under the id is another row. (The row number finds
    // the row without searching the index of the ids.)
    const int idColumn =
        1 + static_cast<int>(std::find(t.columnFields.begin(), t.columnFields.end(), type.primaryKeyIndex()) -
                             t.columnFields.begin());
    bool read = false;
    bool gone = false;
    if (m_readTogetherDepth > 0 && !m_sharedReadOpen && !closing &&
        sqlite3_get_autocommit(m_db.handle()) != 0) {
        // The reads under way share one transaction: this one begins it.
        m_sharedReadOpen = m_db.exec("BEGIN").ok();
    }
    if (t.selectOne) {
        SqliteStatement& stmt = *t.selectOne;
        stmt.bindInt64(1, data.seq);
        const int rc = stmt.step();
        if (rc == SQLITE_ROW && stmt.columnText(idColumn) == data.hollowId) {
            readColumns(stmt, t.columnFields, t.listFields, data);
            read = true;
        } else {
            gone = rc == SQLITE_ROW || rc == SQLITE_DONE;
        }
        stmt.reset();
    }
    if (!read) {
        for (std::size_t f = 0; f < type.fields().size(); ++f) {
            data.values[f] = type.field(f).makeDefault();
        }
        data.values[type.primaryKeyIndex()] = data.hollowId;
        // A row that cannot be read counts as gone too: its defaults are not its values.
        const std::string what =
            "the " + type.name() + " \"" + data.hollowId + "\" " +
            (gone ? "is no longer in the store file" : "cannot be read from the store file");
        Logger::shared().log(LogLevel::Error, "Store: " + what + "; it counts as deleted");
        if (!closing) {
            std::shared_ptr<RecordData> vanished = data.shared_from_this();
            if (m_inWrite) {
                // Taken out once the write has ended; the write cannot store what it meant to.
                if (!m_forgetting) {
                    failWrite(Error{kStoreErrorDomain,
                                    static_cast<std::int64_t>(StoreErrorCode::CommitFailed), what});
                }
                m_vanished.push_back(std::move(vanished));
            } else {
                forgetVanished(vanished);
            }
        }
        return;
    }
    data.values[type.primaryKeyIndex()] = data.hollowId;
    for (std::size_t f : t.columnFields) {
        if (type.field(f).kind() != FieldKind::Link) {
            continue;
        }
        auto* targetId = std::get_if<std::string>(&data.values[f]);
        if (targetId == nullptr) {
            continue;
        }
        const TypeTable& target = *m_tables[*schema().indexOf(type.field(f).targetType())];
        const std::shared_ptr<RecordData>* found = target.byId.find(*targetId);
        if (found == nullptr) {
            data.values[f] = std::monostate{};
            continue;
        }
        data.values[f] = *found;
        if (addBackrefs) {
            addBackref(**found, data, f);
        }
    }
    if (!addBackrefs) {
        noteFilled(data);
    }
}

void Store::forgetVanished(const std::shared_ptr<RecordData>& data) {
    if (data->state != RecordData::State::Managed || data->store != this) {
        return;
    }
    // The backrefs that the record's links left in their targets when it opened hollow: its
    // values are gone, so the targets are searched.
    const RecordType& type = *data->type;
    for (std::size_t f = 0; f < type.fields().size(); ++f) {
        if (type.field(f).kind() != FieldKind::Link) {
            continue;
        }
        for (const auto& target : table(schema().targetOf(type, f)).bySeq) {
            removeBackref(*target, *data, f);
        }
    }
    // A deletion in a transaction of its own that writes nothing to the file: the row is gone
    // already. The links and lists that held the record let go of it in memory; a list is
    // written whole at its next change, since its rows in the file still name the record, and
    // a link reads as none from the file.
    m_forgetting = true;
    m_inWrite = true;
    m_nextSeqBefore.clear();
    for (auto& t : m_tables) {
        m_nextSeqBefore.push_back(t->nextSeq);
    }
    deleteData(data);
    for (TxEntry& entry : m_tx) {
        if (entry.record->state != RecordData::State::Managed) {
            continue;
        }
        TypeTable& owner = table(*entry.record->type);
        for (std::size_t f : owner.listFields) {
            if (entry.changed[f]) {
                owner.irregularLists.emplace(entry.record.get(), f);
            }
        }
    }
    recordCommit();
    for (auto& entry : m_tx) {
        entry.record->txIndex = -1;
    }
    m_tx.clear();
    m_forgetting = false;
    endWrite();
    forgetVanishedAfterWrite();
}

void Store::forgetVanishedAfterWrite() {
    while (!m_vanished.empty() && !m_inWrite) {
        auto data = std::move(m_vanished.back());
        m_vanished.pop_back();
        forgetVanished(data);
    }
}

}  // namespace pf
