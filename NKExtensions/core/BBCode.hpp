// Bold markup: "[b]" … "[/b]" pairs turned into an attributed text with the markers removed.
//
// The parser collects the tagged passages with a scanner that ignores case ("[B]" opens like
// "[b]"), then strips every exact (case-sensitive) marker from the text. Each passage's range
// is where that passage stands in the stripped text, counted in UTF-16 units; a passage that
// does not stand there unchanged (it held a nested opening marker, which was stripped) gives
// no range. Stateless; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/AttributedString.hpp"
#include "platform/values/Range.hpp"
#include "platform/values/Scanner.hpp"

enum class BBCodeTag { Bold };

namespace nk {

// BBCodeTag.rawValue: "b" for Bold.
std::string rawValue(BBCodeTag tag);
// BBCodeTag(rawValue:): exactly "b" gives Bold (case-sensitive); anything else none.
std::optional<BBCodeTag> bbCodeTagFromRawValue(std::string_view rawValue);

// String.parseBBCode(_:): strips the markers of `tag` from `text` and returns the ranges of the
// tagged passages in text order. When `text` lacks the opening or the closing marker it is
// left unchanged and no range is returned.
std::vector<pf::Range> parseBBCode(std::string& text, std::string_view tag);

// Moves the scanner up to the next opening marker of `tag` and consumes it; false at the end.
bool scanBBCodeOpeningTag(pf::Scanner& scanner, std::string_view tag);
// Collects the text up to the next closing marker and consumes the marker; none when no
// closing marker follows or the passage is empty.
std::optional<std::string> scanBBCodeClosingTag(pf::Scanner& scanner, std::string_view tag);

// NSMutableAttributedString(string:bbcodeTag:defaultAttributes:tagAttributes:): the stripped
// text with `defaultAttributes` over all of it and `tagAttributes` added (new values winning)
// over each passage.
pf::AttributedString initWithString(std::string_view string, BBCodeTag bbcodeTag,
                                    const pf::TextAttributes& defaultAttributes,
                                    const pf::TextAttributes& tagAttributes);

}  // namespace nk
