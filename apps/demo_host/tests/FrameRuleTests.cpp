#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <utility>
#include <vector>

#include "apps/demo_host/DemoHost.hpp"
#include "apps/demo_host/FrameRule.hpp"
#include "apps/demo_host/tests/DemoHostFixture.hpp"
#include "platform/ui/controllers/UIViewController.hpp"
#include "platform/ui/controls/UILabel.hpp"
#include "platform/ui/core/AnimationRecorder.hpp"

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
// a text, the frame, alpha, hidden, a view added.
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
    host->advance(1);

    FrameRule frames;
    ASSERT_TRUE(frames.due(*host, false));
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"text", [&] { label->setText("Hello again"); }},
        {"frame",
         [&] {
             label->setFrame({20, 100, 200, 41});
         }},
        {"alpha", [&] { label->setAlpha(0.5); }},
        {"hidden", [&] { label->setHidden(true); }},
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

}  // namespace
}  // namespace demo_host::test
