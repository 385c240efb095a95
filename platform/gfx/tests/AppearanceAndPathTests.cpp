/*
 * Checks that tints are kept per view kind until the service context resets, and that a path
 * records its segments, tracks its current point and compares by what was recorded.
 */
#include <gtest/gtest.h>

#include "platform/gfx/AppearanceRegistry.hpp"
#include "platform/gfx/UIBezierPath.hpp"
#include "platform/testkit/VirtualClockTest.hpp"

namespace pf {
namespace {

class AppearanceRegistryTest : public test::VirtualClockTest {};

TEST_F(AppearanceRegistryTest, keepsOneTintPerKindUntilTheContextResets) {
    auto& registry = AppearanceRegistry::shared();
    EXPECT_FALSE(registry.tintColor(AppearanceViewKind::button).has_value());
    registry.setTintColor(AppearanceViewKind::button, UIColor::red());
    registry.setTintColor(AppearanceViewKind::textView, UIColor::blue());
    EXPECT_EQ(registry.tintColor(AppearanceViewKind::button), UIColor::red());
    EXPECT_EQ(registry.tintColor(AppearanceViewKind::textView), UIColor::blue());
    EXPECT_FALSE(registry.tintColor(AppearanceViewKind::tabBar).has_value());
    ServiceContext::current().reset();
    // Asks shared() again, so the check does not lean on a reference taken before the reset.
    EXPECT_FALSE(AppearanceRegistry::shared().tintColor(AppearanceViewKind::button).has_value());
}

TEST(UIBezierPath, recordsSegmentsAndComparesThem) {
    UIBezierPath a;
    a.moveTo({1, 1});
    a.addLineTo({5, 1});
    a.addCurveTo({5, 5}, {6, 2}, {6, 4});
    EXPECT_EQ(a.currentPoint(), (Point{5, 5}));
    // Closing adds a fourth segment after move, line and curve, and takes the current point back
    // to the start, {1, 1}.
    a.close();
    EXPECT_EQ(a.currentPoint(), (Point{1, 1}));
    ASSERT_EQ(a.segments().size(), 4u);
    EXPECT_EQ(a.segments()[2].control2, (Point{6, 4}));

    UIBezierPath b;
    b.moveTo({1, 1});
    b.addLineTo({5, 1});
    b.addCurveTo({5, 5}, {6, 2}, {6, 4});
    // The points agree, but b has three segments against four.
    EXPECT_NE(a, b);
    b.close();
    EXPECT_EQ(a, b);
}

}  // namespace
}  // namespace pf
