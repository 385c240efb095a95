/*
 * Checks the overlay's two uses: the shared one laid over the key window, and a separate one laid
 * over a single view but under its bar. Each test with a window shows the overlay, reads its place
 * in the view tree, then drives taps at the views around it, so both the layout and the touches
 * are checked. Hiding, or removing the covered view, must give the touches back. The last test
 * leaves out the window and follows only the overlay's own state.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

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
    // A second show() must not stack another overlay: one hide() below has to be enough for the
    // tap to reach `below` again.
    overlay->show();
    ASSERT_TRUE(overlay->isVisible());
    ASSERT_NE(overlay->overlayView(), nullptr);
    EXPECT_EQ(overlay->overlayView()->superview(), window);
    EXPECT_EQ(overlay->overlayView()->frame(), window->bounds());
    EXPECT_EQ(window->subviews().back(), overlay->overlayView()) << "one overlay, on top";
    auto touched = test::tap(below);
    EXPECT_TRUE(touched != below &&
                (touched == overlay->overlayView() || touched->isDescendant(overlay->overlayView().get())));

    // Kept before hide(), since afterwards the overlay no longer hands out its view and its
    // superview could not be read.
    auto shown = overlay->overlayView();
    overlay->hide();
    EXPECT_FALSE(overlay->isVisible());
    EXPECT_EQ(shown->superview(), nullptr);
    EXPECT_EQ(test::tap(below), below);
}

// Over one view, under its bar: the view's content takes no touch, the bar and the rest of the
// window do, and the overlay leaves the window with the view.
TEST_F(ProgressOverlayTest, overAViewTheOverlayCoversItUnderItsBarAndLeavesWithIt) {
    auto window = std::make_shared<UIWindow>(Rect{0, 0, 320, 568});
    window->makeKeyAndVisible();
    auto beside = UIView::make(Rect{0, 0, 320, 568});
    window->addSubview(beside);
    // Placed at y 100 so that frame and bounds differ: an overlay that took the frame would start
    // at 100 inside the view instead of 0.
    auto screen = UIView::make(Rect{0, 100, 320, 468});
    auto content = UIView::make(Rect{0, 0, 320, 468});
    auto bar = UIView::make(Rect{0, 0, 320, 44});
    screen->addSubview(content);
    screen->addSubview(bar);
    window->addSubview(screen);

    ProgressOverlay overlay;
    overlay.show(*screen, bar);
    overlay.show(*screen, bar);
    ASSERT_TRUE(overlay.isVisible());
    ASSERT_NE(overlay.overlayView(), nullptr);
    EXPECT_EQ(overlay.overlayView()->superview(), screen);
    EXPECT_EQ(overlay.overlayView()->frame(), screen->bounds());
    EXPECT_EQ(screen->subviews(), (std::vector<std::shared_ptr<UIView>>{content, overlay.overlayView(), bar}))
        << "one overlay, under the bar";
    EXPECT_FALSE(ProgressOverlay::shared()->isVisible()) << "the shared one is another";
    EXPECT_NE(test::tap(content), content);
    EXPECT_EQ(test::tap(bar), bar);

    // The view goes before hide() is called, so hide() then has to clear an overlay whose view has
    // already left the window.
    screen->removeFromSuperview();
    EXPECT_EQ(test::tap(beside), beside) << "the rest of the window is usable once the view is gone";
    overlay.hide();
    EXPECT_FALSE(overlay.isVisible());
    EXPECT_EQ(overlay.overlayView(), nullptr);
}

TEST_F(ProgressOverlayTest, withoutAKeyWindowNothingShowsAndHideStillClears) {
    auto overlay = ProgressOverlay::shared();
    overlay->show();
    // isVisible() follows show() and hide(), not the presence of a view: here it is true while
    // overlayView() is null.
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_EQ(overlay->overlayView(), nullptr);
    overlay->hide();
    EXPECT_FALSE(overlay->isVisible());
}

}  // namespace
}  // namespace pf
