/*
 * Checks the dark restyling of an alert's view tree and the joining of an alert message with an
 * image. The first test builds a small tree, restyles it in place and reads the colours back from
 * the same views. The second runs a table of messages through one function, compares the resulting
 * UTF-16 text, and then looks up the attachment at the image's position. The two tests share no
 * state.
 */
#include <gtest/gtest.h>

#include "NKExtensions/widgets/NKAlertStyling.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/ui/controls/UILabel.hpp"
#include "platform/ui/controls/UIVisualEffectView.hpp"

namespace {

const pf::UIColor kTint = pf::UIColor::red();

// Each view stands for one rule: a white background turns clear, gray or unset backgrounds stay,
// an extra light blur turns dark, and label text turns white unless it already has the tint
// colour.
TEST(AlertBlackStyle, recoloursTheTreeByKindAndColour) {
    auto root = pf::UIView::make();
    root->setBackgroundColor(pf::UIColor::white());
    auto effect =
        pf::UIView::make<pf::UIVisualEffectView>(pf::UIBlurEffect{pf::UIBlurEffect::Style::extraLight});
    effect->setBackgroundColor(pf::UIColor::white());
    auto tinted = pf::UIView::make<pf::UILabel>();
    tinted->setTextColor(kTint);
    auto plain = pf::UIView::make<pf::UILabel>();
    plain->setTextColor(pf::UIColor::darkGray());
    plain->setBackgroundColor(pf::UIColor::white());
    auto grey = pf::UIView::make();
    grey->setBackgroundColor(pf::UIColor::gray());
    auto bare = pf::UIView::make();
    root->addSubview(effect);
    effect->addSubview(tinted);
    root->addSubview(grey);
    grey->addSubview(plain);
    root->addSubview(bare);

    // The second pass starts from the restyled tree, so a rule that reacted to its own result,
    // such as white text on a clear background, would fail here.
    for (int run = 0; run < 2; ++run) {
        nk::applyAlertBlackStyle(root, kTint);
        EXPECT_EQ(effect->effect(), (pf::UIBlurEffect{pf::UIBlurEffect::Style::dark}));
        EXPECT_EQ(effect->backgroundColor(), pf::UIColor::clear());
        EXPECT_EQ(tinted->textColor(), kTint);
        EXPECT_EQ(plain->textColor(), pf::UIColor::white());
        EXPECT_EQ(plain->backgroundColor(), pf::UIColor::clear());
        EXPECT_EQ(grey->backgroundColor(), pf::UIColor::gray());
        EXPECT_EQ(bare->backgroundColor(), std::nullopt);
        EXPECT_EQ(root->backgroundColor(), pf::UIColor::clear());
    }
}

TEST(AlertMessageImage, placesTheImageAroundTheMessage) {
    pf::UIImage image(std::make_shared<pf::Bitmap>(2, 2));
    const std::u16string obj(1, u'\uFFFC');
    struct Case {
        std::optional<pf::AttributedString> attributed;
        std::optional<std::string> plain;
        NKAlertImagePosition position;
        std::u16string expected;
    };
    // Above the message the image follows a space and a line feed, so it sits at index 2; below
    // "Hello" it sits at index 6. Where both texts are given the attributed one wins, and with
    // neither the spacing is still written.
    const Case cases[] = {
        {std::nullopt, "Hello", NKAlertImagePosition::aboveMessage, u" \n" + obj + u"\n\nHello"},
        {std::nullopt, "Hello", NKAlertImagePosition::belowMessage, u"Hello\n" + obj},
        {pf::AttributedString("Bold"), "[b]Bold[/b]", NKAlertImagePosition::belowMessage, u"Bold\n" + obj},
        {std::nullopt, std::nullopt, NKAlertImagePosition::aboveMessage, u" \n" + obj + u"\n\n"},
    };
    for (const auto& c : cases) {
        auto result = nk::messageWithImage(c.attributed, c.plain, image, c.position);
        EXPECT_EQ(result.utf16(), c.expected);
        const auto at = result.utf16().find(u'\uFFFC');
        ASSERT_NE(at, std::u16string::npos);
        const auto attributes = result.attributes(static_cast<std::int64_t>(at));
        ASSERT_TRUE(attributes.attachment);
        EXPECT_EQ(attributes.attachment->image, image);
        EXPECT_EQ(attributes.attachment->bounds, pf::Rect::zero());
        if (c.position == NKAlertImagePosition::aboveMessage) {
            EXPECT_TRUE(result.attributes(0).empty()) << "the spacing carries no attributes";
        }
    }
}

}  // namespace
