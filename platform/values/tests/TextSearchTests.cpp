#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/values/Text.hpp"
#include "platform/values/TextSearch.hpp"

namespace pf::text {
namespace {

TEST(TextSearch, matchesIgnoringCaseAndDiacritics) {
    struct Case {
        std::string text;
        std::string needle;
        bool found;
    };
    const std::vector<Case> cases = {
        {"Crème Brûlée", "creme brulee", true},
        {"creme brulee", "CRÈME BRÛLÉE", true},
        {"Ångström", "angstrom", true},
        {"São Paulo", "sao", true},
        {"Straße", "strasse", false},  // lower case, not case folding: ß stays ß
        {"Straße", "STRAßE", true},
        {"İstanbul", "istanbul", true},
        {"ΟΔΥΣΣΕΥΣ", "οδυσσευσ", true},
        {"abc", "", false},
        {"abc", "\u0301", false},  // folds to nothing
        {"", "a", false},
        {"Zoë", "ZOE", true},
        {"naïve", "naive x", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(containsIgnoringCaseAndDiacritics(c.text, c.needle), c.found)
            << c.text << " / " << c.needle;
    }
}

TEST(TextSearch, rangeMapsBackToTheOriginalUtf16Units) {
    // Before the match: a ZWJ family (11 units), a flag (4), "e" + combining acute (2), a
    // precomposed "é" (1) and a space: 19 units in all.
    const std::string prefix =
        "\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466"
        "\U0001F1EB\U0001F1F7"
        "e\u0301\u00E9 ";
    ASSERT_EQ(utf16Length(prefix), 19);

    // Precomposed letters in the text, plain needle.
    EXPECT_EQ(rangeIgnoringCaseAndDiacritics(prefix + "Crème brûlée!", "creme brulee"), (Range{19, 12}));
    // Decomposed letters in the text: the marks belong to the match, the final one included.
    const std::string decomposed = prefix + "Cre\u0300me bru\u0302le\u0301e\u0301!";
    EXPECT_EQ(rangeIgnoringCaseAndDiacritics(decomposed, "CREME BRULEE"), (Range{19, 16}));
    // A match that ends on a decomposed letter takes in its marks.
    EXPECT_EQ(rangeIgnoringCaseAndDiacritics("xe\u0301\u0323y", "xe"), (Range{0, 4}));
    // The earlier "e" and "é" of the prefix are found first.
    EXPECT_EQ(rangeIgnoringCaseAndDiacritics(prefix + "e", "E"), (Range{15, 2}));
    EXPECT_EQ(rangeIgnoringCaseAndDiacritics(prefix + "e", "ee"), (Range{15, 3}));
    EXPECT_FALSE(rangeIgnoringCaseAndDiacritics(prefix, "z").found());
    EXPECT_EQ(rangeIgnoringCaseAndDiacritics(prefix, ""), Range::notFound());
}

TEST(TextSearch, rangeCoversAWholeCodePointThatExpandsWhenFolded) {
    // "İ" folds to "i": the match covers its single unit.
    EXPECT_EQ(rangeIgnoringCaseAndDiacritics("aİb", "ib"), (Range{1, 2}));
    // A Hangul syllable decomposes to jamo; a match on its first jamo covers the syllable.
    EXPECT_EQ(rangeIgnoringCaseAndDiacritics("x\uD55C", "\u1112"), (Range{1, 1}));
}

TEST(TextSearch, foldedFormDropsMarksAndLowersCase) {
    EXPECT_EQ(foldedForSearch("Ça Va, ÉLÈVE"), "ca va, eleve");
    EXPECT_EQ(foldedForSearch("e\u0301"), "e");
    EXPECT_EQ(foldedForSearch("\U0001F600"), "\U0001F600");
}

}  // namespace
}  // namespace pf::text
