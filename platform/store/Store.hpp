// The object store: records of a fixed list of types, kept in memory and persisted to one
// SQLite file.
//
// Opening a store reads every record's identity into an identity map (one live state per
// type and id), with its links and lists; the other values of a record whose type has no list
// are read from the file when first used, and stay in memory (see below). Writes happen inside a write
// transaction: records change in memory at once and the transaction keeps what each touched record was;
// commitWrite() writes the changes in one SQLite transaction, and when that fails the file is rolled back and
// every touched record gets its values back. The file has one table per record type (column per stored field,
// links as the target's id, "_seq" for insertion order), one table per list field (owner id, position, target
// id), `user_version` for the schema version, WAL journal (copied into the file on a turn of the main loop a
// second after a commit has made it longer than 1,000 pages, not inside that commit), mode 0600. The store
// never deletes or rewrites the user's file to resolve a problem: a damaged file, a newer schema version or a
// schema change it cannot bring over fail the open with an error.
//
// A record of such a type lets its values go again on a later main-loop turn once nothing
// holds it (no handle, no observer; see RecordData.hpp) when they were written in this process
// or hold a large text, and reads them again by id on use.
//
// Change notifications arrive on a later main-loop turn after the commit, never inside a
// write; all commits made before that turn reach each observer as one change set. A record
// counts as modified when its fields change, or when a record that one of its deep links or
// lists reaches changes (see Field::deep); a change of a record that no deep relation
// reaches wakes only the observers of that record and of its own type's results.
//
// A store file has one user at a time. Opening takes an exclusive advisory lock (flock) on the
// file, held until the store closes and released by the kernel when the process ends however
// it ends; a second opener, in another process or on another thread of this one, gets an
// InUse error naming the file (and the process that holds it, when the system says). On the
// thread that opened it, open() gives the same instance while one is alive. A store and its
// records are used on that thread only: a write, or the first read of a hollow record, on
// another thread is a programming error naming both threads. Notifications need that thread
// to be the main loop's.
//
// A record opened hollow reads its row by its id. When that row is gone from the file (a
// program that ignores the lock deleted it), the record is taken out of the store as if it
// had been deleted: its handles are invalidated and read its defaults, the links and lists
// that held it let go of it, and observers hear of it on a later turn.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/runtime/MainLoop.hpp"
#include "platform/runtime/Result.hpp"
#include "platform/store/AnyList.hpp"
#include "platform/store/AnyResults.hpp"
#include "platform/store/List.hpp"
#include "platform/store/NotificationToken.hpp"
#include "platform/store/ObjectChange.hpp"
#include "platform/store/Record.hpp"
#include "platform/store/Results.hpp"
#include "platform/store/SqliteDatabase.hpp"
#include "platform/store/StoreConfiguration.hpp"
#include "platform/store/StoreError.hpp"
#include "platform/store/StoreWriteCheck.hpp"

namespace pf {

struct StoreListSnapshot;

class Store : public std::enable_shared_from_this<Store> {
    struct PrivateTag {};

public:
    // The live store for the configuration's file (or in-memory identifier) on this thread,
    // opening it when there is none.
    static Result<std::shared_ptr<Store>> open(const StoreConfiguration& configuration);

    Store(StoreConfiguration configuration, PrivateTag);
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;
    ~Store();

    const StoreConfiguration& configuration() const { return m_config; }
    // The thread that opened the store, the only one that may use it.
    std::thread::id thread() const { return m_thread; }
    const Schema& schema() const { return *m_config.schema; }

    // ---- reads ----
    // The stored record of `type` whose primary key is `id`, or null.
    std::shared_ptr<Record> object(const RecordType& type, std::string_view id) const;
    template <class T>
    std::shared_ptr<T> object(std::string_view id) const {
        return std::static_pointer_cast<T>(object(T::declaredType(), id));
    }
    // Every stored record of `type`, in insertion order, as live results.
    AnyResults objects(const RecordType& type);
    template <class T>
    Results<T> objects() {
        return Results<T>(objects(T::declaredType()));
    }

    // The values of `field` (not a list) for the records of `list` or `results`, in their
    // order, without reading the records' other values into memory: values in memory are taken
    // as they are, a hollow record's come from the file, in one query by id.
    std::vector<FieldValue> fieldValues(const AnyList& list, std::size_t field);
    std::vector<FieldValue> fieldValues(const AnyResults& results, std::size_t field);
    // Runs `body` with the reads of hollow records it makes sharing one read transaction of the
    // file, instead of one each: they see the file as the first of them found it. A write inside
    // `body` ends that transaction before it writes; the reads after it share another. A call
    // inside `body` joins the outer one.
    void readTogether(const std::function<void()>& body);

