#include <gtest/gtest.h>

#include <cmath>

#include "platform/render/PangoTextLayout.hpp"

namespace pf {
namespace {

TextLayoutSpec spec(std::u16string text, double pointSize = 17) {
    TextLayoutSpec s;
    s.text = std::move(text);
    s.font.pointSize = pointSize;
    return s;
}

TEST(PangoTextLayout, sizeGrowsWithTextAndFontSize) {
    Size one = PangoTextLayout(spec(u"Hello")).size();
    Size two = PangoTextLayout(spec(u"Hello Hello")).size();
    Size big = PangoTextLayout(spec(u"Hello", 34)).size();
    EXPECT_GT(one.width, 0);
    EXPECT_GT(two.width, one.width * 1.9);
    EXPECT_DOUBLE_EQ(two.height, one.height);
    // Hinting is off, so metrics scale linearly with the point size.
    EXPECT_NEAR(big.width, one.width * 2, 0.01);
    EXPECT_NEAR(big.height, one.height * 2, 0.01);
}

TEST(PangoTextLayout, emptyTextIsOneLineHigh) {
    PangoTextLayout layout(spec(u""));
    EXPECT_EQ(layout.size().width, 0);
    EXPECT_NEAR(layout.size().height, layout.lineHeight(), 0.5);
    EXPECT_EQ(layout.lineCount(), 1);
}

TEST(PangoTextLayout, wrapsAtTheGivenWidthAndCutsAtMaxLines) {
    auto s = spec(u"one two three four five six seven eight nine ten");
    double full = PangoTextLayout(s).size().width;
    s.width = full / 3;
    PangoTextLayout wrapped(s);
    EXPECT_GE(wrapped.lineCount(), 3);
    EXPECT_LE(wrapped.size().width, full / 3 + 0.01);
    s.maxLines = 2;
    PangoTextLayout cut(s);
    EXPECT_EQ(cut.lineCount(), 2);
    EXPECT_LT(cut.size().height, wrapped.size().height);
}

// A word too long for a line breaks between characters. An identifier (digits, dashes,
// quotes) breaks without a hyphen, which would read as one of its characters; a word of
// letters only takes one at each break. The glyphs drawn show it: one per character, plus a
// hyphen per break inside a word.
TEST(PangoTextLayout, identifiersWrapWithoutHyphensAndWordsOfLettersWithThem) {
    std::u16string uuid;
    for (int i = 0; i < 40; ++i) {
        uuid += u"3f9a1c7e-";
    }
    const std::u16string letters(360, u'a');
    struct Case {
        const char* what;
        std::u16string text;
        bool hyphens;
    };
    const Case cases[] = {
        {"a uuid", uuid, false},
        {"a quoted word of letters", u"\u201C" + letters + u"\u201D", false},
        {"a quoted uuid in a sentence", u"This bot uuid \"" + uuid + u"\" is not registered.", false},
        {"a word of letters", letters, true},
        {"a word of letters in a sentence", u"The word " + letters + u" is long.", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto s = spec(c.text, 13);
        s.width = 238;
        PangoTextLayout layout(s);
        ASSERT_GT(layout.lineCount(), 3);
        // Every break but those at the sentence's spaces falls inside the long word.
        const std::int64_t added = layout.glyphCount() - static_cast<std::int64_t>(c.text.size());
        if (c.hyphens) {
            EXPECT_GE(added, layout.lineCount() - 3);
        } else {
            EXPECT_LE(added, 0);
        }
    }
}

TEST(PangoTextLayout, characterIndexCountsUtf16UnitsAcrossSurrogatePairs) {
    // "a😀b": the emoji takes two UTF-16 units, so 'b' is index 3.
    auto s = spec(u"a\U0001F600b");
    PangoTextLayout layout(s);
    Size size = layout.size();
    auto last = layout.characterIndexAt({size.width - 0.5, size.height / 2});
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(*last, 3u);
    auto first = layout.characterIndexAt({0.5, size.height / 2});
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(*first, 0u);
    EXPECT_FALSE(layout.characterIndexAt({size.width + 20, size.height / 2}).has_value());
    EXPECT_FALSE(layout.characterIndexAt({1, size.height + 20}).has_value());
}

TEST(PangoTextLayout, runsOutsideTheTextAndLoneSurrogatesAreHarmless) {
    auto s = spec(std::u16string(u"ab") + char16_t(0xD800) + u"c");
    TextRunSpec bold;
    bold.location = 1;
    bold.length = 1000;
    bold.font = TextFontSpec{"", 17, 700, false, false};
    TextRunSpec beyond;
    beyond.location = 50;
    beyond.length = 3;
    beyond.color = TextRgba{1, 0, 0, 1};
    s.runs = {bold, beyond};
    PangoTextLayout layout(s);
    EXPECT_GT(layout.size().width, 0);
}

TEST(PangoTextLayout, boldRunWidensTheText) {
    auto plain = spec(u"Wide words");
    auto bold = plain;
    bold.runs.push_back({0, 10, TextFontSpec{"", 17, 700, false, false}, std::nullopt, false, std::nullopt});
    EXPECT_GT(PangoTextLayout(bold).size().width, PangoTextLayout(plain).size().width);
}

// A word of thousands of characters is laid out in pieces, which must not change where it
// breaks: every line but the last holds as many digits (all of one width) as the width
// takes.
TEST(PangoTextLayout, aLongWordFillsEveryLineItTakes) {
    const double digit = PangoTextLayout(spec(u"0", 13)).size().width;
    ASSERT_GT(digit, 0);
    for (const std::size_t length : {600u, 5000u, 20000u}) {
        SCOPED_TRACE(length);
        std::u16string word;
        while (word.size() < length) {
            word += u"0123456789";
        }
        word.resize(length);
        auto s = spec(word, 13);
        s.width = 238;
        PangoTextLayout layout(s);
        const auto perLine = static_cast<std::size_t>(std::floor(238 / digit + 1e-9));
        EXPECT_EQ(static_cast<std::size_t>(layout.lineCount()), (length + perLine - 1) / perLine);
        EXPECT_EQ(layout.glyphCount(), static_cast<std::int64_t>(length));
        EXPECT_LE(layout.size().width, 238);
        // The last digit is where the last line ends.
        const std::size_t onLast = length - (layout.lineCount() - 1) * perLine;
        auto last =
            layout.characterIndexAt({(static_cast<double>(onLast) - 0.5) * digit, layout.size().height - 1});
        ASSERT_TRUE(last.has_value());
        EXPECT_EQ(*last, length - 1);
    }
}

// The pieces of a long word end only between characters drawn on their own: an emoji
// sequence, a flag, a keycap or a skin tone stays one glyph, as it is on an unbroken line.
TEST(PangoTextLayout, aLongWordIsNotCutInsideACharacterCluster) {
    struct Case {
        const char* what;
        std::u16string cluster;
    };
    const Case cases[] = {
        {"a family (joined emoji)", u"👩‍👩‍👧"},
        {"a flag", u"🇫🇷"},
        {"a keycap", u"1️⃣"},
        {"a thumb with a skin tone", u"👍🏽"},
        {"a digit with a combining mark", u"7́"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::u16string word;
        while (word.size() < 3000) {
            word += c.cluster;
        }
        auto wrapped = spec(word, 13);
        wrapped.width = 238;
        PangoTextLayout layout(wrapped);
        ASSERT_GT(layout.lineCount(), 3);
        EXPECT_EQ(layout.glyphCount(), PangoTextLayout(spec(word, 13)).glyphCount());
    }
}

}  // namespace
}  // namespace pf
