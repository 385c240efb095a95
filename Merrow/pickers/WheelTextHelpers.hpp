// Reading the plain decimal texts that the chat's wheel keyboards put into their selections.
// Stateless; any thread.
#pragma once

#include <cstdint>
#include <string>

namespace ov::wheel {

// The text as a plain decimal integer ("-20", "1500"); 0 when it is anything else (a fraction,
// blanks, grouping separators, a value beyond 64 bits, the empty text).
std::int64_t readInteger(const std::string& text);

}  // namespace ov::wheel
