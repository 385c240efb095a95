/*
 * Drives an NKAdjustableCellManager with scroll positions and reads back the constants it writes
 * to an image view's top and height constraints. Owner plays the cell: it holds real constraints
 * and hands the view out through adjustableImageView. The expected rule is shift = min(position,
 * captured height − 200), added to the captured top and taken from the captured height. The
 * constants are captured at the first position that can be applied and reused until
 * initialConstraintValues is reset.
 */
#include <gtest/gtest.h>

#include <limits>

#include "NKExtensions/screens/NKAdjustableCellManager.hpp"
#include "NKExtensions/ui/UIViewHelpers.hpp"
#include "platform/testkit/VirtualClockTest.hpp"

namespace {

using pf::CGFloat;
using pf::Rect;

// A cell's content with an image view 300 high whose top is pinned 0 below the content's top.
class Owner : public NKAdjustableCellManagerProtocol {
public:
    explicit Owner(CGFloat top = 0, CGFloat height = 300) {
        // Autoresizing translation goes off first, since the constraints it generates would
        // compete with the explicit ones below.
        image->setTranslatesAutoresizingMaskIntoConstraints(false);
        content->addSubview(image);
        topConstraint = image->topAnchor().constraint(content->topAnchor(), top);
        topConstraint->setActive(true);
        image->leadingAnchor().constraint(content->leadingAnchor())->setActive(true);
        image->trailingAnchor().constraint(content->trailingAnchor())->setActive(true);
        heightConstraint = image->heightAnchor().constraint(height);
        heightConstraint->setActive(true);
    }
    std::shared_ptr<pf::UIView> adjustableImageView() override { return giveView ? image : nullptr; }

