#include <gtest/gtest.h>

#include "platform/components/ProgressOverlay.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/testkit/ui/TouchDriver.hpp"
#include "platform/ui/core/UIWindow.hpp"

namespace pf {
namespace {

class ProgressOverlayTest : public test::VirtualClockTest {};

TEST_F(ProgressOverlayTest, theOverlayCoversTheKeyWindowAndTakesItsTouchesUntilHidden) {
    auto window = std::make_shared<UIWindow>(Rect{0, 0, 320, 568});
    window->makeKeyAndVisible();
    auto below = UIView::make(Rect{0, 0, 320, 568});
    window->addSubview(below);
    auto overlay = ProgressOverlay::shared();
    overlay->show();
    overlay->show();
    ASSERT_TRUE(overlay->isVisible());
    ASSERT_NE(overlay->overlayView(), nullptr);
    EXPECT_EQ(overlay->overlayView()->superview(), window);
    EXPECT_EQ(overlay->overlayView()->frame(), window->bounds());
    EXPECT_EQ(window->subviews().back(), overlay->overlayView()) << "one overlay, on top";
    auto touched = test::tap(below);
    EXPECT_TRUE(touched != below &&
                (touched == overlay->overlayView() || touched->isDescendant(overlay->overlayView().get())));

    auto shown = overlay->overlayView();
    overlay->hide();
    EXPECT_FALSE(overlay->isVisible());
    EXPECT_EQ(shown->superview(), nullptr);
    EXPECT_EQ(test::tap(below), below);
}

TEST_F(ProgressOverlayTest, withoutAKeyWindowNothingShowsAndHideStillClears) {
    auto overlay = ProgressOverlay::shared();
    overlay->show();
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_EQ(overlay->overlayView(), nullptr);
    overlay->hide();
    EXPECT_FALSE(overlay->isVisible());
}

}  // namespace
}  // namespace pf
