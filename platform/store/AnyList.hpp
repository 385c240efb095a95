// An untyped view on one list field of one record; List<T> is its typed face.
//
// The list belongs to its record for the record's whole life: the view reads and changes
// the record's state directly. On a managed record, changes need the store's write
// transaction; appending an unmanaged record adds it to the store (with update by primary
// key). removeAll() unlinks the elements and keeps them. Deleting a record from the store
// removes it from every managed list. Main thread only.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/store/CollectionChange.hpp"
#include "platform/store/NotificationToken.hpp"
#include "platform/store/RecordData.hpp"

namespace pf {

class Record;

class AnyList {
public:
    AnyList(std::shared_ptr<RecordData> owner, std::size_t field);

    std::size_t count() const;
    bool isEmpty() const { return count() == 0; }
    // The element at `index`; programming error when out of range.
    std::shared_ptr<Record> at(std::size_t index) const;
    std::shared_ptr<RecordData> dataAt(std::size_t index) const;

    void append(const std::shared_ptr<Record>& record);
    void append(const std::vector<std::shared_ptr<Record>>& records);
    void removeAll();

    // Observes the list of a managed record (programming error otherwise).
    NotificationToken observe(CollectionHandler handler) const;

    const std::shared_ptr<RecordData>& owner() const { return resolveRecord(m_owner); }
    std::size_t field() const { return m_field; }

private:
    const RecordList& elements() const;

    std::shared_ptr<RecordData> m_owner;
    std::size_t m_field;
};

}  // namespace pf
