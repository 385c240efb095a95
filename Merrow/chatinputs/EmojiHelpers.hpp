// The emoji tests of the chat's text bar, on single code points and on texts (UTF-8). The
// emoji text view enlarges its font from containsOnlyEmoji alone; the others are offered
// beside it. Stateless; main thread for glyphCount (it asks the installed text metrics).
#pragma once

#include <cstdint>
#include <string_view>

namespace ov {

// The code point lies in one of U+1F600–1F64F, 1F300–1F5FF, 1F680–1F6FF, 1F1E6–1F1FF,
// 2600–26FF, 2700–27BF, FE00–FE0F, 1F900–1F9FF or 20D0–20FF.
bool isEmoji(char32_t scalar);
// The code point is U+200D.
bool isZeroWidthJoiner(char32_t scalar);
// Not empty, and every code point is an emoji or a zero-width joiner.
bool containsOnlyEmoji(std::string_view text);
// At least one code point is an emoji.
bool containsEmoji(std::string_view text);
// The number of glyphs of one line made of the plain text, as the text metrics shape it.
std::int64_t glyphCount(std::string_view text);
// One glyph, and an emoji among its code points.
bool isSingleEmoji(std::string_view text);

}  // namespace ov
