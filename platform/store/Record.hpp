// Base of every record class: a typed handle on a record's state.
//
// A record is unmanaged until it is added to a store, then managed: the store owns its
// state and keeps one per (type, id), so every handle on it sees every write. Writing a
// managed record needs the store's write transaction; doing it outside one is a programming
// error, as is writing a deleted record. After deletion a record is invalidated; reads then
// give its last values. Every way of making a record applies the type's defaults first.
//
// A record class derives from Record, declares its type in a static `declaredType()` and
// has two constructors: a public default one (a new unmanaged record with its defaults) and
// one taking a RecordHandle (used by the store and by copies). Handles are held by
// std::shared_ptr; a handle is cheap and carries no state of its own. Main thread (the
// store's thread) only.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/store/FieldValue.hpp"
#include "platform/store/RecordData.hpp"
#include "platform/store/RecordType.hpp"

namespace pf {

class AnyList;
template <class T>
class List;
class Store;

using FieldMap = std::map<std::string, FieldValue, std::less<>>;

class Record {
public:
    explicit Record(RecordHandle handle);
    // Every handle counts on its state (RecordData::handles): a stored record keeps its values
    // in memory while a handle is on it.
    Record(const Record& other);
    Record& operator=(const Record& other);
    virtual ~Record();

    const RecordType& recordType() const { return *data()->type; }
    // A record opened hollow is read first, so that one whose row is gone from the file
    // counts as deleted.
    bool isManaged() const { return state() == RecordData::State::Managed; }
    bool isInvalidated() const;
    // The store that holds the record; null while unmanaged or invalidated.
    Store* store() const { return isManaged() ? data()->store : nullptr; }
    // True when both handles stand for the same record state.
    bool isSameObject(const Record& other) const { return data() == other.data(); }
    const std::string& primaryKey() const { return stringField(recordType().primaryKeyIndex()); }

    // ---- typed access by field index; the kind must match the declaration ----
    const std::string& stringField(std::size_t field) const;
    std::optional<std::string> optionalStringField(std::size_t field) const;
    bool boolField(std::size_t field) const;
    std::int64_t int64Field(std::size_t field) const;
    double doubleField(std::size_t field) const;
    double dateField(std::size_t field) const;  // seconds since 1970
    std::shared_ptr<Record> linkField(std::size_t field) const;
    template <class T>
    std::shared_ptr<T> linkFieldAs(std::size_t field) const {
        return std::static_pointer_cast<T>(linkField(field));
    }
    AnyList listField(std::size_t field) const;
    template <class T>
    List<T> listFieldAs(std::size_t field) const;

    void setStringField(std::size_t field, std::string value);
    void setOptionalStringField(std::size_t field, std::optional<std::string> value);
    void setBoolField(std::size_t field, bool value);
    void setInt64Field(std::size_t field, std::int64_t value);
    void setDoubleField(std::size_t field, double value);
    void setDateField(std::size_t field, double secondsSince1970);
    // Links `target` (or none). On a managed record an unmanaged target is added to the
    // store with it; when its primary key is stored already, the write fails (see Store::add).
    void setLinkField(std::size_t field, const std::shared_ptr<Record>& target);

    // The bytes of the record's stored values: a text by its length (none: 0), a number or a
    // date 8, a boolean 1, a link by its target's id. A list is rows of its own and counts in
    // none of its owner's bytes.
    std::size_t storedBytes() const;
    static std::size_t storedBytes(const RecordType& type, const std::vector<StoredValue>& values);

    // ---- access by field name (programming error for an unknown name or a wrong kind) ----
    FieldValue value(std::string_view name) const;
    void setValue(std::string_view name, const FieldValue& value);
    FieldValue valueAt(std::size_t field) const;
    void setValueAt(std::size_t field, const FieldValue& value);

    // ---- unmanaged shallow copies (defaults first, then the given values) ----
    // From a record: every field of T that `source`'s type has with the same name and kind.
    // Links and list elements keep pointing at the same, possibly managed, records.
    template <class T>
    static std::shared_ptr<T> initCopy(const Record& source) {
        return std::make_shared<T>(RecordHandle{copyFromRecord(T::declaredType(), source)});
    }
    // From field names to values; names not given keep their defaults.
    template <class T>
    static std::shared_ptr<T> initCopy(const FieldMap& fields) {
        return std::make_shared<T>(RecordHandle{copyFromMap(T::declaredType(), fields)});
    }
    // From one value per field, in declaration order.
    template <class T>
    static std::shared_ptr<T> initCopy(const std::vector<FieldValue>& values) {
        return std::make_shared<T>(RecordHandle{copyFromList(T::declaredType(), values)});
    }

    // The record's current state (after a merge into a stored record, the stored one).
    const std::shared_ptr<RecordData>& data() const { return resolveRecord(m_data); }

    // Conversions between the two value forms; programming error when `value` does not fit
    // the field.
    static StoredValue toStored(const Field& field, const FieldValue& value);
    static FieldValue toFieldValue(const Field& field, const StoredValue& value);

protected:
    // A new unmanaged record of `type` with every default.
    explicit Record(const RecordType& type);

private:
    static std::shared_ptr<RecordData> copyFromRecord(const RecordType& type, const Record& source);
    static std::shared_ptr<RecordData> copyFromMap(const RecordType& type, const FieldMap& fields);
    static std::shared_ptr<RecordData> copyFromList(const RecordType& type,
                                                    const std::vector<FieldValue>& values);

    const Field& checkedField(std::size_t field, FieldKind kind) const;
    RecordData::State state() const { return loadRecordValues(*data()).state; }
    // The record's values, read from its store's file first when it is hollow.
    const std::vector<StoredValue>& loadedValues() const;
    void writeScalar(std::size_t field, StoredValue value);

    std::shared_ptr<RecordData> m_data;
};

}  // namespace pf

#include "platform/store/List.hpp"

namespace pf {

template <class T>
List<T> Record::listFieldAs(std::size_t field) const {
    return List<T>(listField(field));
}

}  // namespace pf
