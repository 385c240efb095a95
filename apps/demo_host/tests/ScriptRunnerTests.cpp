#include <gtest/gtest.h>

#include <sstream>

#include "apps/demo_host/DemoHost.hpp"
#include "apps/demo_host/ScriptRunner.hpp"
#include "apps/demo_host/tests/DemoHostFixture.hpp"
#include "platform/ui/controllers/UIViewController.hpp"
#include "platform/ui/controls/UIButton.hpp"
#include "platform/ui/controls/UILabel.hpp"
#include "platform/ui/core/UIScrollView.hpp"

namespace demo_host::test {
namespace {

// A started host whose window shows one plain screen of the window's size, `root`, for the
// test's own views.
class ScriptOnScreenTest : public HeadlessTest {
protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        host = std::make_shared<DemoHost>(hostLog);
        ASSERT_TRUE(host->start({dir / "home", true, 1, false}).ok());
        auto screen = pf::UIViewController::make<pf::UIViewController>();
        host->window()->setRootViewController(screen);
        root = screen->view();
        root->setFrame({0, 0, DemoHost::kWidth, DemoHost::kHeight});
    }

    std::ostringstream hostLog;
    std::shared_ptr<DemoHost> host;
    std::shared_ptr<pf::UIView> root;
};

std::shared_ptr<pf::UILabel> label(pf::UIView& parent, const std::string& text, pf::Rect frame) {
    auto view = pf::UIView::make<pf::UILabel>(frame);
    view->setText(text);
    parent.addSubview(view);
    return view;
}

// Which views a script's tap finds: shown ones a touch at their centre reaches, front first.
TEST_F(ScriptOnScreenTest, tapsFindOnlyViewsThatAreShownAndReachable) {
    label(*root, "plain", {10, 100, 100, 20});
    label(*root, "hidden", {10, 130, 100, 20})->setHidden(true);
    label(*root, "faded", {10, 160, 100, 20})->setAlpha(0);
    auto clip = pf::UIView::make(pf::Rect{10, 190, 50, 20});
    clip->setClipsToBounds(true);
    root->addSubview(clip);
    label(*clip, "clipped away", {60, 0, 100, 20});
    // A label under a clear button of its own bar is reached (the button takes the touch).
    auto bar = pf::UIView::make(pf::Rect{0, 230, 375, 40});
    root->addSubview(bar);
    label(*bar, "under its button", {10, 0, 200, 40});
    bar->addSubview(pf::UIView::make<pf::UIButton>(pf::Rect{0, 0, 375, 40}));
    // A label of another part of the screen, covered by a sheet, is not.
    auto content = pf::UIView::make(pf::Rect{0, 300, 375, 200});
    root->addSubview(content);
    auto inner = pf::UIView::make(pf::Rect{0, 0, 375, 200});
    content->addSubview(inner);
    label(*inner, "covered", {10, 10, 200, 20});
    auto sheet = pf::UIView::make(pf::Rect{0, 300, 375, 200});
    sheet->setBackgroundColor(pf::UIColor::white());
    root->addSubview(sheet);
    // The front one of two is found.
    label(*root, "twice", {10, 520, 100, 20});
    label(*root, "twice", {200, 520, 100, 20});
    auto tagged = label(*root, "", {10, 560, 100, 20});
    tagged->accessibilityIdentifier = "tagged";
    host->settle();

    struct Case {
        std::string text;
        bool identifier;
        std::optional<pf::Point> tapped;
        bool seen;  // found by wait-until text, which asks only that it shows
    };
    const Case cases[] = {
        {"plain", false, pf::Point{60, 110}, true},
        {"hidden", false, std::nullopt, false},
        {"faded", false, std::nullopt, false},
        {"clipped away", false, std::nullopt, false},
        {"under its button", false, pf::Point{110, 250}, true},
        {"covered", false, std::nullopt, true},
        {"twice", false, pf::Point{250, 530}, true},
        {"tagged", true, pf::Point{60, 570}, true},
        {"nowhere", false, std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto point = ScriptRunner::locate(*host, c.text, c.identifier, true);
        EXPECT_EQ(point.has_value(), c.tapped.has_value());
        if (point && c.tapped) {
            EXPECT_DOUBLE_EQ(point->x, c.tapped->x);
            EXPECT_DOUBLE_EQ(point->y, c.tapped->y);
        }
        EXPECT_EQ(ScriptRunner::locate(*host, c.text, c.identifier, false).has_value(), c.seen);
    }
    host->stop();
}

// Runs `script` against the host until it ends; the runner's state and failure.
std::pair<ScriptRunner::State, std::string> play(DemoHost& host, const std::string& script) {
    auto steps = parseScript(script);
    EXPECT_TRUE(steps.ok());
    ScriptRunner runner(host, steps.ok() ? std::move(*steps) : std::vector<Step>{},
                        [](const std::string&) { return pf::Result<void>::success(); });
    for (int frames = 0; runner.tick() == ScriptRunner::State::running && frames < 3000; ++frames) {
        host.advance(DemoHost::kStep);
    }
    return {runner.state(), runner.failure()};
}

// A tap at a window point, a drag that scrolls a list under the finger, and the wheel where a
// move put the pointer.
TEST_F(ScriptOnScreenTest, tapsDragsAndMovesActAtWindowPoints) {
    auto list = pf::UIView::make<pf::UIScrollView>(pf::Rect{0, 200, DemoHost::kWidth, 400});
    list->setContentSize({DemoHost::kWidth, 5000});
    root->addSubview(list);
    label(*list, "row", {10, 10, 100, 20});
    auto button = pf::UIView::make<pf::UIButton>(pf::Rect{10, 100, 100, 40});
    int taps = 0;
    button->addTarget(button, pf::Selector("tapped", [&taps](pf::NSObject&, pf::NSObject&) { ++taps; }),
                      pf::UIControlEvents::touchUpInside);
    root->addSubview(button);
    host->settle();

    ASSERT_EQ(play(*host, "tap @60,120\ntap @60,180\n").first, ScriptRunner::State::done);
    EXPECT_EQ(taps, 1) << "only the tap on the button";

    // The finger moves the list by 200 points over 0.3 s and lets go moving: it coasts on, then
    // rests.
    ASSERT_EQ(play(*host, "drag \"row\" 0 -200\nwait 5\n").first, ScriptRunner::State::done);
    const double dragged = list->contentOffset().y;
    EXPECT_GT(dragged, 200);
    EXPECT_LT(dragged, 5000);

    // The wheel scrolls the list once the pointer rests over it; not before.
    ASSERT_EQ(play(*host, "move @60,120\nscroll 0 50\n").first, ScriptRunner::State::done);
    EXPECT_EQ(list->contentOffset().y, dragged);
    ASSERT_EQ(play(*host, "move @187,300\nscroll 0 50\n").first, ScriptRunner::State::done);
    EXPECT_EQ(list->contentOffset().y, dragged + 50);

    for (const std::string step : {"tap @400,10", "drag @10,-1 0 5", "move @375,0"}) {
        SCOPED_TRACE(step);
        const auto [state, failure] = play(*host, "wait 0\n" + step + "\n");
        EXPECT_EQ(state, ScriptRunner::State::failed);
        EXPECT_EQ(failure,
                  "line 2: " + step + (step[0] == 'd' ? " 0.3" : "") + ": the point lies outside the window");
    }
    host->stop();
}

}  // namespace
}  // namespace demo_host::test
