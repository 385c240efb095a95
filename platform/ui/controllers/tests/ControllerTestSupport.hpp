// Shared bits of the controllers' tests: a controller that writes its callbacks into a log,
// and a window fixture on the virtual clock.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/ui/controllers/UIViewController.hpp"
#include "platform/ui/core/UIWindow.hpp"

namespace pf::test {

using EventLog = std::shared_ptr<std::vector<std::string>>;

// Writes its callbacks into a log that several controllers can share, so a test can check the
// order of events across them. Only loadView goes on to the base class; the other overrides
// replace the base version.
class LoggingController : public UIViewController {
public:
    LoggingController(std::string name, EventLog log) : m_name(std::move(name)), m_log(std::move(log)) {}

    void loadView() override {
        note("loadView");
        UIViewController::loadView();
    }
    void viewDidLoad() override { note("viewDidLoad"); }
    void viewWillAppear(bool animated) override {
        // The one callback that records the animated flag; a move from the parent adds a second
        // entry after it.
        note(std::string("viewWillAppear") + (animated ? "(animated)" : ""));
        if (isMovingFromParent()) {
            note("movingFromParent");
        }
    }
    void viewDidAppear(bool) override { note("viewDidAppear"); }
    void viewWillDisappear(bool) override {
        note(isMovingFromParent() ? "viewWillDisappear(movingFromParent)" : "viewWillDisappear");
    }
    void viewDidDisappear(bool) override { note("viewDidDisappear"); }
    void willMove(const std::shared_ptr<UIViewController>& parent) override {
        note(parent ? "willMove(parent)" : "willMove(nil)");
    }
    void didMove(const std::shared_ptr<UIViewController>& parent) override {
        note(parent ? "didMove(parent)" : "didMove(nil)");
    }

    // Entries read "name.event": a controller named "first" writes "first.viewDidLoad". Public, so
    // subclasses and tests can add their own.
    void note(const std::string& event) { m_log->push_back(m_name + "." + event); }

private:
    std::string m_name;
    EventLog m_log;
};

class ControllerTest : public VirtualClockTest {
protected:
    // The window starts without a root controller; each test sets the one it needs.
    ControllerTest() {
        window = std::make_shared<UIWindow>(Rect{0, 0, 320, 568});
        window->makeKeyAndVisible();
    }
    std::shared_ptr<LoggingController> controller(const std::string& name) {
        return std::make_shared<LoggingController>(name, log);
    }
    // Returns the events since the last call. The vector is cleared in place, not replaced,
    // because the controllers already made hold the same one.
    std::vector<std::string> takeLog() {
        auto events = *log;
        log->clear();
        return events;
    }

    // Shared by every controller that controller() makes, so their events interleave in call
    // order.
    EventLog log = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<UIWindow> window;
};

}  // namespace pf::test
