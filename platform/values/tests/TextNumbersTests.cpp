/*
 * Contrasts lenient and strict reading of numbers from text. floatValue takes whatever number the
 * text starts with and falls back to 0, whereas the parse functions demand that the entire text be
 * one number and otherwise return nothing. shortestDouble goes the other way, and its output is
 * fed back through parseFiniteDouble to show that no precision is lost.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "platform/values/TextNumbers.hpp"

namespace pf::text {
namespace {

TEST(TextNumbers, floatValueReadsTheLeadingNumber) {
    struct Case {
        std::string text;
        float value;
    };
    // Leading blanks are skipped and reading stops at the first character that cannot continue the
    // number. An exponent without digits is left out, so "1e" is 1. Hexadecimal is not understood,
    // so "0x1A" stops after its zero, and names such as "inf" count as no number.
    const std::vector<Case> cases = {
        {"3.5", 3.5f},    {"  \n\t-2.25kg", -2.25f},
        {"+7", 7.0f},     {".5", 0.5f},
        {"5.", 5.0f},     {"1e3", 1000.0f},
        {"1e", 1.0f},     {"2E-1x", 0.2f},
        {"12abc", 12.0f}, {"abc", 0.0f},
        {"", 0.0f},       {".", 0.0f},
        {"-", 0.0f},      {"0x1A", 0.0f},
        {"inf", 0.0f},    {"nan", 0.0f},
        {"1,5", 1.0f},    {"1e-60", 0.0f},
        {"0.1", 0.1f},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(floatValue(c.text), c.value) << c.text;
    }
    // Too large a number becomes infinity with its sign, while too small a one, like 1e-60 above,
    // becomes 0.
    EXPECT_EQ(floatValue("1e60"), std::numeric_limits<float>::infinity());
    EXPECT_EQ(floatValue("-1e60"), -std::numeric_limits<float>::infinity());
}

TEST(TextNumbers, parseFiniteDoubleTakesOnlyWholeDecimalTexts) {
    struct Case {
        std::string text;
        std::optional<double> value;
    };
    // The two ends of the range differ: 1e-400 is too small and reads as 0, but 1e400 has no
    // finite value and is refused. Blanks are not trimmed, and a second sign is an error.
    const std::vector<Case> cases = {
        {"1.5", 1.5},
        {"-0.25", -0.25},
        {"+3", 3.0},
        {"1e3", 1000.0},
        {".5", 0.5},
        {"5.", 5.0},
        {"1e-400", 0.0},
        {"0", 0.0},
        {"", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"1e", std::nullopt},
        {"1.5x", std::nullopt},
        {"0x10", std::nullopt},
        {"inf", std::nullopt},
        {"-infinity", std::nullopt},
        {"nan", std::nullopt},
        {"1e400", std::nullopt},
        {"1,5", std::nullopt},
        {"+-1", std::nullopt},
        {".", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseFiniteDouble(c.text), c.value) << c.text;
    }
}

TEST(TextNumbers, parseIntegerTakesOnlyWholeIntegerTexts) {
    struct Case {
        std::string text;
        std::optional<std::int64_t> value;
    };
    // Both limits of 64 bits are accepted, and one past the maximum is refused rather than wrapped
    // or clamped. Leading zeros do not switch to octal, so "007" is 7.
    const std::vector<Case> cases = {
        {"42", 42},
        {"+42", 42},
        {"-42", -42},
        {"007", 7},
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
        {"9223372036854775808", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"+-1", std::nullopt},
        {"--1", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"1.0", std::nullopt},
        {"1e2", std::nullopt},
        {"12abc", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseInteger(c.text), c.value) << c.text;
    }
}

TEST(TextNumbers, parseHexUInt32TakesOnlyWholeHexTexts) {
    EXPECT_EQ(parseHexUInt32("ff8000"), 0xFF8000u);
    EXPECT_EQ(parseHexUInt32("FFFFFFFF"), 0xFFFFFFFFu);
    // This is 2^32, one more than 32 bits can hold; it gives no value instead of being cut down.
    EXPECT_EQ(parseHexUInt32("100000000"), std::nullopt);
    EXPECT_EQ(parseHexUInt32("0x10"), std::nullopt);
    EXPECT_EQ(parseHexUInt32("-1"), std::nullopt);
    EXPECT_EQ(parseHexUInt32("fg"), std::nullopt);
    EXPECT_EQ(parseHexUInt32(""), std::nullopt);
}

TEST(TextNumbers, shortestDoubleRoundTripsWithAFraction) {
    struct Case {
        double value;
        std::string text;
    };
    // A whole number gets ".0" so that it still looks like a floating-point value, but exponent
    // notation is left as it is: 1e+20. Otherwise the fewest digits that read back to the same
    // double are used.
    const std::vector<Case> cases = {
        {1.0, "1.0"},        {0.1, "0.1"}, {1.5, "1.5"},    {-2.0, "-2.0"},
        {1500.0, "1500.0"},  {0.0, "0.0"}, {1e20, "1e+20"}, {1.0 / 3.0, "0.3333333333333333"},
        {2.5e-7, "2.5e-07"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shortestDouble(c.value), c.text) << c.text;
    }
    // The list includes the smallest positive double and the largest finite one, where rounding in
    // either direction would be most likely to show.
    for (double value : {0.1, 1.0 / 3.0, 123456.789, 5e-324, 1.7976931348623157e308}) {
        EXPECT_EQ(parseFiniteDouble(shortestDouble(value)), value);
    }
}

}  // namespace
}  // namespace pf::text