    std::shared_ptr<pf::UIView> content = std::make_shared<pf::UIView>(Rect{0, 0, 320, 400});
    std::shared_ptr<pf::UIView> image = pf::UIView::make();
    std::shared_ptr<pf::NSLayoutConstraint> topConstraint;
    std::shared_ptr<pf::NSLayoutConstraint> heightConstraint;
    bool giveView = true;
};

class AdjustableCellManagerTest : public pf::test::VirtualClockTest {};

TEST_F(AdjustableCellManagerTest, positionsMoveTheTopAndShrinkTheHeightDownToTwoHundred) {
    auto owner = std::make_shared<Owner>();
    NKAdjustableCellManager manager(owner);
    struct Case {
        CGFloat position;
        CGFloat top;
        CGFloat height;
    };
    // With a height of 300 the shift stops at 300 − 200 = 100, so position 150 gives the same
    // result as 100. A negative position is not limited: −40 gives top −40 and height 340. NaN is
    // expected to end at the limit and not to reach the constraints.
    for (const Case& c : {Case{0, 0, 300}, Case{50, 50, 250}, Case{100, 100, 200}, Case{150, 100, 200},
                          Case{-40, -40, 340}, Case{std::numeric_limits<CGFloat>::quiet_NaN(), 100, 200}}) {
        manager.didScrollToPosition(c.position);
        EXPECT_EQ(owner->topConstraint->constant(), c.top) << c.position;
        EXPECT_EQ(owner->heightConstraint->constant(), c.height) << c.position;
    }
    ASSERT_TRUE(manager.initialConstraintValues.has_value());
    EXPECT_EQ(*manager.initialConstraintValues,
              (std::map<std::string, CGFloat>{{"topImageConstraint", 0}, {"heightImageConstraint", 300}}));

    // Laid out, the bottom edge stays where it was.
    manager.didScrollToPosition(60);
    owner->content->layoutIfNeeded();
    EXPECT_EQ(owner->image->frame(), (Rect{0, 60, 320, 240}));
}

TEST_F(AdjustableCellManagerTest, aViewLowerThanTheMinimumIsClampedAtOnce) {
    auto owner = std::make_shared<Owner>(10, 150);
    NKAdjustableCellManager manager(owner);
    manager.didScrollToPosition(0);
    // The limit is 150 − 200 = −50, below position 0, so the view grows upwards: the top goes from
    // 10 to −40 and the height from 150 to 200.
    EXPECT_EQ(owner->topConstraint->constant(), 10 - 50);
    EXPECT_EQ(owner->heightConstraint->constant(), 200);
}

TEST_F(AdjustableCellManagerTest, turnedOffItRecordsPositionsAndAppliesTheLastWhenTurnedOn) {
    auto owner = std::make_shared<Owner>();
    NKAdjustableCellManager manager(owner);
    manager.enableConstraintAdjustement(false);
    for (CGFloat position : {10.0, 20.0, 30.0}) {
        manager.didScrollToPosition(position);
    }
    EXPECT_EQ(manager.currentPosition, 30);
    EXPECT_EQ(owner->topConstraint->constant(), 0);
    EXPECT_EQ(owner->heightConstraint->constant(), 300);
    // Nothing is captured while adjustment is off, so the constants in force at switching on
    // become the base: 0 + 30 and 300 − 30.
    EXPECT_FALSE(manager.initialConstraintValues.has_value());
    manager.enableConstraintAdjustement(true);
    EXPECT_EQ(owner->topConstraint->constant(), 30);
    EXPECT_EQ(owner->heightConstraint->constant(), 270);
    // Turning it off leaves the constraints.
    manager.enableConstraintAdjustement(false);
    EXPECT_EQ(owner->topConstraint->constant(), 30);
}

TEST_F(AdjustableCellManagerTest, itComputesFromTheCapturedConstantsUntilTheyAreCleared) {
    auto owner = std::make_shared<Owner>();
    NKAdjustableCellManager manager(owner);
    manager.didScrollToPosition(10);
    // These edits must have no effect on the result, because the capture made at position 10 still
    // holds 0 and 300.
    owner->topConstraint->setConstant(5);
    owner->heightConstraint->setConstant(400);
    manager.didScrollToPosition(20);
    EXPECT_EQ(owner->topConstraint->constant(), 20);
    EXPECT_EQ(owner->heightConstraint->constant(), 280);

    owner->topConstraint->setConstant(5);
    owner->heightConstraint->setConstant(400);
    // After the reset the next position captures 5 and 400, giving 5 + 20 and 400 − 20.
    manager.initialConstraintValues.reset();
    manager.didScrollToPosition(20);
    EXPECT_EQ(owner->topConstraint->constant(), 25);
    EXPECT_EQ(owner->heightConstraint->constant(), 380);
}

TEST_F(AdjustableCellManagerTest, withoutViewConstraintsOrDelegateOnlyThePositionIsRecorded) {
    // No view.
    auto owner = std::make_shared<Owner>();
    owner->giveView = false;
    NKAdjustableCellManager manager(owner);
    manager.didScrollToPosition(40);
    EXPECT_EQ(manager.currentPosition, 40);
    EXPECT_FALSE(manager.initialConstraintValues.has_value());

    // A view without a constant height.
    owner->giveView = true;
    // The top constraint is still active, but with no active height constraint it is neither moved
    // nor recorded.
    owner->heightConstraint->setActive(false);
    manager.didScrollToPosition(50);
    EXPECT_EQ(owner->topConstraint->constant(), 0);
    EXPECT_FALSE(manager.initialConstraintValues.has_value());

    // The delegate gone.
    NKAdjustableCellManager orphan(std::make_shared<Owner>());
    orphan.didScrollToPosition(70);
    EXPECT_EQ(orphan.currentPosition, 70);
    EXPECT_FALSE(orphan.initialConstraintValues.has_value());

    // Captured values without the two keys change nothing.
    auto other = std::make_shared<Owner>();
    NKAdjustableCellManager keyless(other);
    // An empty map counts as already captured, so the manager does not fill it from the
    // constraints.
    keyless.initialConstraintValues = std::map<std::string, CGFloat>{};
    keyless.didScrollToPosition(30);
    EXPECT_EQ(other->topConstraint->constant(), 0);
    EXPECT_EQ(other->heightConstraint->constant(), 300);
}

}  // namespace
