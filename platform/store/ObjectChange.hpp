// What an object observer is told.
//
// `Change` lists the fields written since the previous call, each with the value it had
// before the first of those writes and the value it has now. A link or list field through
// which a deep change arrived (a change of a record it reaches) is listed too; a list field
// carries no values. `Deleted` comes once, when the record is deleted, and ends the
// observation. `Error` ends it as well.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/Error.hpp"
#include "platform/store/FieldValue.hpp"

namespace pf {

struct PropertyChange {
    std::string name;
    FieldValue oldValue;
    FieldValue newValue;
};

struct ObjectChange {
    enum class Kind { Change, Deleted, Error };

    Kind kind = Kind::Change;
    std::vector<PropertyChange> properties;
    std::optional<pf::Error> error;
};

using ObjectHandler = std::function<void(const ObjectChange&)>;

}  // namespace pf
