/*
 * Checks the placement arithmetic of the photo utilities and the image view built on the same
 * ideas. The utilities are tested as plain functions with tables of sizes and expected points or
 * rectangles. The view tests then set image, frame and content mode in different orders and read
 * the bounds and centre of the inner image view, which carries the visible geometry. They also pin
 * which changes lead to a new layout and that a mode change can be animated.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Merrow/photo/OVAnimatableImageView.hpp"
#include "Merrow/photo/OVUtilities.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/ui/core/AnimationRecorder.hpp"

namespace {

using pf::Point;
using pf::Rect;
using pf::Size;
using pf::UIViewContentMode;

// The tests expect one pixel to count as one point: a 200 by 100 bitmap gives inner bounds of 200
// by 100.
pf::UIImage imageOfSize(int w, int h) {
    return pf::UIImage(std::make_shared<pf::Bitmap>(w, h));
}

struct PlacementCase {
    const char* name;
    Point (*function)(Size, Size);
    Point expected;
};

// The functions return the centre of the box, not its corner. For bottomRight that is (100 - 20,
// 60 - 10) = (80, 50), half the box in from the edges. The box comes first and the container
// second.
TEST(OVUtilities, positionalCentresOfA40By20BoxInA100By60Box) {
    const Size s{40, 20};
    const Size S{100, 60};
    const PlacementCase cases[] = {
        {"centerTop", OVUtilities::centerTop, {50, 10}},
        {"centerBottom", OVUtilities::centerBottom, {50, 50}},
        {"centerLeft", OVUtilities::centerLeft, {20, 30}},
        {"centerRight", OVUtilities::centerRight, {80, 30}},
        {"topLeft", OVUtilities::topLeft, {20, 10}},
        {"topRight", OVUtilities::topRight, {80, 10}},
        {"bottomLeft", OVUtilities::bottomLeft, {20, 50}},
        {"bottomRight", OVUtilities::bottomRight, {80, 50}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.function(s, S), c.expected) << c.name;
    }
    // With a single size the result is the middle of that size itself: half of 40 by 20.
    EXPECT_EQ(OVUtilities::center(s), (Point{20, 10}));
    EXPECT_EQ(OVUtilities::rect(s), (Rect{0, 0, 40, 20}));
}

struct RectCase {
    Size size;
    Rect inside;
    Rect fill;
    Rect fit;
};

// Fill scales by the larger ratio and fit by the smaller. For 3 by 2 in 100 by 100, fill takes the
// full height and becomes 150 wide; fit takes the full width, becomes 66.67 high and starts at y =
// (100 - 66.67) / 2 = 16.67.
TEST(OVUtilities, aspectFillAndFitRectangles) {
    const RectCase cases[] = {
        {{3, 2}, {0, 0, 100, 100}, {0, 0, 150, 100}, {0, 50.0 / 3, 100, 200.0 / 3}},
        {{2, 3}, {0, 0, 100, 100}, {0, 0, 100, 150}, {50.0 / 3, 0, 200.0 / 3, 100}},
        {{1, 3}, {0, 0, 100, 100}, {0, 0, 100, 300}, {100.0 / 3, 0, 100.0 / 3, 100}},
        {{200, 100}, {0, 0, 100, 100}, {0, 0, 200, 100}, {0, 25, 100, 50}},
        // Equal ratios take the width; the fill ignores the rectangle's origin, the fit keeps it.
        {{4, 2}, {10, 20, 40, 20}, {0, 0, 40, 20}, {10, 20, 40, 20}},
        // The free side is rounded down: 7 × 3 inside 10 × 10 fills 23.33… → 23 wide.
        {{7, 3}, {0, 0, 10, 10}, {0, 0, 23, 10}, {0, 5 - 30.0 / 14, 10, 30.0 / 7}},
    };
    for (const auto& c : cases) {
        const Rect fill = OVUtilities::aspectFillRect(c.size, c.inside);
        const Rect fit = OVUtilities::aspectFitRect(c.size, c.inside);
        // Fill can be compared exactly because its free side is a whole number. Fit isn't rounded:
        // 7 by 3 in 10 by 10 gives a height of 30/7, about 4.29, hence the tolerance below.
        EXPECT_EQ(fill, c.fill) << c.size.width << "x" << c.size.height;
        EXPECT_NEAR(fit.origin.x, c.fit.origin.x, 1e-9) << c.size.width << "x" << c.size.height;
        EXPECT_NEAR(fit.origin.y, c.fit.origin.y, 1e-9) << c.size.width << "x" << c.size.height;
        EXPECT_NEAR(fit.size.width, c.fit.size.width, 1e-9) << c.size.width << "x" << c.size.height;
        EXPECT_NEAR(fit.size.height, c.fit.size.height, 1e-9) << c.size.width << "x" << c.size.height;
    }
}

TEST(OVUtilities, sizesWithoutAreaGiveEmptyRectanglesInsteadOfDividingByZero) {
    // A zero in either dimension is enough to make the fill empty.
    EXPECT_EQ(OVUtilities::aspectFillRect({0, 10}, {0, 0, 100, 100}), Rect::zero());
    EXPECT_EQ(OVUtilities::aspectFillRect({10, 0}, {0, 0, 100, 100}), Rect::zero());
    // Fit differs from fill here: it keeps a position, the middle of the 100 by 60 rectangle, and
    // has no size.
    EXPECT_EQ(OVUtilities::aspectFitRect({0, 0}, {0, 0, 100, 60}), (Rect{50, 30, 0, 0}));
}

class AnimatableImageViewTest : public pf::test::VirtualClockTest {};

struct ModeCase {
    UIViewContentMode mode;
    Rect bounds;
    Point center;
};

// Left puts the inner centre at half the image width, x = 100, and right at 100 - 100 = 0. Top and
// bottom both give y = 50 because image and view are equally high. Fit keeps its rectangle's
// origin, (0, 25), in the bounds.
TEST_F(AnimatableImageViewTest, innerViewGeometryOfA200By100ImageInA100By100ViewForEveryContentMode) {
    const ModeCase cases[] = {
        {UIViewContentMode::scaleToFill, {0, 0, 100, 100}, {50, 50}},
        {UIViewContentMode::scaleAspectFit, {0, 25, 100, 50}, {50, 50}},
        {UIViewContentMode::scaleAspectFill, {0, 0, 200, 100}, {50, 50}},
        {UIViewContentMode::redraw, {0, 0, 200, 100}, {50, 50}},
        {UIViewContentMode::center, {0, 0, 200, 100}, {50, 50}},
        {UIViewContentMode::top, {0, 0, 200, 100}, {50, 50}},
        {UIViewContentMode::bottom, {0, 0, 200, 100}, {50, 50}},
        {UIViewContentMode::left, {0, 0, 200, 100}, {100, 50}},
        {UIViewContentMode::right, {0, 0, 200, 100}, {0, 50}},
        {UIViewContentMode::topLeft, {0, 0, 200, 100}, {100, 50}},
        {UIViewContentMode::topRight, {0, 0, 200, 100}, {0, 50}},
        {UIViewContentMode::bottomLeft, {0, 0, 200, 100}, {100, 50}},
        {UIViewContentMode::bottomRight, {0, 0, 200, 100}, {0, 50}},
    };
    for (const auto& c : cases) {
        auto view = pf::UIView::make<OVAnimatableImageView>();
        // The image goes in before the frame and the mode, so the expected geometry depends on
        // later changes laying the inner view out again.
        view->setImage(imageOfSize(200, 100));
        // The view's origin plays no part: the centre is in the view's own coordinates.
        view->setFrame({30, 40, 100, 100});
        view->setContentMode(c.mode);
        const auto& inner = view->innerImageView();
        EXPECT_EQ(inner->bounds(), c.bounds) << static_cast<int>(c.mode);
        EXPECT_EQ(inner->center(), c.center) << static_cast<int>(c.mode);
        // The outer mode is expressed through the inner view's bounds, so the inner view simply
        // stretches its image over them.
        EXPECT_EQ(inner->contentMode(), UIViewContentMode::scaleToFill);
    }
}

// Uses the opposite order, with the image last. The centre is (100 - 10, 80 - 5) = (90, 75), and
// the small image isn't enlarged.
TEST_F(AnimatableImageViewTest, positionalModesKeepANaturalSizeAndPlaceASmallImage) {
    auto view = pf::UIView::make<OVAnimatableImageView>();
    view->setContentMode(UIViewContentMode::bottomRight);
    view->setFrame({0, 0, 100, 80});
    view->setImage(imageOfSize(20, 10));
    EXPECT_EQ(view->innerImageView()->bounds(), (Rect{0, 0, 20, 10}));
    EXPECT_EQ(view->innerImageView()->center(), (Point{90, 75}));
    EXPECT_TRUE(view->clipsToBounds());
    ASSERT_EQ(view->subviews().size(), 1u);
    EXPECT_EQ(view->subviews()[0], view->innerImageView());
}

TEST_F(AnimatableImageViewTest, nothingIsLaidOutWithoutAnImageAndNilKeepsTheLastLayout) {
    auto view = pf::UIView::make<OVAnimatableImageView>();
    view->setFrame({0, 0, 100, 100});
    view->setContentMode(UIViewContentMode::scaleAspectFill);
    // Without an image there is no size to work from, so the frame and mode set above leave the
    // inner bounds at zero.
    EXPECT_EQ(view->innerImageView()->bounds(), Rect::zero());

    // The first image is laid out with the frame and mode current then.
    view->setImage(imageOfSize(200, 100));
    EXPECT_EQ(view->innerImageView()->bounds(), (Rect{0, 0, 200, 100}));

    view->setImage(std::nullopt);
    EXPECT_FALSE(view->innerImageView()->image().has_value());
    // With an image, this frame would give bounds of 100 by 50 and a centre of (25, 25). The old
    // values staying in place show that layout is skipped.
    view->setFrame({0, 0, 50, 50});
    EXPECT_EQ(view->innerImageView()->bounds(), (Rect{0, 0, 200, 100}));
    EXPECT_EQ(view->innerImageView()->center(), (Point{50, 50}));
}

// Layout hangs on the image, frame and content mode setters. If it followed the bounds as well,
// scaleToFill would make the inner view 300 by 300 here.
TEST_F(AnimatableImageViewTest, boundsOrCentreAloneDoNotLayTheInnerViewOut) {
    auto view = pf::UIView::make<OVAnimatableImageView>();
    view->setImage(imageOfSize(200, 100));
    view->setFrame({0, 0, 100, 100});
    view->setContentMode(UIViewContentMode::scaleToFill);
    view->setBounds({0, 0, 300, 300});
    view->setCenter({10, 10});
    view->layoutIfNeeded();
    EXPECT_EQ(view->innerImageView()->bounds(), (Rect{0, 0, 100, 100}));
}

TEST_F(AnimatableImageViewTest, aModeChangeInsideAnAnimationAnimatesTheInnerBoundsBetweenFillAndFit) {
    auto view = pf::UIView::make<OVAnimatableImageView>();
    view->setImage(imageOfSize(200, 100));
    view->setFrame({0, 0, 100, 100});
    // Set outside the animation, so the fill rectangle is the starting value of the recorded
    // change.
    view->setContentMode(UIViewContentMode::scaleAspectFill);
    // The inner bounds must be written while this block runs; a layout put off until later would
    // miss the animation and its duration.
    pf::UIView::animate(0.5, [view] { view->setContentMode(UIViewContentMode::scaleAspectFit); });
    const auto* record = pf::AnimationRecorder::shared().lastTouching(view->innerImageView(), "bounds");
    ASSERT_NE(record, nullptr);
    // Casting to a void pointer dynamically yields the address of the complete object, which can
    // differ from the address of a base part. The recorder is looked up by that address.
    auto change = record->change(dynamic_cast<const void*>(view->innerImageView().get()), "bounds");
    ASSERT_TRUE(change.has_value());
    EXPECT_EQ(std::get<Rect>(change->from), (Rect{0, 0, 200, 100}));
    EXPECT_EQ(std::get<Rect>(change->to), (Rect{0, 25, 100, 50}));
    EXPECT_DOUBLE_EQ(record->duration, 0.5);
}

}  // namespace
