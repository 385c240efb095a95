// The ordered list of record types a store holds.
//
// Every link and list of a listed type must target a listed type, and every table name the
// store derives (one per type, one per list field, "<Type>_<field>") must be distinct. The
// types are declared by the layer above; a schema only refers to them. Immutable.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "platform/store/RecordType.hpp"

namespace pf {

class Schema {
public:
    explicit Schema(std::vector<const RecordType*> types);

    const std::vector<const RecordType*>& types() const { return m_types; }
    std::optional<std::size_t> indexOf(const RecordType& type) const;
    std::optional<std::size_t> indexOf(std::string_view name) const;
    // The type a link or list field of `type` points at.
    const RecordType& targetOf(const RecordType& type, std::size_t field) const;

private:
    std::vector<const RecordType*> m_types;
};

}  // namespace pf
