// Text is laid out once per (text, attributes, width): the layout measured is the one drawn,
// and later frames draw the layouts made before.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/TextMetrics.hpp"
#include "platform/render/PangoTextMetrics.hpp"
#include "platform/render/TextLayoutCache.hpp"
#include "platform/render/ViewRenderer.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/ui/controls/UILabel.hpp"

namespace pf {
namespace {

using render::TextLayoutCache;

TextLayoutSpec textLayoutCacheSpec(std::u16string text) {
    TextLayoutSpec spec;
    spec.text = std::move(text);
    spec.font.pointSize = 15;
    return spec;
}

TEST(TextLayoutCache, givesTheSameLayoutForTheSameTextAttributesAndWidthOnly) {
    const TextLayoutSpec base = textLayoutCacheSpec(u"text layout cache: one two three four");
    const auto first = TextLayoutCache::layout(base);
    EXPECT_EQ(TextLayoutCache::layout(base), first);

    struct Change {
        std::string name;
        void (*apply)(TextLayoutSpec&);
    };
    const std::vector<Change> changes = {
        {"text", [](TextLayoutSpec& s) { s.text += u"!"; }},
        {"font size", [](TextLayoutSpec& s) { s.font.pointSize = 16; }},
        {"weight", [](TextLayoutSpec& s) { s.font.weight = 700; }},
        {"colour", [](TextLayoutSpec& s) { s.color.r = 0.5; }},
        {"run",
         [](TextLayoutSpec& s) {
             s.runs.push_back({0, 3, std::nullopt, TextRgba{1, 0, 0, 1}});
         }},
        {"underline",
         [](TextLayoutSpec& s) {
             s.runs.push_back({0, 3, std::nullopt, std::nullopt, true});
         }},
        {"attachment",
         [](TextLayoutSpec& s) {
             TextRunSpec run{0, 1};
             run.attachmentSize = Size{10, 10};
             s.runs.push_back(run);
         }},
        {"width", [](TextLayoutSpec& s) { s.width = 80; }},
        {"line limit", [](TextLayoutSpec& s) { s.maxLines = 1; }},
        {"alignment", [](TextLayoutSpec& s) { s.alignment = TextLayoutAlignment::Center; }},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.name);
        TextLayoutSpec changed = base;
        change.apply(changed);
        const auto other = TextLayoutCache::layout(changed);
        EXPECT_NE(other, first);
        EXPECT_EQ(TextLayoutCache::layout(changed), other);
    }
    // A wrapped text measures as a layout made for it alone does.
    TextLayoutSpec narrow = base;
    narrow.width = 60;
    EXPECT_EQ(TextLayoutCache::layout(narrow)->size(), PangoTextLayout(narrow).size());
    EXPECT_GT(TextLayoutCache::layout(narrow)->lineCount(), 1);
}

// A text sized on unbroken lines and then asked for its height at its own (or any wider)
// width is laid out once: a width that does not wrap gives the layout of unbroken lines.
TEST(TextLayoutCache, widthsThatDoNotWrapShareTheLayoutOfUnbrokenLines) {
    const TextLayoutSpec unbroken =
        textLayoutCacheSpec(u"a text measured on unbroken lines, then at its width");
    const auto first = TextLayoutCache::layout(unbroken);
    for (const double width : {3e6, 8.45e6, std::numeric_limits<double>::infinity(), 0.0, -5.0,
                               std::numeric_limits<double>::quiet_NaN()}) {
        SCOPED_TRACE(width);
        TextLayoutSpec wide = unbroken;
        wide.width = width;
        EXPECT_EQ(TextLayoutCache::layout(wide), first);
    }
    // A width pango can hold is a layout of its own, even one wider than the text.
    TextLayoutSpec wrapped = unbroken;
    wrapped.width = 1e6;
    EXPECT_NE(TextLayoutCache::layout(wrapped), first);
}

// Texts of the same length that differ in one character, anywhere, are laid out apart.
TEST(TextLayoutCache, textsOfOneLengthDifferingInOneCharacterAreLaidOutApart) {
    const std::u16string text(20'000, u'x');
    const auto first = TextLayoutCache::layout(textLayoutCacheSpec(text));
    for (const std::size_t at : {std::size_t{0}, std::size_t{9'999}, text.size() - 1}) {
        SCOPED_TRACE(at);
        std::u16string other = text;
        other[at] = u'y';
        const auto changed = TextLayoutCache::layout(textLayoutCacheSpec(other));
        EXPECT_NE(changed, first);
        EXPECT_EQ(TextLayoutCache::layout(textLayoutCacheSpec(other)), changed);
    }
    EXPECT_EQ(TextLayoutCache::layout(textLayoutCacheSpec(text)), first);
}

TEST(TextLayoutCache, keepsAtMostItsCapacityDroppingTheLeastRecentlyUsed) {
    const auto kept = TextLayoutCache::layout(textLayoutCacheSpec(u"kept"));
    for (std::size_t i = 0; i < TextLayoutCache::kCapacity + 10; ++i) {
        TextLayoutCache::layout(
            textLayoutCacheSpec(u"filler " + std::u16string(1, static_cast<char16_t>(0x4E00 + i))));
        if (i % 100 == 0) {
            TextLayoutCache::layout(textLayoutCacheSpec(u"kept"));  // used lately: stays
        }
    }
    EXPECT_LE(TextLayoutCache::size(), TextLayoutCache::kCapacity);
    EXPECT_EQ(TextLayoutCache::layout(textLayoutCacheSpec(u"kept")), kept);
    // A layout given out stays usable after the cache dropped it.
    const auto dropped =
        TextLayoutCache::layout(textLayoutCacheSpec(u"filler " + std::u16string(1, u'\u4E00')));
    EXPECT_GT(dropped->size().width, 0);
}

class TextLayoutCacheRenderTest : public test::VirtualClockTest {
protected:
    TextLayoutCacheRenderTest() { TextMetrics::install(std::make_shared<PangoTextMetrics>()); }
};

TEST_F(TextLayoutCacheRenderTest, aLabelIsLaidOutOnceAndLaterFramesLayOutNothing) {
    auto root = UIView::make(Rect{0, 0, 200, 80});
    root->setBackgroundColor(UIColor::white());
    auto label = std::make_shared<UILabel>();
    label->setText("A label laid out once, then drawn from its layout in every frame");
    label->setNumberOfLines(0);
    label->setTextColor(UIColor::blue());
    label->setFrame({10, 10, 180, 60});
    root->addSubview(label);

    const auto before = TextLayoutCache::counts();
    const auto first = ViewRenderer::image(*root, 2);
    const auto afterFirst = TextLayoutCache::counts();
    // Measured and drawn from one layout.
    EXPECT_EQ(afterFirst.made - before.made, 1u);
    const auto second = ViewRenderer::image(*root, 2);
    const auto third = ViewRenderer::image(*root, 2);
    EXPECT_EQ(TextLayoutCache::counts().made, afterFirst.made);
    ASSERT_TRUE(first && second && third);
    EXPECT_EQ(second->pixels()->rgba, first->pixels()->rgba);
    EXPECT_EQ(third->pixels()->rgba, first->pixels()->rgba);

    // Measuring the label's text twice lays it out once.
    const auto measured = TextLayoutCache::counts();
    const Size fits = label->sizeThatFits({180, 1000});
    EXPECT_EQ(label->sizeThatFits({180, 1000}), fits);
    EXPECT_LE(TextLayoutCache::counts().made - measured.made, 1u);

    // A new text is laid out anew and drawn as it reads.
    label->setText("Another text");
    const auto beforeChange = TextLayoutCache::counts();
    const auto changed = ViewRenderer::image(*root, 2);
    EXPECT_EQ(TextLayoutCache::counts().made - beforeChange.made, 1u);
    ASSERT_TRUE(changed);
    EXPECT_NE(changed->pixels()->rgba, first->pixels()->rgba);
}

}  // namespace
}  // namespace pf
