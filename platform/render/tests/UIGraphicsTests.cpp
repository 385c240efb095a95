/*
 * Exercises the stack of current drawing contexts, then the text measuring that has to agree with
 * what PangoTextLayout lays out, and last the mapping of font weights. Begin and End put an owned
 * image context on the stack and take it off, while Push and Pop do so for a context the caller
 * keeps; calls of one pair do not undo the other's, so they must be matched. Expected text sizes
 * come from other measurements in the same run, apart from the zero size of an empty text, so no
 * font's exact numbers are written down.
 */
#include <gtest/gtest.h>

#include "platform/gfx/AttributedString.hpp"
#include "platform/render/PangoTextLayout.hpp"
#include "platform/render/PangoTextMetrics.hpp"
#include "platform/render/RecordingBackend.hpp"
#include "platform/render/TextSpecs.hpp"
#include "platform/render/UIGraphics.hpp"
#include "platform/runtime/PlatformInfo.hpp"
#include "platform/testkit/VirtualClockTest.hpp"

namespace pf {
namespace {

class UIGraphicsTest : public test::VirtualClockTest {};

TEST_F(UIGraphicsTest, scaleZeroMeansTheScreenScale) {
    // A screen scale of 3 tells the screen's scale apart from a plain 1: one point must become
    // three pixels.
    PlatformInfo::current().scale = 3;
    UIGraphicsBeginImageContextWithOptions({1, 1}, false, 0);
    ASSERT_NE(UIGraphicsGetCurrentContext(), nullptr);
    UIGraphicsGetCurrentContext()->setFillColor(UIColor::red());
    UIGraphicsGetCurrentContext()->fill({0, 0, 1, 1});
    // The image has to be taken before the context is ended, and it stays usable afterwards.
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    EXPECT_EQ(UIGraphicsGetCurrentContext(), nullptr);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), 3);
    EXPECT_EQ(image->scale(), 3);
    EXPECT_EQ(image->size(), (Size{1, 1}));
}

TEST_F(UIGraphicsTest, contextsNestAndAFailedBeginPushesNothing) {
    UIGraphicsBeginImageContextWithOptions({4, 4}, false, 1);
    DrawingContext* outer = UIGraphicsGetCurrentContext();
    ASSERT_NE(outer, nullptr);
    // A zero width gives no context, so this begin has no End of its own; an extra End here would
    // close the outer context instead.
    UIGraphicsBeginImageContextWithOptions({0, 4}, false, 1);
    EXPECT_EQ(UIGraphicsGetCurrentContext(), outer);

    auto recording = DrawingContext::makeRecording({10, 10});
    // The stack refers to the very object passed in, as the next check shows, so the recording
    // must stay alive until it is popped.
    UIGraphicsPushContext(*recording);
    EXPECT_EQ(UIGraphicsGetCurrentContext(), recording.get());
    // A borrowed context is not an image context: no image, and ending leaves it current.
    EXPECT_FALSE(UIGraphicsGetImageFromCurrentImageContext());
    UIGraphicsEndImageContext();
    EXPECT_EQ(UIGraphicsGetCurrentContext(), recording.get());
    UIGraphicsPopContext();
    EXPECT_EQ(UIGraphicsGetCurrentContext(), outer);
    UIGraphicsPopContext();  // the owned image context is not popped this way
    EXPECT_EQ(UIGraphicsGetCurrentContext(), outer);
    UIGraphicsEndImageContext();
    EXPECT_EQ(UIGraphicsGetCurrentContext(), nullptr);
    EXPECT_FALSE(UIGraphicsGetImageFromCurrentImageContext());
}

TEST(PangoTextMetrics, measuresWhatTheRendererLaysOut) {
    PangoTextMetrics metrics;
    const UIFont font = UIFont::system(15);
    AttributedString text("Hello world");
    Size one = metrics.size(text, font);
    TextLayoutSpec spec = render::layoutSpec(text, font, UIColor::black());
    EXPECT_EQ(one, PangoTextLayout(spec).size());
    EXPECT_EQ(metrics.size(AttributedString(""), font), (Size{0, 0}));
    // An infinite or zero width does not wrap.
    EXPECT_EQ(metrics.boundingSize(text, font, std::numeric_limits<double>::infinity()), one);
    EXPECT_EQ(metrics.boundingSize(text, font, 0), one);
    // At 60% of the full width the two words no longer fit side by side, but each is expected to
    // fit alone, hence two lines and about twice the height.
    Size wrapped = metrics.boundingSize(text, font, one.width * 0.6);
    EXPECT_LT(wrapped.width, one.width);
    EXPECT_NEAR(wrapped.height, one.height * 2, 0.5);
    // The space counts too: 5 + 1 + 5 = 11.
    EXPECT_EQ(metrics.glyphCount(text), 11);
}

