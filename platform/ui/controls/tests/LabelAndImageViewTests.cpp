/*
 * Checks a label's text, styling and measured size, and how an image view picks its image and
 * size. Sizes are exact because the fake metrics give each character and line a fixed extent, so
 * the expected numbers can be worked out by hand. The image view test shares the label fixture,
 * which adds nothing to the virtual clock.
 */
#include <gtest/gtest.h>

#include "platform/gfx/FakeTextMetrics.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/ui/controls/UIImageView.hpp"
#include "platform/ui/controls/UILabel.hpp"

namespace pf {
namespace {

class LabelTest : public test::VirtualClockTest {};

// The fake metrics: each character advances half the point size; a line is 1.2 × the size.
constexpr double kAdvance = FakeTextMetrics::kAdvanceFactor;

TEST_F(LabelTest, textReplacesTheAttributedTextInTheLabelsFontAndColour) {
    auto label = UIView::make<UILabel>();
    label->setFont(UIFont::system(20));
    label->setTextColor(UIColor::red());
    TextAttributes bold;
    bold.font = UIFont::boldSystem(30);
    label->setAttributedText(AttributedString("styled", bold));
    // Plain text drops the bold 30 point run and takes the label's own font and colour, set before
    // it.
    label->setText("plain");
    ASSERT_TRUE(label->attributedText());
    EXPECT_EQ(label->attributedText()->string(), "plain");
    auto attributes = label->attributedText()->attributes(0);
    EXPECT_EQ(attributes.font, UIFont::system(20));
    EXPECT_EQ(attributes.foregroundColor, UIColor::red());
}

TEST_F(LabelTest, attributedTextSetsTheTextAndNoneClearsIt) {
    auto label = UIView::make<UILabel>();
    label->setAttributedText(AttributedString("rich"));
    EXPECT_EQ(label->text(), "rich");
    label->setAttributedText(std::nullopt);
    EXPECT_EQ(label->text(), std::nullopt);
    // An empty string and no text are different values: the first is kept as "", the second also
    // clears the attributed text.
    label->setText("");
    EXPECT_EQ(label->text(), "");
    label->setText(std::nullopt);
    EXPECT_FALSE(label->attributedText());
}

TEST_F(LabelTest, colourAndFontSetAfterwardsApplyToTheWholeAttributedText) {
    auto label = UIView::make<UILabel>();
    AttributedString text("ab");
    TextAttributes blue;
    blue.foregroundColor = UIColor::blue();
    // Blue covers only part of the text, so the loop below can show that the later colour and font
    // reach both characters.
    ASSERT_TRUE(text.setAttributes(blue, {1, 1}));
    label->setAttributedText(text);
    label->setTextColor(UIColor::green());
    label->setFont(UIFont::system(9));
    for (std::int64_t i = 0; i < 2; ++i) {
        EXPECT_EQ(label->attributedText()->attributes(i).foregroundColor, UIColor::green()) << i;
        EXPECT_EQ(label->attributedText()->attributes(i).font, UIFont::system(9)) << i;
    }
    // None restores the defaults.
    label->setTextColor(std::nullopt);
    EXPECT_EQ(label->textColor(), UIColor::black());
}

TEST_F(LabelTest, intrinsicSizeComesFromTheTextMetrics) {
    struct Case {
        const char* text;
        int lines;
        Size expected;
    };
    const double w = kAdvance * 10;  // one character at 10 points
    const double h = 12;             // one line at 10 points
    // The width is that of the longest line, even one the limit hides: "ab\ncdef" on one line is 4
    // × 5 = 20 wide and 12 high. A limit of 0 means no limit, giving 2 × 12 = 24. Empty text has
    // no size, not even a line's height.
    for (const Case& c : {Case{"", 1, {0, 0}}, Case{"abcd", 1, {4 * w, h}}, Case{"ab\ncdef", 1, {4 * w, h}},
                          Case{"ab\ncdef", 0, {4 * w, 2 * h}}, Case{"a\nb\nc", 2, {w, 2 * h}}}) {
        auto label = UIView::make<UILabel>();
        label->setFont(UIFont::system(10));
        label->setNumberOfLines(c.lines);
        label->setText(c.text);
        Size size = label->intrinsicContentSize();
        EXPECT_DOUBLE_EQ(size.width, c.expected.width) << c.text << " lines " << c.lines;
        EXPECT_DOUBLE_EQ(size.height, c.expected.height) << c.text << " lines " << c.lines;
    }
}

TEST_F(LabelTest, multiLineLabelsWrapAtTheLayoutWidth) {
    auto label = UIView::make<UILabel>();
    label->setFont(UIFont::system(10));
    label->setText("aaaa bbbb cccc");
    // On one line the width does not matter.
    EXPECT_EQ(label->intrinsicContentSizeForWidth(25), label->intrinsicContentSize());
    label->setNumberOfLines(0);
    // Each word is 4 × 5 = 20 wide and two with a space need 45, so a width of 25 puts one word on
    // each line: 3 × 12 = 36 high.
    Size wrapped = label->intrinsicContentSizeForWidth(25);
    EXPECT_DOUBLE_EQ(wrapped.width, 20);
    EXPECT_DOUBLE_EQ(wrapped.height, 36);
    label->setNumberOfLines(2);
    EXPECT_DOUBLE_EQ(label->sizeThatFits({25, 1000}).height, 24);
}

TEST_F(LabelTest, textChangesInvalidateTheIntrinsicSize) {
    auto label = UIView::make<UILabel>();
    // Counted from here, since making the label may already have raised the counter.
    const int before = label->layoutCounters().invalidateIntrinsicContentSize;
    label->setText("x");
    label->setFont(UIFont::system(30));
    EXPECT_EQ(label->layoutCounters().invalidateIntrinsicContentSize, before + 2);
}

UIImage imageOf(int width, int height, double scale = 1) {
    return UIImage(std::make_shared<Bitmap>(width, height), scale);
}

TEST_F(LabelTest, imageViewTakesItsImagesSizeAndShowsTheHighlightedImage) {
    auto plain = imageOf(40, 20, 2);
    auto lit = imageOf(10, 10);
    auto view = UIView::make<UIImageView>(plain, lit);
    // A view made from images takes the normal image's size in points: 40 × 20 pixels at scale 2
    // are 20 × 10.
    EXPECT_EQ(view->frame(), (Rect{0, 0, 20, 10}));
    EXPECT_EQ(view->intrinsicContentSize(), (Size{20, 10}));
    EXPECT_FALSE(view->isUserInteractionEnabled());
    view->setHighlighted(true);
    EXPECT_EQ(view->displayedImage(), lit);
    EXPECT_EQ(view->intrinsicContentSize(), (Size{10, 10}));
    view->setHighlighted(false);
    view->displayLoadedImage(std::nullopt);
    EXPECT_FALSE(view->image());
    // With the highlight off, the highlighted image does not stand in for the missing one, so
    // there is no size to report.
    EXPECT_EQ(view->intrinsicContentSize(), (Size{noIntrinsicMetric, noIntrinsicMetric}));
}

}  // namespace
}  // namespace pf
