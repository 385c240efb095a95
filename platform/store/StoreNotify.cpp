// Change notifications: observers, and their delivery on a later main-loop turn.
#include <algorithm>
#include <iterator>
#include <limits>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "platform/runtime/MainLoop.hpp"
#include "platform/store/StoreInternals.hpp"

namespace pf {

NotificationToken& NotificationToken::operator=(NotificationToken&& other) noexcept {
    if (this != &other) {
        invalidate();
        m_store = std::move(other.m_store);
        m_id = other.m_id;
        other.m_id = 0;
    }
    return *this;
}

void NotificationToken::invalidate() {
    if (m_id == 0) {
        return;
    }
    if (auto store = m_store.lock()) {
        store->removeObserver(m_id);
    }
    m_id = 0;
    m_store.reset();
}

NotificationToken Store::addObserver(std::shared_ptr<Observer> observer) {
    if (std::this_thread::get_id() != m_thread || !MainLoop::shared().isMainThread()) {
        fatal("Store: observations are made on the main thread that opened the store");
    }
    if (m_inWrite) {
        fatal("Store: an observation cannot start inside a write transaction");
    }
    observer->id = m_nextObserverId++;
    observer->deliveredThrough = m_commitCount;
    const std::uint64_t id = observer->id;
    const bool needsDelivery = observer->needsInitial;
    m_observers.push_back(std::move(observer));
    if (needsDelivery) {
        scheduleDelivery();
    }
    return NotificationToken(weak_from_this(), id);
}

void Store::removeObserver(std::uint64_t id) {
    auto it =
        std::find_if(m_observers.begin(), m_observers.end(), [id](const auto& o) { return o->id == id; });
    if (it != m_observers.end()) {
        (*it)->active = false;
        // An observed record that nothing else holds may let its values go now.
        if ((*it)->kind == Observer::Kind::Object && (*it)->record && (*it)->record->dropWhenUnheld) {
            queueForDropping(*(*it)->record);
        }
        m_observers.erase(it);
    }
    if (m_observers.empty()) {
        m_commits.clear();
    }
}

NotificationToken Store::observe(const Record& record, ObjectHandler handler) {
    const std::shared_ptr<RecordData>& data = record.data();
    if (data->state != RecordData::State::Managed || data->store != this) {
        fatal("Store::observe: only a record stored in this store can be observed");
    }
    auto observer = std::make_shared<Observer>();
    observer->kind = Observer::Kind::Object;
    observer->record = data;
    observer->objectHandler = std::move(handler);
    return addObserver(std::move(observer));
}

NotificationToken Store::observe(const AnyResults& results, CollectionHandler handler) {
    auto observer = std::make_shared<Observer>();
    observer->kind = Observer::Kind::Results;
    observer->typeIndex = typeIndex(results.type());
    observer->filter = results.filter();
    observer->needsInitial = true;
    observer->collectionHandler = std::move(handler);
    return addObserver(std::move(observer));
}

NotificationToken Store::observe(const AnyList& list, CollectionHandler handler) {
    const std::shared_ptr<RecordData>& owner = list.owner();
    if (owner->state != RecordData::State::Managed || owner->store != this) {
        fatal("Store::observe: only a list of a record stored in this store can be observed");
    }
    auto observer = std::make_shared<Observer>();
    observer->kind = Observer::Kind::List;
    observer->record = owner;
    observer->field = list.field();
    observer->needsInitial = true;
    observer->collectionHandler = std::move(handler);
    return addObserver(std::move(observer));
}

void Store::scheduleDelivery() {
    if (m_deliveryScheduled) {
        return;
    }
    m_deliveryScheduled = true;
    std::weak_ptr<Store> weak = weak_from_this();
    post([weak] {
        if (auto store = weak.lock()) {
            store->deliver();
        }
    });
}

void Store::deliver() {
    m_deliveryScheduled = false;
    if (m_inWrite) {
        m_deliverAfterWrite = true;
        return;
    }
    const std::uint64_t upTo = m_commitCount;
    const auto observers = m_observers;
    for (const auto& observer : observers) {
        if (!observer->active) {
            continue;
        }
        if (m_inWrite) {
            // A handler left a write transaction open: the others hear after it ends.
            m_deliverAfterWrite = true;
            break;
        }
        deliverTo(*observer, upTo);
    }
    pruneCommits();
    dropUnheldValues();
}

void Store::pruneCommits() {
    std::uint64_t seenByAll = m_commitCount;
    for (const auto& observer : m_observers) {
        if (observer->active && !observer->needsInitial) {
            seenByAll = std::min(seenByAll, observer->deliveredThrough);
        }
    }
    m_commits.erase(std::remove_if(m_commits.begin(), m_commits.end(),
                                   [seenByAll](const auto& c) { return c->number <= seenByAll; }),
                    m_commits.end());
}

RecordList Store::collectionNow(const Observer& observer) const {
    RecordList now;
    if (observer.kind == Observer::Kind::List) {
        if (observer.record->state == RecordData::State::Managed) {
            now = std::get<RecordList>(observer.record->values[observer.field]);
        }
        return now;
    }
    const TypeTable& t = *m_tables[observer.typeIndex];
    now.reserve(t.bySeq.size());
    for (const auto& data : t.bySeq) {
        now.push_back(data);
    }
    // As in AnyResults: the condition runs over the records taken first, and a record it finds
    // gone from the file is left out.
    if (observer.filter) {
        std::erase_if(now, [&observer](const std::shared_ptr<RecordData>& data) {
            return !observer.filter(data) || data->state != RecordData::State::Managed;
        });
    }
    return now;
}

void Store::deliverTo(Observer& observer, std::uint64_t upTo) {
    if (observer.needsInitial) {
        observer.needsInitial = false;
        observer.deliveredThrough = upTo;
        observer.snapshot = collectionNow(observer);
        CollectionChange change;
        change.kind = CollectionChange::Kind::Initial;
        observer.collectionHandler(change);
        return;
    }
    // Held here: a handler may end observations, which can drop the store's list.
    std::vector<std::shared_ptr<const CommitChanges>> commits;
    for (const auto& commit : m_commits) {
        if (commit->number > observer.deliveredThrough && commit->number <= upTo) {
            commits.push_back(commit);
        }
    }
    observer.deliveredThrough = std::max(observer.deliveredThrough, upTo);
    if (commits.empty()) {
        return;
    }

    if (observer.kind == Observer::Kind::Object) {
        RecordData* data = observer.record.get();
        const bool deleted = std::any_of(commits.begin(), commits.end(),
                                         [data](const auto& c) { return c->deleted.count(data) != 0; });
        if (deleted || data->state != RecordData::State::Managed) {
            observer.active = false;
            removeObserver(observer.id);
            ObjectChange change;
            change.kind = ObjectChange::Kind::Deleted;
            observer.objectHandler(change);
            return;
        }
        loadRecordValues(*data);
        if (data->state != RecordData::State::Managed) {
            // Its row was found gone: the deletion reaches the observer with a later delivery.
            return;
        }
        const RecordType& type = *data->type;
        std::vector<bool> fields(type.fields().size(), false);
        std::vector<const StoredValue*> before(type.fields().size(), nullptr);
        for (const auto& commit : commits) {
            auto it = commit->modified.find(data);
            if (it == commit->modified.end()) {
                continue;
            }
            for (std::size_t f = 0; f < fields.size(); ++f) {
                if (it->second.fields[f]) {
                    fields[f] = true;
                }
                if (it->second.written[f] && before[f] == nullptr) {
                    before[f] = &it->second.before[f];
                }
            }
        }
        ObjectChange change;
        change.kind = ObjectChange::Kind::Change;
        for (std::size_t f = 0; f < fields.size(); ++f) {
            if (!fields[f]) {
                continue;
            }
            const Field& field = type.field(f);
            PropertyChange property;
            property.name = field.name();
            if (field.kind() != FieldKind::List) {
                property.newValue = Record::toFieldValue(field, data->values[f]);
                property.oldValue =
                    before[f] != nullptr ? Record::toFieldValue(field, *before[f]) : property.newValue;
            }
            change.properties.push_back(std::move(property));
        }
        if (!change.properties.empty()) {
            observer.objectHandler(change);
        }
        return;
    }

    if (observer.kind == Observer::Kind::Results) {
        deliverResultsChange(observer, commits);
    } else {
        deliverListChange(observer, commits);
    }
}

namespace {

// The position of `data` in `records`, which are in insertion order (ascending seq).
std::optional<std::size_t> storeNotifyPositionBySeq(const RecordList& records, const RecordData* data) {
    auto it =
        std::lower_bound(records.begin(), records.end(), data->seq,
                         [](const std::shared_ptr<RecordData>& r, std::int64_t seq) { return r->seq < seq; });
    if (it != records.end() && it->get() == data) {
        return static_cast<std::size_t>(it - records.begin());
    }
    return std::nullopt;
}

}  // namespace

// Live results are in insertion order: a record keeps its place while it is stored, and a
// new one comes after every record stored before it. Only the records that the commits
// inserted, deleted or modified can have come in or gone out, so only they are looked at:
// each is found by its sequence number in what the observer saw last, and its condition is
// evaluated again.
void Store::deliverResultsChange(Observer& observer,
                                 const std::vector<std::shared_ptr<const CommitChanges>>& commits) {
    const RecordType* type = m_tables[observer.typeIndex]->type;
    if (std::none_of(commits.begin(), commits.end(),
                     [&](const auto& c) { return c->typesTouched[observer.typeIndex]; })) {
        return;
    }
    std::vector<std::shared_ptr<RecordData>> candidates;
    std::unordered_set<const RecordData*> seen;
    auto consider = [&](const std::shared_ptr<RecordData>& data) {
        if (data->type == type && seen.insert(data.get()).second) {
            candidates.push_back(data);
        }
    };
    for (const auto& commit : commits) {
        if (!commit->typesTouched[observer.typeIndex]) {
            continue;
        }
        for (const auto& [key, data] : commit->inserted) {
            consider(data);
        }
        for (const auto& [key, data] : commit->deleted) {
            consider(data);
        }
        for (const auto& [key, change] : commit->modified) {
            consider(change.record);
        }
    }
    auto modifiedIn = [&commits](const RecordData* data) {
        return std::any_of(commits.begin(), commits.end(),
                           [data](const auto& c) { return c->modified.count(data) != 0; });
    };

    RecordList& snapshot = observer.snapshot;
    std::vector<std::size_t> gone;  // positions in the snapshot
    RecordList arrived;
    std::vector<const RecordData*> kept;  // in both, and modified
    for (const auto& data : candidates) {
        const std::optional<std::size_t> before = storeNotifyPositionBySeq(snapshot, data.get());
        // As in AnyResults: a record the condition finds gone from the file is left out.
        bool now = data->state == RecordData::State::Managed && data->store == this;
        if (now && observer.filter) {
            now = observer.filter(data) && data->state == RecordData::State::Managed;
        }
        if (before && !now) {
            gone.push_back(*before);
        } else if (!before && now) {
            arrived.push_back(data);
        } else if (before && now && modifiedIn(data.get())) {
            kept.push_back(data.get());
        }
    }

    CollectionChange change;
    change.kind = CollectionChange::Kind::Update;
    std::sort(gone.begin(), gone.end());
    change.deletions = gone;
    if (!gone.empty()) {
        std::size_t out = gone.front();
        auto next = gone.begin();
        for (std::size_t in = gone.front(); in < snapshot.size(); ++in) {
            if (next != gone.end() && *next == in) {
                ++next;
            } else {
                snapshot[out++] = std::move(snapshot[in]);
            }
        }
        snapshot.resize(out);
    }
    if (!arrived.empty()) {
        std::sort(arrived.begin(), arrived.end(),
                  [](const auto& a, const auto& b) { return a->seq < b->seq; });
        if (snapshot.empty() || snapshot.back()->seq < arrived.front()->seq) {
            snapshot.insert(snapshot.end(), arrived.begin(), arrived.end());
        } else {
            RecordList merged;
            merged.reserve(snapshot.size() + arrived.size());
            std::merge(snapshot.begin(), snapshot.end(), arrived.begin(), arrived.end(),
                       std::back_inserter(merged),
                       [](const auto& a, const auto& b) { return a->seq < b->seq; });
            snapshot = std::move(merged);
        }
        for (const auto& data : arrived) {
            change.insertions.push_back(*storeNotifyPositionBySeq(snapshot, data.get()));
        }
    }
    for (const RecordData* data : kept) {
        change.modifications.push_back(*storeNotifyPositionBySeq(snapshot, data));
    }
    std::sort(change.modifications.begin(), change.modifications.end());
    if (change.deletions.empty() && change.insertions.empty() && change.modifications.empty()) {
        return;
    }
    observer.collectionHandler(change);
}

// A list grows at its end, and loses elements or is written anew otherwise. While the
// commits only appended to it, what the observer saw is the start of the list as it is now;
// the elements the commits modified are found through their backrefs and looked for from
// the end, where the recent ones are. Any other change of the list is found by pairing the
// old elements with the new ones after the leading elements that no commit touched, so that
// taking out a recent element costs what follows it.
void Store::deliverListChange(Observer& observer,
                              const std::vector<std::shared_ptr<const CommitChanges>>& commits) {
    const std::shared_ptr<RecordData> owner = observer.record;
    const std::size_t field = observer.field;
    const bool ownerGone = owner->state != RecordData::State::Managed;
    bool written = false;
    bool rewritten = false;
    // The leading elements that every commit left as they were.
    std::size_t kept = std::numeric_limits<std::size_t>::max();
    // The elements modified by the commits, with the number of slots of the list holding each.
    std::unordered_map<const RecordData*, std::size_t> modified;
    for (const auto& commit : commits) {
        if (auto it = commit->modified.find(owner.get()); it != commit->modified.end()) {
            if (it->second.written[field]) {
                written = true;
                rewritten = rewritten || it->second.listRewritten[field];
                kept = std::min(kept, it->second.listKept[field]);
            }
        }
        for (const auto& [data, recordChange] : commit->modified) {
            if (data == owner.get() || modified.count(data) != 0) {
                continue;
            }
            std::size_t slots = 0;
            for (std::size_t i = 0; i < data->owners.size(); ++i) {
                const RecordBackref& ref = data->owners[i];
                if (ref.owner == owner.get() && ref.field == field) {
                    ++slots;
                }
            }
            if (slots != 0) {
                modified.emplace(data, slots);
            }
        }
    }
    if (!ownerGone && !written && modified.empty()) {
        return;
    }

    RecordList& snapshot = observer.snapshot;
    static const RecordList kNoElements;
    const RecordList& now = ownerGone ? kNoElements : std::get<RecordList>(owner->values[field]);
    CollectionChange change;
    change.kind = CollectionChange::Kind::Update;
    if (!ownerGone && !rewritten && now.size() >= snapshot.size()) {
        const std::size_t oldSize = snapshot.size();
        std::size_t remaining = 0;
        for (const auto& [data, slots] : modified) {
            remaining += slots;
        }
        for (std::size_t j = now.size(); j > 0 && remaining > 0; --j) {
            auto it = modified.find(now[j - 1].get());
            if (it == modified.end()) {
                continue;
            }
            --remaining;
            if (j - 1 < oldSize) {
                change.modifications.push_back(j - 1);
            }
        }
        std::reverse(change.modifications.begin(), change.modifications.end());
        for (std::size_t j = oldSize; j < now.size(); ++j) {
            change.insertions.push_back(j);
            snapshot.push_back(now[j]);
        }
    } else {
        // The first `kept` elements are the same in both. After them, the survivors keep
        // their order, so a greedy walk pairs them. The snapshot becomes the list by moving
        // its survivors, without copying the elements it keeps.
        kept = std::min({kept, snapshot.size(), now.size()});
        std::size_t remaining = 0;  // slots of modified elements not found yet
        for (const auto& [data, slots] : modified) {
            remaining += slots;
        }
        std::vector<std::size_t> laterModifications;
        std::size_t i = kept;
        std::size_t j = kept;
        while (i < snapshot.size()) {
            if (j < now.size() && snapshot[i] == now[j]) {
                if (!modified.empty() && modified.count(now[j].get()) != 0) {
                    laterModifications.push_back(j);
                    remaining -= remaining > 0 ? 1 : 0;
                }
                if (i != j) {
                    snapshot[j] = std::move(snapshot[i]);
                }
                ++i;
                ++j;
            } else {
                change.deletions.push_back(i++);
            }
        }
        snapshot.resize(j);
        while (j < now.size()) {
            if (!modified.empty() && modified.count(now[j].get()) != 0) {
                remaining -= remaining > 0 ? 1 : 0;
            }
            change.insertions.push_back(j);
            snapshot.push_back(now[j++]);
        }
        // The modified elements among the kept ones, looked for from the end of them.
        for (std::size_t k = kept; k > 0 && remaining > 0; --k) {
            if (modified.count(now[k - 1].get()) != 0) {
                --remaining;
                change.modifications.push_back(k - 1);
            }
        }
        std::reverse(change.modifications.begin(), change.modifications.end());
        change.modifications.insert(change.modifications.end(), laterModifications.begin(),
                                    laterModifications.end());
    }
    if (ownerGone) {
        observer.active = false;
        removeObserver(observer.id);
    }
    if (change.deletions.empty() && change.insertions.empty() && change.modifications.empty()) {
        return;
    }
    observer.collectionHandler(change);
}

}  // namespace pf
