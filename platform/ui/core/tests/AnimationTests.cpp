/*
 * Exercises UIView's block animations and CALayer's stored animations against a virtual clock, so
 * no test waits in real time. An animation block runs inside the animate call and leaves its final
 * values on the view; what waits for the clock is the completion. The tests then ask the shared
 * AnimationRecorder what was requested and which properties changed, by latest record, by id, or
 * by object and property name.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/runtime/Error.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/ui/core/AnimationRecorder.hpp"
#include "platform/ui/core/CALayer.hpp"
#include "platform/ui/core/UIView.hpp"

using namespace pf;

namespace {

class AnimationTest : public test::VirtualClockTest {
protected:
    std::shared_ptr<UIView> view = UIView::make(Rect{0, 0, 100, 50});
    std::vector<bool> completions;
    // The callback captures the fixture by raw pointer, so it must not be called once the fixture
    // is gone.
    std::function<void(bool)> record() {
        return [this](bool finished) { completions.push_back(finished); };
    }
};

}  // namespace

TEST_F(AnimationTest, blockRunsAtOnceAndCompletionWaitsForDelayPlusDuration) {
    UIView::animate(
        0.3, 0.2, UIViewAnimationOptions::curveEaseOut, [&] { view->setAlpha(0); }, record());
    EXPECT_EQ(view->alpha(), 0);  // final at once
    // Delay and duration add up to 0.5 s: at 0.499 the completion is still pending, and the next
    // 0.001 makes it due.
    clock.advance(0.499);
    EXPECT_TRUE(completions.empty());
    clock.advance(0.001);
    EXPECT_EQ(completions, std::vector<bool>{true});
    // Draining the clock would expose a second completion as a second entry.
    clock.runAll();
    EXPECT_EQ(completions.size(), 1u);
}

TEST_F(AnimationTest, zeroLengthAnimationCompletesOnALaterTurnNeverInline) {
    UIView::animate(
        0,
        [&] {
            view->setCenter({1, 2});
        },
        record());
    // Code after the animate call can count on its completion not having run yet, even with a
    // duration of 0.
    EXPECT_TRUE(completions.empty());
    clock.runUntilIdle();
    EXPECT_EQ(completions, std::vector<bool>{true});
}

TEST_F(AnimationTest, cuttingShortRunsTheCompletionOnceWithFalse) {
    UIView::animate(
        1.0, [&] { view->setAlpha(0.5); }, record());
    // The id is copied out so that the same record can be looked up again after it is cut short.
    const auto id = AnimationRecorder::shared().last()->id;
    AnimationRecorder::shared().cutShort(id);
    EXPECT_EQ(completions, std::vector<bool>{false});
    // This passes the 1 s at which the completion would have been due; the list must still hold
    // the single false.
    clock.advance(2);
    EXPECT_EQ(completions, std::vector<bool>{false});
    EXPECT_EQ(AnimationRecorder::shared().record(id)->state, AnimationRecord::State::cutShort);
}

TEST_F(AnimationTest, recordKeepsTheRequestAndTheChangesOfItsBlock) {
    auto other = UIView::make();
    UIView::animate(2.0, 0.1, 0.5, 0.8, UIViewAnimationOptions::allowUserInteraction, [&] {
        view->setTransform(AffineTransform::identity());
        view->setAlpha(1);
    });
    other->setAlpha(0.3);  // outside any block: not recorded
    const AnimationRecord* r = AnimationRecorder::shared().last();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->kind, AnimationRecord::Kind::spring);
    EXPECT_EQ(r->duration, 2.0);
    EXPECT_EQ(r->delay, 0.1);
    EXPECT_EQ(r->damping, 0.5);
    EXPECT_EQ(r->velocity, 0.8);
    EXPECT_EQ(r->options, 2u);
    ASSERT_EQ(r->changes.size(), 2u);
    // Changes stay in the order of assignment: the transform is at index 0 and alpha at 1.
    EXPECT_EQ(r->changes[1].property, "alpha");
    EXPECT_EQ(std::get<double>(r->changes[1].to), 1.0);
    EXPECT_EQ(AnimationRecorder::shared().lastTouching(other, "alpha"), nullptr);
}

TEST_F(AnimationTest, lastTouchingFindsTheLatestBlockThatChangedTheProperty) {
    UIView::animate(0.1, [&] { view->setAlpha(0.2); });
    UIView::animate(0.4, [&] { view->setCenter({5, 5}); });
    UIView::animate(0.7, [&] { view->setAlpha(0.9); });
    const AnimationRecord* alpha = AnimationRecorder::shared().lastTouching(view, "alpha");
    ASSERT_NE(alpha, nullptr);
    EXPECT_EQ(alpha->duration, 0.7);
    // The clock never moves here, yet the third block starts from 0.2, because the first block's
    // value was applied at once.
    EXPECT_EQ(std::get<double>(alpha->change(view.get(), "alpha")->from), 0.2);
    EXPECT_EQ(AnimationRecorder::shared().lastTouching(view, "center")->duration, 0.4);
}

TEST_F(AnimationTest, nestedBlocksRecordTheirOwnChangesAndNonAnimatedChangesAreSkipped) {
    UIView::animate(1.0, [&] {
        view->setAlpha(0.5);
        UIView::animate(0.25, [&] { view->setCenter({9, 9}); });
        UIView::performWithoutAnimation([&] { view->setTransform(AffineTransform::scale(2, 2)); });
    });
    // The outer block gets its record before the inner one, although the inner block finishes
    // first. The scale makes no record of its own and is not charged to the outer block.
    const auto& records = AnimationRecorder::shared().records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_TRUE(records[0].touches(view.get(), "alpha"));
    EXPECT_FALSE(records[0].touches(view.get(), "center"));
    EXPECT_FALSE(records[0].touches(view.get(), "transform"));
    EXPECT_TRUE(records[1].touches(view.get(), "center"));
}

TEST_F(AnimationTest, constraintConstantChangesAreRecorded) {
    auto child = UIView::make();
    view->addSubview(child);
    auto height = child->heightAnchor().constraint(10.0);
    height->setActive(true);
    UIView::animate(0.25, [&] { height->setConstant(40); });
    // The change is filed under the constraint itself, not under the child view whose height it
    // sets.
    const auto* r = AnimationRecorder::shared().lastTouching(height, "constant");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(std::get<double>(r->change(height.get(), "constant")->to), 40.0);
}

TEST_F(AnimationTest, nonFiniteTimesAreProgrammingErrors) {
    EXPECT_THROW(UIView::animate(std::nan(""), [] {}), ProgrammingError);
    EXPECT_THROW(UIView::animate(1, INFINITY, UIViewAnimationOptions::none, [] {}), ProgrammingError);
}

TEST_F(AnimationTest, layerKeepsAddedAnimationsByKeyWithoutRunningThem) {
    auto layer = std::make_shared<CALayer>();
    CABasicAnimation a("path");
    a.duration = 0.3;
    a.fillMode = CAMediaTimingFillMode::forwards;
    a.timingFunction = CAMediaTimingFunctionName::easeOut;
    a.beginTime = CACurrentMediaTime();
    layer->add(a, "path");
    a.duration = 0.6;
    layer->add(a, "path");  // same key replaces
    // Core Animation by default drops an animation that has finished; here it must still be there
    // well after its 0.6 s.
    clock.advance(5);
    ASSERT_TRUE(layer->animation("path"));
    EXPECT_EQ(layer->animation("path")->duration, 0.6);
    EXPECT_EQ(layer->animationKeys(), std::vector<std::string>{"path"});
    layer->removeAnimation("path");
    EXPECT_FALSE(layer->animation("path"));
}
