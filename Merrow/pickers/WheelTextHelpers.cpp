/*
 * Turns a text into an integer with std::from_chars, which ignores the locale.
 */
#include "Merrow/pickers/WheelTextHelpers.hpp"

#include <charconv>
#include <system_error>

namespace ov::wheel {

std::int64_t readInteger(const std::string& text) {
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // "12.5" stops at the point, before end, and gives 0.
    return ec == std::errc() && ptr == end ? value : 0;
}

}  // namespace ov::wheel
