/*
 * Checks a list of record types when the schema is built, then resolves types to positions in that
 * list. The constructor claims the table names and verifies relation targets, so targetOf can
 * count on finding the target of a listed type's relation.
 */
#include "platform/store/Schema.hpp"

#include <set>

#include "platform/runtime/Error.hpp"

namespace pf {

Schema::Schema(std::vector<const RecordType*> types) : m_types(std::move(types)) {
    // Type names all go in during the first pass, so a list table is compared with every one of
    // them wherever it stands. Type "A_b" collides with list field "b" of type "A", as both give
    // "A_b".
    std::set<std::string> tables;
    for (const RecordType* type : m_types) {
        precondition(type != nullptr, "Schema: a record type is null");
        if (!tables.insert(type->name()).second) {
            fatal("Schema: table name \"" + type->name() + "\" is used twice");
        }
    }
    for (const RecordType* type : m_types) {
        for (const Field& f : type->fields()) {
            if (!f.isRelation()) {
                continue;
            }
            if (!indexOf(f.targetType())) {
                fatal("Schema: " + type->name() + "." + f.name() + " targets \"" + f.targetType() +
                      "\", which is not in the schema");
            }
            if (f.kind() == FieldKind::List && !tables.insert(type->name() + "_" + f.name()).second) {
                fatal("Schema: table name \"" + type->name() + "_" + f.name() + "\" is used twice");
            }
        }
    }
}

// Compares addresses, so a separate RecordType object with an equal name is not found here, though
// the overload taking a name would match it.
std::optional<std::size_t> Schema::indexOf(const RecordType& type) const {
    for (std::size_t i = 0; i < m_types.size(); ++i) {
        if (m_types[i] == &type) {
            return i;
        }
    }
    return std::nullopt;
}

std::optional<std::size_t> Schema::indexOf(std::string_view name) const {
    for (std::size_t i = 0; i < m_types.size(); ++i) {
        if (m_types[i]->name() == name) {
            return i;
        }
    }
    return std::nullopt;
}

const RecordType& Schema::targetOf(const RecordType& type, std::size_t field) const {
    auto index = indexOf(type.field(field).targetType());
    precondition(index.has_value(), "Schema::targetOf: unknown target type");
    return *m_types[*index];
}

}  // namespace pf
