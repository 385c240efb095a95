/*
 * Implements reads, writes and copies on a record's shared state, which is reached through
 * `data()` so that a state merged into a stored one is followed first. Typed access checks the
 * field's kind, brings hollow values into memory where they are needed, then touches the slot in
 * `values`. On a managed record a scalar write announces itself to the store before it assigns,
 * and a link write is left to the store altogether. Access by name ends in access by index, where
 * `toStored` and `toFieldValue` translate between handles and states. The copy functions fill a
 * fresh default state that no store knows yet.
 */
#include "platform/store/Record.hpp"

#include "platform/runtime/Error.hpp"
#include "platform/store/Store.hpp"

namespace pf {

namespace {

// Types are matched by name, since a field declares its target only as a name.
bool sameTarget(const Field& field, const RecordData& target) {
    return target.type->name() == field.targetType();
}

// Turns a handle into the state to put in a slot. A null handle gives a null state, which callers
// store as "no link". A merged record gives the stored state it now stands for, because `data()`
// follows `forward`.
std::shared_ptr<RecordData> dataOf(const Field& field, const std::shared_ptr<Record>& record) {
    if (!record) {
        return nullptr;
    }
    const std::shared_ptr<RecordData>& data = record->data();
    if (!sameTarget(field, *data)) {
        fatal("Record: " + field.name() + " takes a " + field.targetType() + ", not a " + data->type->name());
    }
    return data;
}

// Lets both unmanaged and managed states through and looks at nothing but the state; whether a
// write transaction is open is not tested here.
void requireWritable(const RecordData& data) {
    if (data.state == RecordData::State::Deleted || data.state == RecordData::State::Detached) {
        fatal("Record: a deleted record, or one of a closed store, cannot be changed");
    }
}

}  // namespace

// The hold is counted on the state handed in, even if it forwards elsewhere. The destructor gives
// back the same count, and the stored state behind it stays held through its own `forwarders`
// count.
Record::Record(RecordHandle handle) : m_data(std::move(handle.data)) {
    precondition(m_data != nullptr && m_data->type != nullptr, "Record: a handle needs a record state");
    ++m_data->handles;
}

Record::Record(const RecordType& type) : m_data(type.makeDefaultData()) {
    ++m_data->handles;
}

// Shares the state instead of copying values, so a write through either handle shows in both;
// `initCopy` is the way to independent values.
Record::Record(const Record& other) : m_data(other.m_data) {
    ++m_data->handles;
}

// Handles already on the same state, self-assignment included, need no change of counts. Otherwise
// the new hold is taken before the old one is dropped, and `released` keeps the old state alive
// until `releaseRecordHold` has looked at it.
Record& Record::operator=(const Record& other) {
    if (m_data != other.m_data) {
        ++other.m_data->handles;
        std::shared_ptr<RecordData> released = std::move(m_data);
        m_data = other.m_data;
        --released->handles;
        releaseRecordHold(*released);
    }
    return *this;
}

// The count must drop first, because `releaseRecordHold` queues the state only when nothing holds
// it. `m_data` is destroyed after this body, so the state is still there for the call.
Record::~Record() {
    --m_data->handles;
    releaseRecordHold(*m_data);
}

bool Record::isInvalidated() const {
    const auto current = state();
    return current == RecordData::State::Deleted || current == RecordData::State::Detached;
}

// Date and Double are separate kinds although both are stored as a double, so `doubleField` on a
// Date field is fatal. Every typed accessor goes through here before it uses the index.
const Field& Record::checkedField(std::size_t field, FieldKind kind) const {
    const RecordType& type = recordType();
    if (field >= type.fields().size()) {
        fatal("Record: " + type.name() + " has no field #" + std::to_string(field));
    }
    const Field& f = type.field(field);
    if (f.kind() != kind) {
        fatal("Record: " + type.name() + "." + f.name() + " is a " + fieldKindName(f.kind()) + ", not a " +
              fieldKindName(kind));
    }
    return f;
}

const std::string& Record::stringField(std::size_t field) const {
    checkedField(field, FieldKind::String);
    const RecordData& d = *data();
    // The id of a hollow record is already in memory, so asking for the primary key does not read
    // the file. Any other field falls through to `loadedValues`.
    if (d.hollow && field == d.type->primaryKeyIndex()) {
        return d.hollowId;
    }
    return std::get<std::string>(loadedValues()[field]);
}

std::optional<std::string> Record::optionalStringField(std::size_t field) const {
    checkedField(field, FieldKind::OptionalString);
    // An absent text is a `std::monostate` slot, so the lookup fails and gives nullopt; an empty
    // text is still a string and comes back as one.
    if (auto s = std::get_if<std::string>(&loadedValues()[field])) {
        return *s;
    }
    return std::nullopt;
}

bool Record::boolField(std::size_t field) const {
    checkedField(field, FieldKind::Bool);
    return std::get<bool>(loadedValues()[field]);
}

std::int64_t Record::int64Field(std::size_t field) const {
    checkedField(field, FieldKind::Int64);
    return std::get<std::int64_t>(loadedValues()[field]);
}

double Record::doubleField(std::size_t field) const {
    checkedField(field, FieldKind::Double);
    return std::get<double>(loadedValues()[field]);
}

double Record::dateField(std::size_t field) const {
    checkedField(field, FieldKind::Date);
    return std::get<double>(loadedValues()[field]);
}

std::shared_ptr<Record> Record::linkField(std::size_t field) const {
    checkedField(field, FieldKind::Link);
    auto link = std::get_if<std::shared_ptr<RecordData>>(&loadedValues()[field]);
    if (link == nullptr || !*link) {
        return nullptr;
    }
    // The slot may still hold a state that was merged into a stored one later. It is followed at
    // each read and the slot itself is left as it is.
    const std::shared_ptr<RecordData>& target = resolveRecord(*link);
    return target->type->makeHandle(target);
}

// Loads no values; the list receives this handle's own state, not the one `forward` leads to.
AnyList Record::listField(std::size_t field) const {
    checkedField(field, FieldKind::List);
    return AnyList(m_data, field);
}

std::size_t Record::storedBytes() const {
    return storedBytes(recordType(), loadedValues());
}

// For example, a text "abc", a boolean, an Int64 and a link to a record with id "u42" give 3 + 1 +
// 8 + 3 = 15. The loop ends at the shorter of the two sequences, so empty `values` give 0.
std::size_t Record::storedBytes(const RecordType& type, const std::vector<StoredValue>& values) {
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < values.size() && i < type.fields().size(); ++i) {
        switch (type.field(i).kind()) {
            case FieldKind::String:
            case FieldKind::OptionalString:
                if (const auto* text = std::get_if<std::string>(&values[i])) {
                    bytes += text->size();
                }
                break;
            case FieldKind::Bool:
                bytes += 1;
                break;
            case FieldKind::Int64:
            case FieldKind::Double:
            case FieldKind::Date:
                bytes += 8;
                break;
            case FieldKind::Link:
                if (const auto* link = std::get_if<std::shared_ptr<RecordData>>(&values[i]); link && *link) {
                    // A hollow target has empty `values`, so indexing them would be out of range;
                    // its id is taken from `hollowId`, which also spares a file read for the
                    // target.
                    const RecordData& target = *resolveRecord(*link);
                    bytes +=
                        target.hollow
                            ? target.hollowId.size()
                            : std::get<std::string>(target.values[target.type->primaryKeyIndex()]).size();
                }
                break;
            case FieldKind::List:
                break;
        }
    }
    return bytes;
}

