/*
 * Reads and changes one list field of one record. Nothing is cached between calls: each one goes
 * through owner(), which resolves the held record again, and reads the list from that record's
 * value slot. Changes then branch on the record's state: a managed record hands them to its store,
 * an unmanaged one has its vector edited in place, and any other state is fatal.
 */
#include "platform/store/AnyList.hpp"

#include "platform/runtime/Error.hpp"
#include "platform/store/Store.hpp"

namespace pf {

AnyList::AnyList(std::shared_ptr<RecordData> owner, std::size_t field)
    : m_owner(std::move(owner)), m_field(field) {
    // The order of the tests matters: null first, then the bound, then the kind, since each relies
    // on the one before. They read the members because the parameter has already been moved from.
    precondition(m_owner != nullptr && m_field < m_owner->values.size() &&
                     m_owner->type->field(m_field).kind() == FieldKind::List,
                 "AnyList: the field is not a list");
}

const RecordList& AnyList::elements() const {
    return std::get<RecordList>(owner()->values[m_field]);
}

std::size_t AnyList::count() const {
    return elements().size();
}

std::shared_ptr<RecordData> AnyList::dataAt(std::size_t index) const {
    const RecordList& list = elements();
    // With three elements, index 2 is the last one accepted and 3 is fatal.
    if (index >= list.size()) {
        fatal("List: index " + std::to_string(index) + " out of range (count " + std::to_string(list.size()) +
              ")");
    }
    return resolveRecord(list[index]);
}

std::shared_ptr<Record> AnyList::at(std::size_t index) const {
    auto data = dataAt(index);
    return data->type->makeHandle(data);
}

void AnyList::append(const std::shared_ptr<Record>& record) {
    append(std::vector<std::shared_ptr<Record>>{record});
}

void AnyList::append(const std::vector<std::shared_ptr<Record>>& records) {
    const std::shared_ptr<RecordData>& o = owner();
    const Field& field = o->type->field(m_field);
    // Every record is checked and collected before the list is touched, so a wrong third record
    // does not leave the first two appended.
    RecordList targets;
    targets.reserve(records.size());
    for (const auto& record : records) {
        precondition(record != nullptr, "List: a list cannot hold a null record");
        const std::shared_ptr<RecordData>& data = record->data();
        // Types are compared by name because a field knows its target type only as text.
        if (data->type->name() != field.targetType()) {
            fatal("List: " + field.name() + " holds " + field.targetType() + " records, not " +
                  data->type->name());
        }
        targets.push_back(data);
    }
    switch (o->state) {
        case RecordData::State::Managed:
            o->store->listAppend(o, m_field, targets);
            return;
        case RecordData::State::Unmanaged: {
            auto& list = std::get<RecordList>(o->values[m_field]);
            // Duplicates are kept: appending b to a, b gives a, b, b.
            list.insert(list.end(), targets.begin(), targets.end());
            return;
        }
        default:
            fatal("List: the list of a deleted record cannot change");
    }
}

void AnyList::removeAll() {
    const std::shared_ptr<RecordData>& o = owner();
    switch (o->state) {
        case RecordData::State::Managed:
            o->store->listRemoveAll(o, m_field);
            return;
        case RecordData::State::Unmanaged:
            std::get<RecordList>(o->values[m_field]).clear();
            return;
        default:
            fatal("List: the list of a deleted record cannot change");
    }
}

NotificationToken AnyList::observe(CollectionHandler handler) const {
    const std::shared_ptr<RecordData>& o = owner();
    if (o->state != RecordData::State::Managed) {
        fatal("List: only the list of a stored record can be observed");
    }
    return o->store->observe(*this, std::move(handler));
}

}  // namespace pf
