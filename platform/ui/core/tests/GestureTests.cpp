/*
 * Checks tap and pan recognisers by driving simulated touches through a view and comparing two
 * sides: what the recognisers report to the Handler, and which touch phases the view itself
 * receives. When a recogniser succeeds, the view's touch ends in "cancelled"; when none does, it
 * ends in "ended". Timing comes from the virtual clock, which decides whether two taps are close
 * enough to pair.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/testkit/ui/TouchDriver.hpp"
#include "platform/ui/core/UIPanGestureRecognizer.hpp"
#include "platform/ui/core/UITapGestureRecognizer.hpp"

using namespace pf;

namespace {

class Handler : public NSObject {
public:
    int singles = 0;
    int doubles = 0;
    std::vector<UIGestureRecognizerState> panStates;
    std::vector<Point> translations;
    Point lastVelocity;
    // The view whose coordinates the translation and velocity are read in; it must be set before a
    // pan is delivered.
    std::shared_ptr<UIView> view;
    void single() { ++singles; }
    void twice() { ++doubles; }
    void pan(UIPanGestureRecognizer& r) {
        panStates.push_back(r.state());
        translations.push_back(r.translation(view.get()));
        lastVelocity = r.velocity(view.get());
    }
};

// Records the touches its view gets.
class TouchView : public UIView {
public:
    using UIView::UIView;
    std::vector<std::string> phases;
    void touchesBegan(const TouchSet&) override { phases.push_back("began"); }
    void touchesMoved(const TouchSet&) override { phases.push_back("moved"); }
    void touchesEnded(const TouchSet&) override { phases.push_back("ended"); }
    void touchesCancelled(const TouchSet&) override { phases.push_back("cancelled"); }
};

class Refuser : public UIGestureRecognizerDelegate {
public:
    std::optional<bool> gestureRecognizerShouldBegin(UIGestureRecognizer&) override { return false; }
};

class GestureTest : public test::VirtualClockTest {
protected:
    std::shared_ptr<TouchView> view = UIView::make<TouchView>(Rect{0, 0, 200, 200});
    std::shared_ptr<Handler> handler = std::make_shared<Handler>();
    // The members are already initialised when this body runs, so both pointers are valid.
    GestureTest() { handler->view = view; }
};

}  // namespace

TEST_F(GestureTest, singleAndDoubleTapRecognisersBothFireWithoutAFailureRequirement) {
    auto single = std::make_shared<UITapGestureRecognizer>(handler, PF_SELECTOR(Handler, single));
    auto twice = std::make_shared<UITapGestureRecognizer>(handler, PF_SELECTOR(Handler, twice));
    twice->numberOfTapsRequired = 2;
    view->addGestureRecognizer(single);
    view->addGestureRecognizer(twice);
    test::doubleTap(view);
    // The single tap recogniser does not wait for the double one to fail, so it fires for both
    // taps.
    EXPECT_EQ(handler->singles, 2);
    EXPECT_EQ(handler->doubles, 1);
    EXPECT_EQ(view->phases, (std::vector<std::string>{"began", "cancelled", "began", "cancelled"}));

    test::tap(view);
    clock.advance(1);
    test::tap(view);  // too late for a double tap
    EXPECT_EQ(handler->doubles, 1);
}

TEST_F(GestureTest, movingFingerIsNotATap) {
    view->addGestureRecognizer(
        std::make_shared<UITapGestureRecognizer>(handler, PF_SELECTOR(Handler, single)));
    // Three moves of 10 points each, 30 in all, are too far for a tap.
    test::drag(view, {10, 10}, {30, 0}, 3);
    EXPECT_EQ(handler->singles, 0);
    EXPECT_EQ(view->phases.back(), "ended");
}

TEST_F(GestureTest, panReportsItsStatesTranslationAndVelocityAndCancelsTheViewsTouches) {
    auto pan = std::make_shared<UIPanGestureRecognizer>(handler, PF_SELECTOR(Handler, pan));
    view->addGestureRecognizer(pan);
    test::drag(view, {10, 10}, {0, 60}, 4);  // moves of 15 points every 1/60 s
    // The first of the four moves already begins the pan, the other three report changes, and
    // lifting the finger ends it.
    EXPECT_EQ(handler->panStates, (std::vector<UIGestureRecognizerState>{
                                      UIGestureRecognizerState::began, UIGestureRecognizerState::changed,
                                      UIGestureRecognizerState::changed, UIGestureRecognizerState::changed,
                                      UIGestureRecognizerState::ended}));
    // Translation counts from where the finger went down, so the move that starts the pan is
    // included.
    EXPECT_EQ(handler->translations.front(), (Point{0, 15}));
    EXPECT_EQ(handler->translations.back(), (Point{0, 60}));
    // 15 points in 1/60 s make 900 points per second; the tolerance absorbs floating-point
    // rounding.
    EXPECT_NEAR(handler->lastVelocity.y, 15 * 60, 1e-6);
    // The view never sees "moved": the pan takes the touch over on the first move.
    EXPECT_EQ(view->phases, (std::vector<std::string>{"began", "cancelled"}));
    // The recogniser is back in its initial state once the drag returns, ready for another touch.
    EXPECT_EQ(pan->state(), UIGestureRecognizerState::possible);
}

TEST_F(GestureTest, delegateCanRefuseToBegin) {
    auto pan = std::make_shared<UIPanGestureRecognizer>(handler, PF_SELECTOR(Handler, pan));
    // The local pointer keeps the delegate alive through the drag, however the recogniser holds
    // it.
    auto refuser = std::make_shared<Refuser>();
    pan->setDelegate(refuser);
    view->addGestureRecognizer(pan);
    test::drag(view, {10, 10}, {0, 60});
    // A refused pan sends no action at all, not even a failed state, and the view keeps its touch
    // to the end.
    EXPECT_TRUE(handler->panStates.empty());
    EXPECT_EQ(view->phases.back(), "ended");
}
