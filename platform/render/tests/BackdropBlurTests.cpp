// The blur behind a blur effect does no work for pixels that do not change, and draws the same
// pixels as the blur computed every time.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/render/BackdropBlur.hpp"
#include "platform/render/ViewRenderer.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/ui/controls/UIImageView.hpp"
#include "platform/ui/controls/UIVisualEffectView.hpp"

namespace pf {
namespace {

using render::BackdropBlur;

// A picture of `side` × `side` pixels whose every pixel differs from its neighbours: channels
// that change along both axes, shifted by `seed`.
UIImage backdropPicture(int side, int seed) {
    auto bitmap = std::make_shared<Bitmap>(side, side);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            std::uint8_t* p = bitmap->pixel(x, y);
            p[0] = static_cast<std::uint8_t>((x * 37 + y * 11 + seed) % 256);
            p[1] = static_cast<std::uint8_t>((x * 5 + y * 53 + seed * 3) % 256);
            p[2] = static_cast<std::uint8_t>((x * y + seed * 7) % 256);
            p[3] = 255;
        }
    }
    return UIImage(bitmap);
}

// A white screen with, when `picture` is given, a picture over its left part, and a frosted
// panel over its right half; both inside a half-transparent blue group when `inGroup`.
struct BackdropScene {
    std::shared_ptr<UIView> root;
    std::shared_ptr<UIImageView> pictureView;

    BackdropScene(std::optional<UIImage> picture, bool inGroup) {
        root = UIView::make(Rect{0, 0, 60, 40});
        root->setBackgroundColor(UIColor::white());
        // A translucent group blurs what the group itself holds behind the panel.
        auto holder = root;
        if (inGroup) {
            holder = UIView::make(Rect{0, 0, 60, 40});
            holder->setAlpha(0.5);
            holder->setBackgroundColor(UIColor::blue());
            root->addSubview(holder);
        }
        if (picture) {
            pictureView = std::make_shared<UIImageView>(picture);
            pictureView->setFrame({0, 0, 44, 40});
            holder->addSubview(pictureView);
        }
        auto panel = std::make_shared<UIVisualEffectView>(UIBlurEffect{UIBlurEffect::Style::light});
        panel->setFrame({30, 0, 30, 40});
        holder->addSubview(panel);
    }

    std::vector<std::uint8_t> draw() {
        auto image = ViewRenderer::image(*root, 2);
        EXPECT_TRUE(image);
        return image ? image->pixels()->rgba : std::vector<std::uint8_t>{};
    }
    // The same, with the blur computed in full.
    std::vector<std::uint8_t> drawInFull() {
        BackdropBlur::setShortcutsEnabled(false);
        auto pixels = draw();
        BackdropBlur::setShortcutsEnabled(true);
        return pixels;
    }
};

class BackdropBlurTest : public test::VirtualClockTest {
protected:
    ~BackdropBlurTest() override { BackdropBlur::setShortcutsEnabled(true); }
};

TEST_F(BackdropBlurTest, theShortcutsDrawTheSamePixelsAsTheFullBlur) {
    struct Case {
        std::string name;
        bool picture;
        bool inGroup;
        // What the second frame's blur does: skipped (one colour) or reused (kept).
        bool skipped;
    };
    const std::vector<Case> cases = {
        {"plain background", false, false, true},
        {"plain background in a translucent group", false, true, true},
        {"picture behind", true, false, false},
        {"picture behind in a translucent group", true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BackdropScene scene(c.picture ? std::optional(backdropPicture(16, 1)) : std::nullopt, c.inGroup);
        const auto full = scene.drawInFull();
        const auto before = BackdropBlur::counts();
        const auto first = scene.draw();
        const auto second = scene.draw();
        const auto after = BackdropBlur::counts();
        EXPECT_EQ(first, full);
        EXPECT_EQ(second, full);
        if (c.skipped) {
            EXPECT_EQ(after.skipped - before.skipped, 2u);
            EXPECT_EQ(after.blurred, before.blurred);
        } else {
            // The first frame blurs; the second is given the blur kept from the first.
            EXPECT_EQ(after.blurred - before.blurred, 1u);
            EXPECT_EQ(after.reused - before.reused, 1u);
        }
    }
}

TEST_F(BackdropBlurTest, aChangeBehindThePanelIsBlurredAgain) {
    BackdropScene scene(backdropPicture(16, 1), false);
    scene.draw();
    // Another picture, then a part of it moved: each frame blurs what now lies behind.
    scene.pictureView->setImage(backdropPicture(16, 2));
    const auto before = BackdropBlur::counts();
    EXPECT_EQ(scene.draw(), scene.drawInFull());
    scene.pictureView->setFrame({1, 0, 44, 40});
    EXPECT_EQ(scene.draw(), scene.drawInFull());
    EXPECT_EQ(BackdropBlur::counts().blurred - before.blurred, 4u);
    EXPECT_EQ(BackdropBlur::counts().reused, before.reused);
}

TEST_F(BackdropBlurTest, oneDifferentPixelBehindThePanelIsBlurred) {
    // A plain background but for one point: the blur spreads it, as the full blur does.
    BackdropScene scene(std::nullopt, false);
    auto speck = UIView::make(Rect{45, 20, 1, 1});
    speck->setBackgroundColor(UIColor::red());
    scene.root->insertSubview(speck, 0);
    const auto full = scene.drawInFull();
    const auto before = BackdropBlur::counts();
    EXPECT_EQ(scene.draw(), full);
    EXPECT_EQ(BackdropBlur::counts().skipped, before.skipped);
}

}  // namespace
}  // namespace pf
