/*
 * Checks how a bubble layout context turns its two flags, incoming and followed by the same
 * bubble, into one of the theme's bubble styles. The theme sits in the shared appearance manager,
 * and the context looks it up at each appearance() call instead of keeping a copy. The tests go
 * from the values of the four styles, through changes of flags and theme, to the exception raised
 * when a link in that chain is absent.
 */
#include <gtest/gtest.h>

#include "Merrow/bubbles/OVBubbleLayoutContext.hpp"
#include "Merrow/theme/OVAppearance.hpp"
#include "Merrow/theme/OVAppearanceManager.hpp"
#include "platform/testkit/VirtualClockTest.hpp"

namespace {

class BubbleLayoutContextTest : public pf::test::VirtualClockTest {
protected:
    // GoogleTest builds a new fixture for each test, so the theme that the last test takes apart
    // in the shared manager is replaced before another test reads it.
    BubbleLayoutContextTest() {
        OVAppearanceManager::shared()->appearance =
            OVAppearance::defaultAppearance(pf::UIColor::blue(), pf::UIColor::lightGray());
    }
};

TEST_F(BubbleLayoutContextTest, flagsPickTheDefaultThemesBubbleStyle) {
    const auto blue = pf::UIColor::blue();
    struct Case {
        bool incoming;
        bool followed;
        pf::UIColor textColor;
        pf::UIColor background;
        pf::Size avatar;
        pf::CGFloat avatarOffset;
        pf::EdgeInsets imageInset;
        pf::EdgeInsets textInset;
    };
    // Incoming bubbles take the second theme colour with black text, outgoing ones the first with
    // white. Only an incoming bubble that is not followed has an avatar, 36 by 40; when followed,
    // it gets 0 by 0 and the same 36 turns up as an image inset.
    for (const Case& c : {
             Case{true,
                  false,
                  pf::UIColor::black(),
                  pf::UIColor::lightGray(),
                  {36, 40},
                  20,
                  {0, 0, 0, 0},
                  {8, 12, 8, 8}},
             Case{true,
                  true,
                  pf::UIColor::black(),
                  pf::UIColor::lightGray(),
                  {0, 0},
                  0,
                  {0, 36, 0, 0},
                  {8, 12, 8, 8}},
             Case{false, false, pf::UIColor::white(), blue, {0, 0}, 12, {0, 0, 0, 0}, {8, 8, 8, 12}},
             Case{false, true, pf::UIColor::white(), blue, {0, 0}, 0, {0, 0, 0, 0}, {8, 8, 8, 12}},
         }) {
        SCOPED_TRACE(testing::Message() << "incoming " << c.incoming << " followed " << c.followed);
        OVBubbleLayoutContext context(c.incoming, c.followed);
        auto style = context.appearance();
        ASSERT_NE(style, nullptr);
        EXPECT_EQ(style->textColor, c.textColor);
        EXPECT_EQ(style->backgroundColor, c.background);
        ASSERT_NE(style->cellLayoutOption, nullptr);
        const auto& layout = *style->cellLayoutOption;
        EXPECT_EQ(layout.avatarPictureSize, c.avatar);
        EXPECT_DOUBLE_EQ(layout.avatarVerticalOffset, c.avatarOffset);
        EXPECT_EQ(layout.bubbleImageBorderInset, c.imageInset);
        EXPECT_EQ(layout.textContentBorderInset, c.textInset);
        EXPECT_DOUBLE_EQ(layout.minRemainingSpace, 50);
        EXPECT_FALSE(style->avatarPictureRounded);
    }
}

TEST_F(BubbleLayoutContextTest, contextReadsTheFlagsAndTheInstalledThemeAtEachCall) {
    const auto& options = *OVAppearanceManager::shared()->appearance->bubbleAppearance;
    OVBubbleLayoutContext context;
    EXPECT_FALSE(context.isMessageIncoming);
    EXPECT_FALSE(context.isFollowedByTheSameBubble);
    EXPECT_EQ(context.appearance(), options.outgoingBubbleAppearance);

    OVBubbleLayoutContext incoming(true, false);
    EXPECT_EQ(incoming.appearance(), options.incomingBubbleAppearance);
    incoming.isFollowedByTheSameBubble = true;
    EXPECT_EQ(incoming.appearance(), options.incomingBubbleAppearanceFollowed);

    // Another theme is seen by the same context at its next call.
    auto other = OVAppearance::defaultAppearance(pf::UIColor::red(), std::nullopt);
    OVAppearanceManager::shared()->appearance = other;
    EXPECT_EQ(incoming.appearance(), other->bubbleAppearance->incomingBubbleAppearanceFollowed);
    // With no second colour given, the incoming background is the first colour at half opacity,
    // while the outgoing one keeps it whole.
    EXPECT_EQ(incoming.appearance()->backgroundColor, pf::UIColor::red().withAlphaComponent(0.5));
    EXPECT_EQ(context.appearance()->backgroundColor, pf::UIColor::red());
}

TEST_F(BubbleLayoutContextTest, missingThemeOrStyleIsAProgrammingError) {
    OVBubbleLayoutContext context(true, true);
    // Parts are removed from the leaf upwards, because each reset reaches its target through
    // parents that still have to be there.
    OVAppearanceManager::shared()->appearance->bubbleAppearance->incomingBubbleAppearanceFollowed.reset();
    EXPECT_THROW(context.appearance(), pf::ProgrammingError);
    OVAppearanceManager::shared()->appearance->bubbleAppearance.reset();
    EXPECT_THROW(context.appearance(), pf::ProgrammingError);
    OVAppearanceManager::shared()->appearance.reset();
    EXPECT_THROW(context.appearance(), pf::ProgrammingError);
}

}  // namespace
