#include <gtest/gtest.h>

#include <numbers>

#include "NKExtensions/screens/NKRefreshControl.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/testkit/ui/ListDrivers.hpp"
#include "platform/ui/controls/UIImageView.hpp"
#include "platform/ui/core/AnimationRecorder.hpp"

namespace {

using pf::AffineTransform;
using pf::CGFloat;
using pf::Rect;
constexpr CGFloat kQuarter = std::numbers::pi / 2;

// The owner's side: a scroll view whose refresh control sits above the content at the pulled
// offset, told of every scroll.
class RefreshControlOwner : public pf::UIScrollViewDelegate {
public:
    RefreshControlOwner() {
        scrollView->setContentSize({320, 2000});
        scrollView->addSubview(control);
    }
    void scrollViewDidScroll(pf::UIScrollView& view) override {
        Rect frame = control->frame();
        frame.origin.y = std::min(CGFloat{0}, view.contentOffset().y);
        control->setFrame(frame);
        control->scrollViewDidScroll(view);
    }
    // Moves the content to `offsetY` as a drag does, with the same scroll events.
    void pullTo(CGFloat offsetY) { scrollView->setContentOffset({0, offsetY}); }

    std::shared_ptr<pf::UIScrollView> scrollView = std::make_shared<pf::UIScrollView>(Rect{0, 0, 320, 568});
    std::shared_ptr<NKRefreshControl> control = NKRefreshControl::make(Rect{0, 0, 320, 80}, pf::UIImage());
};

class RefreshControlTest : public pf::test::VirtualClockTest {
protected:
    RefreshControlTest() { owner->scrollView->setDelegate(owner); }
    std::shared_ptr<RefreshControlOwner> owner = std::make_shared<RefreshControlOwner>();
    NKRefreshControl& control = *owner->control;
};

TEST_F(RefreshControlTest, buildsItsRefreshViewOverTheControlsBounds) {
    auto plain = NKRefreshControl::make(Rect{10, 20, 320, 80});
    // The platform control's own origin and height, the given width.
    EXPECT_EQ(plain->bounds(), (Rect{0, 0, 320, pf::UIRefreshControl().bounds().size.height}));
    EXPECT_EQ(plain->refreshContainerView, nullptr);

    ASSERT_NE(control.refreshContainerView, nullptr);
    ASSERT_NE(control.overlayView, nullptr);
    auto image = std::dynamic_pointer_cast<pf::UIImageView>(control.animatedView);
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(image->image().has_value());
    EXPECT_EQ(control.refreshContainerView->superview().get(), &control);
    EXPECT_EQ(control.refreshContainerView->subviews(),
              (std::vector<std::shared_ptr<pf::UIView>>{control.animatedView, control.overlayView}));
    EXPECT_TRUE(control.refreshContainerView->clipsToBounds());
    EXPECT_EQ(control.ownTintColor(), pf::UIColor::clear());
    EXPECT_EQ(image->backgroundColor(), pf::UIColor::clear());
    const CGFloat height = control.bounds().size.height;
    EXPECT_EQ(image->frame(), (Rect{160 - 17.5, height / 2 - 17.5, 35, 35}));
    EXPECT_FALSE(control.isRefreshControlAnimating);
    EXPECT_EQ(control.currentScale, 0);
}

TEST_F(RefreshControlTest, thePullFadesMovesGrowsAndTurnsTheImage) {
    struct Case {
        CGFloat offset;
        CGFloat overlayAlpha;
        CGFloat imageAlpha;
        CGFloat centreY;
        CGFloat ratio;  // angle in quarter turns and scale
    };
    for (const Case& c : {Case{50, 1, 0, 0, 0}, Case{0, 1, 0, 0, 0}, Case{-28, 0.8, 28.0 / 60, 14, 0.2},
                          Case{-60, 1 - 60.0 / 140, 1, 30, 60.0 / 140}, Case{-70, 0.5, 1, 30, 0.5},
                          Case{-140, 0, 1, 30, 1}, Case{-200, 0, 1, 30, 1}}) {
        owner->pullTo(c.offset);
        const CGFloat pull = std::max(CGFloat{0}, -c.offset);
        EXPECT_DOUBLE_EQ(control.overlayView->alpha(), c.overlayAlpha) << c.offset;
        EXPECT_DOUBLE_EQ(control.animatedView->alpha(), c.imageAlpha) << c.offset;
        EXPECT_EQ(control.animatedView->center(), (pf::Point{160, c.centreY})) << c.offset;
        EXPECT_DOUBLE_EQ(control.currentAngle, kQuarter * c.ratio) << c.offset;
        EXPECT_DOUBLE_EQ(control.currentScale, c.ratio) << c.offset;
        EXPECT_EQ(control.refreshContainerView->frame(), (Rect{0, 0, 320, pull})) << c.offset;
        EXPECT_EQ(control.overlayView->frame(), (Rect{0, 0, 320, pull})) << c.offset;
        EXPECT_EQ(control.animatedView->transform(),
                  AffineTransform::rotation(kQuarter * c.ratio)
                      .concatenating(AffineTransform::scale(c.ratio, c.ratio)))
            << c.offset;
    }
}

TEST_F(RefreshControlTest, aDragFollowsThePullAndComesBackToRest) {
    pf::test::scroll(*owner->scrollView, {0, 100}, 4);
    // The drag let go without speed comes back to the top, where the area closes.
    EXPECT_EQ(owner->scrollView->contentOffset().y, 0);
    EXPECT_EQ(control.refreshContainerView->frame().size.height, 0);
    EXPECT_EQ(control.animatedView->alpha(), 0);
    EXPECT_EQ(control.overlayView->alpha(), 1);
}

TEST_F(RefreshControlTest, whileRefreshingTheImageSpinsAQuarterTurnEveryStepUntilRefreshingEnds) {
    owner->pullTo(-70);
    control.beginRefreshing();
    EXPECT_FALSE(control.isRefreshControlAnimating);  // no spin before the next scroll
    owner->pullTo(-80);
    EXPECT_TRUE(control.isRefreshControlAnimating);
    EXPECT_EQ(control.currentScale, 1.0);
    const CGFloat startAngle = kQuarter * 80 / 140;
    // Each step's final value applies at once: the pull's angle at full size, turned a quarter.
    EXPECT_EQ(control.animatedView->transform(), AffineTransform::rotation(startAngle + kQuarter));

    // Scrolling moves and fades the image but leaves the rotation to the spin.
    owner->pullTo(-40);
    EXPECT_EQ(control.animatedView->center().y, 20);
    EXPECT_EQ(control.refreshContainerView->frame().size.height, 40);
    EXPECT_EQ(control.animatedView->transform(), AffineTransform::rotation(startAngle + kQuarter));

    clock.advance(0.3);
    EXPECT_EQ(control.animatedView->transform(), AffineTransform::rotation(startAngle + 2 * kQuarter));
    clock.advance(0.3);
    EXPECT_EQ(control.animatedView->transform(), AffineTransform::rotation(startAngle + 3 * kQuarter));

    // Ended in the middle of a step: the step finishes its quarter turn, then the spin stops.
    clock.advance(0.1);
    control.endRefreshing();
    EXPECT_TRUE(control.isRefreshControlAnimating);
    clock.advance(0.2);
    EXPECT_FALSE(control.isRefreshControlAnimating);
    clock.runAll();
    EXPECT_EQ(control.animatedView->transform(), AffineTransform::rotation(startAngle + 3 * kQuarter));

    // The next scroll sets the image from the pull again.
    owner->pullTo(-70);
    EXPECT_EQ(control.animatedView->transform(),
              AffineTransform::rotation(kQuarter / 2).concatenating(AffineTransform::scale(0.5, 0.5)));
}

TEST_F(RefreshControlTest, eachSpinStepIsALinearQuarterSecondsAnimationThatKeepsTheControl) {
    auto& recorder = pf::AnimationRecorder::shared();
    control.beginRefreshing();
    owner->pullTo(-140);
    const auto* step = recorder.lastTouching(owner->control->animatedView, "transform");
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(step->duration, 0.3);
    EXPECT_EQ(step->delay, 0);
    EXPECT_EQ(step->options, static_cast<std::uint64_t>(pf::UIViewAnimationOptions::curveLinear));

    // The owner lets go of the control while it spins: the running step keeps it alive.
    std::weak_ptr<NKRefreshControl> weak = owner->control;
    owner->control->removeFromSuperview();
    owner->control.reset();
    EXPECT_FALSE(weak.expired());
    weak.lock()->endRefreshing();
    clock.advance(0.3);
    EXPECT_TRUE(weak.expired());
}

TEST_F(RefreshControlTest, aControlWithoutImageIgnoresScrollsAndThePlainConstructorIsRefused) {
    auto plain = NKRefreshControl::make(Rect{0, 0, 320, 60});
    plain->setFrame(Rect{0, -80, 320, 60});
    plain->beginRefreshing();
    plain->scrollViewDidScroll(*owner->scrollView);
    EXPECT_FALSE(plain->isRefreshControlAnimating);
    EXPECT_EQ(plain->currentScale, 0);
    EXPECT_THROW(NKRefreshControl(), pf::ProgrammingError);
}

}  // namespace
