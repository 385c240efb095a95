// A check of what a write transaction is about to store, set on a store by its user
// (Store::setWriteCheck()), so that a bound on what is stored holds whatever code wrote it.
//
// At each commit, before anything goes to the file, the check is handed every record the
// transaction inserted or changed (not those it deleted), with its size before and after and
// what became of its lists; it may refuse the whole transaction with Store::failWrite(), whose error the
// commit then returns. It is told afterwards whether the changes were written. Called on the store's thread,
// inside the write transaction: the check reads, and never writes.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace pf {

class Record;
class Store;

// One record a write transaction stores.
struct StoreChange {
    std::shared_ptr<Record> record;  // a handle on it, reading the values to be stored
    bool inserted = false;           // new in the store with this transaction
    // Its stored bytes (Record::storedBytes()) before the transaction (0 when inserted) and
    // after it.
    std::size_t bytesBefore = 0;
    std::size_t bytesAfter = 0;
    // For a record stored before the transaction, each list field it changed: its size before
    // the transaction, and how many of its first elements are still those it held then, in
    // their places (the elements after them were appended or put there anew). A list that
    // the transaction only appended to keeps every element it held.
    struct ListChange {
        std::size_t field = 0;
        std::size_t sizeBefore = 0;
        std::size_t kept = 0;
    };
    std::vector<ListChange> lists;
};

class StoreWriteCheck {
public:
    virtual ~StoreWriteCheck() = default;
    // Before the changes go to the file; Store::failWrite() refuses them.
    virtual void willCommit(Store& store, const std::vector<StoreChange>& changes) = 0;
    // After willCommit(): whether the changes were written (false when refused or when the
    // file did not take them).
    virtual void didCommit(bool written) = 0;
};

}  // namespace pf
