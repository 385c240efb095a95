/*
 * Pins down how bold markup is stripped, where the marked passages then stand, and which
 * attributes they receive. The tests climb from the parser and its scan steps to the attributed
 * texts built on them, and end with literals placed into a marked-up format. Positions are UTF-16
 * units of the stripped text.
 */
#include <gtest/gtest.h>

#include "NKExtensions/core/BBCode.hpp"
#include "NKExtensions/core/StringHelpers.hpp"
#include "platform/testkit/VirtualClockTest.hpp"

namespace {

using pf::Range;

// Each range is a position and a length. An emoji takes two units, so with the blank after it the
// passage starts at 3. In the mixed-case row the upper-case markers stay in the text, yet their
// passage is still reported: "[B]" fills units 0 to 2 and x stands at 3.
TEST(BBCode, stripsMarkersAndReturnsWhereEachPassageStands) {
    struct Case {
        const char* input;
        const char* stripped;
        std::vector<Range> ranges;
    };
    const Case cases[] = {
        {"Hello world", "Hello world", {}},
        {"Hello [b]world[/b]", "Hello world", {{6, 5}}},
        {"[b]a[/b] and [b]b[/b]", "a and b", {{0, 1}, {6, 1}}},
        // The passage's own place, not the first occurrence of its words.
        {"Hello [b]Hello[/b]", "Hello Hello", {{6, 5}}},
        {"[b]x[/b] x [b]x[/b]", "x x x", {{0, 1}, {4, 1}}},
        {"\xF0\x9F\x98\x80 [b]x[/b]", "\xF0\x9F\x98\x80 x", {{3, 1}}},
        {"\xF0\x9F\x98\x80[b]\xF0\x9F\x98\x80[/b]", "\xF0\x9F\x98\x80\xF0\x9F\x98\x80", {{2, 2}}},
        {"[b] two words [/b]", " two words ", {{0, 11}}},
        {"a [b]b", "a [b]b", {}},
        {"a [/b]b", "a [/b]b", {}},
        {"[/b]y [b]x", "y x", {}},
        {"[b][/b]x", "x", {}},
        // A nested opening marker is stripped, so the passage no longer stands anywhere.
        {"[b]a[b]c[/b]d[/b]", "acd", {}},
        {"[B]x[/B] [b]y[/b]", "[B]x[/B] y", {{3, 1}, {9, 1}}},
        {"[B]x[/B]", "[B]x[/B]", {}},
        {"[b]line\nbreak[/b]!", "line\nbreak!", {{0, 10}}},
    };
    for (const auto& c : cases) {
        // The parser rewrites its argument in place, so each case works on its own copy.
        std::string text = c.input;
        auto ranges = nk::parseBBCode(text, "b");
        EXPECT_EQ(text, c.stripped) << c.input;
        EXPECT_EQ(ranges, c.ranges) << c.input;
    }
}

TEST(BBCode, tagRawValueIsExactlyLowerCaseB) {
    EXPECT_EQ(nk::rawValue(BBCodeTag::Bold), "b");
    EXPECT_EQ(nk::bbCodeTagFromRawValue("b"), BBCodeTag::Bold);
    EXPECT_FALSE(nk::bbCodeTagFromRawValue("B").has_value());
    EXPECT_FALSE(nk::bbCodeTagFromRawValue(" b").has_value());
}

// Skipping is switched off so that blanks count as text. "[B]" opens a passage for tag "b", so
// scanning ignores case although the raw value does not. An empty passage is reported as none.
TEST(BBCode, scanStepsConsumeMarkersAndYieldNonEmptyPassages) {
    pf::Scanner scanner("pre [B]one[/b][b][/b] tail");
    scanner.setCharactersToBeSkipped({});
    ASSERT_TRUE(nk::scanBBCodeOpeningTag(scanner, "b"));
    EXPECT_EQ(nk::scanBBCodeClosingTag(scanner, "b"), "one");
    ASSERT_TRUE(nk::scanBBCodeOpeningTag(scanner, "b"));
    EXPECT_FALSE(nk::scanBBCodeClosingTag(scanner, "b").has_value());  // empty passage
    EXPECT_FALSE(nk::scanBBCodeOpeningTag(scanner, "b"));
}

// The tag sets a font and no colour, so grey at unit 2 can only come from the defaults. "bold"
// covers units 2 to 5, which makes 6 the first unit after it.
TEST(BBCode, attributedTextAddsTagAttributesOverTheDefaults) {
    pf::TextAttributes defaults;
    defaults.font = pf::UIFont::system(12);
    defaults.foregroundColor = pf::UIColor::gray();
    pf::TextAttributes tag;
    tag.font = pf::UIFont::boldSystem(12);
    auto text = nk::initWithString("a [b]bold[/b] b", BBCodeTag::Bold, defaults, tag);
    EXPECT_EQ(text.string(), "a bold b");
    EXPECT_EQ(text.attributes(0).font, pf::UIFont::system(12));
    EXPECT_EQ(text.attributes(2).font, pf::UIFont::boldSystem(12));
    EXPECT_EQ(text.attributes(2).foregroundColor, pf::UIColor::gray());
    EXPECT_EQ(text.attributes(6).font, pf::UIFont::system(12));
}

class AttributedWithBoldTest : public pf::test::VirtualClockTest {};

TEST_F(AttributedWithBoldTest, usesTheSystemFontsOfTheSizeOrTextStyle) {
    auto sized = nk::attributedWithBold("x [b]y[/b]", 15);
    EXPECT_EQ(sized.string(), "x y");
    EXPECT_EQ(sized.attributes(0).font, pf::UIFont::system(15));
    EXPECT_EQ(sized.attributes(2).font, pf::UIFont::boldSystem(15));
    auto styled = nk::attributedWithBold("[b]y[/b]", pf::UIFont::TextStyle::body);
    EXPECT_EQ(styled.attributes(0).font, pf::UIFont::boldSystem(17));
    // Nested markers are removed but leave no range, so the whole text stays in the regular font.
    auto nested = nk::attributedWithBold("[b]a[b]c[/b]d[/b]", 10);
    EXPECT_EQ(nested.string(), "acd");
    EXPECT_EQ(nested.attributes(0).font, pf::UIFont::system(10));
}

// Text put into a marked-up format shows as it stands and takes the place's attributes.
TEST(BBCode, aLiteralInAFormatIsNeverReadAsMarkup) {
    // 17 points is the size the body style is expected to resolve to.
    const auto bold = pf::UIFont::boldSystem(17);
    const auto plain = pf::UIFont::system(17);
    struct Case {
        const char* format;
        const char* literal;
        std::string shown;
        // The unit where the literal should start, or -1 when the format has no placeholder.
        std::int64_t literalAt;
        pf::UIFont literalFont;
    };
    const Case cases[] = {
        {"Nothing for [b]%@[/b]", "[b]", "Nothing for [b]", 12, bold},
        {"Nothing for [b]%@[/b]", "x[/b]y", "Nothing for x[/b]y", 12, bold},
        {"Nothing for [b]%@[/b]", "", "Nothing for ", 12, bold},
        {"[b]Nothing[/b] for %@", "[b]é[/b]", "Nothing for [b]é[/b]", 12, plain},
        {"[b]\"%@\"[/b]!", "[/b][b]", "\"[/b][b]\"!", 1, bold},
        {"No placeholder [b]here[/b]", "x", "No placeholder here", -1, plain},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format + std::string(" with ") + c.literal);
        auto text = nk::attributedWithBoldFormat(c.format, c.literal, pf::UIFont::TextStyle::body);
        EXPECT_EQ(text.string(), c.shown);
        // Measured in UTF-16 units, since a byte count would run past the end of a literal with
        // "é" in it.
        const auto length = pf::AttributedString(c.literal).length();
        // The lower check skips the row with -1, and an empty literal runs no step.
        for (std::int64_t i = c.literalAt; i >= 0 && i < c.literalAt + length; ++i) {
            EXPECT_EQ(text.attributes(i).font, c.literalFont) << i;
        }
        // A 'b' at index 1 tells a format that opens with "[b]", whose first character must be
        // bold. This shows that filling the placeholder leaves the text around it as it was.
        EXPECT_EQ(text.attributes(0).font, c.format[1] == 'b' ? bold : plain);
    }
}

}  // namespace
