// Change notifications: observers, and their delivery on a later main-loop turn.
#include <algorithm>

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
    auto modifiedIn = [&commits](const RecordData* data) {
        return std::any_of(commits.begin(), commits.end(),
                           [data](const auto& c) { return c->modified.count(data) != 0; });
    };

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

    // Collections.
    bool relevant = false;
    if (observer.kind == Observer::Kind::Results) {
        relevant = std::any_of(commits.begin(), commits.end(),
                               [&](const auto& c) { return c->typesTouched[observer.typeIndex]; });
    } else {
        const RecordData* owner = observer.record.get();
        const std::size_t elementType = typeIndex(schema().targetOf(*owner->type, observer.field));
        relevant = owner->state != RecordData::State::Managed ||
                   std::any_of(commits.begin(), commits.end(), [&](const auto& c) {
                       if (c->typesTouched[elementType]) {
                           return true;
                       }
                       auto it = c->modified.find(owner);
                       return it != c->modified.end() && it->second.written[observer.field];
                   });
    }
    if (!relevant) {
        return;
    }
    RecordList now = collectionNow(observer);
    const RecordList& old = observer.snapshot;
    CollectionChange change;
    change.kind = CollectionChange::Kind::Update;
    std::size_t i = 0;
    std::size_t j = 0;
    if (observer.kind == Observer::Kind::Results) {
        // Both sides are in insertion order: merge by sequence number.
        while (i < old.size() || j < now.size()) {
            if (i < old.size() && j < now.size() && old[i] == now[j]) {
                if (modifiedIn(now[j].get())) {
                    change.modifications.push_back(j);
                }
                ++i;
                ++j;
            } else if (j >= now.size() || (i < old.size() && old[i]->seq < now[j]->seq) ||
                       (i < old.size() && old[i]->seq == now[j]->seq)) {
                change.deletions.push_back(i++);
            } else {
                change.insertions.push_back(j++);
            }
        }
    } else {
        // A list only grows at its end and loses elements anywhere: the survivors keep their
        // order, so a greedy walk pairs them.
        while (i < old.size()) {
            if (j < now.size() && old[i] == now[j]) {
                if (modifiedIn(now[j].get())) {
                    change.modifications.push_back(j);
                }
                ++i;
                ++j;
            } else {
                change.deletions.push_back(i++);
            }
        }
        while (j < now.size()) {
            change.insertions.push_back(j++);
        }
    }
    observer.snapshot = std::move(now);
    const bool ownerGone =
        observer.kind == Observer::Kind::List && observer.record->state != RecordData::State::Managed;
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
