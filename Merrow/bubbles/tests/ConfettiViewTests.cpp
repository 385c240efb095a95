/*
 * Exercises a view that showers coloured particles through an emitter layer. startConfetti() reads
 * the colours, intensity and type at that moment and builds a new emitter with one cell per
 * colour, while stopConfetti() merely ends the births. Tests inspect the emitter's settings
 * directly, or move the virtual clock and compare rendered pixels, with a seeded random source
 * making the picture repeatable. Particle images are looked up in the main bundle before the
 * framework's own, so the fixture begins with a main bundle that holds none.
 */
#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "Merrow/botmodel/MerrowBundle.hpp"
#include "Merrow/bubbles/OVConfettiView.hpp"
#include "platform/gfx/Bitmap.hpp"
#include "platform/render/ViewRenderer.hpp"
#include "platform/runtime/Bundle.hpp"
#include "platform/runtime/RandomSource.hpp"
#include "platform/runtime/ResourceRegistry.hpp"
#include "platform/testkit/SeededRandomSource.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/testkit/ui/TouchDriver.hpp"
#include "platform/ui/controls/UIButton.hpp"
#include "platform/ui/core/CALayer.hpp"
#include "platform/ui/core/UIWindow.hpp"

namespace {

using ConfettiType = OVConfettiView::ConfettiType;

class ConfettiViewTest : public pf::test::VirtualClockTest {
protected:
    // The width of 320 is where the emitter position and size expected below come from.
    std::shared_ptr<OVConfettiView> confetti = pf::UIView::make<OVConfettiView>(pf::Rect{0, 0, 320, 480});

    ConfettiViewTest() { pf::Bundle::setMain(pf::Bundle::inMemory("Host", "com.example.host")); }