// The reference points into the shared state, so a later write through any handle on the record
// shows in it.
const std::vector<StoredValue>& Record::loadedValues() const {
    return loadRecordValues(*data()).values;
}

void Record::writeScalar(std::size_t field, StoredValue value) {
    const std::shared_ptr<RecordData>& d = data();
    requireWritable(*d);
    // A hollow record has no slots yet; without this the assignment below would index an empty
    // vector.
    loadRecordValues(*d);
    if (d->state == RecordData::State::Managed) {
        // Stored records are kept one per type and id, so the id must stay fixed. An unmanaged
        // record may still change its own.
        if (field == d->type->primaryKeyIndex()) {
            fatal("Record: the primary key of a stored record cannot change");
        }
        // Called while the slot still holds the old value; after the assignment that value would
        // be lost to the store.
        d->store->willChangeField(d, field);
    }
    d->values[field] = std::move(value);
}

void Record::setStringField(std::size_t field, std::string value) {
    checkedField(field, FieldKind::String);
    writeScalar(field, std::move(value));
}

void Record::setOptionalStringField(std::size_t field, std::optional<std::string> value) {
    checkedField(field, FieldKind::OptionalString);
    // None is stored as `std::monostate`, the form `optionalStringField` reads back as nullopt.
    writeScalar(field, value ? StoredValue(std::move(*value)) : StoredValue(std::monostate{}));
}

void Record::setBoolField(std::size_t field, bool value) {
    checkedField(field, FieldKind::Bool);
    writeScalar(field, value);
}

void Record::setInt64Field(std::size_t field, std::int64_t value) {
    checkedField(field, FieldKind::Int64);
    writeScalar(field, value);
}

void Record::setDoubleField(std::size_t field, double value) {
    checkedField(field, FieldKind::Double);
    writeScalar(field, value);
}

void Record::setDateField(std::size_t field, double secondsSince1970) {
    checkedField(field, FieldKind::Date);
    writeScalar(field, secondsSince1970);
}

