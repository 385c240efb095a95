/*
 * Turns decimal and hexadecimal texts into numbers and doubles into texts. The two floating-point
 * readers share one scanner that decides how many characters form a plain decimal; only those
 * reach the C library, whose own grammar also takes hex, infinity and NaN. One reader accepts a
 * number followed by other text, the other demands that the scan covers everything. The integer
 * readers and the writer use the charconv functions, which ignore the locale. The only state kept
 * between calls is the C locale object.
 */
#include "platform/values/TextNumbers.hpp"

#include <locale.h>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "platform/runtime/Error.hpp"

namespace pf::text {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The length of the decimal number at the start of `text` (sign, digits with an optional
// '.', optional exponent), or 0 when there is none. An exponent marker without digits is
// not part of the number.
std::size_t decimalPrefixLength(std::string_view text) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        ++i;
    }
    // Digits on both sides of the '.' are counted together, so "5." and ".5" are numbers while "."
    // and "-" are not.
    std::size_t digits = 0;
    while (i < text.size() && isDigit(text[i])) {
        ++i;
        ++digits;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && isDigit(text[i])) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0) {
        return 0;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        // The exponent is scanned with its own index, and i follows only once a digit is found:
        // "1e+" gives 1, "1e+5x" gives 4.
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) {
            ++j;
        }
        if (j < text.size() && isDigit(text[j])) {
            while (j < text.size() && isDigit(text[j])) {
                ++j;
            }
            i = j;
        }
    }
    return i;
}

// The C locale, so that strtod reads '.' whatever the process locale says.
locale_t cLocale() {
    // Initialised once even when threads race here, and never freed because later calls return the
    // same object.
    static locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    if (!locale) {
        fatal("the C locale is unavailable");
    }
    return locale;
}

bool isSpaceOrNewline(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace

float floatValue(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size() && isSpaceOrNewline(text[start])) {
        ++start;
    }
    std::string_view rest = text.substr(start);
    // Cutting at the scanned length keeps strtof_l from reading further: "0x1F" is cut to "0" and
    // gives 0.
    std::size_t length = decimalPrefixLength(rest);
    if (length == 0) {
        return 0.0f;
    }
    // strtof rounds once from decimal to float and saturates to ±HUGE_VALF on overflow.
    std::string number(rest.substr(0, length));
    return strtof_l(number.c_str(), nullptr, cLocale());
}

std::optional<double> parseFiniteDouble(std::string_view text) {
    if (text.empty() || decimalPrefixLength(text) != text.size()) {
        return std::nullopt;
    }
    std::string number(text);
    double value = strtod_l(number.c_str(), nullptr, cLocale());
    // Overflow comes back as infinity and is refused; a value too small for a double is not an
    // error and gives zero or a subnormal.
    if (!std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::int64_t> parseInteger(std::string_view text) {
    // from_chars takes a '-' but no '+', so the '+' is removed by hand. Without the second test
    // "+-5" would then pass as -5.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') {
            return std::nullopt;
        }
    }
    if (text.empty() || (text.size() == 1 && text.front() == '-')) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Both tests are needed: "12x" converts without an error but stops early, while an overflowing
    // number is consumed whole and reports an error.
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::uint32_t> parseHexUInt32(std::string_view text) {
    if (text.empty()) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    // For an unsigned type from_chars takes no sign, and it knows no prefix: "0x10" stops after
    // the "0" and fails the end test.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

std::string shortestDouble(double value) {
    char buffer[64];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (error != std::errc()) {
        fatal("a double did not fit its text buffer");
    }
    std::string text(buffer, end);
    // 100 is written as "100" and becomes "100.0"; infinity and NaN get no suffix.
    if (std::isfinite(value) && text.find_first_of(".e") == std::string::npos) {
        text += ".0";
    }
    return text;
}

}  // namespace pf::text
