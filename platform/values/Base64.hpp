// Base64 (RFC 4648, standard alphabet with '=' padding) for Data.
//
// Encoding writes one line, or lines of 64 characters joined by CR LF (no line ending after
// the last line), the form stored pictures use. Decoding skips every character outside the
// alphabet, so line breaks and blanks of a stored text do not matter; what remains must be
// whole groups of four characters with padding only at the end.
//
// Stateless; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/values/Data.hpp"

namespace pf {

class Base64 {
public:
    enum class Lines { Single, Wrap64 };

    static std::string encode(const Data& data, Lines lines = Lines::Single);
    // None when the characters of the alphabet do not form valid base64: a group cut short,
    // padding in the middle, or more than two padding characters.
    static std::optional<Data> decode(std::string_view text);
};

}  // namespace pf