    // Compares pointers, so it finds this very emitter and not one with equal settings.
    bool inLayer(const std::shared_ptr<pf::CAEmitterLayer>& emitter) const {
        for (const auto& layer : confetti->layer()->sublayers()) {
            if (layer == emitter) {
                return true;
            }
        }
        return false;
    }
};

TEST_F(ConfettiViewTest, aNewViewHoldsTheDefaultsAndLetsTouchesThrough) {
    EXPECT_FALSE(confetti->isActive());
    EXPECT_EQ(confetti->emitter, nullptr);
    // The colours are optional, so their presence is asserted before they are dereferenced.
    ASSERT_TRUE(confetti->colors);
    EXPECT_EQ(*confetti->colors, (std::vector<pf::UIColor>{{0.95, 0.4, 0.27, 1},
                                                           {1.0, 0.78, 0.36, 1},
                                                           {0.48, 0.78, 0.64, 1},
                                                           {0.3, 0.76, 0.85, 1},
                                                           {0.58, 0.39, 0.55, 1}}));
    EXPECT_EQ(confetti->intensity, 0.5f);
    EXPECT_EQ(confetti->type, ConfettiType::Confetti());
    EXPECT_FALSE(confetti->isUserInteractionEnabled());

    // A button under a showering view still takes the tap.
    auto window = pf::UIView::make<pf::UIWindow>(pf::Rect{0, 0, 320, 480});
    window->makeKeyAndVisible();
    auto button = pf::UIView::make<pf::UIButton>(pf::Rect{100, 100, 80, 40});
    window->addSubview(button);
    // Added after the button and covering the whole window, so the confetti view lies on top and
    // would take the tap if it accepted touches.
    window->addSubview(confetti);
    confetti->startConfetti();
    // The point is the centre of the button: 100 + 80 / 2 and 100 + 40 / 2. The second tap misses
    // the button and must land on the window, not on the confetti view.
    EXPECT_EQ(pf::test::tap(window, pf::Point{140, 120}), button);
    EXPECT_EQ(pf::test::tap(window, pf::Point{10, 10}), window);
}

TEST_F(ConfettiViewTest, aShowerEmitsAlongTheTopEdgeWithOneCellPerColourUntilStopped) {
    confetti->startConfetti();
    EXPECT_TRUE(confetti->isActive());
    // Kept to check later that stopping leaves this same emitter in place.
    auto emitter = confetti->emitter;
    ASSERT_NE(emitter, nullptr);
    EXPECT_TRUE(inLayer(emitter));
    // Half the width of 320, at the top edge; together with the line shape and the size of 320 by
    // 1, particles start along the full width.
    EXPECT_EQ(emitter->emitterPosition, (pf::Point{160, 0}));
    EXPECT_EQ(emitter->emitterShape, pf::CAEmitterLayerShape::line);
    EXPECT_EQ(emitter->emitterSize, (pf::Size{320, 1}));
    EXPECT_EQ(emitter->birthRate, 1.0f);
    ASSERT_EQ(emitter->emitterCells.size(), 5u);
    const auto particle = ov::MerrowImage("confetti");
    // Without this check, two missing images would compare equal in the loop below.
    ASSERT_TRUE(particle) << "the framework ships its particle images";
    for (std::size_t k = 0; k < 5; ++k) {
        EXPECT_EQ(emitter->emitterCells[k].color, (*confetti->colors)[k]);
        EXPECT_EQ(emitter->emitterCells[k].contents, particle);
    }

    // The layer's birth rate multiplies that of its cells, so setting it to 0 stops new particles.
    // The emitter and its cells have to stay, or the particles already out would vanish at once.
    confetti->stopConfetti();
    EXPECT_FALSE(confetti->isActive());
    EXPECT_EQ(confetti->emitter, emitter);
    EXPECT_EQ(emitter->birthRate, 0.0f);
    EXPECT_TRUE(inLayer(emitter)) << "the last particles keep falling";
    EXPECT_EQ(emitter->emitterCells.size(), 5u);

    auto idle = pf::UIView::make<OVConfettiView>(pf::Rect{0, 0, 10, 10});
    idle->stopConfetti();
    EXPECT_FALSE(idle->isActive()) << "stopping before any shower does nothing else";
    EXPECT_EQ(idle->emitter, nullptr);
}

// The pixels of the view drawn now, and how many of them are not clear.
std::vector<std::uint8_t> drawn(pf::UIView& view) {
    // Scale 1 gives one pixel per point, so the view of 320 by 480 yields 614400 bytes at four per
    // pixel.
    auto picture = pf::ViewRenderer::image(view, 1);
    // A view that cannot be drawn gives no bytes, which painted() counts as 0.
    return picture ? picture->pixels()->rgba : std::vector<std::uint8_t>{};
}
std::size_t painted(const std::vector<std::uint8_t>& rgba) {
    std::size_t count = 0;
    // Each pixel takes four bytes with alpha last, so the walk starts at index 3 and moves on by
    // 4.
    for (std::size_t i = 3; i < rgba.size(); i += 4) {
        count += rgba[i] > 0 ? 1 : 0;
    }
    return count;
}

TEST_F(ConfettiViewTest, aShowerDrawsParticlesSeededFromTheRandomSourceThatLiveOutTheirLifetime) {
    // The source must be in place before the start, because the shower takes its seed from it
    // then.
    pf::RandomSource::setCurrent(std::make_shared<pf::test::SeededRandomSource>(3));
    confetti->startConfetti();
    // At intensity 0.5 each of the five cells emits 6 * 0.5 = 3 particles a second, so about 22
    // are out after 1.5 seconds.
    clock.advance(1.5);
    const auto first = drawn(*confetti);
    EXPECT_GT(painted(first), 100u);
    EXPECT_EQ(drawn(*confetti), first) << "the same time, the same particles";

    // Another view whose shower starts with the source seeded the same way falls the same way.
    pf::RandomSource::setCurrent(std::make_shared<pf::test::SeededRandomSource>(3));
    auto twin = pf::UIView::make<OVConfettiView>(pf::Rect{0, 0, 320, 480});
    twin->startConfetti();
    // The twin started 1.5 seconds later on the clock. Taking over the first emitter's begin time
    // gives its particles the same ages, without which the pictures could not match.
    twin->emitter->beginTime = confetti->emitter->beginTime;
    EXPECT_EQ(drawn(*twin), first);

    confetti->stopConfetti();
    clock.advance(0.5);
    const auto falling = drawn(*confetti);
    EXPECT_NE(falling, first);
    EXPECT_GT(painted(falling), 100u) << "stopped: the particles out keep falling";
    clock.advance(7);  // past the lifetime of 7 s at intensity 0.5
    // The stop lies 7.5 seconds back and no particle was born after it. The lifetime is 14 * 0.5 =
    // 7 seconds with a range of 0, so even the youngest has run out.
    EXPECT_EQ(painted(drawn(*confetti)), 0u);
}

TEST_F(ConfettiViewTest, everyParticleParameterScalesWithTheIntensity) {
    for (const float i : {0.5f, 0.7f, 1.0f}) {
        SCOPED_TRACE(i);
        confetti->intensity = i;
        // Builds a single cell without starting a shower, and reads the intensity afresh on each
        // call.
        const auto cell = confetti->confettiWithColor(pf::UIColor::red());
        EXPECT_FLOAT_EQ(cell.birthRate, 6 * i);
        EXPECT_FLOAT_EQ(cell.lifetime, 14 * i);
        // Some values do not depend on the intensity: this range of 0, the two emission angles and
        // the scale.
        EXPECT_EQ(cell.lifetimeRange, 0.0f);
        EXPECT_EQ(cell.color, pf::UIColor::red());
        // Compared as a float because the intensity is one, so the product is no more exact than
        // that.
        EXPECT_FLOAT_EQ(static_cast<float>(cell.velocity), 350 * i);
        EXPECT_FLOAT_EQ(static_cast<float>(cell.velocityRange), 80 * i);
        EXPECT_DOUBLE_EQ(cell.emissionLongitude, std::numbers::pi);
        EXPECT_DOUBLE_EQ(cell.emissionRange, std::numbers::pi / 4);
        EXPECT_FLOAT_EQ(static_cast<float>(cell.spin), 3.5f * i);
        EXPECT_FLOAT_EQ(static_cast<float>(cell.spinRange), 4 * i);
        EXPECT_FLOAT_EQ(static_cast<float>(cell.scaleRange), i);
        EXPECT_FLOAT_EQ(static_cast<float>(cell.scaleSpeed), -0.1f * i);
        EXPECT_EQ(cell.scale, 1.0) << "the cell's own scale stays at its default";
    }
    // Repeats the check with written-out numbers, so that it does not rest on the same formula: 6
    // * 0.7 = 4.2, 14 * 0.7 = 9.8 and 350 * 0.7 = 245.
    confetti->intensity = 0.7f;
    const auto cell = confetti->confettiWithColor(pf::UIColor::red());
    EXPECT_FLOAT_EQ(cell.birthRate, 4.2f);
    EXPECT_FLOAT_EQ(cell.lifetime, 9.8f);
    EXPECT_FLOAT_EQ(static_cast<float>(cell.velocity), 245);
    EXPECT_FLOAT_EQ(static_cast<float>(cell.scaleSpeed), -0.07f);
}

TEST_F(ConfettiViewTest, laterChangesLeaveTheRunningShowerAlone) {
    confetti->startConfetti();
    // A copy of the cells, taken before the settings change, to compare the running shower with.
    const auto before = confetti->emitter->emitterCells;
    confetti->colors = std::vector<pf::UIColor>{pf::UIColor::black()};
    confetti->intensity = 1.0f;
    confetti->type = ConfettiType::Star();
    // Asserted because the loop indexes both lists by the same k.
    ASSERT_EQ(confetti->emitter->emitterCells.size(), before.size());
    for (std::size_t k = 0; k < before.size(); ++k) {
        EXPECT_EQ(confetti->emitter->emitterCells[k].color, before[k].color);
        EXPECT_EQ(confetti->emitter->emitterCells[k].birthRate, before[k].birthRate);
        EXPECT_EQ(confetti->emitter->emitterCells[k].contents, before[k].contents);
    }

    // The next shower reads the new values, in a new emitter.
    auto first = confetti->emitter;
    confetti->startConfetti();
    EXPECT_NE(confetti->emitter, first);
    // The one colour set above gives one cell, and at intensity 1 its birth rate is 6 * 1.
    ASSERT_EQ(confetti->emitter->emitterCells.size(), 1u);
    EXPECT_FLOAT_EQ(confetti->emitter->emitterCells[0].birthRate, 6);
    EXPECT_EQ(confetti->emitter->emitterCells[0].contents, ov::MerrowImage("star"));
}

TEST_F(ConfettiViewTest, particleImagesComeFromTheHostFirstThenTheFramework) {
    for (const auto& [type, name] :
         std::vector<std::pair<ConfettiType, std::string>>{{ConfettiType::Confetti(), "confetti"},
                                                           {ConfettiType::Triangle(), "triangle"},
                                                           {ConfettiType::Star(), "star"},
                                                           {ConfettiType::Diamond(), "diamond"}}) {
        SCOPED_TRACE(name);
        auto image = confetti->imageForType(type);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->name(), name);
        EXPECT_GT(image->size().width, 0);
    }
    // An image handed over in the type is used as it is, with no lookup by name.
    pf::UIImage own(std::make_shared<pf::Bitmap>(3, 3));
    EXPECT_EQ(confetti->imageForType(ConfettiType::Image(own)), own) << "the caller's image unchanged";

