/*
 * Exercises Scanner, which reads a text from left to right and keeps its position between calls. A
 * scan first passes over the characters in its skip set, then either returns the text or number it
 * read and moves on, or returns nothing and stays where it was. Most tests therefore check the
 * location along with the result, and their steps depend on the ones before.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/Error.hpp"
#include "platform/values/Scanner.hpp"
#include "platform/values/Text.hpp"

namespace pf {
namespace {

TEST(Scanner, scanUpToReadsToTheStringOrTheEnd) {
    Scanner scanner("  Hello_WORLD__foo");
    EXPECT_EQ(scanner.scanUpTo("_"), "Hello");
    // Two skipped blanks and five letters make 7. The stop string is not consumed, so scanning up
    // to it again gives nothing rather than an empty string.
    EXPECT_EQ(scanner.location(), 7);
    EXPECT_EQ(scanner.scanUpTo("_"), std::nullopt);  // the text continues with "_"
    EXPECT_EQ(scanner.location(), 7);
    EXPECT_EQ(scanner.scanString("_"), "_");
    EXPECT_EQ(scanner.scanUpTo("_"), "WORLD");
    EXPECT_EQ(scanner.scanString("_"), "_");
    EXPECT_EQ(scanner.scanUpTo("_"), std::nullopt);
    EXPECT_EQ(scanner.scanString("_"), "_");
    EXPECT_EQ(scanner.scanUpTo("_"), "foo");  // absent: scans to the end
    EXPECT_TRUE(scanner.isAtEnd());
    EXPECT_EQ(scanner.scanUpTo("_"), std::nullopt);
}

TEST(Scanner, ignoresCaseByDefault) {
    Scanner scanner("ÉCOLE straße");
    // The result keeps the spelling of the scanned text, not that of the string asked for.
    EXPECT_EQ(scanner.scanString("école"), "ÉCOLE");
    EXPECT_EQ(scanner.scanString("STRASSE"), std::nullopt);  // "ß" is one code point, not "ss"
    EXPECT_EQ(scanner.scanUpTo("STRA"), std::nullopt);
    EXPECT_EQ(scanner.scanUpTo("E"), "straß");

    Scanner exact("Hello");
    exact.setCaseSensitive(true);
    EXPECT_EQ(exact.scanString("hello"), std::nullopt);
    EXPECT_EQ(exact.scanUpTo("l"), "He");
}

TEST(Scanner, skipSetIsSettable) {
    Scanner scanner(" \n x,y");
    EXPECT_FALSE(scanner.isAtEnd());
    scanner.setCharactersToBeSkipped(nullptr);
    EXPECT_EQ(scanner.scanString("x"), std::nullopt);
    EXPECT_EQ(scanner.scanUpTo(","), " \n x");

    Scanner commas(",,a,,");
    commas.setCharactersToBeSkipped([](char32_t c) { return c == U','; });
    // With nothing to stop at, the scan runs to the end and keeps the commas after the letter,
    // while the two before it were skipped.
    EXPECT_EQ(commas.scanUpTo(";"), "a,,");  // skipping happens only before a scan
    EXPECT_TRUE(commas.isAtEnd());

    Scanner blanks("  \t\n ");
    // The end is judged after skipping: a text made up of skippable characters is already at its
    // end, and the set chosen below no longer covers all of them.
    EXPECT_TRUE(blanks.isAtEnd());
    blanks.setCharactersToBeSkipped(text::isWhitespace);
    EXPECT_FALSE(blanks.isAtEnd());
}

// Blanks passed over by a failed scan are given back, so the location is 0 and not 3. The scan
// that succeeds counts them: three blanks and three digits make 6.
TEST(Scanner, failedScansLeaveTheLocationUnchanged) {
    Scanner scanner("   abc");
    EXPECT_EQ(scanner.scanString("x"), std::nullopt);
    EXPECT_EQ(scanner.location(), 0);
    EXPECT_EQ(scanner.scanHexInt32(), 0xABCu);
    EXPECT_EQ(scanner.location(), 6);
}

TEST(Scanner, scanHexInt32TakesAnOptionalPrefixAndStopsAtANonDigit) {
    struct Case {
        std::string text;
        std::optional<std::uint32_t> value;
        std::int64_t location;
    };
    // The location includes skipped blanks and an accepted prefix: "  12 34" stops at 4, and
    // "0x1g" at 3.
    const std::vector<Case> cases = {
        {"FF8000", 0xFF8000, 6},
        {"ff8000", 0xFF8000, 6},
        {"0XABCD", 0xABCD, 6},
        {"0x1g", 0x1, 3},
        {"0xg", 0x0, 1},  // the zero is the number, the x stops it
        {"  12 34", 0x12, 4},
        {"G12", std::nullopt, 0},
        {"", std::nullopt, 0},
        {"FFFFFFFF", 0xFFFFFFFF, 8},
        {"123456789ABC;", 0xFFFFFFFF, 12},  // overflow saturates and consumes every digit
        {"\U0001F600 1", std::nullopt, 0},
    };
    for (const auto& c : cases) {
        Scanner scanner(c.text);
        EXPECT_EQ(scanner.scanHexInt32(), c.value) << c.text;
        EXPECT_EQ(scanner.location(), c.location) << c.text;
    }
}

TEST(Scanner, locationCountsUtf16UnitsAndRejectsOutOfRange) {
    Scanner scanner("\U0001F600x");
    EXPECT_EQ(scanner.scanUpTo("x"), "\U0001F600");
    EXPECT_EQ(scanner.location(), 2);
    scanner.setLocation(0);
    EXPECT_EQ(scanner.scanString("\U0001F600"), "\U0001F600");
    // The text is three units long, two for the emoji and one for the letter, so 4 lies past its
    // end.
    EXPECT_THROW(scanner.setLocation(4), ProgrammingError);
    EXPECT_THROW(scanner.setLocation(-1), ProgrammingError);
}

}  // namespace
}  // namespace pf
