// Reading numbers from texts and writing doubles as texts, without any locale.
//
// Stateless free functions; any thread may call them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pf::text {

// The leading decimal number of the text, the way the platform's `floatValue` reads it:
// leading white space and line breaks skipped, then an optional sign, digits with an optional
// '.', and an optional exponent; whatever follows is ignored. 0 when the text does not begin
// with a number; ±infinity when the number is too large for a float. No hex, "inf" or "nan".
float floatValue(std::string_view text);

// The whole text as a finite decimal double: optional sign, digits with an optional '.', an
// optional exponent. None for anything else, including white space, hex, "inf", "nan" and
// values too large for a double.
std::optional<double> parseFiniteDouble(std::string_view text);

// The whole text as a 64-bit integer: an optional '+' or '-' and decimal digits, nothing else.
// None on overflow.
std::optional<std::int64_t> parseInteger(std::string_view text);

// The whole text as hexadecimal digits (either case, no prefix, no sign) that fit 32 bits.
std::optional<std::uint32_t> parseHexUInt32(std::string_view text);

// The shortest text that reads back as the same double, with ".0" added when it would
// otherwise look like an integer: 1 gives "1.0", 0.1 gives "0.1", 1e+20 stays as it is.
std::string shortestDouble(double value);

}  // namespace pf::text
