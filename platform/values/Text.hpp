// Unicode text helpers: user-perceived characters, case, literal search, trims, canonical
// ordering and the emoji tests.
//
// Texts are UTF-8 at this API. Wherever a position or a range is counted it is in UTF-16 code
// units (`pf::Range`), the way the platform's string APIs count; lengths and offsets in
// "characters" are extended grapheme clusters. Literal operations (contains, replace, split,
// components) compare code points exactly: no case folding, no normalisation. Invalid UTF-8
// reads as U+FFFD wherever characters are counted or converted.
//
// Stateless free functions; any thread may call them.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/values/Range.hpp"

namespace pf::text {

enum class SearchDirection { Forward, Backward };

// --- Units and characters -------------------------------------------------------------------

// The number of UTF-16 code units of the text.
std::int64_t utf16Length(std::string_view text);

// The text with each invalid UTF-8 sequence (a maximal ill-formed subsequence) replaced by
// U+FFFD, as a text field shows it; valid text comes back as it is.
std::string validUtf8(std::string_view text);

// The number of user-perceived characters (extended grapheme clusters): a ZWJ family, a flag
// or an emoji with a skin tone counts one.
std::int64_t graphemeCount(std::string_view text);

// The first `count` characters. A count beyond the text gives the whole text; a negative
// count gives "".
std::string graphemePrefix(std::string_view text, std::int64_t count);

// The text from the character at `offset` to its end; an offset beyond the text gives "",
// a negative offset the whole text.
std::string graphemeSuffixFrom(std::string_view text, std::int64_t offset);

// Up to `count` characters from the character at `offset`, clamped to the text.
std::string graphemeSubstring(std::string_view text, std::int64_t offset, std::int64_t count);

// --- Case -----------------------------------------------------------------------------------

// Full case mapping in the root locale: "ß" upper-cases to "SS".
std::string uppercased(std::string_view text);
std::string lowercased(std::string_view text);
// Each word's first letter in title case and the rest in lower case (root locale, word breaks).
std::string titlecased(std::string_view text);

// --- Literal search -------------------------------------------------------------------------

// True when `needle` occurs in the text. An empty needle is never found.
bool contains(std::string_view text, std::string_view needle);

// The UTF-16 range of the first (or, backwards, the last) occurrence of `needle`;
// `Range::notFound()` when absent or when the needle is empty.
Range rangeOf(std::string_view text, std::string_view needle,
              SearchDirection direction = SearchDirection::Forward);

// Every occurrence of `target`, left to right and not overlapping, replaced by `replacement`.
// An empty target leaves the text unchanged.
std::string replacingOccurrences(std::string_view text, std::string_view target,
                                 std::string_view replacement);

// The pieces between the separators, empty pieces included: "a,,b" gives "a", "", "b" and
// "" gives one empty piece. An empty separator gives the whole text as the only piece.
std::vector<std::string> components(std::string_view text, std::string_view separator);

// The non-empty pieces between the separators.
std::vector<std::string> split(std::string_view text, std::string_view separator);

// --- Direction -------------------------------------------------------------------------------

// Whether `c` is a strong right-to-left character (Hebrew, Arabic…: true) or a strong
// left-to-right one (false); none for a weak or neutral character (digits, punctuation, spaces).
std::optional<bool> strongDirectionIsRightToLeft(char32_t c);

// --- Trims ----------------------------------------------------------------------------------

// Space separators (Zs) and the tab.
bool isWhitespace(char32_t c);
// isWhitespace, plus U+000A to U+000D, U+0085, and the line and paragraph separators.
bool isWhitespaceOrNewline(char32_t c);

// The text without leading and trailing white space and line breaks.
std::string trimmingWhitespaceAndNewlines(std::string_view text);
// The text without leading and trailing spaces (Zs) and tabs; line breaks stay.
std::string trimmingWhitespace(std::string_view text);

// --- Ordering -------------------------------------------------------------------------------

// Compares the NFC forms of the two texts code point by code point, so canonically
// equivalent texts ("é" precomposed and "e" + U+0301) are equivalent.
std::weak_ordering compareCanonical(std::string_view a, std::string_view b);
bool canonicallyEqual(std::string_view a, std::string_view b);

// --- Emoji ----------------------------------------------------------------------------------

// True for code points in the emoji blocks the chat recognises: U+1F600–1F64F, 1F300–1F5FF,
// 1F680–1F6FF, 1F1E6–1F1FF, 2600–26FF, 2700–27BF, FE00–FE0F, 1F900–1F9FF, 20D0–20FF.
bool isEmojiScalar(char32_t c);
bool isZeroWidthJoiner(char32_t c);
// The text is not empty and every code point is an emoji scalar or a zero-width joiner.
bool containsOnlyEmoji(std::string_view text);
// At least one code point is an emoji scalar.
bool containsEmoji(std::string_view text);
// The number of glyphs a line of the text would show. Without a shaping engine this counts
// user-perceived characters, which is what an emoji font draws for sequences and flags.
std::int64_t approximateGlyphCount(std::string_view text);

}  // namespace pf::text
