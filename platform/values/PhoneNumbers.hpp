// The phone-number parser, over libphonenumber's metadata.
//
// `parse` accepts a number only when it is valid for its country and of a known type
// (mobile, fixed line, toll-free…); punctuation and spaces between the digits are allowed.
// Region codes are two-letter ISO codes ("FR"); a number written without "+" and country
// code is read in the given region. Callers choose the region and its fallback.
//
// Stateless; any thread may call it (libphonenumber's metadata is shared and read-only).
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "platform/values/PhoneNumber.hpp"

namespace pf {

class PhoneNumbers {
public:
    // Longest text, in UTF-8 bytes, that is read as a phone number: the input limit of the
    // phone-number library's own rules. A number has at most 15 digits, so this leaves room for
    // punctuation, full-width digits and an extension, while the parser's and the as-you-type
    // formatter's work, which grows with the square of the text, stays small. Longer text is
    // refused before any parsing or formatting.
    static constexpr std::size_t kMaxTextLength = 250;

    // The number the text holds, or none when it is longer than kMaxTextLength, does not parse
    // or is not a valid number of a known type.
    static std::optional<PhoneNumber> parse(std::string_view text, std::string_view region);

    static bool isValid(std::string_view text, std::string_view region) {
        return parse(text, region).has_value();
    }
};

}  // namespace pf
