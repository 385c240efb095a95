// Conversions between the UTF-8 texts of the public API and ICU's UTF-16 strings.
//
// Invalid UTF-8 turns into U+FFFD, one per maximal invalid subsequence, so every function
// that counts UTF-16 units sees a well-formed text. Stateless; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <unicode/unistr.h>

#include "platform/runtime/Error.hpp"

namespace pf::utf16 {

inline icu::UnicodeString fromUtf8(std::string_view text) {
    precondition(text.size() <= static_cast<std::size_t>(INT32_MAX), "text longer than 2 GiB");
    return icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
}

inline std::string toUtf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// The number of UTF-16 units of a UTF-8 text.
inline std::int64_t length(std::string_view text) {
    return fromUtf8(text).length();
}

}  // namespace pf::utf16
