// Reading UTF-8 one character at a time, and comparing UTF-16 texts. The check of a whole text
// is isValidUtf8 (Json.hpp).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pf {

// The length in bytes (1 to 4) of the valid UTF-8 sequence that starts at byte `at` of `text`,
// or 0 when the bytes there are not one (no overlongs, surrogates or code points above
// U+10FFFF). `at` must lie within the text.
std::size_t utf8SequenceLength(std::string_view text, std::size_t at);

// Whether `a` and `b` hold the same UTF-16 units, compared as bytes: a text of a million
// characters is compared at every layout pass, and a build without optimisations compares
// strings a unit at a time through calls.
bool sameUtf16(const std::u16string& a, const std::u16string& b);

}  // namespace pf
