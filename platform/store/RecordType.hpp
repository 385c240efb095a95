// A record type: a name, ordered fields, the primary key "id", the names of computed
// properties that are never stored, and how to make a handle of the record's class.
//
// Record classes declare their type once (a function-local static reference) with declare<T>(),
// which checks the names: a type or field name is a plain identifier, because it becomes a
// table or column name of the store file. Immutable; shared by every store. A declared type
// is never destroyed: a store still open as the process ends (one a service holds) reads and
// lets go of its records through their types while static objects are being torn down.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/store/Field.hpp"
#include "platform/store/RecordData.hpp"

namespace pf {

class RecordType {
public:
    using HandleFactory = std::function<std::shared_ptr<Record>(std::shared_ptr<RecordData>)>;

    // T is the record class; it has a constructor taking a RecordHandle.
    template <class T>
    static const RecordType& declare(std::string name, std::vector<Field> fields,
                                     std::vector<std::string> ignoredProperties = {}) {
        return *new RecordType(std::move(name), std::move(fields), std::move(ignoredProperties),
                               [](std::shared_ptr<RecordData> data) -> std::shared_ptr<Record> {
                                   return std::make_shared<T>(RecordHandle{std::move(data)});
                               });
    }

    RecordType(std::string name, std::vector<Field> fields, std::vector<std::string> ignoredProperties,
               HandleFactory factory);
    RecordType(const RecordType&) = delete;
    RecordType& operator=(const RecordType&) = delete;
    RecordType(RecordType&&) = default;

    const std::string& name() const { return m_name; }
    const std::vector<Field>& fields() const { return m_fields; }
    const Field& field(std::size_t index) const { return m_fields.at(index); }
    std::optional<std::size_t> fieldIndex(std::string_view name) const;
    // Index of "id".
    std::size_t primaryKeyIndex() const { return m_primaryKey; }
    static constexpr const char* kPrimaryKey = "id";
    const std::vector<std::string>& ignoredProperties() const { return m_ignored; }

    // A handle of the record's class on `data`.
    std::shared_ptr<Record> makeHandle(std::shared_ptr<RecordData> data) const;
    // A new unmanaged state with every field at its default.
    std::shared_ptr<RecordData> makeDefaultData() const;

    // A type or field name the store accepts: [A-Za-z][A-Za-z0-9_]*, at most 64 characters.
    static bool isPlainIdentifier(std::string_view name);

private:
    std::string m_name;
    std::vector<Field> m_fields;
    std::vector<std::string> m_ignored;
    std::size_t m_primaryKey = 0;
    HandleFactory m_factory;
};

}  // namespace pf
