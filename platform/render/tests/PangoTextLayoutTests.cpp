#include <cairo.h>
#include <gtest/gtest.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "platform/render/DrawingContext.hpp"
#include "platform/render/PangoFonts.hpp"
#include "platform/render/PangoTextLayout.hpp"

namespace pf {
namespace {

TextLayoutSpec spec(std::u16string text, double pointSize = 17) {
    TextLayoutSpec s;
    s.text = std::move(text);
    s.font.pointSize = pointSize;
    return s;
}

// The pixels of `s` drawn one point in from the top left of a bitmap a little larger than it.
std::vector<std::uint8_t> pixelsOf(const TextLayoutSpec& s) {
    const Size size = PangoTextLayout(s).size();
    auto context =
        DrawingContext::makeImageContext({std::ceil(size.width) + 2, std::ceil(size.height) + 2}, true, 1);
    if (!context) {
        ADD_FAILURE() << "no bitmap for a text of " << size.width << " × " << size.height;
        return {};
    }
    context->drawText(s, {1, 1});
    auto image = context->makeImage();
    return image ? image->pixels()->rgba : std::vector<std::uint8_t>{};
}

std::u16string repeated(const std::u16string& piece, std::size_t units) {
    std::u16string text;
    while (text.size() < units) {
        text += piece;
    }
    return text;
}

// Pango's own layout of the whole of a spec's text on one line, with the font the framework's
// layout uses and none of its cuts: the text is one item, shaped at once.
class WholeLayout {
public:
    explicit WholeLayout(const TextLayoutSpec& s) : m_layout(pango_layout_new(render::sharedPangoContext())) {
        glong written = 0;
        gchar* bytes = g_utf16_to_utf8(reinterpret_cast<const gunichar2*>(s.text.data()),
                                       static_cast<glong>(s.text.size()), nullptr, &written, nullptr);
        pango_layout_set_text(m_layout, bytes, static_cast<int>(written));
        g_free(bytes);
        auto font = render::fontDescription(s.font);
        pango_layout_set_font_description(m_layout, font.get());
    }
    ~WholeLayout() { g_object_unref(m_layout); }
    WholeLayout(const WholeLayout&) = delete;
    WholeLayout& operator=(const WholeLayout&) = delete;

    std::int64_t glyphCount() const {
        std::int64_t count = 0;
        for (GSList* line = pango_layout_get_lines_readonly(m_layout); line; line = line->next) {
            for (GSList* run = static_cast<PangoLayoutLine*>(line->data)->runs; run; run = run->next) {
                count += static_cast<PangoLayoutRun*>(run->data)->glyphs->num_glyphs;
            }
        }
        return count;
    }
    void draw(cairo_t* cr, Point origin) const {
        cairo_set_source_rgba(cr, 0, 0, 0, 1);
        cairo_move_to(cr, origin.x, origin.y);
        pango_cairo_show_layout(cr, m_layout);
    }

private:
    PangoLayout* m_layout;
};

// The pixels `draw` leaves one point in from the top left of a bitmap a little larger than
// `size`.
std::vector<unsigned char> pixelsDrawn(Size size, const std::function<void(cairo_t*, Point)>& draw) {
    const int width = static_cast<int>(std::ceil(size.width)) + 2;
    const int height = static_cast<int>(std::ceil(size.height)) + 2;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    draw(cr, {1, 1});
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    std::vector<unsigned char> pixels;
    if (data) {
        pixels.assign(data, data + static_cast<std::size_t>(cairo_image_surface_get_stride(surface)) *
                                       static_cast<std::size_t>(height));
    }
    cairo_surface_destroy(surface);
    return pixels;
}

// True when two drawings of one size differ nowhere by more than a little anti-aliasing: glyphs
// beside a cut may stand a fraction of a pixel from where the whole word has them, while a glyph
// of another form, or one out of its place, differs by far more.
bool drawnAlike(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
    if (a.size() != b.size() || a.empty()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::abs(static_cast<int>(a[i]) - static_cast<int>(b[i])) > 32) {
            return false;
        }
    }
    return true;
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
// sequence, a flag, a keycap or a skin tone stays one glyph, as it is when pango shapes the
// whole word at once.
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
        auto wrapped = spec(repeated(c.cluster, 3000), 13);
        wrapped.width = 238;
        PangoTextLayout layout(wrapped);
        ASSERT_GT(layout.lineCount(), 3);
        EXPECT_EQ(layout.glyphCount(), WholeLayout(wrapped).glyphCount());
    }
}

