#include "platform/store/AnyResults.hpp"

#include <algorithm>
#include <unordered_set>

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
        if (m_cacheVersion != UINT64_MAX &&
            m_store->updateMatches(*m_type, m_filter, m_cache, m_cacheVersion)) {
            m_cacheVersion = version;
            continue;
        }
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

// ---- the store's journal of recent changes ----

namespace {

// The most journal entries kept; results older than the oldest are computed anew.
constexpr std::size_t kStoreJournalLimit = 4096;

}  // namespace

void Store::journal(const std::shared_ptr<RecordData>& data) {
    if (!m_journal.empty() && m_journal.back().record == data.get()) {
        m_journal.back().counter = m_changeCounter;
        return;
    }
    m_journal.push_back(JournalEntry{m_changeCounter, data.get(), data});
    if (m_journal.size() > kStoreJournalLimit) {
        const std::size_t dropped = kStoreJournalLimit / 2;
        m_journalFloor = m_journal[dropped - 1].counter;
        m_journal.erase(m_journal.begin(), m_journal.begin() + static_cast<std::ptrdiff_t>(dropped));
    }
}

// The records whose match can have changed are those changed in memory since `from`, and the
// records that hold one of them through a deep link or list (a condition may read what such a
// relation reaches, as a change notification counts it). Each keeps its place by its sequence
// number, and its condition is evaluated again.
bool Store::updateMatches(const RecordType& type, const AnyResults::Filter& filter, RecordList& matches,
                          std::uint64_t from) const {
    if (from < m_journalFloor) {
        return false;
    }
    auto first =
        std::upper_bound(m_journal.begin(), m_journal.end(), from,
                         [](std::uint64_t counter, const JournalEntry& e) { return counter < e.counter; });
    const std::size_t limit = std::max<std::size_t>(64, matches.size() / 4);
    std::vector<std::shared_ptr<RecordData>> candidates;
    std::unordered_set<const RecordData*> seen;
    std::vector<RecordData*> queue;
    for (auto it = first; it != m_journal.end(); ++it) {
        std::shared_ptr<RecordData> data = it->alive.lock();
        if (!data || !seen.insert(data.get()).second) {
            continue;
        }
        queue.assign(1, data.get());
        while (!queue.empty()) {
            RecordData* changed = queue.back();
            queue.pop_back();
            if (changed->type == &type) {
                candidates.push_back(changed->shared_from_this());
                if (candidates.size() > limit) {
                    return false;
                }
            }
            for (std::size_t i = 0; i < changed->owners.size(); ++i) {
                const RecordBackref ref = changed->owners[i];
                if (ref.owner->type->field(ref.field).isDeep() && seen.insert(ref.owner).second) {
                    queue.push_back(ref.owner);
                }
            }
        }
    }
    const auto bySeq = [](const std::shared_ptr<RecordData>& r, std::int64_t seq) { return r->seq < seq; };
    for (const auto& data : candidates) {
        auto at = std::lower_bound(matches.begin(), matches.end(), data->seq, bySeq);
        const bool before = at != matches.end() && *at == data;
        bool now = data->state == RecordData::State::Managed && data->store == this;
        if (now && filter) {
            now = filter(data);
        }
        if (before && !now) {
            matches.erase(at);
        } else if (!before && now) {
            // The condition may have taken records out of the store: the place is found again.
            matches.insert(std::lower_bound(matches.begin(), matches.end(), data->seq, bySeq), data);
        }
    }
    return true;
}

NotificationToken AnyResults::observe(CollectionHandler handler) const {
    return m_store->observe(*this, std::move(handler));
}

}  // namespace pf