    pf::UIImage hostStar(std::make_shared<pf::Bitmap>(2, 2));
    // Registered under the main bundle's name, this star must now win. The loop above already
    // fetched the framework's star, so an answer remembered from then would fail the next check.
    pf::ResourceRegistry::shared()->add(pf::kImageKind, pf::Bundle::main()->name(), "star",
                                        std::any(hostStar));
    EXPECT_EQ(confetti->imageForType(ConfettiType::Star()), hostStar);
    confetti->type = ConfettiType::Star();
    EXPECT_EQ(confetti->confettiWithColor(pf::UIColor::blue()).contents, hostStar);
}

TEST_F(ConfettiViewTest, aShowerWithoutItsSettingsIsAProgrammingError) {
    confetti->intensity = std::nullopt;
    // Any standard exception will do here, since the test does not fix the exact type.
    EXPECT_THROW(confetti->startConfetti(), std::exception);
    // The failed start must not leave the view marked as active.
    EXPECT_FALSE(confetti->isActive());
    // Put back so that the next failure can only come from the missing colours.
    confetti->intensity = 0.5f;
    confetti->colors = std::nullopt;
    EXPECT_THROW(confetti->startConfetti(), std::exception);
    // An empty list is not the same as no list: the shower starts, with an emitter that has no
    // cells.
    confetti->colors = std::vector<pf::UIColor>{};
    confetti->startConfetti();
    EXPECT_TRUE(confetti->emitter->emitterCells.empty()) << "no colour, no cell";
}

}  // namespace
