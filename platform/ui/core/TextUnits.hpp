// UTF-16 helpers of the text inputs: conversions from and to the UTF-8 texts of the API, and
// the character boundary that a backspace deletes to. Stateless; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/values/Range.hpp"

namespace pf::textunits {

// Invalid UTF-8 becomes U+FFFD.
std::u16string toUtf16(std::string_view text);
std::string toUtf8(const std::u16string& text);
// The start of the user-perceived character that ends at `offset` (0 at the start).
std::int64_t previousCharacterBoundary(const std::u16string& text, std::int64_t offset);
// What a backspace deletes: a non-empty `selection` itself, else the user-perceived
// character before the caret; none with the caret at the start.
std::optional<Range> backspaceRange(const std::u16string& text, Range selection);
// Whether `offset` falls between the two halves of a surrogate pair.
bool splitsSurrogatePair(const std::u16string& text, std::int64_t offset);

}  // namespace pf::textunits
