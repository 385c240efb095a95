/*
 * Checks the text model and the measuring built on it. The first tests cover UTF-16 counting,
 * assignment, equality, and how runs split, merge and refuse bad ranges. The later ones measure
 * such strings with the fake metrics, whose fixed advances let each expected width, height, caret
 * line and character index be worked out by hand. The last one swaps the metrics backend and shows
 * that a context reset drops it.
 */
#include <gtest/gtest.h>

#include "platform/gfx/AttributedString.hpp"
#include "platform/gfx/FakeTextMetrics.hpp"
#include "platform/gfx/TextMetrics.hpp"
#include "platform/testkit/VirtualClockTest.hpp"

namespace pf {
namespace {

TextAttributes fontOnly(UIFont f) {
    TextAttributes a;
    a.font = f;
    return a;
}

TextAttributes colourOnly(UIColor c) {
    TextAttributes a;
    a.foregroundColor = c;
    return a;
}

TEST(AttributedString, countsUtf16AndRoundTripsUtf8) {
    // The literal is split before the b because a hex escape takes in every hex digit that
    // follows, and b is one. The emoji takes two UTF-16 units, so the length is 1 + 2 + 1 = 4 and
    // b stands at index 3.
    AttributedString s(
        "a\xF0\x9F\x98\x80"
        "b");  // a, an emoji of two units, b
    EXPECT_EQ(s.length(), 4);
    EXPECT_EQ(s.string(),
              "a\xF0\x9F\x98\x80"
              "b");
    EXPECT_EQ(s.utf16()[3], u'b');
}

// Assigning over a string that holds other text and runs gives what construction gives, for
// every kind of UTF-8, invalid sequences included.
TEST(AttributedString, assignGivesWhatConstructionGives) {
    // The text with a nul is built with an explicit length, since without one it would end at
    // "nul". The 11 bytes are three letters, the nul, six letters and the literal's own
    // terminator.
    const std::string texts[] = {
        "",
        "plain words",
        "caf\xC3\xA9 \xE2\x88\x99\xE2\x88\x99",
        "a\xF0\x9F\x98\x80"
        "b",
        "cut short \xE2\x88",  // a sequence missing its last byte
        "\x80lone continuation and \xFF\xFE"
        " bytes",  // never valid
        "overlong \xC0\xAF"
        " and surrogate \xED\xA0\x80 forms",
        std::string("nul\0inside", 11),
        std::string(300, 'x') + "\xF0\x9F\x98",
    };
    const TextAttributes attributes[] = {TextAttributes{}, colourOnly(UIColor::red()),
                                         fontOnly(UIFont::system(17))};
    for (const auto& text : texts) {
        for (const auto& attribute : attributes) {
            SCOPED_TRACE(text);
            AttributedString assigned("an earlier, longer text with runs of its own, first",
                                      colourOnly(UIColor::blue()));
            // Splits the earlier text into three runs, with borders at 3 and 10, so that any run
            // or attribute surviving the assignment would show in the comparisons below.
            ASSERT_TRUE(assigned.addAttributes(fontOnly(UIFont::system(9)), {3, 7}));
            assigned.assign(text, attribute);
            const AttributedString made(text, attribute);
            EXPECT_EQ(assigned, made);
            EXPECT_EQ(assigned.utf16(), made.utf16());
            EXPECT_EQ(assigned.runs(), made.runs());
            // And again over itself, shorter then longer.
            assigned.assign("x");
            assigned.assign(text, attribute);
            EXPECT_EQ(assigned, made);
        }
    }
}

// Two texts are equal when their characters and their runs are: a text that differs in one
// character, first, in the middle or last, or in the attributes of one run, is not.
TEST(AttributedString, equalityComparesEveryCharacterAndEveryRun) {
    // The accented letter is two bytes of UTF-8 but one UTF-16 unit, so the byte offsets used
    // below are one ahead of the unit offsets after it.
    const std::string text = "é" + std::string(5000, 'a') + "z";
    const AttributedString plain(text);
    EXPECT_EQ(plain, AttributedString(text));
    for (const std::size_t at : {std::size_t{0}, std::size_t{2500}, text.size() - 1}) {
        SCOPED_TRACE(at);
        std::string other = text;
        // Offset 0 swaps both bytes of the accented letter for a plain e, and the other offsets
        // swap one byte for b. The UTF-16 length stays the same each time, so the inequality has
        // to come from the characters and not from a length check.
        other.replace(at, at == 0 ? 2 : 1, at == 0 ? "e" : "b");
        const AttributedString changed(other);
        ASSERT_EQ(changed.length(), plain.length());
        EXPECT_FALSE(changed == plain);
    }
    AttributedString coloured = plain;
    // The characters stay as they were; only the runs differ.
    ASSERT_TRUE(coloured.addAttributes(colourOnly(UIColor::red()), {10, 3}));
    EXPECT_FALSE(coloured == plain);
    EXPECT_EQ(AttributedString(), AttributedString(""));
}

TEST(AttributedString, setReplacesAndAddMergesWithTheNewValueWinning) {
    AttributedString s("Hello world", fontOnly(UIFont::system(10)));
    TextAttributes both;
    both.font = UIFont::boldSystem(10);
    both.foregroundColor = UIColor::red();
    ASSERT_TRUE(s.addAttributes(both, {6, 5}));
    EXPECT_EQ(s.attributes(0).font, UIFont::system(10));
    EXPECT_FALSE(s.attributes(0).foregroundColor.has_value());
    EXPECT_EQ(s.attributes(6).font, UIFont::boldSystem(10));
    EXPECT_EQ(s.attributes(6).foregroundColor, UIColor::red());

    // Only the first three characters lose their font; index 3 lies just past the range and keeps
    // it.
    ASSERT_TRUE(s.setAttributes(colourOnly(UIColor::blue()), {0, 3}));
    EXPECT_FALSE(s.attributes(1).font.has_value());  // replaced, not merged
    EXPECT_EQ(s.attributes(1).foregroundColor, UIColor::blue());
    EXPECT_EQ(s.attributes(3).font, UIFont::system(10));

    // The string now has three runs: {0, 3} blue, {3, 3} with the first font and {6, 5} bold and
    // red. Index 7 lies in the last, and the effective range is that whole run.
    Range effective;
    s.attributes(7, &effective);
    EXPECT_EQ(effective, (Range{6, 5}));
    ASSERT_EQ(s.runs().size(), 3u);
}

TEST(AttributedString, outOfRangeRangesAreSkipped) {
    AttributedString s("abc", fontOnly(UIFont::system(10)));
    const AttributedString before = s;
    // The text has three characters. {2, 2} would end at 4, and {4, 0} starts past the end, so it
    // is refused although it is empty.
    const Range bad[] = {{2, 2}, {4, 0}, {-1, 1}, {0, -1}, Range::notFound(), {1, Range::NotFound}};
    for (const auto& r : bad) {
        EXPECT_FALSE(s.addAttributes(colourOnly(UIColor::red()), r)) << r.loc << "," << r.len;
        EXPECT_FALSE(s.setAttributes(colourOnly(UIColor::red()), r));
        EXPECT_EQ(s.attributedSubstring(r).length(), 0);
    }
    EXPECT_EQ(s, before);
    // An empty range exactly at the end is still valid, unlike {4, 0}.
    EXPECT_TRUE(s.addAttributes(colourOnly(UIColor::red()), {3, 0}));
    // Reading past the end gives empty attributes and does not fail.
    EXPECT_EQ(s.attributes(99), TextAttributes{});
}

TEST(AttributedString, appendKeepsRunsAndMergesEqualNeighbours) {
    AttributedString s("ab", fontOnly(UIFont::system(10)));
    s.append(AttributedString("cd", fontOnly(UIFont::system(10))));
    s.append(AttributedString("ef", colourOnly(UIColor::red())));
    EXPECT_EQ(s.string(), "abcdef");
    // The first two pieces have equal attributes and join into {0, 4}; the red piece stays a run
    // of its own.
    ASSERT_EQ(s.runs().size(), 2u);
    EXPECT_EQ(s.runs()[0].range, (Range{0, 4}));
    EXPECT_EQ(s.runs()[1].range, (Range{4, 2}));

    std::vector<Range> seen;
    // The reported ranges are cut to the one asked for: {3, 2} takes the last character of the
    // first run and the first of the second.
    s.enumerateAttributes({3, 2}, [&](const TextAttributes&, Range r) { seen.push_back(r); });
    EXPECT_EQ(seen, (std::vector<Range>{{3, 1}, {4, 1}}));
    EXPECT_EQ(s.attributedSubstring({3, 2}).runs().size(), 2u);
}

class FakeTextMetricsTest : public test::VirtualClockTest {};

TEST_F(FakeTextMetricsTest, measuresOneLineFromThePointSize) {
    auto metrics = TextMetrics::current();
    const UIFont font = UIFont::system(10);  // 5 per character, lines 12 high
    struct Case {
        const char* text;
        double width, height;
    };
    const Case cases[] = {
        {"", 0, 0},           {"abcd", 20, 12},
        {"e\xCC\x81", 5, 12},                    // e and a combining accent: one advance
        {"ab\ncdef", 20, 24}, {"ab  ", 20, 12},  // trailing spaces count on one line
    };
    for (const auto& c : cases) {
        Size s = metrics->size(c.text, font);
        EXPECT_DOUBLE_EQ(s.width, c.width) << c.text;
        EXPECT_DOUBLE_EQ(s.height, c.height) << c.text;
    }
}

TEST_F(FakeTextMetricsTest, wrapsAtSpacesAndInsideLongWords) {
    auto metrics = TextMetrics::current();
    const UIFont font = UIFont::system(10);
    struct Case {
        const char* text;
        double width;
        double expectedHeight;
        double expectedWidth;
    };
    // At 5 points a character, a width of 20 holds four. "aaa bbb" breaks after its space, which
    // does not count in the wrapped width, so the widest line is 15 and not 20. "aaaaaa" has no
    // space and is cut into four and two. At 40, "aaa bbb" takes 35 and "ccc" goes below. The
    // empty line between two line feeds still adds 12 to the height.
    const Case cases[] = {
        {"aaa bbb", 100, 12, 35},    {"aaa bbb", 20, 24, 15}, {"aaaaaa", 20, 24, 20},
        {"aaa bbb ccc", 40, 24, 35}, {"a\n\nb", 100, 36, 5},
    };
    for (const auto& c : cases) {
        Size s = metrics->boundingSize(AttributedString(c.text), font, c.width);
        EXPECT_DOUBLE_EQ(s.height, c.expectedHeight) << c.text << " in " << c.width;
        EXPECT_DOUBLE_EQ(s.width, c.expectedWidth) << c.text << " in " << c.width;
    }
    EXPECT_DOUBLE_EQ(metrics->height("aaa bbb", font, 20), 24);
}

// A caret stands on the line its character is laid out on in the whole text: at a wrapped
// line's end it starts the next line, after a line feed it starts the next line, and past a
// final line feed it is on the empty last line. 5 points a character, 12 a line.
TEST_F(FakeTextMetricsTest, aCaretStandsOnTheLineOfTheWholeTextsLayout) {
    FakeTextMetrics metrics;
    const UIFont font = UIFont::system(10);
    const AttributedString text("aaaa bbbb\ncc\n");
    // A width of 30 holds six characters, so the lines are "aaaa ", "bbbb", "cc" and the empty one
    // after the final line feed.
    ASSERT_EQ(metrics.boundingSize(text, font, 30).height, 4 * 12);
    const std::pair<std::int64_t, int> cases[] = {{0, 1}, {4, 1}, {5, 2}, {9, 2}, {10, 3}, {12, 3}, {13, 4}};
    for (const auto& [caret, lines] : cases) {
        EXPECT_EQ(metrics.caretLineBottom(text, font, 30, caret), lines * 12) << "caret " << caret;
    }
}

TEST_F(FakeTextMetricsTest, runsUseTheirOwnFont) {
    AttributedString s("ab", fontOnly(UIFont::system(10)));
    s.append(AttributedString("cd", fontOnly(UIFont::system(20))));
    // The size 4 font passed in plays no part, because every run has its own. The line is as high
    // as its tallest run: 24 for the size 20 font.
    Size size = TextMetrics::current()->size(s, UIFont::system(4));
    EXPECT_DOUBLE_EQ(size.width, 5 + 5 + 10 + 10);
    EXPECT_DOUBLE_EQ(size.height, 24);
}

TEST_F(FakeTextMetricsTest, findsTheCharacterUnderAPoint) {
    auto metrics = TextMetrics::current();
    const UIFont font = UIFont::system(10);
    AttributedString s("aaa bbb");  // wrapped at 20: "aaa " / "bbb"
    struct Case {
        Point p;
        std::optional<std::int64_t> index;
    };
    // The line is y / 12 and the column x / 5, both rounded down: {14.9, 23} is column 2 of the
    // second line, which starts at index 4, hence 6. The second line ends at x = 15 and the text
    // at y = 24, so the last two points hit nothing.
    const Case cases[] = {
        {{0, 0}, 0},
        {{12, 5}, 2},
        {{2, 13}, 4},
        {{14.9, 23}, 6},
        {{16, 13}, std::nullopt},
        {{1, 30}, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(metrics->characterIndex(s, font, 20, c.p), c.index) << c.p.x << "," << c.p.y;
    }
    // The line feed counts for nothing and the accent joins its c, which leaves three.
    EXPECT_EQ(metrics->glyphCount(AttributedString("ab\nc\xCC\x81")), 3);
}

TEST_F(FakeTextMetricsTest, installedBackendIsUsedUntilTheContextResets) {
    // Overrides a single method with a result the fake would not give for "x", so the count tells
    // which backend answered.
    struct Fixed : FakeTextMetrics {
        std::int64_t glyphCount(const AttributedString&) const override { return 42; }
    };
    EXPECT_FALSE(TextMetrics::installed());
    TextMetrics::install(std::make_shared<Fixed>());
    EXPECT_TRUE(TextMetrics::installed());
    EXPECT_EQ(TextMetrics::current()->glyphCount(AttributedString("x")), 42);
    ServiceContext::current().reset();
    EXPECT_FALSE(TextMetrics::installed());
    // With nothing installed, current() still gives working metrics, and these count one glyph for
    // "x".
    EXPECT_EQ(TextMetrics::current()->glyphCount(AttributedString("x")), 1);
    // Installing null leaves no backend installed.
    TextMetrics::install(nullptr);
    EXPECT_FALSE(TextMetrics::installed());
}

}  // namespace
}  // namespace pf