    // ---- write transactions ----
    // Runs `body` inside a write transaction and commits it. When `body` throws, the
    // transaction is cancelled and the exception goes on.
    Result<void> write(const std::function<void()>& body);
    // A write begun inside a write is a programming error.
    void beginWrite();
    // Writes the transaction's changes to the file. On failure the file and every touched
    // record are as they were before beginWrite(), and the error is returned: Refused when
    // the file refuses the changes for what it holds (they would be refused again),
    // CommitFailed otherwise.
    Result<void> commitWrite();
    // Drops the transaction's changes.
    void cancelWrite();
    // Marks the open write transaction failed: it goes on, but commitWrite() drops its changes
    // as cancelWrite() does and returns `error` (the first one given). For a change that
    // cannot be stored as asked (a value that cannot be written, a new record whose id is
    // taken), so that the write reports it instead of storing something else.
    void failWrite(Error error);
    bool isInWriteTransaction() const { return m_inWrite; }
    // The check each commit passes before its changes go to the file (none by default); it
    // may refuse them (see StoreWriteCheck). Set outside a write transaction.
    void setWriteCheck(std::shared_ptr<StoreWriteCheck> check);

    // ---- changes (inside a write transaction) ----
    // Adds an unmanaged record, and recursively the unmanaged records its links and lists
    // reach. With `update`, a record whose primary key is stored already replaces the stored
    // values (the stored state stays the one live state, and the added record's handles
    // follow it), and so do the records it reaches; without, a stored primary key is a
    // programming error for the record itself and fails the write (failWrite) for a record it
    // reaches. A managed record is left as it is. Linking or listing an unmanaged record on a
    // stored one adds it without update: a new record never takes over a stored one.
    void add(const std::shared_ptr<Record>& record, bool update = true);
    // Deletes a stored record: it leaves every list that holds it, links to it become none,
    // and every handle on it is invalidated. Nothing it links is deleted with it.
    void delete_(const std::shared_ptr<Record>& record);
    void delete_(const std::vector<std::shared_ptr<Record>>& records);
    // Deletes the records of a list (the list ends empty).
    void delete_(const AnyList& list);
    template <class T>
    void delete_(const List<T>& list) {
        delete_(list.untyped());
    }
    void deleteAll();

    // ---- notifications (main thread, outside a write transaction) ----
    NotificationToken observe(const Record& record, ObjectHandler handler);
    NotificationToken observe(const AnyResults& results, CollectionHandler handler);
    NotificationToken observe(const AnyList& list, CollectionHandler handler);

    // Grows with every change made in memory; live results use it to know when to recompute.
    std::uint64_t changeCounter() const { return m_changeCounter; }

private:
    friend class Record;
    friend class AnyList;
    friend class AnyResults;
    friend class NotificationToken;
    friend void fillHollowRecord(RecordData& data);
    friend void queueUnheldRecord(RecordData& data);

    struct TypeTable;
    struct TxEntry;
    struct CommitChanges;
    struct Observer;

    // opening (StoreOpen.cpp)
    Result<void> openImpl();
    // Opens (creating it when missing) and locks the store file.
    Result<void> lockFile();
    Result<void> openTables();
    Result<void> createTables(bool onlyMissing);
    Result<void> checkColumns();
    Result<void> migrate(std::uint64_t oldVersion);
    Result<void> load();
    // Reads a hollow record's values. Its links' backrefs are in place already unless
    // `addBackrefs`. A record whose row is gone gets its defaults and is taken out of the
    // store (forgetVanished), at once or, inside a write transaction, which then fails, once
    // the write has ended.
    void fillHollow(RecordData& data, bool addBackrefs = false);
    // Ends the read transaction that readTogether() keeps open, if any.
    void endSharedRead();
    // After each commit to the file's log, which holds `pages` pages now: a long log is
    // copied into the file on a later turn of the main loop (see StoreOpen.cpp).
    static int logCommitted(void* store, sqlite3* db, const char* name, int pages);
    void checkpoint();
    void requireOwnThread(const char* what) const;
    void forgetVanished(const std::shared_ptr<RecordData>& data);
    void forgetVanishedAfterWrite();
    Result<std::vector<std::pair<std::string, std::string>>> tableColumns(const std::string& table);
    Result<bool> tableExists(const std::string& table);