// Does not go through `writeScalar`, because a link on a managed record also concerns its target:
// the store may have to add it, and `owners` has an entry for each slot that holds it. The
// target's type is checked before the state of this record.
void Record::setLinkField(std::size_t field, const std::shared_ptr<Record>& target) {
    const Field& f = checkedField(field, FieldKind::Link);
    std::shared_ptr<RecordData> targetData = dataOf(f, target);
    const std::shared_ptr<RecordData>& d = data();
    requireWritable(*d);
    if (d->state == RecordData::State::Managed) {
        d->store->setLink(d, field, std::move(targetData));
        return;
    }
    // An unmanaged record only fills its slot, and its target is not added anywhere. No target
    // becomes `std::monostate`, not a null pointer.
    d->values[field] = targetData ? StoredValue(std::move(targetData)) : StoredValue(std::monostate{});
}

FieldValue Record::value(std::string_view name) const {
    auto index = recordType().fieldIndex(name);
    if (!index) {
        fatal("Record: " + recordType().name() + " has no field \"" + std::string(name) + "\"");
    }
    return valueAt(*index);
}

void Record::setValue(std::string_view name, const FieldValue& value) {
    auto index = recordType().fieldIndex(name);
    if (!index) {
        fatal("Record: " + recordType().name() + " has no field \"" + std::string(name) + "\"");
    }
    setValueAt(*index, value);
}

FieldValue Record::valueAt(std::size_t field) const {
    const RecordType& type = recordType();
    precondition(field < type.fields().size(), "Record::valueAt: no such field");
    // The result is a value of its own: texts are copied and links and lists come out as handles,
    // so it does not follow later assignments to the field.
    return toFieldValue(type.field(field), loadedValues()[field]);
}

// Links and lists take their own routes, as a managed owner has more to do for them than fill a
// slot. Other kinds are converted by `toStored` and written as scalars.
void Record::setValueAt(std::size_t field, const FieldValue& value) {
    const RecordType& type = recordType();
    precondition(field < type.fields().size(), "Record::setValueAt: no such field");
    const Field& f = type.field(field);
    switch (f.kind()) {
        case FieldKind::Link:
            if (std::holds_alternative<std::monostate>(value)) {
                setLinkField(field, nullptr);
            } else if (auto record = std::get_if<std::shared_ptr<Record>>(&value)) {
                setLinkField(field, *record);
            } else {
                fatal("Record: " + f.name() + " takes a record");
            }
            return;
        case FieldKind::List: {
            auto records = std::get_if<std::vector<std::shared_ptr<Record>>>(&value);
            if (records == nullptr) {
                fatal("Record: " + f.name() + " takes a list of records");
            }
            AnyList list = listField(field);
            // Replaces the whole content. `value` has its own vector of handles, so emptying the
            // list does not empty `records`, even when `value` was read from this same field.
            list.removeAll();
            list.append(*records);
            return;
        }
        default:
            writeScalar(field, toStored(f, value));
            return;
    }
}

// Nothing is converted between kinds: an Int64 value 3 given to a Double field is a mismatch, not
// 3.0. `std::monostate` fits only OptionalString and Link.
StoredValue Record::toStored(const Field& field, const FieldValue& value) {
    // The return type is there so that each case can end in `return mismatch()`.
    auto mismatch = [&]() -> StoredValue {
        fatal("Record: a value of the wrong kind for " + field.name() + " (" + fieldKindName(field.kind()) +
              ")");
    };
    switch (field.kind()) {
        case FieldKind::String:
            if (auto s = std::get_if<std::string>(&value)) {
                return *s;
            }
            return mismatch();
        case FieldKind::OptionalString:
            if (auto s = std::get_if<std::string>(&value)) {
                return *s;
            }
            if (std::holds_alternative<std::monostate>(value)) {
                return std::monostate{};
            }
            return mismatch();
        case FieldKind::Bool:
            if (auto b = std::get_if<bool>(&value)) {
                return *b;
            }
            return mismatch();
        case FieldKind::Int64:
            if (auto i = std::get_if<std::int64_t>(&value)) {
                return *i;
            }
            return mismatch();
        case FieldKind::Double:
        case FieldKind::Date:
            if (auto d = std::get_if<double>(&value)) {
                return *d;
            }
            return mismatch();
        case FieldKind::Link:
            if (std::holds_alternative<std::monostate>(value)) {
                return std::monostate{};
            }
            if (auto record = std::get_if<std::shared_ptr<Record>>(&value)) {
                auto data = dataOf(field, *record);
                return data ? StoredValue(std::move(data)) : StoredValue(std::monostate{});
            }
            return mismatch();
        case FieldKind::List:
            if (auto records = std::get_if<std::vector<std::shared_ptr<Record>>>(&value)) {
                RecordList list;
                for (const auto& record : *records) {
                    // Readers resolve each element and use its type without a null test, so a null
                    // must not get in. Order and duplicates are kept as given.
                    precondition(record != nullptr, "Record: a list cannot hold a null record");
                    list.push_back(dataOf(field, record));
                }
                return list;
            }
            return mismatch();
    }
    return mismatch();
}

