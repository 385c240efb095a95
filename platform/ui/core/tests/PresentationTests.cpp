/*
 * Checks what is shown while an animation runs, as opposed to the model values the view already
 * holds. The curve tests call timing functions directly, the view tests start animations and take
 * a snapshot at chosen moments of the virtual clock, and the emitter tests ask for the particles
 * alive at a given time. Setting a property changes the model at once; the snapshot works out the
 * value on the way.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/ui/core/AnimationCurve.hpp"
#include "platform/ui/core/AnimationRecorder.hpp"
#include "platform/ui/core/CAEmitterLayer.hpp"
#include "platform/ui/core/PresentationSnapshot.hpp"
#include "platform/ui/core/UIView.hpp"

using namespace pf;

namespace {

class PresentationTest : public test::VirtualClockTest {
protected:
    std::shared_ptr<UIView> view = UIView::make(Rect{0, 0, 10, 10});
    // A new snapshot per call reads the clock's present moment. Position is the centre, so the
    // 10-point view starts at x = 5.
    double shownX() { return PresentationSnapshot().present(*view->layer()).position.x; }
};

}  // namespace

TEST(AnimationCurveTest, namedCurvesRunFromZeroToOneThroughTheirKnownMiddles) {
    struct Case {
        const char* name;
        AnimationCurve curve;
        double middle;
    };
    const Case cases[] = {
        {"linear", AnimationCurve::linear(), 0.5},
        {"easeIn", AnimationCurve::easeIn(), 0.3153},
        {"easeOut", AnimationCurve::easeOut(), 0.6847},
        {"easeInEaseOut", AnimationCurve::easeInEaseOut(), 0.5},
        {"critical spring", AnimationCurve::spring(1, 0, 1), 0.8587},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.curve(0), 0);
        EXPECT_EQ(c.curve(1), 1);
        // Input outside 0 to 1 is held at the ends. NaN compares false with both bounds, so a
        // plain range check would let it through; it has to count as the start.
        EXPECT_EQ(c.curve(-3), 0);
        EXPECT_EQ(c.curve(7), 1);
        EXPECT_EQ(c.curve(NAN), 0);
        EXPECT_NEAR(c.curve(0.5), c.middle, 1e-3);
        double previous = 0;
        for (int i = 1; i <= 100; ++i) {
            const double value = c.curve(i / 100.0);
            // None of these curves may run backwards; the slack only absorbs rounding. A bouncing
            // spring would fail this check and has its own test below.
            EXPECT_GE(value, previous - 1e-12) << "at " << i / 100.0;
            previous = value;
        }
    }
}

TEST(AnimationCurveTest, anUnderdampedSpringOvershootsAndSettlesAndStartsAtItsVelocity) {
    const auto bouncy = AnimationCurve::spring(0.3, 0, 1);
    double highest = 0;
    for (int i = 1; i < 100; ++i) {
        highest = std::max(highest, bouncy(i / 100.0));
    }
    EXPECT_GT(highest, 1.2);
    EXPECT_NEAR(bouncy(0.99), 1, 0.01);

    // With a speed of 4 distances a second the first hundredth of a second covers about 0.04.
    EXPECT_NEAR(AnimationCurve::spring(1, 4, 1)(0.001), 0.004, 0.0005);
    // With no starting velocity the same spring has hardly moved after the same thousandth.
    EXPECT_NEAR(AnimationCurve::spring(1, 0, 1)(0.001), 0, 0.0005);
}

TEST_F(PresentationTest, overlappingAnimationsOfOnePropertyAddUpAndEndOnTheModelValue) {
    UIView::animate(1, 0, UIViewAnimationOptions::curveLinear, [&] { view->setCenter({105, 5}); });
    clock.advance(0.5);
    EXPECT_NEAR(shownX(), 55, 1e-9);
    // A second move starts from the model value; the first keeps running under it.
    UIView::animate(1, 0, UIViewAnimationOptions::curveLinear, [&] { view->setCenter({205, 5}); });
    // The model is already 205. From it the second animation takes its full 100 and the first the
    // 50 it has left: 205 − 100 − 50 = 55.
    EXPECT_NEAR(shownX(), 55, 1e-9) << "no jump";
    clock.advance(0.5);  // first over: 205 − 100·0.5
    EXPECT_NEAR(shownX(), 155, 1e-9);
    clock.advance(0.5);
    EXPECT_NEAR(shownX(), 205, 1e-9);
    EXPECT_FALSE(PresentationSnapshot().hasRunningAnimations());
}

TEST_F(PresentationTest, aSpringAnimationMovesPastItsTargetOnTheWay) {
    UIView::animate(1, 0, 0.3, 0, UIViewAnimationOptions::none, [&] { view->setCenter({105, 5}); });
    double farthest = 0;
    for (int i = 0; i < 20; ++i) {
        clock.advance(0.05);
        farthest = std::max(farthest, shownX());
    }
    EXPECT_GT(farthest, 115);
    clock.advance(0.5);
    EXPECT_EQ(shownX(), 105);
}

TEST_F(PresentationTest, aViewsFrameSizeAndTransformAreShownOnTheWay) {
    auto turned = UIView::make(Rect{0, 0, 10, 10});
    UIView::animate(2, 0, UIViewAnimationOptions::curveLinear, [&] {
        view->setFrame(Rect{0, 0, 30, 50});
        turned->setTransform(AffineTransform::scale(3, 3));
    });
    clock.advance(1);
    const auto shown = PresentationSnapshot().present(*view->layer());
    EXPECT_EQ(shown.bounds.size, (Size{20, 30}));
    // Halfway, the size is the mean of 10 by 10 and 30 by 50, and the centre that of (5, 5) and
    // (15, 25).
    EXPECT_EQ(shown.position, (Point{10, 15}));
    EXPECT_EQ(PresentationSnapshot().present(*turned->layer()).transform, AffineTransform::scale(2, 2));
}

TEST(InterpolationTest, valuesMixComponentWiseAndUnlikePairsSwitchAtTheMiddle) {
    EXPECT_EQ(std::get<Rect>(interpolate(Rect{0, 0, 10, 10}, Rect{10, 20, 30, 40}, 0.5)),
              (Rect{5, 10, 20, 25}));
    // An empty start value acts as the other side's colour at zero alpha, so red fades in without
    // passing through black.
    const auto fade = std::get<UIColor>(interpolate(AnimatableValue(), UIColor::red(), 0.25));
    EXPECT_TRUE(fade.isClose(UIColor(1, 0, 0, 0.25)));
    UIBezierPath from, other;
    from.moveTo({0, 0});
    from.addLineTo({10, 0});
    other.moveTo({5, 5});
    // The paths have two elements and one, so their points cannot be paired; the first path is
    // kept before the middle and the second shown after it.
    EXPECT_EQ(std::get<UIBezierPath>(interpolate(from, other, 0.4)), from);
    EXPECT_EQ(std::get<UIBezierPath>(interpolate(from, other, 0.6)), other);
    EXPECT_EQ(std::get<double>(interpolate(1.0, Point{1, 1}, 0.2)), 1.0);
}

namespace {

class EmitterTest : public test::VirtualClockTest {
protected:
    EmitterTest() {
        CAEmitterCell cell;
        cell.birthRate = 10;
        cell.lifetime = 2;
        cell.velocity = 100;
        cell.emissionLongitude = M_PI;  // down
        emitter->emitterPosition = {50, 0};
        emitter->emitterCells = {cell};
        emitter->seed = 1;
    }
    std::shared_ptr<CAEmitterLayer> emitter = std::make_shared<CAEmitterLayer>();
};

}  // namespace

TEST_F(EmitterTest, particlesAreBornAtTheCellsRateAndFallForTheirLifetime) {
    clock.advance(0.1);
    EXPECT_TRUE(emitter->particles(-1).empty()) << "nothing before the emission began";
    const auto early = emitter->particles(1);
    EXPECT_NEAR(static_cast<double>(early.size()), 10, 1);
    for (const auto& p : early) {
        EXPECT_NEAR(p.position.x, 50, 1e-9);
        EXPECT_GT(p.position.y, 0);
        EXPECT_LE(p.position.y, 100 + 1e-9) << "at most a second old at 100 points a second";
    }
    // Ten births a second times a lifetime of two seconds; the tolerance of 1 leaves room for a
    // birth or death right at the moment asked for.
    EXPECT_NEAR(static_cast<double>(emitter->particles(10).size()), 20, 1) << "two seconds' worth alive";
    EXPECT_EQ(emitter->particles(3), emitter->particles(3));
}

TEST_F(EmitterTest, aStoppedEmissionLetsItsParticlesLiveOutAndNoneOrTooManyAreShown) {
    emitter->birthRate = 0;
    EXPECT_TRUE(emitter->particles(1).empty()) << "stopped without an end time: nothing";
    emitter->emissionEndTime = 1;
    // With an end time of 1, about ten particles are born. At 2 they are at most two seconds old,
    // and by 3.01 the last has died.
    EXPECT_NEAR(static_cast<double>(emitter->particles(2).size()), 10, 1);
    EXPECT_TRUE(emitter->particles(3.01).empty());

    emitter->birthRate = 1;
    emitter->emitterCells[0].birthRate = 1e9;
    emitter->emitterCells[0].lifetime = 1e9;
    const auto crowd = emitter->particles(100).size();
    EXPECT_LE(crowd, CAEmitterLayer::kMaximumParticlesPerCell);
    // The lower bound shows that the cap trims the crowd instead of dropping it.
    EXPECT_GE(crowd, CAEmitterLayer::kMaximumParticlesPerCell - 2);
}
