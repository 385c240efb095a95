/*
 * Checks the geometry values and the raw numbers of the UI enumerations against results worked out
 * by hand. Points, sizes and rectangles compare exactly, so cases with rotations use a tolerance,
 * while transforms bring their own in operator==.
 */
#include <gtest/gtest.h>

#include <numbers>
#include <set>

#include "platform/geom/Geometry.hpp"
#include "platform/geom/UIEnums.hpp"

using namespace pf;

// Scaling first takes (1, 1) to (2, 3) and then to (12, 23); moving first gives (11, 21) and then
// (22, 63).
TEST(AffineTransform, concatenationAppliesTheLeftOperandFirst) {
    const auto scale = AffineTransform::scale(2, 3);
    const auto move = AffineTransform::translation(10, 20);
    EXPECT_EQ(scale.concatenating(move).apply(Point{1, 1}), (Point{12, 23}));
    EXPECT_EQ(move.concatenating(scale).apply(Point{1, 1}), (Point{22, 63}));
}

TEST(AffineTransform, builderStepsActBeforeTheExistingTransform) {
    // The scale was added last but acts first: (1, 0) becomes (2, 0), then moves to (12, 0).
    const auto t = AffineTransform::identity().translatedBy(10, 0).scaledBy(2, 2);
    EXPECT_EQ(t.apply(Point{1, 0}), (Point{12, 0}));
    const auto r = AffineTransform::identity().rotatedBy(std::numbers::pi / 2);
    const Point p = r.apply(Point{1, 0});
    EXPECT_NEAR(p.x, 0, 1e-12);
    EXPECT_NEAR(p.y, 1, 1e-12);
}

TEST(AffineTransform, equalityToleratesRoundingButNotRealDifferences) {
    const auto round = AffineTransform::rotation(std::numbers::pi).rotatedBy(std::numbers::pi);
    // Two half turns leave tiny sine errors, well within the 1e-9 tolerance; the 0.001 below is
    // far outside it.
    EXPECT_TRUE(round.isIdentity());
    EXPECT_NE(AffineTransform::scale(1.001, 1), AffineTransform::identity());
    const auto t = AffineTransform::scale(2, 4).translatedBy(3, -5).rotatedBy(0.3);
    EXPECT_EQ(t.concatenating(t.inverted()), AffineTransform::identity());
}

TEST(Rect, applyingATransformGivesTheBoundingBox) {
    const Rect r{0, 0, 10, 20};
    EXPECT_EQ(r.applying(AffineTransform::scale(0.5, 0.5)), (Rect{0, 0, 5, 10}));
    // A quarter turn maps (x, y) to (-y, x), so the corners span x from -20 to 0 and y from 0 to
    // 10: width and height swap.
    const Rect turned = r.applying(AffineTransform::rotation(std::numbers::pi / 2));
    EXPECT_NEAR(turned.origin.x, -20, 1e-9);
    EXPECT_NEAR(turned.width(), 20, 1e-9);
    EXPECT_NEAR(turned.height(), 10, 1e-9);
}

TEST(Rect, minMidMaxAndContainmentUseTheStandardisedRect) {
    const Rect r{10, 10, -4, 6};  // negative width: spans x 6…10
    EXPECT_EQ(r.minX(), 6);
    EXPECT_EQ(r.maxX(), 10);
    EXPECT_EQ(r.midX(), 8);
    EXPECT_EQ(r.midY(), 13);
    EXPECT_TRUE(r.contains({6, 10}));
    EXPECT_FALSE(r.contains({10, 10}));  // the max edge is outside
    // The zero rectangle's origin lies inside the other one, but an empty rectangle intersects
    // nothing.
    EXPECT_FALSE(Rect::zero().intersects(Rect{-1, -1, 2, 2}));
    EXPECT_TRUE((Rect{0, 0, 5, 5}).intersects(Rect{4, 4, 5, 5}));
    // The two only share the edge x = 5, which does not count as an overlap.
    EXPECT_FALSE((Rect{0, 0, 5, 5}).intersects(Rect{5, 0, 5, 5}));
}

TEST(AspectHelpers, fitFillAndRectInsideFollowTheRatio) {
    struct Case {
        Size content;
        Rect bounds;
        Size fit, fill;
        Rect inside;
    };
    // In the third case the sides allow factors of 40/10 = 4 and 20/10 = 2: fit takes the smaller
    // (20 by 20), fill the larger (40 by 40), and the inner rectangle is centred on (30, 30). The
    // last has no ratio, so it shrinks to the centre (20, 10).
    const Case cases[] = {
        {{200, 100}, {0, 0, 100, 100}, {100, 50}, {200, 100}, {0, 25, 100, 50}},
        {{100, 200}, {0, 0, 100, 100}, {50, 100}, {100, 200}, {25, 0, 50, 100}},
        {{10, 10}, {10, 20, 40, 20}, {20, 20}, {40, 40}, {20, 20, 20, 20}},
        {{0, 10}, {0, 0, 40, 20}, {0, 0}, {0, 0}, {20, 10, 0, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(aspectFitSize(c.content, c.bounds.size), c.fit);
        EXPECT_EQ(aspectFillSize(c.content, c.bounds.size), c.fill);
        EXPECT_EQ(makeRectWithAspectRatioInside(c.content, c.bounds), c.inside);
    }
}

// The set sorts with operator<=>, so the paths come out as (0, 5), (1, 3), (2, 0). The factories
// take the row first, while the braces take the section first.
TEST(IndexPath, ordersBySectionThenRow) {
    std::set<IndexPath> paths{IndexPath::forRow(3, 1), IndexPath::forRow(0, 2), IndexPath::forItem(5, 0)};
    std::vector<IndexPath> ordered(paths.begin(), paths.end());
    EXPECT_EQ(ordered[0], (IndexPath{0, 5}));
    EXPECT_EQ(ordered[1].row, 3);
    EXPECT_EQ(ordered[2].section, 2);
    EXPECT_GT(leastNormalMagnitude, 0.0);
    EXPECT_LT(leastNormalMagnitude, 1e-300);
}

TEST(UIEnums, rawValuesMatchThePlatform) {
    EXPECT_EQ(rawValue(UIControlEvents::touchUpInside), 64u);
    EXPECT_EQ(rawValue(UIControlEvents::editingDidBegin), 0x10000u);
    EXPECT_EQ(rawValue(UIControlEvents::editingDidEndOnExit), 0x80000u);
    EXPECT_EQ(rawValue(UIControlState::reserved), 0xFF000000u);
    EXPECT_EQ(static_cast<int>(UIReturnKeyType::done), 9);
    EXPECT_EQ(static_cast<int>(UIKeyboardType::asciiCapableNumberPad), 11);
    EXPECT_EQ(static_cast<int>(UIViewContentMode::bottomRight), 12);
    EXPECT_EQ(static_cast<int>(NSLayoutAttribute::centerY), 10);
    // A keyboard curve (7) used unchanged as options keeps its raw bits.
    const auto opts = static_cast<UIViewAnimationOptions>(7);
    // 7 is 4 + 2 + 1, so the unshifted number reads as the three lowest option flags; only shifted
    // by 16 does it land in the curve field.
    EXPECT_TRUE(contains(opts, UIViewAnimationOptions::allowUserInteraction));
    EXPECT_EQ(rawValue(static_cast<UIViewAnimationOptions>(7u << 16)), 0x70000u);
    EXPECT_TRUE(contains(UIControlEvents::allEditingEvents, UIControlEvents::editingChanged));
}
