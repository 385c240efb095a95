/*
 * Checks that a picture taken part way through an animation shows the in-between state while the
 * view's own properties already hold their final values. Both fixtures run on a virtual clock: a
 * test starts an animation or lets an emitter run, moves the clock by hand, then draws the tree
 * through ViewRenderer at scale 1. Reads made between two clock moves therefore show the same
 * moment. The square's tests compare single pixels with expected colours, while the emitter's
 * compare whole pixel buffers and count red pixels, as their particles' places depend on a seed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "platform/render/ViewRenderer.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/testkit/ui/PixelChecks.hpp"
#include "platform/ui/core/AnimationRecorder.hpp"
#include "platform/ui/core/CAEmitterLayer.hpp"
#include "platform/ui/core/UIView.hpp"

namespace pf::test {
namespace {

const Rgba kWhite = rgba(UIColor::white());
const Rgba kAnimatedDrawingRed = rgba(UIColor::red());

// Red over white at `alpha`.
Rgba redOverWhite(double alpha) {
    // Over white the red channel stays at 1, while green and blue keep the share the red does not
    // cover: alpha 0.25 leaves them at 0.75.
    return rgba(UIColor(1, 1 - alpha, 1 - alpha));
}

// A white 60 × 20 stage holding a red 10 × 10 square at the left, drawn at scale 1.
class AnimatedDrawingTest : public VirtualClockTest {
protected:
    AnimatedDrawingTest() {
        // The stage is white so that a spot the square has left reads as white, which the tests
        // compare with.
        stage->setBackgroundColor(UIColor::white());
        square->setBackgroundColor(UIColor::red());
        stage->addSubview(square);
    }

    // Draws the whole stage anew on each call, at the clock's current time. At scale 1 a pixel's
    // coordinates are also its point coordinates. When there is no picture, the failure is
    // recorded and a default colour returned, so the test goes on without reading a missing image.
    Rgba at(int x, int y) {
        auto picture = ViewRenderer::image(*stage, 1);
        EXPECT_TRUE(picture);
        return picture ? pixelAt(*picture, x, y) : Rgba{};
    }

    std::shared_ptr<UIView> stage = UIView::make(Rect{0, 0, 60, 20});
    // The centre starts at {5, 5}, so a centre at x covers x - 5 to x + 5.
    std::shared_ptr<UIView> square = UIView::make(Rect{0, 0, 10, 10});
};

TEST_F(AnimatedDrawingTest, aFadeIsDrawnAtTheAlphaItsCurveGivesAtTheClocksTime) {
    struct Case {
        UIViewAnimationOptions curve;
        double time;
        double alpha;
    };
    // Ease in and ease out at half time are the standard curves' 0.315 and 0.685.
    const Case cases[] = {
        {UIViewAnimationOptions::none, 0.5, 0.5},
        {UIViewAnimationOptions::curveLinear, 0.25, 0.25},
        {UIViewAnimationOptions::curveEaseIn, 0.5, 0.315},
        {UIViewAnimationOptions::curveEaseOut, 0.5, 0.685},
        {UIViewAnimationOptions::none, 0, 0},
    };
    // The cases share one square: each starts by setting alpha back to 0 outside an animation, and
    // ends a full second after its start, when its fade is over.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time);
        square->setAlpha(0);
        const double start = clock.now();
        UIView::animate(1, 0, c.curve, [&] { square->setAlpha(1); });
        EXPECT_EQ(square->alpha(), 1) << "the model value is final at once";
        // runUntil takes a point on the clock, not a length of time, and the clock keeps running
        // on from case to case, hence the added start.
        clock.runUntil(start + c.time);
        EXPECT_TRUE(near(at(5, 5), redOverWhite(c.alpha)));
        clock.runUntil(start + 1);
        EXPECT_TRUE(near(at(5, 5), kAnimatedDrawingRed));
    }
}

TEST_F(AnimatedDrawingTest, aMovedFrameIsDrawnOnTheWayThenAtItsModelValue) {
    UIView::animate(1, 0, UIViewAnimationOptions::curveLinear, [&] {
        square->setFrame(Rect{40, 0, 10, 10});
    });
    EXPECT_EQ(square->frame(), (Rect{40, 0, 10, 10}));
    EXPECT_TRUE(near(at(5, 5), kAnimatedDrawingRed)) << "at the start, where it was";
    EXPECT_TRUE(near(at(45, 5), kWhite));

    clock.advance(0.5);
    EXPECT_TRUE(near(at(5, 5), kWhite));
    EXPECT_TRUE(near(at(25, 5), kAnimatedDrawingRed)) << "half way: from x 20 to 30";
    EXPECT_TRUE(near(at(45, 5), kWhite));

    clock.advance(0.5);
    EXPECT_TRUE(near(at(25, 5), kWhite));
    EXPECT_TRUE(near(at(45, 5), kAnimatedDrawingRed));
}

TEST_F(AnimatedDrawingTest, aDelayHoldsTheFromValueUntilTheAnimationMoves) {
    // The delay and the move last 1 second each. At 0.9 the move has not begun; at 1.5 it is half
    // done, with the centre at 5 + 40 × 0.5 = 25.
    UIView::animate(1, 1, UIViewAnimationOptions::curveLinear, [&] { square->setCenter({45, 5}); });
    clock.advance(0.9);
    EXPECT_TRUE(near(at(5, 5), kAnimatedDrawingRed));
    clock.advance(0.6);  // half way through the move
    EXPECT_TRUE(near(at(25, 5), kAnimatedDrawingRed));
    EXPECT_TRUE(near(at(5, 5), kWhite));
}

TEST_F(AnimatedDrawingTest, anAnimationCutShortIsDrawnAtTheModelValueAtOnce) {
    UIView::animate(1, [&] { square->setCenter({45, 5}); });
    clock.advance(0.5);
    AnimationRecorder::shared().cutAllShort();
    EXPECT_TRUE(near(at(45, 5), kAnimatedDrawingRed));
    // x 25 is the middle of the path, where a square still on its way would show.
    EXPECT_TRUE(near(at(25, 5), kWhite));
}

TEST_F(AnimatedDrawingTest, aPropertySetAgainWithoutAnimationMovesTheDrawingByTheDifference) {
    UIView::animate(1, 0, UIViewAnimationOptions::curveLinear, [&] { square->setCenter({25, 5}); });
    clock.advance(0.5);  // drawn at x 10…20
    // At half time the drawing trails its model value by 10 (15 against 25). Setting the centre to
    // 45 keeps that gap, so it is drawn at 35, and the gap closes as the animation runs out.
    UIView::performWithoutAnimation([&] { square->setCenter({45, 5}); });
    EXPECT_TRUE(near(at(35, 5), kAnimatedDrawingRed)) << "x 30…40: the model moved by 20";
    EXPECT_TRUE(near(at(15, 5), kWhite));
    clock.advance(0.5);
    EXPECT_TRUE(near(at(45, 5), kAnimatedDrawingRed));
}

TEST_F(AnimatedDrawingTest, backgroundColoursAreDrawnBetweenTheirValuesAndFromNoColourAsAFade) {
    auto clearBox = UIView::make(Rect{50, 0, 10, 10});
    stage->addSubview(clearBox);
    UIView::animate(1, 0, UIViewAnimationOptions::curveLinear, [&] {
        square->setBackgroundColor(UIColor::blue());
        clearBox->setBackgroundColor(UIColor::red());
    });
    clock.advance(0.5);
    // Half of red's 255 and half of blue's 255 are 127.5 each, rounded to 128.
    EXPECT_TRUE(near(at(5, 5), (Rgba{128, 0, 128, 255})));
    // The box had no background, so its red fades in over the white stage instead of passing
    // through a darker colour.
    EXPECT_TRUE(near(at(55, 5), redOverWhite(0.5)));
    clock.advance(0.5);
    EXPECT_TRUE(near(at(5, 5), (Rgba{0, 0, 255, 255})));
    EXPECT_TRUE(near(at(55, 5), kAnimatedDrawingRed));
}

// A 40 × 100 emitter of white 2 × 2-point squares tinted red, shot down from the top.
class ConfettiDrawingTest : public VirtualClockTest {
protected:
    ConfettiDrawingTest() {
        // Four pixels at scale 2 make the 2-point square. Its bytes are all 255, opaque white, so
        // the red in the picture can only come from the cell's colour.
        auto bitmap = std::make_shared<Bitmap>(4, 4);
        std::fill(bitmap->rgba.begin(), bitmap->rgba.end(), 255);
        CAEmitterCell cell;
        cell.birthRate = 20;
        cell.lifetime = 3;
        cell.velocity = 40;
        cell.velocityRange = 20;
        cell.emissionLongitude = M_PI;
        cell.emissionRange = M_PI / 4;
        cell.spin = 2;
        cell.spinRange = 2;
        cell.color = UIColor::red();
        cell.contents = UIImage(bitmap, 2);
        emitter->emitterPosition = {20, 0};
        emitter->emitterShape = CAEmitterLayerShape::line;
        emitter->emitterSize = {40, 1};
        emitter->emitterCells = {cell};
        // A fixed seed makes the particles repeatable from run to run.
        emitter->seed = 7;
        view->layer()->addSublayer(emitter);
    }

    std::vector<std::uint8_t> picture() {
        auto image = ViewRenderer::image(*view, 1);
        EXPECT_TRUE(image);
        return image ? image->pixels()->rgba : std::vector<std::uint8_t>{};
    }
    static std::size_t redPixels(const std::vector<std::uint8_t>& rgba) {
        std::size_t count = 0;
        // Counts pixels that are clearly red and mostly opaque; white fails on its green channel,
        // and faint edge pixels drop out too. An empty buffer counts as 0, but picture() has by
        // then recorded the failure.
        for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
            count += rgba[i] > 128 && rgba[i + 1] < 64 && rgba[i + 3] > 128 ? 1 : 0;
        }
        return count;
    }

    std::shared_ptr<UIView> view = UIView::make(Rect{0, 0, 40, 100});
    std::shared_ptr<CAEmitterLayer> emitter = std::make_shared<CAEmitterLayer>();
};

TEST_F(ConfettiDrawingTest, theSameTimeDrawsTheSameParticlesAndAnotherTimeOthers) {
    clock.advance(1);
    const auto first = picture();
    // At 20 births a second about 20 particles are out after 1 second, some 80 pixels at 2 × 2
    // each, which leaves room for overlaps and blurred edges.
    EXPECT_GT(redPixels(first), 20u) << "particles in the cell's colour";
    EXPECT_EQ(picture(), first);

    clock.advance(0.25);
    const auto later = picture();
    EXPECT_NE(later, first);
    EXPECT_GT(redPixels(later), 20u);
}

TEST_F(ConfettiDrawingTest, theSeedDecidesTheParticlesAndStoppedOnesFlyOutOfTheirLifetime) {
    clock.advance(1);
    const auto seeded7 = picture();
    emitter->seed = 8;
    // The clock has not moved, so the seed alone makes the difference, and it also changes
    // particles that were already out.
    EXPECT_NE(picture(), seeded7);

    emitter->birthRate = 0;
    // The end time is taken before the clock moves on, so that the particles born up to now still
    // count as emitted.
    emitter->emissionEndTime = CACurrentMediaTime();
    EXPECT_GT(redPixels(picture()), 20u) << "the particles already out fly on";
    // The last particle was born by second 1 and lives 3 seconds, so none is left at second 4.
    clock.advance(3);
    EXPECT_EQ(redPixels(picture()), 0u);
}

}  // namespace
}  // namespace pf::test
