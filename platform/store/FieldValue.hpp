// The kinds of a record field and the values that travel through the generic accessors.
//
// `FieldValue` is what callers hand to and get from the by-name accessors, the copy
// initialisers and the change notifications: none, a boolean, an integer, a double (also a
// date, as seconds since 1970), a text, a linked record, or the records of a list.
// `StoredValue` is the form a record keeps in memory; links and list elements point at the
// shared record state rather than at a handle. Plain data, no thread affinity.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace pf {

class Record;
struct RecordData;

enum class FieldKind {
    String,          // text, never none
    OptionalString,  // text or none
    Bool,
    Int64,
    Double,
    Date,  // seconds since 1970 as a double
    Link,  // optional to-one link to a record of the target type
    List,  // ordered list of links to records of the target type
};

const char* fieldKindName(FieldKind kind);

using FieldValue = std::variant<std::monostate, bool, std::int64_t, double, std::string,
                                std::shared_ptr<Record>, std::vector<std::shared_ptr<Record>>>;

using RecordList = std::vector<std::shared_ptr<RecordData>>;
using StoredValue = std::variant<std::monostate, bool, std::int64_t, double, std::string,
                                 std::shared_ptr<RecordData>, RecordList>;

}  // namespace pf
