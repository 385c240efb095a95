#include "platform/store/AnyResults.hpp"

#include "platform/runtime/Error.hpp"
#include "platform/store/StoreInternals.hpp"

namespace pf {

AnyResults::AnyResults(std::shared_ptr<Store> store, const RecordType& type, Filter filter)
    : m_store(std::move(store)), m_type(&type), m_filter(std::move(filter)) {
    precondition(m_store != nullptr, "Results: no store");
    (void)m_store->typeIndex(type);
}

const RecordList& AnyResults::records() const {
    while (m_cacheVersion != m_store->changeCounter()) {
        const std::uint64_t version = m_store->changeCounter();
        const Store::TypeTable& table = m_store->table(*m_type);
        m_cache.clear();
        m_cache.reserve(table.bySeq.size());
        for (const auto& data : table.bySeq) {
            m_cache.push_back(data);
        }
        // The condition reads values, which may find a record's row gone and take the record
        // out of the store: it runs over the records taken first, and again when that happened.
        if (m_filter) {
            std::erase_if(m_cache,
                          [this](const std::shared_ptr<RecordData>& data) { return !m_filter(data); });
        }
        m_cacheVersion = version;
    }
    return m_cache;
}

std::shared_ptr<Record> AnyResults::at(std::size_t index) const {
    const RecordList& list = records();
    if (index >= list.size()) {
        fatal("Results: index " + std::to_string(index) + " out of range (count " +
              std::to_string(list.size()) + ")");
    }
    return m_type->makeHandle(list[index]);
}

AnyResults AnyResults::where(Filter filter) const {
    precondition(static_cast<bool>(filter), "Results::where: empty condition");
    Filter combined =
        m_filter ? Filter([first = m_filter, second = std::move(filter)](
                              const std::shared_ptr<RecordData>& d) { return first(d) && second(d); })
                 : std::move(filter);
    return AnyResults(m_store, *m_type, std::move(combined));
}

NotificationToken AnyResults::observe(CollectionHandler handler) const {
    return m_store->observe(*this, std::move(handler));
}

}  // namespace pf
