// Live results: the managed records of one type in insertion order, optionally filtered.
//
// Reads always reflect the store as it is now: on the next read after a change, the records
// changed since the last read, and those that hold one of them through a deep link or list,
// are matched again (all of them when the store no longer knows what changed, after a
// rolled-back write or very many changes). A condition therefore reads the record itself and
// what its deep relations reach. Results<T> is the typed face. Holds its store; main thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/store/CollectionChange.hpp"
#include "platform/store/NotificationToken.hpp"
#include "platform/store/RecordData.hpp"

namespace pf {

class Record;
class RecordType;
class Store;

class AnyResults {
public:
    using Filter = std::function<bool(const std::shared_ptr<RecordData>&)>;

    AnyResults(std::shared_ptr<Store> store, const RecordType& type, Filter filter = {});

    std::size_t count() const { return records().size(); }
    bool isEmpty() const { return count() == 0; }
    std::shared_ptr<Record> at(std::size_t index) const;
    // The matching records now.
    const RecordList& records() const;

    // These results narrowed by a further condition.
    AnyResults where(Filter filter) const;

    NotificationToken observe(CollectionHandler handler) const;

    const RecordType& type() const { return *m_type; }
    const Filter& filter() const { return m_filter; }

private:
    std::shared_ptr<Store> m_store;
    const RecordType* m_type;
    Filter m_filter;
    mutable RecordList m_cache;
    mutable std::uint64_t m_cacheVersion = UINT64_MAX;
};

}  // namespace pf
