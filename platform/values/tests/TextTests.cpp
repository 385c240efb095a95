#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/values/Text.hpp"
#include "platform/values/Utf16.hpp"

namespace pf::text {
namespace {

// Emoji sequences written out as code points, so the tests do not depend on an editor.
const std::string kFamily =
    "\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466";  // man, woman, girl, boy
const std::string kFlagFrance = "\U0001F1EB\U0001F1F7";
const std::string kThumbDark = "\U0001F44D\U0001F3FF";  // thumbs up, dark skin tone
const std::string kHeartEmoji = "\u2764\uFE0F";         // heart with emoji presentation
const std::string kKeycapOne = "1\uFE0F\u20E3";         // keycap 1
const std::string kEAcute = "e\u0301";                  // e + combining acute
const std::string kHangul = "\u1112\u1161\u11AB";       // conjoining jamo of one syllable

TEST(Text, graphemeCountTreatsEmojiSequencesAsOneCharacter) {
    struct Case {
        std::string text;
        std::int64_t characters;
        std::int64_t utf16;
    };
    const std::vector<Case> cases = {
        {"", 0, 0},
        {"abc", 3, 3},
        {kEAcute, 1, 2},
        {kFamily, 1, 11},
        {kFlagFrance, 1, 4},
        {kFlagFrance + kFlagFrance, 2, 8},
        {kThumbDark, 1, 4},
        {kHeartEmoji, 1, 2},
        {kKeycapOne, 1, 3},
        {kHangul, 1, 3},
        {"a" + kFamily + "b" + kThumbDark, 4, 17},
        {"\r\n", 1, 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(graphemeCount(c.text), c.characters) << c.text;
        EXPECT_EQ(utf16Length(c.text), c.utf16) << c.text;
    }
}

TEST(Text, graphemeSlicesNeverCutASequence) {
    const std::string text = kFamily + "x" + kFlagFrance + kEAcute;
    EXPECT_EQ(graphemePrefix(text, 1), kFamily);
    EXPECT_EQ(graphemePrefix(text, 3), kFamily + "x" + kFlagFrance);
    EXPECT_EQ(graphemePrefix(text, 99), text);
    EXPECT_EQ(graphemePrefix(text, 0), "");
    EXPECT_EQ(graphemePrefix(text, -1), "");
    EXPECT_EQ(graphemeSuffixFrom(text, 1), "x" + kFlagFrance + kEAcute);
    EXPECT_EQ(graphemeSuffixFrom(text, 3), kEAcute);
    EXPECT_EQ(graphemeSuffixFrom(text, 4), "");
    EXPECT_EQ(graphemeSuffixFrom(text, 9), "");
    EXPECT_EQ(graphemeSuffixFrom(text, -2), text);
    EXPECT_EQ(graphemeSubstring(text, 1, 2), "x" + kFlagFrance);
    EXPECT_EQ(graphemeSubstring(text, 3, 5), kEAcute);
    EXPECT_EQ(graphemeSubstring(text, 4, 1), "");
    EXPECT_EQ(graphemeSubstring(text, 0, 0), "");
}

TEST(Text, graphemeFunctionsReadInvalidUtf8WithoutOverrunning) {
    const std::string broken =
        "a\xF0\x9F"
        "b\xC3";
    EXPECT_EQ(graphemeCount(broken), 4);
    EXPECT_EQ(graphemePrefix(broken, 2), "a\xF0\x9F");
    EXPECT_EQ(graphemeSuffixFrom(broken, 3), "\xC3");
}

// Invalid bytes become U+FFFD as a text field shows them (one per maximal ill-formed
// subsequence, as ICU's conversion gives); valid text is left as it is.
TEST(Text, validUtf8ReplacesInvalidBytesAsATextFieldShowsThem) {
    const std::string r = "\xEF\xBF\xBD";
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"caf\xc3\xa9 \xF0\x9F\x98\x80", "caf\xc3\xa9 \xF0\x9F\x98\x80"},
        {"caf\xe9", "caf" + r},
        {"\xe9t\xe9", r + "t" + r},
        {"a\xF0\x9F\x98", "a" + r},
        {"\xED\xA0\x80", r + r + r},
        {"\xC0\xAF", r + r},
        {"\xFF", r},
        {std::string("a\0b", 3), std::string("a\0b", 3)},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(pf::text::validUtf8(c.in), c.out);
        EXPECT_EQ(pf::text::validUtf8(c.in), pf::utf16::toUtf8(pf::utf16::fromUtf8(c.in)));
    }
}

TEST(Text, caseMappingIsFullAndLocaleIndependent) {
    EXPECT_EQ(uppercased("straße"), "STRASSE");
    EXPECT_EQ(uppercased("istanbul"), "ISTANBUL");  // root locale: no dotted capital I
    EXPECT_EQ(lowercased("ÉCOLE İ"), "école i\u0307");
    EXPECT_EQ(titlecased("hello WORLD of-the élan"), "Hello World Of-The Élan");
    EXPECT_EQ(uppercased(kFamily), kFamily);
}

TEST(Text, literalSearchIsExactAndNeverFindsTheEmptyText) {
    EXPECT_TRUE(contains("Hello", "ell"));
    EXPECT_FALSE(contains("Hello", "ELL"));
    EXPECT_FALSE(contains("Hello", ""));
    EXPECT_FALSE(contains("", ""));
    EXPECT_FALSE(contains("caf\u00E9", kEAcute));  // no normalisation
}

TEST(Text, rangeOfCountsUtf16UnitsInBothDirections) {
    const std::string text = kFamily + "ab" + kFlagFrance + "ab";
    EXPECT_EQ(rangeOf(text, "ab"), (Range{11, 2}));
    EXPECT_EQ(rangeOf(text, "ab", SearchDirection::Backward), (Range{17, 2}));
    EXPECT_EQ(rangeOf(text, kFlagFrance), (Range{13, 4}));
    EXPECT_FALSE(rangeOf(text, "zz").found());
    EXPECT_EQ(rangeOf(text, "").loc, Range::NotFound);
    EXPECT_EQ(rangeOf(text, "", SearchDirection::Backward), Range::notFound());
}

TEST(Text, replaceSplitAndComponentsAreLiteral) {
    EXPECT_EQ(replacingOccurrences("a[br]b[br]", "[br]", "\n"), "a\nb\n");
    EXPECT_EQ(replacingOccurrences("aaa", "aa", "b"), "ba");
    EXPECT_EQ(replacingOccurrences("abc", "", "x"), "abc");
    EXPECT_EQ(replacingOccurrences("%s and %1$s", "%s", "%@"), "%@ and %1$s");

    EXPECT_EQ(components("a,,b", ","), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(components("", ","), (std::vector<std::string>{""}));
    EXPECT_EQ(components(",a,", ","), (std::vector<std::string>{"", "a", ""}));
    EXPECT_EQ(components("a::b", "::"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(components("ab", ""), (std::vector<std::string>{"ab"}));
    EXPECT_EQ(split(",a,,b,", ","), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(split("", ","), (std::vector<std::string>{}));
}

TEST(Text, theTwoTrimsDifferOnLineBreaks) {
    const std::string padded = "\u00A0\t \n x y \u2003\r\n\u2028";
    EXPECT_EQ(trimmingWhitespaceAndNewlines(padded), "x y");
    EXPECT_EQ(trimmingWhitespace(" \t\u3000 a b\t\u00A0"), "a b");
    EXPECT_EQ(trimmingWhitespace("\n a \n"), "\n a \n");
    EXPECT_EQ(trimmingWhitespace("  "), "");
    EXPECT_EQ(trimmingWhitespaceAndNewlines(""), "");
    EXPECT_EQ(trimmingWhitespaceAndNewlines(" \xFF "), "\xFF");  // an invalid byte is kept, not skipped
}

TEST(Text, canonicalOrderingComparesNfcCodePoints) {
    EXPECT_TRUE(canonicallyEqual("caf\u00E9", "caf" + kEAcute));
    EXPECT_EQ(compareCanonical("caf\u00E9", "caf" + kEAcute), std::weak_ordering::equivalent);
    EXPECT_EQ(compareCanonical("a", "b"), std::weak_ordering::less);
    EXPECT_EQ(compareCanonical("b", "a"), std::weak_ordering::greater);
    EXPECT_EQ(compareCanonical("Z", "a"), std::weak_ordering::less);
    // Code point order, not UTF-16 order: U+FF5E sorts before U+1F600 although its unit is larger.
    EXPECT_EQ(compareCanonical("\uFF5E", "\U0001F600"), std::weak_ordering::less);
    EXPECT_FALSE(canonicallyEqual("e", kEAcute));
}

TEST(Text, emojiTestsFollowTheListedBlocks) {
    EXPECT_TRUE(isEmojiScalar(0x1F600));
    EXPECT_TRUE(isEmojiScalar(0x20E3));
    EXPECT_TRUE(isEmojiScalar(0x1F3FF));   // skin-tone modifiers sit in the symbols block
    EXPECT_FALSE(isEmojiScalar(0x1FA70));  // newer blocks are not listed
    EXPECT_FALSE(isEmojiScalar('a'));
    EXPECT_TRUE(isZeroWidthJoiner(0x200D));

    EXPECT_TRUE(containsOnlyEmoji("\U0001F600\U0001F600"));
    EXPECT_TRUE(containsOnlyEmoji("\U0001F468\u200D\U0001F469\u200D\U0001F467"));
    EXPECT_TRUE(containsOnlyEmoji(kFlagFrance));
    EXPECT_TRUE(containsOnlyEmoji(kHeartEmoji));
    EXPECT_FALSE(containsOnlyEmoji(""));
    EXPECT_FALSE(containsOnlyEmoji("a\U0001F600"));
    EXPECT_FALSE(containsOnlyEmoji("\xF0\x9F"));
    EXPECT_TRUE(containsEmoji("a\U0001F600"));
    EXPECT_FALSE(containsEmoji("abc"));

    EXPECT_EQ(approximateGlyphCount(kFamily), 1);
    EXPECT_EQ(approximateGlyphCount("\U0001F600" + kFlagFrance), 2);
}

}  // namespace
}  // namespace pf::text