TEST(PangoTextMetrics, aTextFitsTheWidthItMeasuredThoughTheSumsOfALayoutRoundIt) {
    PangoTextMetrics metrics;
    const UIFont font = UIFont::system(17);
    for (const char* line : {"Your name", "Hello! I am the sample bot.", "Ada"}) {
        AttributedString text(line);
        const Size one = metrics.size(text, font);
        // A frame computed as an edge minus another lands a hair below the measured width.
        const CGFloat width = (100 + one.width) - 100 - 1e-9;
        // If the lost hair of width counted, the text would wrap and this height would grow by a
        // line.
        EXPECT_EQ(metrics.boundingSize(text, font, width).height, one.height) << line;
        TextLayoutSpec spec = render::layoutSpec(text, font, UIColor::black());
        spec.width = width;
        // With one line allowed, a width taken as too small cannot add a line and would shorten
        // the text instead, so here it is the width that is compared.
        spec.maxLines = 1;
        EXPECT_EQ(PangoTextLayout(spec).size().width, one.width) << line << " is cut short";
    }
}

TEST(PangoTextMetrics, runFontsAndBoldFacesChangeTheMeasure) {
    PangoTextMetrics metrics;
    AttributedString plain("Measure");
    AttributedString big("Measure");
    TextAttributes larger;
    larger.font = UIFont::system(30);
    ASSERT_TRUE(big.addAttributes(larger, {0, 7}));
    // Going from 15 to 30 points should double the width; 1.9 leaves room for rounding of the
    // glyph widths.
    EXPECT_GT(metrics.size(big, UIFont::system(15)).width,
              metrics.size(plain, UIFont::system(15)).width * 1.9);
    EXPECT_GT(metrics.size(plain, UIFont::boldSystem(15)).width,
              metrics.size(plain, UIFont::system(15)).width);
}

TEST(PangoTextMetrics, characterIndexFindsTheSecondLine) {
    PangoTextMetrics metrics;
    const UIFont font = UIFont::system(17);
    AttributedString text("ab\ncd");
    Size size = metrics.size(text, font);
    // The width of 1000 leaves the line feed as the only break. Three quarters of the height is
    // the middle of the second line, and x = 1 falls on its first letter: a 0, b 1, line feed 2, c
    // 3.
    auto index = metrics.characterIndex(text, font, 1000, {1, size.height * 0.75});
    ASSERT_TRUE(index);
    EXPECT_EQ(*index, 3);
    EXPECT_FALSE(metrics.characterIndex(text, font, 1000, {1, size.height + 5}));
}

// A caret stands on the line its character is laid out on in the whole text: at a wrapped
// line's end it starts the next line, after a line feed it starts the next line, and past a
// final line feed it is on the empty last line.
TEST(PangoTextMetrics, aCaretStandsOnTheLineOfTheWholeTextsLayout) {
    PangoTextMetrics metrics;
    const UIFont font = UIFont::system(17);
    const CGFloat line = metrics.size(AttributedString("a"), font).height;
    // This width holds "aaaa b" but not "aaaa bbbb", so the text breaks after the space and makes
    // four lines: "aaaa ", "bbbb", "cc" and the empty one after the final line feed.
    const CGFloat width = metrics.size(AttributedString("aaaa b"), font).width;
    const AttributedString text("aaaa bbbb\ncc\n");
    ASSERT_EQ(metrics.boundingSize(text, font, width).height, 4 * line);
    const std::pair<std::int64_t, int> cases[] = {{0, 1}, {4, 1}, {5, 2}, {9, 2}, {10, 3}, {12, 3}, {13, 4}};
    for (const auto& [caret, lines] : cases) {
        EXPECT_NEAR(metrics.caretLineBottom(text, font, width, caret), lines * line, 0.01)
            << "caret " << caret;
    }
}

TEST(TextSpecs, platformWeightsMapToFaceWeights) {
    struct Case {
        double weight;
        int css;
    };
    // The last two weights lie outside the named range and must be held to its ends: -3 gives 100
    // and 3 gives 900.
    for (const Case& c : {Case{UIFont::Weight::ultraLight, 100}, Case{UIFont::Weight::regular, 400},
                          Case{UIFont::Weight::semibold, 600}, Case{UIFont::Weight::bold, 700},
                          Case{UIFont::Weight::black, 900}, Case{-3, 100}, Case{3, 900}}) {
        EXPECT_EQ(render::fontSpec(UIFont::system(12, c.weight)).weight, c.css) << c.weight;
    }
    EXPECT_TRUE(render::fontSpec(*UIFont::system(12).withSymbolicTraits(UIFont::traitItalic)).italic);
}

}  // namespace
}  // namespace pf
