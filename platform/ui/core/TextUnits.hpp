// UTF-16 helpers of the text inputs: conversions from and to the UTF-8 texts of the API, the
// character boundaries that Backspace, Delete and the arrow keys go to, and the direction of
// the paragraph a caret is in. Each looks only at the text around the offset it is given, so
// a key costs the same in a long text as in a short one. Stateless; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/values/Range.hpp"

namespace pf::textunits {

// Invalid UTF-8 becomes U+FFFD.
std::u16string toUtf16(std::string_view text);
std::string toUtf8(const std::u16string& text);
// The start of the user-perceived character that ends at `offset` (0 at the start).
std::int64_t previousCharacterBoundary(const std::u16string& text, std::int64_t offset);
// The end of the user-perceived character that starts at `offset` (the text's length at the end).
std::int64_t nextCharacterBoundary(const std::u16string& text, std::int64_t offset);
// The UTF-16 offsets at which the user-perceived characters of `text` start, in order (none
// for the empty text): one pass of one break iterator over the text.
std::vector<std::int64_t> characterStarts(const std::u16string& text);
// Brings `starts`, the character starts of a text, up to date once `range` of that text was
// replaced by `insertedLength` UTF-16 units, giving `text`. Only the characters around the
// change are read again: those from two characters before it to the first character start
// after it that the old and the new text share (further, only where the change turns the
// pairing of a run of flags), and the starts after that move by the change in length.
void updateCharacterStarts(std::vector<std::int64_t>& starts, const std::u16string& text, Range range,
                           std::int64_t insertedLength);
// What a backspace deletes: a non-empty `selection` itself, else the user-perceived
// character before the caret; none with the caret at the start.
std::optional<Range> backspaceRange(const std::u16string& text, Range selection);
// What Delete deletes: a non-empty `selection` itself, else the user-perceived character after
// the caret; none with the caret at the end.
std::optional<Range> deleteForwardRange(const std::u16string& text, Range selection);
// Whether the paragraph holding `offset` reads right to left: its first strong character is
// of a right-to-left script (a paragraph without one reads left to right).
bool paragraphIsRightToLeft(const std::u16string& text, std::int64_t offset);
// Whether `offset` falls between the two halves of a surrogate pair.
bool splitsSurrogatePair(const std::u16string& text, std::int64_t offset);

}  // namespace pf::textunits