// The reverse of `toStored`. A link without a target becomes `std::monostate`, while a list slot
// without a list becomes an empty vector, so callers can tell the two kinds apart.
FieldValue Record::toFieldValue(const Field& field, const StoredValue& value) {
    switch (field.kind()) {
        case FieldKind::Link: {
            auto link = std::get_if<std::shared_ptr<RecordData>>(&value);
            if (link == nullptr || !*link) {
                return std::monostate{};
            }
            const std::shared_ptr<RecordData>& target = resolveRecord(*link);
            return target->type->makeHandle(target);
        }
        case FieldKind::List: {
            std::vector<std::shared_ptr<Record>> records;
            if (auto list = std::get_if<RecordList>(&value)) {
                for (const auto& element : *list) {
                    const std::shared_ptr<RecordData>& target = resolveRecord(element);
                    records.push_back(target->type->makeHandle(target));
                }
            }
            return records;
        }
        default:
            break;
    }
    // Scalars pass through unchanged, `std::monostate` included. The visitor is compiled for every
    // alternative, so the state and list forms need a branch, although Link and List fields have
    // returned above.
    return std::visit(
        [](const auto& v) -> FieldValue {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, std::shared_ptr<RecordData>> || std::is_same_v<V, RecordList>) {
                return std::monostate{};
            } else {
                return v;
            }
        },
        value);
}

namespace {

// Links and elements are resolved, so the copy refers to the current states and not to ones merged
// since; the records themselves are not copied. A List slot must hold a `RecordList`, even an
// empty one, or `std::get` throws.
StoredValue copiedSlot(const Field& field, const StoredValue& value) {
    if (field.kind() == FieldKind::Link) {
        if (auto link = std::get_if<std::shared_ptr<RecordData>>(&value); link && *link) {
            return resolveRecord(*link);
        }
        return std::monostate{};
    }
    if (field.kind() == FieldKind::List) {
        RecordList copy;
        for (const auto& element : std::get<RecordList>(value)) {
            copy.push_back(resolveRecord(element));
        }
        return copy;
    }
    return value;
}

}  // namespace

// Takes over the primary key like any other field. With a source of (id, name, age) and a type of
// (id, age, note), id comes from slot 0, age from slot 2, and note keeps its default.
std::shared_ptr<RecordData> Record::copyFromRecord(const RecordType& type, const Record& source) {
    auto data = type.makeDefaultData();
    const RecordData& src = loadRecordValues(*source.data());
    for (std::size_t f = 0; f < type.fields().size(); ++f) {
        const Field& field = type.field(f);
        std::size_t from = f;
        // With the very same type object the indexes agree, so the lookup by name is skipped.
        if (src.type != &type) {
            auto index = src.type->fieldIndex(field.name());
            if (!index) {
                continue;
            }
            const Field& other = src.type->field(*index);
            // A field that shares only its name is passed over; its value could be a form that
            // this field's accessors cannot read.
            if (other.kind() != field.kind() || other.targetType() != field.targetType()) {
                continue;
            }
            from = *index;
        }
        data->values[f] = copiedSlot(field, src.values[from]);
    }
    return data;
}

// The slots are filled directly, without `writeScalar`, because the new state has no store to
// tell. That also lets the primary key be given here.
std::shared_ptr<RecordData> Record::copyFromMap(const RecordType& type, const FieldMap& fields) {
    auto data = type.makeDefaultData();
    for (const auto& [name, value] : fields) {
        auto index = type.fieldIndex(name);
        if (!index) {
            fatal("Record: " + type.name() + " has no field \"" + name + "\"");
        }
        data->values[*index] = toStored(type.field(*index), value);
    }
    return data;
}

std::shared_ptr<RecordData> Record::copyFromList(const RecordType& type,
                                                 const std::vector<FieldValue>& values) {
    // Checked before anything is made, so each index below is in range. Every default is then
    // overwritten, and a `std::monostate` for an optional text means none, not "keep the default".
    if (values.size() != type.fields().size()) {
        fatal("Record: " + type.name() + " takes " + std::to_string(type.fields().size()) + " values, not " +
              std::to_string(values.size()));
    }
    auto data = type.makeDefaultData();
    for (std::size_t f = 0; f < values.size(); ++f) {
        data->values[f] = toStored(type.field(f), values[f]);
    }
    return data;
}

}  // namespace pf
