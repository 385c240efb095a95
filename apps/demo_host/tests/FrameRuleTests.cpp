#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <utility>
#include <vector>

#include "apps/demo_host/DemoHost.hpp"
#include "apps/demo_host/FrameRule.hpp"
#include "apps/demo_host/ScriptRunner.hpp"
#include "apps/demo_host/tests/DemoHostFixture.hpp"
#include "platform/render/ViewRenderer.hpp"
#include "platform/ui/controllers/UIViewController.hpp"
#include "platform/ui/controls/UIImageView.hpp"
#include "platform/ui/controls/UILabel.hpp"
#include "platform/ui/core/AnimationRecorder.hpp"
#include "platform/ui/core/UIScrollView.hpp"

namespace demo_host::test {
namespace {

bool animationRuns() {
    const auto& records = pf::AnimationRecorder::shared().records();
    return std::any_of(records.begin(), records.end(), [](const pf::AnimationRecord& record) {
        return record.state == pf::AnimationRecord::State::running;
    });
}

// The window draws a frame when the tree changes, while something animates (at most every
// step), and once more when an animation has ended: the frame drawn part-way through it is
// never the one left on screen.
TEST_F(HeadlessTest, aFrameIsDrawnAsAnAnimationEndsWithoutWaitingForAnEvent) {
    std::ostringstream hostLog;
    auto host = std::make_shared<DemoHost>(hostLog);
    ASSERT_TRUE(host->start({dir / "home", true, 1, false}).ok());
    auto screen = pf::UIViewController::make<pf::UIViewController>();
    host->window()->setRootViewController(screen);
    auto drawer = pf::UIView::make(pf::Rect{0, 300, DemoHost::kWidth, 300});
    screen->view()->addSubview(drawer);
    host->advance(1);

    FrameRule frames(0.1);
    EXPECT_TRUE(frames.due(*host, false)) << "the first frame";
    host->advance(DemoHost::kStep);
    EXPECT_FALSE(frames.due(*host, false)) << "nothing changed";
    EXPECT_TRUE(frames.due(*host, true)) << "an event came";

    pf::UIView::animate(0.35, [&] { drawer->setAlpha(0.2); });
    int drawn = 0;
    int steps = 0;
    while (animationRuns() && steps < 100) {
        drawn += frames.due(*host, false) ? 1 : 0;
        host->advance(DemoHost::kStep);
        ++steps;
    }
    ASSERT_FALSE(animationRuns());
    EXPECT_GE(drawn, 3) << "frames while it runs, about every 0.1 s";
    EXPECT_LE(drawn, 6);
    EXPECT_TRUE(frames.due(*host, false)) << "the end state, at once";
    EXPECT_FALSE(frames.due(*host, false));
    host->stop();
}

// What the tree dump shows of a view, changed alone (no event, no animation), asks for a frame:
// a text, the frame, alpha, hidden, a view added; a scroll view's content scrolled; and the
// picture an image view draws (a load that ends after the screen settled, a GIF's next frame).
TEST_F(HeadlessTest, aFrameIsDrawnWhenWhatTheTreeShowsChanges) {
    std::ostringstream hostLog;
    auto host = std::make_shared<DemoHost>(hostLog);
    ASSERT_TRUE(host->start({dir / "home", true, 1, false}).ok());
    auto screen = pf::UIViewController::make<pf::UIViewController>();
    host->window()->setRootViewController(screen);
    auto label = pf::UIView::make<pf::UILabel>();
    label->setFrame({20, 100, 200, 40});
    label->setText("Hello");
    screen->view()->addSubview(label);
    auto list = pf::UIView::make<pf::UIScrollView>(pf::Rect{0, 200, DemoHost::kWidth, 300});
    list->setContentSize({DemoHost::kWidth, 1000});
    list->addSubview(pf::UIView::make(pf::Rect{0, 40, DemoHost::kWidth, 40}));
    screen->view()->addSubview(list);
    auto picture = pf::UIView::make<pf::UIImageView>(pf::Rect{20, 150, 40, 40});
    screen->view()->addSubview(picture);
    host->advance(1);
    const auto bitmap = [](int side) { return pf::UIImage(std::make_shared<pf::Bitmap>(side, side)); };

    FrameRule frames;
    ASSERT_TRUE(frames.due(*host, false));
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"text", [&] { label->setText("Hello again"); }},
        {"frame",
         [&] {
             label->setFrame({20, 100, 200, 41});
         }},
        {"alpha", [&] { label->setAlpha(0.5); }},
        {"scrolled",
         [&] {
             list->setContentOffset({0, 12.5});
         }},
        {"hidden", [&] { label->setHidden(true); }},
        {"a picture loaded", [&] { picture->displayLoadedImage(bitmap(80)); }},
        {"another picture of the same size", [&] { picture->displayLoadedImage(bitmap(80)); }},
        {"the picture gone", [&] { picture->displayLoadedImage(std::nullopt); }},
        {"a view added",
         [&] {
             screen->view()->addSubview(pf::UIView::make(pf::Rect{0, 0, 10, 10}));
         }},
    };
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        host->advance(DemoHost::kStep);
        EXPECT_FALSE(frames.due(*host, false)) << "nothing changed yet";
        change();
        EXPECT_TRUE(frames.due(*host, false));
        EXPECT_FALSE(frames.damage()) << "drawn whole";
    }
    host->stop();
}

// The list of the Test menu's "20 Buttons & search", opened and scrolled by the wheel, is pulled
// down past its top by a drag on a row and let go: it springs back to its top on the clock, with
// no event coming, and the last frame the window draws shows it there.
TEST_F(HeadlessTest, theLastFrameDrawnShowsAListPulledPastItsTopBackAtItsTop) {
    std::ostringstream hostLog;
    auto host = std::make_shared<DemoHost>(hostLog);
    ASSERT_TRUE(host->start({dir / "home", true, 1, false}).ok());
    auto steps = parseScript(
        "tap \"Welcome\"\nwait-until input\nwait-until idle\ntap \"Test\"\nwait-until idle\n"
        "tap \"20 Buttons & search\"\nwait-until input\nwait-until idle\n"
        "move @187,560\nscroll 0 40\nwait-until idle\nscroll 0 40\nwait-until idle\n"
        "drag @187,400 0 80\nwait 4\n");
    ASSERT_TRUE(steps.ok());
    ScriptRunner runner(*host, std::move(*steps),
                        [](const std::string&) { return pf::Result<void>::success(); });
    FrameRule frames(0.1);
    std::optional<pf::UIImage> drawn;
    for (int turns = 0; runner.tick() == ScriptRunner::State::running && turns < 3000; ++turns) {
        if (frames.due(*host, false)) {
            drawn = pf::ViewRenderer::image(*host->window(), 1, true);
        }
        host->advance(DemoHost::kStep);
    }
    ASSERT_EQ(runner.state(), ScriptRunner::State::done) << runner.failure();
    if (frames.due(*host, false)) {
        drawn = pf::ViewRenderer::image(*host->window(), 1, true);
    }
    const auto shown = pf::ViewRenderer::image(*host->window(), 1, true);
    ASSERT_TRUE(drawn && drawn->pixels() && shown && shown->pixels());
    EXPECT_TRUE(drawn->pixels()->rgba == shown->pixels()->rgba) << "the window shows a frame from before";
    host->stop();
}

}  // namespace
}  // namespace demo_host::test
