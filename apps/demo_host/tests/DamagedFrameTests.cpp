// Frames that only an animation asks for redraw the region it changes, in the window's texture
// (SDL's dummy video driver): every such frame shows the pixels a whole frame shows.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "apps/demo_host/DemoHost.hpp"
#include "apps/demo_host/FrameRule.hpp"
#include "apps/demo_host/WindowScreen.hpp"
#include "apps/demo_host/tests/DemoHostFixture.hpp"
#include "platform/components/VectorAnimationView.hpp"
#include "platform/render/ViewRenderer.hpp"
#include "platform/ui/controllers/UIViewController.hpp"
#include "platform/ui/controls/UIVisualEffectView.hpp"

namespace demo_host::test {
namespace {

// The host, the window and the comparison picture are all made at this scale, so their pixels can
// be compared one to one.
constexpr double kDamagedFrameScale = 2;

// Finds the source tree through MERROW_SOURCE_DIR, else takes the current folder. A file that
// cannot be opened gives an empty text and no error here.
std::string damagedFrameTypingJson() {
    const char* dir = std::getenv("MERROW_SOURCE_DIR");
    const std::filesystem::path source = dir ? std::filesystem::path(dir) : std::filesystem::current_path();
    std::ifstream in(source / "resources/Merrow/animations/loadingAnimation.json");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Coloured stripes over the whole screen: a backdrop that is not of one colour.
void addDamagedFrameStripes(pf::UIView& root) {
    // Stripes 30 points high start every 60 points, from 0 to 660, with gaps as high between them.
    // At i = 11 blue is still 0.12, and red starts again from 0 at i = 10.
    for (int i = 0; i < 12; ++i) {
        auto stripe = pf::UIView::make(pf::Rect{0, i * 60.0, DemoHost::kWidth, 30});
        stripe->setBackgroundColor(pf::UIColor{0.1 * (i % 10), 0.4, 1 - 0.08 * i, 1});
        root.addSubview(stripe);
    }
}

// The blur takes in what lies below it, so a case adds the backdrop after the views it should blur
// and before those that should stay sharp.
void addDamagedFrameBackdrop(pf::UIView& root, const pf::Rect& frame) {
    auto backdrop =
        pf::UIView::make<pf::UIVisualEffectView>(pf::UIBlurEffect{pf::UIBlurEffect::Style::light});
    backdrop->setFrame(frame);
    root.addSubview(backdrop);
}

std::shared_ptr<pf::VectorAnimationView> addDamagedFrameDots(pf::UIView& root, const pf::Rect& frame) {
    auto dots = pf::VectorAnimationView::withJSON(damagedFrameTypingJson());
    // A failure is only recorded here, since the fatal ASSERT macros cannot be used in a function
    // that returns a value.
    EXPECT_TRUE(dots->hasAnimation());
    dots->setFrame(frame);
    // Looping keeps the dots changing through all the steps, however short the animation is.
    dots->setLoopAnimation(true);
    root.addSubview(dots);
    dots->play();
    return dots;
}

std::shared_ptr<pf::UIView> addDamagedFrameCaret(pf::UIView& root, const pf::Rect& frame) {
    auto caret = pf::UIView::make(frame);
    caret->setBackgroundColor(pf::UIColor::black());
    root.addSubview(caret);
    return caret;
}

// One screen and the way its frames should be drawn. The change is split in two because the first
// frame must show the state before it: build() lays the views out, and the function it returns
// runs after that frame. The dots already play from build(), so their cases return a function that
// does nothing.
struct DamagedFrameCase {
    const char* name;
    // Builds the screen; returns what starts the animation once the first frame is shown.
    std::function<std::function<void()>(pf::UIView&)> build;
    // Whether the animation's frames redraw a part of the window (else, whole frames).
    bool drawsParts;
};

class DamagedFrameTest : public HeadlessTest {
protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        ::setenv("SDL_VIDEODRIVER", "dummy", 1);
        // SDL chooses its video driver during SDL_Init, so the variable has to be set before this
        // call. A failure here keeps the test's body from running.
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    }
    void TearDown() override {
        // Each WindowScreen is local to its case, so it is gone before SDL shuts down.
        SDL_Quit();
        HeadlessTest::TearDown();
    }
};

// Presents one whole frame for each screen, then lets the animation ask for more and compares each
// one, as read back from the window, with a picture of the same state drawn whole.
TEST_F(DamagedFrameTest, framesOfAnAnimationShowTheWholeFramesPixels) {
    const std::vector<DamagedFrameCase> cases = {
        {"the typing dots over the frosted backdrop on a plain background",
         [](pf::UIView& root) -> std::function<void()> {
             addDamagedFrameBackdrop(root, root.bounds());
             addDamagedFrameDots(root, {40, 400, 44, 20});
             return [] {};
         },
         true},
        {"the typing dots over the frosted backdrop on a picture",
         [](pf::UIView& root) -> std::function<void()> {
             addDamagedFrameStripes(root);
             addDamagedFrameBackdrop(root, root.bounds());
             addDamagedFrameDots(root, {40, 400, 44, 20});
             return [] {};
         },
         true},
        {"a blinking caret over the frosted backdrop on a picture",
         [](pf::UIView& root) -> std::function<void()> {
             addDamagedFrameStripes(root);
             addDamagedFrameBackdrop(root, root.bounds());
             // At scale 2 the caret runs from pixel 240.5 to 244.5 across, so its sides cover half
             // a pixel each. A redrawn region cut to whole pixels inside those edges would leave
             // traces of the old caret.
             auto caret = addDamagedFrameCaret(root, {120.25, 200.5, 2, 20});
             return [caret] { pf::UIView::animate(0.5, [&] { caret->setAlpha(0); }); };
         },
         true},
        {"a badge changing colour beside the typing dots, in a translucent group",
         [](pf::UIView& root) -> std::function<void()> {
             addDamagedFrameBackdrop(root, root.bounds());
             auto group = pf::UIView::make(pf::Rect{30, 380, 200, 80});
             // The group is blended as one, and two of its views change at the same time: the
             // dots, at 30 + 10 = 40 and 380 + 20 = 400 in the window, and the badge, from 110.5
             // and 400.5.
             group->setAlpha(0.8);
             root.addSubview(group);
             addDamagedFrameDots(*group, {10, 20, 44, 20});
             auto badge = addDamagedFrameCaret(*group, {80.5, 20.5, 30, 30});
             badge->layer()->setCornerRadius(15);
             return [badge] {
                 pf::UIView::animate(0.5, [&] { badge->setBackgroundColor(pf::UIColor{1, 0.2, 0.1, 1}); });
             };
         },
         true},
        {"a blinking caret under a translucent bar",
         [](pf::UIView& root) -> std::function<void()> {
             addDamagedFrameStripes(root);
             auto caret = addDamagedFrameCaret(root, {120, 40, 2, 20});
             // Added after the caret, the bar lies over it: it covers heights 0 to 64 and the
             // caret 40 to 60. The blur carries the caret's change beyond the caret's own
             // rectangle.
             addDamagedFrameBackdrop(root, {0, 0, DemoHost::kWidth, 64});
             return [caret] { pf::UIView::animate(0.5, [&] { caret->setAlpha(0); }); };
         },
         false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        std::ostringstream hostLog;
        auto host = std::make_shared<DemoHost>(hostLog);
        ASSERT_TRUE(host->start({dir / "home", true, kDamagedFrameScale, false}).ok());
        auto screen = pf::UIViewController::make<pf::UIViewController>();
        host->window()->setRootViewController(screen);
        screen->view()->setBackgroundColor(pf::UIColor::white());
        auto start = testCase.build(*screen->view());
        host->advance(1);

        // A new window for each case, so no pixels of the case before can stand in for a frame.
        WindowScreen window;
        std::string error;
        ASSERT_TRUE(window.open(kDamagedFrameScale, error)) << error;
        FrameRule frames;
        ASSERT_TRUE(frames.due(*host, true));
        window.present(*host, false, frames.damage());
        // The animation starts only now, when the texture holds a whole frame: a part can be
        // redrawn alone only over a frame presented before.
        start();

        int parts = 0;
        int frameCount = 0;
        for (int step = 0; step < 12; ++step) {
            host->advance(DemoHost::kStep);
            // A step without a due frame presents nothing and is left out of the counts below.
            if (!frames.due(*host, false)) {
                continue;
            }
            ++frameCount;
            auto shown = window.present(*host, true, frames.damage());
            parts += window.drewPart() ? 1 : 0;
            // The host does not advance between the two pictures, so both show the same moment of
            // the animation.
            auto whole = pf::ViewRenderer::image(*host->window(), kDamagedFrameScale, true);
            // Either picture may be missing, as when the window's pixels cannot be read, and the
            // lines below dereference both.
            ASSERT_TRUE(shown && shown->pixels());
            ASSERT_TRUE(whole && whole->pixels());
            ASSERT_EQ(shown->pixels()->width, whole->pixels()->width);
            ASSERT_EQ(shown->pixels()->height, whole->pixels()->height);
            // Compared inside EXPECT_TRUE so that a mismatch prints the frame's number and not two
            // whole pixel buffers.
            EXPECT_TRUE(shown->pixels()->rgba == whole->pixels()->rgba) << "frame " << frameCount;
        }
        // Without this, an animation that never ran would pass with nothing compared. Up to two of
        // the twelve steps may go without a frame.
        EXPECT_GE(frameCount, 10) << "a frame at every step while it animates";
        if (testCase.drawsParts) {
            // One frame of the animation may be drawn whole: of 12 frames, at least 11 must be
            // parts.
            EXPECT_GE(parts, frameCount - 1) << "parts redrawn";
        } else {
            EXPECT_EQ(parts, 0) << "whole frames: what the animation changes lies behind a blur";
        }
        host->stop();
    }
}

}  // namespace
}  // namespace demo_host::test
