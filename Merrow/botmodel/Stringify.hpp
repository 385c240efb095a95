// Compact JSON text of a dictionary: how the bot context, the contents of bot messages and
// the values of options are stored in records.
#pragma once

#include <optional>
#include <string>

#include "platform/runtime/Value.hpp"

namespace ov {

// The dictionary as one JSON object, without white space ({"value":1}); none when it holds
// something with no JSON form (a host object, a number that is not finite, invalid UTF-8).
std::optional<std::string> stringify(const pf::Object& dictionary);

}  // namespace ov
