// Helpers on texts: host localisation, lengths and substrings in user-perceived characters,
// case conversions, searches, inline tags, hex colour texts, path texts, random texts and
// attributed texts with a highlighted match or bold markup.
//
// Texts are UTF-8. Lengths and offsets count user-perceived characters; ranges in attributed
// texts count UTF-16 units. Offsets outside the text are clamped, never read past. Each
// helper returns a new value. Stateless; any thread (the random texts draw from the current
// pf::RandomSource; `localized` reads the main bundle).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/geom/Geometry.hpp"
#include "platform/gfx/AttributedString.hpp"
#include "platform/gfx/UIFont.hpp"

namespace nk {

// String.length: the number of user-perceived characters.
std::int64_t length(std::string_view text);

// String.localized: the text of the key in the main bundle's default table (the key itself
// when missing), then every "%s" turned into "%@" and every "$s" into "$@".
std::string localized(std::string_view key);

// String.floatValue: the leading decimal number (leading white space skipped); 0 without one.
float floatValue(std::string_view text);

// The first character as a text; "" for "".
std::string firstCharacter(std::string_view text);
// The first character upper-cased (or lower-cased) followed by the rest; "" for "".
std::string stringWithFirstLetterUppercased(std::string_view text);
std::string stringWithFirstLetterLowercased(std::string_view text);
// "Hello_WORLD_foo" gives "helloWorldFoo": words between single underscores, the first in
// lower case, the others capitalised; "" when no word can be read.
std::string camelCasedString(std::string_view text);

// String.nkContains(_:): contains `other`, ignoring case and diacritics; false for "".
bool nkContains(std::string_view text, std::string_view other);
// Contains `other` literally; false for "".
bool containsCaseSensitive(std::string_view text, std::string_view other);

// The text from the character at `offset`; the first `offset` characters. Offsets are clamped
// to 0…length.
std::string substringFrom(std::string_view text, std::int64_t offset);
std::string substringTo(std::string_view text, std::int64_t offset);

// Every `newLineTag` turned into a line feed, then every key of `tags` (in the map's order)
// replaced by its value. Literal and case-sensitive.
std::string stringWithTag(std::string_view text, const std::map<std::string, std::string>& tags = {},
                          std::string_view newLineTag = "[br]");

// Whole-text checks of user input. The e-mail check accepts dot-separated atoms (letters of
// any script, digits and !#$%&'*+/=?^_`{|}~-) or a quoted local part, "@", then labels of
// letters of any script, digits and inner hyphens separated by dots, or a bracketed IPv4
// literal. A text too costly to check counts as invalid.
bool isValidEmailAddress(std::string_view text);
// An optional "+" and at least ten ASCII digits.
bool isValidPhoneNumber(std::string_view text);
// "0" and nine more digits.
bool isValidFrenchPhoneNumber(std::string_view text);
// "+" and exactly eleven digits (any country code).
bool isInternationalFrenchPhoneNumber(std::string_view text);
// An international number unchanged; a French national number as "+33" and its last nine
// digits; none for anything else.
std::optional<std::string> internationalizedFrenchPhoneNumber(std::string_view text);

// The value of a six-digit hex colour text: blanks and line breaks trimmed, upper-cased, one
// leading "#" dropped; exactly six characters left are scanned as hex (an optional "0X"
// prefix, up to the first non-hex character). 0 for anything else.
std::uint32_t convertHexStringToUInt32(std::string_view text);

// Path texts, slash-separated (see pf::text's path helpers).
std::string lastPathComponent(std::string_view path);
std::string pathExtension(std::string_view path);
std::string stringByDeletingLastPathComponent(std::string_view path);
std::string stringByDeletingPathExtension(std::string_view path);
std::vector<std::string> pathComponents(std::string_view path);
std::string stringByAppendingPathComponent(std::string_view path, std::string_view component);
std::optional<std::string> stringByAppendingPathExtension(std::string_view path, std::string_view ext);

// The text with `defaultAttributes` over all of it; the first match of `searchText` (ignoring
// case and diacritics) gets `highlightedAttributes` instead. An absent, empty or unmatched
// search gives the default attributes only.
pf::AttributedString highlightedAttributedString(std::string_view text,
                                                 const pf::TextAttributes& defaultAttributes,
                                                 const std::optional<std::string>& searchText,
                                                 const pf::TextAttributes& highlightedAttributes);

// The bold markup of the text applied: passages between "[b]" and "[/b]" in the bold system
// font, the rest in the system font, both of `size` points (or of the preferred size of
// `style`); the markers removed.
pf::AttributedString attributedWithBold(std::string_view text, pf::CGFloat size);
pf::AttributedString attributedWithBold(std::string_view text, pf::UIFont::TextStyle style);
// The bold markup of `format` applied as above, with `literal` in its one "%@" placeholder
// as it stands: markers in `literal` (text a user typed) are shown, never read, and it takes
// the attributes of the place it fills.
pf::AttributedString attributedWithBoldFormat(std::string_view format, std::string_view literal,
                                              pf::UIFont::TextStyle style);

// `length` UTF-16 units drawn uniformly from `letters`. A negative length or an empty alphabet
// (for a positive length) is a programming error.
std::string randomString(std::int64_t length, std::u16string_view letters);
// Over "abcdef0123456789", the 62 ASCII letters and digits, and the ten digits.
std::string randomHexStringWithLength(std::int64_t length);
std::string randomAlphaNumericStringWithLength(std::int64_t length);
std::string randomDigitStringWithLength(std::int64_t length);
// String.generateId(_:): over the 52 ASCII letters.
std::string generateId(std::int64_t length = 10);

}  // namespace nk