    // changes (StoreWrite.cpp)
    void requireWrite(const char* what) const;
    TxEntry& touch(const std::shared_ptr<RecordData>& data);
    void willChangeField(const std::shared_ptr<RecordData>& data, std::size_t field);
    // Before a change of a list: `appendOnly` when it only appends; the caller logs any other
    // change in the snapshot returned.
    StoreListSnapshot& willChangeList(const std::shared_ptr<RecordData>& data, std::size_t field,
                                      bool appendOnly);
    std::shared_ptr<RecordData> adopt(const std::shared_ptr<RecordData>& target, bool update);
    std::shared_ptr<RecordData> addData(const std::shared_ptr<RecordData>& data, bool update);
    void deleteData(const std::shared_ptr<RecordData>& data);
    void setLink(const std::shared_ptr<RecordData>& owner, std::size_t field,
                 std::shared_ptr<RecordData> target);
    void listAppend(const std::shared_ptr<RecordData>& owner, std::size_t field, const RecordList& targets);
    void listRemoveAll(const std::shared_ptr<RecordData>& owner, std::size_t field);
    void listRemoveOccurrences(const std::shared_ptr<RecordData>& owner, std::size_t field,
                               const RecordData* target);
    static void addBackref(RecordData& target, RecordData& owner, std::size_t field);
    static void removeBackref(RecordData& target, const RecordData& owner, std::size_t field);
    static void attachOutgoing(RecordData& data);
    static void detachOutgoing(RecordData& data);
    void insertIntoTable(const std::shared_ptr<RecordData>& data);
    void eraseFromTable(const RecordData& data);
    TypeTable& table(const RecordType& type) const;
    std::size_t typeIndex(const RecordType& type) const;
    Result<void> writeChangesToFile();
    // The new record numbered `taken` cannot be written under that row number, which a row of
    // the file holds already: it and the transaction's later new records of the same type get
    // the next numbers past the file's last row and every number given out, in their order.
    // False when no number is left there.
    Result<bool> moveNewRecordsPastFile(TypeTable& table, std::int64_t taken);
    // Hands the transaction's stored records to the write check, which may fail the write.
    void runWriteCheck(StoreWriteCheck& check);
    void rollbackMemory();
    void endWrite();
    // Drops the transaction's changes and ends it.
    void dropWrite();
    void recordCommit();

    // memory (StoreMemory.cpp)
    // After a commit: the records it wrote let their values go once no caller holds them.
    void keepWrittenForDropping();
    // Makes `data` a candidate of the next pass of dropUnheldValues.
    void queueForDropping(RecordData& data);
    // After a hollow record was read: a large text is not kept once no caller holds it.
    void noteFilled(RecordData& data);
    void scheduleDropPass();
    // Makes the candidates that no handle, merged state or observer holds hollow again.
    void dropUnheldValues();
    std::vector<FieldValue> fieldValuesOf(const RecordList& records, std::size_t field);

    // notifications (StoreNotify.cpp)
    NotificationToken addObserver(std::shared_ptr<Observer> observer);
    void removeObserver(std::uint64_t id);
    void scheduleDelivery();
    void deliver();
    void deliverTo(Observer& observer, std::uint64_t upTo);
    void deliverResultsChange(Observer& observer,
                              const std::vector<std::shared_ptr<const CommitChanges>>& commits);
    void deliverListChange(Observer& observer,
                           const std::vector<std::shared_ptr<const CommitChanges>>& commits);
    RecordList collectionNow(const Observer& observer) const;
    void pruneCommits();

    // live results (AnyResults.cpp)
    // Notes a change of `data` made in memory, after m_changeCounter has grown for it.
    void journal(const std::shared_ptr<RecordData>& data);
    // Brings `matches` (the records of `type` for which `filter` holds, in insertion order, as
    // they were at change count `from`) up to date from the journal; false when the journal no
    // longer reaches back to `from`, or the changes are too many to be worth it.
    bool updateMatches(const RecordType& type, const AnyResults::Filter& filter, RecordList& matches,
                       std::uint64_t from) const;

    StoreConfiguration m_config;
    std::string m_registryKey;
    std::thread::id m_thread;
    int m_lockFd = -1;  // the store file, flock()ed while the store is open
    SqliteDatabase m_db;
    std::vector<std::unique_ptr<TypeTable>> m_tables;
    std::unordered_map<const RecordType*, std::size_t> m_typeIndex;

    bool m_inWrite = false;
    Cancellable m_checkpoint;       // the checkpoint due on a later turn
    int m_readTogetherDepth = 0;    // readTogether() calls under way
    bool m_sharedReadOpen = false;  // the read transaction they share has begun
    bool m_closing = false;
    bool m_forgetting = false;            // inside forgetVanished()
    std::optional<Error> m_writeFailure;  // set by failWrite()
    std::shared_ptr<StoreWriteCheck> m_writeCheck;
    // Hollow records whose row was found gone during the write, taken out once it has ended.
    std::vector<std::shared_ptr<RecordData>> m_vanished;
    std::deque<TxEntry> m_tx;
    std::vector<std::int64_t> m_nextSeqBefore;
    std::uint64_t m_changeCounter = 0;
    // The records changed in memory most recently, each with the change count it reached.
    struct JournalEntry {
        std::uint64_t counter = 0;
        const RecordData* record = nullptr;
        std::weak_ptr<RecordData> alive;
    };
    std::deque<JournalEntry> m_journal;
    // Matches computed before this change count cannot be brought up to date from the journal.
    std::uint64_t m_journalFloor = 0;

    std::vector<std::shared_ptr<Observer>> m_observers;
    std::vector<std::shared_ptr<CommitChanges>> m_commits;
    std::uint64_t m_commitCount = 0;
    std::uint64_t m_nextObserverId = 1;
    bool m_deliveryScheduled = false;
    bool m_deliverAfterWrite = false;
    // Records whose values may go once nothing holds them, checked on a later main-loop turn.
    std::vector<std::shared_ptr<RecordData>> m_dropCandidates;
    bool m_dropScheduled = false;
    std::size_t m_droppedSinceTrim = 0;  // stored bytes of the values let go since malloc_trim()
};

}  // namespace pf
