/*
 * Forwards the emoji tests to the platform's text helpers; glyphCount and isSingleEmoji also
 * depend on the text metrics current at the call.
 */
#include "Merrow/chatinputs/EmojiHelpers.hpp"

#include "platform/gfx/AttributedString.hpp"
#include "platform/gfx/TextMetrics.hpp"
#include "platform/values/Text.hpp"

namespace ov {

bool isEmoji(char32_t scalar) {
    return pf::text::isEmojiScalar(scalar);
}

bool isZeroWidthJoiner(char32_t scalar) {
    return pf::text::isZeroWidthJoiner(scalar);
}

bool containsOnlyEmoji(std::string_view text) {
    return pf::text::containsOnlyEmoji(text);
}

bool containsEmoji(std::string_view text) {
    return pf::text::containsEmoji(text);
}

std::int64_t glyphCount(std::string_view text) {
    return pf::TextMetrics::current()->glyphCount(pf::AttributedString(text));
}

bool isSingleEmoji(std::string_view text) {
    // "a" passes the glyph count but fails the emoji test; an empty text has no emoji and fails
    // too.
    return glyphCount(text) == 1 && containsEmoji(text);
}

}  // namespace ov