// A word long enough to be laid out in pieces draws as pango draws the whole word shaped at
// once, whatever its script: the pieces end between user-perceived characters, and joined
// letters, conjuncts, vowel signs and marks keep their forms across the cuts. Laid out at a
// width it fits in, the word draws as it does without one.
TEST(PangoTextLayout, aLongWordInEveryScriptDrawsAsTheWholeWordDoes) {
    struct Case {
        const char* what;
        std::u16string piece;
    };
    const Case cases[] = {
        {"Hebrew with points", u"שָׁלוֹםעֲלֵיכֶם"},
        {"Arabic", u"مرحبابكمفيالعربية"},
        {"Devanagari with conjuncts", u"क्षत्रियनमस्तेर्कज्ञ"},
        {"Thai", u"ภาษาไทยสวัสดี"},
        {"Hangul", u"한국어안녕하세요"},
        {"Latin with marks", u"a\u0301\u0316e\u0308\u0323o\u0303"},
        {"emoji sequences", u"👩‍👩‍👧🇫🇷1️⃣👍🏽"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TextLayoutSpec unbounded = spec(repeated(c.piece, 1200), 13);
        const WholeLayout whole(unbounded);
        const PangoTextLayout pieces(unbounded);
        ASSERT_EQ(pieces.lineCount(), 1);
        EXPECT_EQ(pieces.glyphCount(), whole.glyphCount());
        const Size size = pieces.size();
        EXPECT_TRUE(drawnAlike(pixelsDrawn(size, [&](cairo_t* cr, Point at) { pieces.draw(cr, at); }),
                               pixelsDrawn(size, [&](cairo_t* cr, Point at) { whole.draw(cr, at); })))
            << "the word in pieces draws otherwise";

        TextLayoutSpec fitting = unbounded;
        fitting.width = 100'000;
        ASSERT_EQ(PangoTextLayout(fitting).lineCount(), 1);
        EXPECT_EQ(PangoTextLayout(fitting).glyphCount(), pieces.glyphCount());
        EXPECT_TRUE(pixelsOf(fitting) == pixelsOf(unbounded)) << "the word at a width draws otherwise";
    }
}

// Wrapped, a long word of any script fills its lines: a line breaks only where the next
// character does not fit. (Where a line ends at the end of a piece, pango may draw the
// hyphen it adds there a little past the width.)
TEST(PangoTextLayout, aLongWordInEveryScriptWrapsAtTheWidth) {
    for (const std::u16string& piece :
         {std::u16string(u"אבגדהוזחטיכלמנסעפצקרשת"), std::u16string(u"कखगघचछजझटठडढणतथदधनपफबभमयरलवशसह")}) {
        auto s = spec(repeated(piece, 20'000), 13);
        s.width = 238;
        PangoTextLayout layout(s);
        EXPECT_LE(layout.size().width, 238 + 8);
        const double full = PangoTextLayout(spec(s.text, 13)).size().width;
        EXPECT_GE(layout.lineCount(), static_cast<int>(full / 238));
        EXPECT_LE(layout.lineCount(), static_cast<int>(full / 238 * 1.1) + 1);
    }
}

// A base carries at most 30 marks, as in Unicode's Stream-Safe Text Format: the marks after
// them are left out of the layout, which draws as the base with 30 marks does, and the
// character after them is still found at its own index. Marks of 30 on every base are all
// kept.
TEST(PangoTextLayout, aBaseCarriesAtMostThirtyMarks) {
    struct Case {
        const char* what;
        std::u16string base;
        char16_t mark;
    };
    const Case cases[] = {
        {"combining comma above right", u"a", u'\u0315'},
        {"combining acute accent", u"e", u'\u0301'},
        {"enclosing circle", u"x", u'\u20DD'},
        {"Devanagari vowel sign", u"क", u'\u093F'},
        {"zero width joiner", u"a", u'\u200D'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::u16string text = c.base + std::u16string(40'000, c.mark) + u"b";
        const std::u16string bounded = c.base + std::u16string(30, c.mark) + u"b";
        auto s = spec(text, 13);
        s.width = 238;
        auto b = spec(bounded, 13);
        b.width = 238;
        PangoTextLayout layout(s);
        EXPECT_EQ(layout.glyphCount(), PangoTextLayout(b).glyphCount());
        EXPECT_EQ(layout.size(), PangoTextLayout(b).size());
        EXPECT_TRUE(pixelsOf(s) == pixelsOf(b)) << "the marks past 30 are drawn";
        PangoTextLayout line(spec(text, 13));
        const Size size = line.size();
        const auto last = line.characterIndexAt({size.width - 0.5, size.height / 2});
        ASSERT_TRUE(last.has_value());
        EXPECT_EQ(*last, text.size() - 1) << "the character after the marks";
    }
    std::u16string marked;
    for (int i = 0; i < 100; ++i) {
        marked += u"a" + std::u16string(30, u'\u0315');
    }
    EXPECT_EQ(PangoTextLayout(spec(marked, 13)).glyphCount(), 100 * 31);
}

// A text of hundreds of thousands of characters, wider on one line than pango can count, is
// laid out whole at its width: every line within it, as many lines as its length takes, the
// last one holding the text's last characters.
TEST(PangoTextLayout, aTextOfHundredsOfThousandsOfCharactersWrapsWhole) {
    const std::u16string sentences[] = {u"The tide came in over the flat sand while we walked. ",
                                        u"Gulls argued about a crust of bread near the pier. "};
    std::u16string text;
    for (std::size_t i = 0; text.size() < 400'000; ++i) {
        text += sentences[i % 2];
    }
    auto s = spec(text, 17);
    s.width = 343;
    PangoTextLayout layout(s);
    const Size size = layout.size();
    EXPECT_LE(size.width, 343);
    EXPECT_GT(size.width, 300);
    // About 40 characters a line.
    EXPECT_GT(layout.lineCount(), 8000);
    EXPECT_LT(layout.lineCount(), 12000);
    EXPECT_NEAR(size.height, layout.lineCount() * layout.lineHeight(), layout.lineCount() * 0.5);
    EXPECT_DOUBLE_EQ(layout.caretLineBottom(text.size()), size.height);
    const auto last = layout.characterIndexAt({1, size.height - 1});
    ASSERT_TRUE(last.has_value());
    EXPECT_GT(*last, text.size() - 60);

    // On one line it is as wide as its sentences side by side.
    const double sentence = PangoTextLayout(spec(sentences[0] + sentences[1], 17)).size().width;
    const Size line = PangoTextLayout(spec(text, 17)).size();
    EXPECT_NEAR(line.width,
                sentence * static_cast<double>(text.size()) / (sentences[0] + sentences[1]).size(), sentence);
    EXPECT_NEAR(line.height, layout.lineHeight(), 1);
}

// A line wider than pango can place glyphs in (a million characters on one line, as a text
// field holds them) draws its text wherever it shows: at its start exactly as a shorter text
// that starts alike, and at its end as a line of glyphs, not glyphs drawn over each other.
TEST(PangoTextLayout, aLineWiderThanPangoPlacesGlyphsInDrawsItsTextWhereItShows) {
    // White on the bitmap's black.
    const auto white = [](TextLayoutSpec s) {
        s.color = {1, 1, 1, 1};
        return s;
    };
    const auto draw = [](const TextLayoutSpec& s, Size shown, double x) {
        auto context = DrawingContext::makeImageContext(shown, true, 1);
        if (!context) {
            ADD_FAILURE() << "no bitmap";
            return std::vector<std::uint8_t>{};
        }
        context->drawText(s, {x, 1});
        auto image = context->makeImage();
        return image ? image->pixels()->rgba : std::vector<std::uint8_t>{};
    };
    // The share of the pixels that differ from those of a blank bitmap.
    const auto ink = [](const std::vector<std::uint8_t>& pixels, const std::vector<std::uint8_t>& blank) {
        std::size_t differing = 0;
        for (std::size_t i = 0; i + 4 <= pixels.size() && i + 4 <= blank.size(); i += 4) {
            differing += std::equal(pixels.begin() + i, pixels.begin() + i + 4, blank.begin() + i) ? 0 : 1;
        }
        return static_cast<double>(differing) / static_cast<double>(blank.size() / 4);
    };
    struct Case {
        const char* what;
        std::u16string sentences;
        bool leftToRight;
    };
    const Case cases[] = {
        {"Latin",
         u"The tide came in over the flat sand while we walked. Gulls argued about a crust of bread. ", true},
        {"Hebrew", u"שָׁלוֹם עֲלֵיכֶם, הַיָּם עָלָה עַל הַחוֹל בְּזְמַן שֶׁהָלַכְנוּ. ", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TextLayoutSpec whole = white(spec(repeated(c.sentences, 1'000'000)));
        const Size size = PangoTextLayout(whole).size();
        ASSERT_GT(size.width, 4e6);
        const Size shown{300, std::ceil(size.height) + 2};
        const auto blank = draw(spec(u" "), shown, 1);
        const auto start = draw(whole, shown, 1);
        if (c.leftToRight) {
            EXPECT_TRUE(start == draw(white(spec(repeated(c.sentences, 10'000))), shown, 1))
                << "the start draws as a shorter text";
        }
        const auto end = draw(whole, shown, shown.width - 1 - size.width);
        for (const auto* side : {&start, &end}) {
            EXPECT_GT(ink(*side, blank), 0.03) << "text shows";
            EXPECT_LT(ink(*side, blank), 0.4) << "a line of glyphs, not glyphs drawn over each other";
        }
        EXPECT_NEAR(ink(end, blank), ink(start, blank), 0.1);
    }
}

}  // namespace
}  // namespace pf
