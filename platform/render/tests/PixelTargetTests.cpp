// A frame drawn into pixels the caller keeps (a window's texture) is the picture an image of
// the same view gives, whatever the pixels held before.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/render/ViewRenderer.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/ui/controls/UILabel.hpp"
#include "platform/ui/controls/UIVisualEffectView.hpp"

namespace pf {
namespace {

// Renders a view tree into 32-bit words the test owns and reads the words back. The fixture's
// scene is drawn once as an image and twice into one buffer, and the colours are compared pixel by
// pixel; the second test builds its own small box to look at clearing and at refused targets. The
// two sides store colour differently: the image is read as bytes in red, green, blue order, the
// target as words with red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7.
class PixelTargetTest : public test::VirtualClockTest {
protected:
    // A screen with a label, a translucent box and a frosted panel over a striped part.
    std::shared_ptr<UIView> scene() {
        auto root = UIView::make(Rect{0, 0, 50, 30});
        root->setBackgroundColor(UIColor::white());
        // Stripes start at 0, 6, and so on up to 48, added first so that the rest lies over them.
        // Those at 30, 36, 42 and 48 are under the panel, which gives its blur hard edges to mix.
        for (int x = 0; x < 50; x += 6) {
            auto stripe = UIView::make(Rect{static_cast<CGFloat>(x), 0, 3, 30});
            stripe->setBackgroundColor(UIColor::red());
            root->addSubview(stripe);
        }
        auto label = std::make_shared<UILabel>();
        label->setText("Kept");
        label->setFrame({2, 2, 40, 20});
        root->addSubview(label);
        auto veil = UIView::make(Rect{10, 10, 20, 15});
        veil->setBackgroundColor(UIColor::blue());
        veil->setAlpha(0.4);
        root->addSubview(veil);
        auto panel = std::make_shared<UIVisualEffectView>(UIBlurEffect{UIBlurEffect::Style::dark});
        panel->setFrame({30, 0, 20, 30});
        root->addSubview(panel);
        return root;
    }
};

TEST_F(PixelTargetTest, anOpaqueFrameInKeptPixelsIsTheImageOfTheView) {
    auto root = scene();
    const auto image = ViewRenderer::image(*root, 2, true);
    ASSERT_TRUE(image);
    const auto& bitmap = *image->pixels();
    // Rows wider than the picture, holding what an earlier frame left.
    const int stride = (bitmap.width + 3) * 4;
    // The stride is in bytes but the vector counts words, hence the division by 4. At scale 2 the
    // picture is 100 by 60 pixels, so a row is 103 words or 412 bytes.
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(stride / 4) * bitmap.height, 0xAB12CD34u);
    // The second pass starts from the first pass's picture instead of the filler, so a translucent
    // part blended onto old pixels would show as a difference.
    for (int frame = 0; frame < 2; ++frame) {
        ASSERT_TRUE(
            ViewRenderer::render(*root, PixelTarget{pixels.data(), bitmap.width, bitmap.height, stride}, 2));
        for (int y = 0; y < bitmap.height; ++y) {
            for (int x = 0; x < bitmap.width; ++x) {
                const std::uint32_t word = pixels[static_cast<std::size_t>(y) * (stride / 4) + x];
                const std::uint8_t* expected = bitmap.pixel(x, y);
                ASSERT_EQ((word >> 16) & 0xFF, expected[0]) << x << "," << y;
                ASSERT_EQ((word >> 8) & 0xFF, expected[1]) << x << "," << y;
                ASSERT_EQ(word & 0xFF, expected[2]) << x << "," << y;
            }
        }
        // The padding past each row is left alone.
        EXPECT_EQ(pixels[static_cast<std::size_t>(bitmap.width)], 0xAB12CD34u);
    }
}

TEST_F(PixelTargetTest, aTransparentFrameStartsClearAndOnlyFitTargetsAreDrawn) {
    auto box = UIView::make(Rect{0, 0, 4, 4});
    auto dot = UIView::make(Rect{0, 0, 1, 1});
    dot->setBackgroundColor(UIColor::green());
    box->addSubview(dot);
    // Sixteen white words make a 4 by 4 target with 16-byte rows. Index 5 is row 1, column 1,
    // outside the dot, so it reads 0 only if the frame cleared it.
    std::vector<std::uint32_t> pixels(16, 0xFFFFFFFFu);
    ASSERT_TRUE(ViewRenderer::render(*box, PixelTarget{pixels.data(), 4, 4, 16}, 1, false));
    EXPECT_EQ(pixels[0], 0xFF00FF00u);  // opaque green, premultiplied
    EXPECT_EQ(pixels[5], 0u);           // nothing drawn: transparent

    struct Case {
        const char* name;
        PixelTarget target;
        CGFloat scale;
    };
    // One thing is wrong in each case. Four pixels need 16 bytes, so 12 is too short; 14 bytes do
    // hold three pixels but do not divide by 4.
    const Case unfit[] = {
        {"no pixels", PixelTarget{nullptr, 4, 4, 16}, 1},
        {"empty", PixelTarget{pixels.data(), 0, 4, 16}, 1},
        {"rows shorter than the width", PixelTarget{pixels.data(), 4, 4, 12}, 1},
        {"a stride that is not whole pixels", PixelTarget{pixels.data(), 3, 4, 14}, 1},
        {"no scale", PixelTarget{pixels.data(), 4, 4, 16}, 0},
    };
    for (const auto& c : unfit) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(ViewRenderer::render(*box, c.target, c.scale, false));
    }
}

}  // namespace
}  // namespace pf
