// The world one gallery entry is built in: a phone-sized key window (375 × 667 points) on the
// virtual clock, the fixed locale, time zone and dates of the test defaults, seeded
// randomness, text measured with pango, an in-memory chat store and the framework's default
// theme, with the screens a host installs (ov::installScreens).
//
// Making a stage resets every singleton and the main loop, so each entry starts from the same
// state whatever ran before it; destroying it resets them again. One stage at a time; main
// thread. The stage owns its window and whatever an entry hands it to keep alive.
#pragma once

#include <any>
#include <memory>
#include <vector>

#include "platform/runtime/MainLoop.hpp"
#include "platform/ui/controllers/UIViewController.hpp"
#include "platform/ui/core/UIWindow.hpp"

namespace gallery {

class Stage {
public:
    static constexpr pf::CGFloat kWidth = 375;
    static constexpr pf::CGFloat kHeight = 667;

    Stage();
    ~Stage();
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;

    pf::VirtualClock& clock() { return *m_clock; }
    const std::shared_ptr<pf::UIWindow>& window() const { return m_window; }

    // Makes `controller` the window's root and lets its first appearance run.
    void show(const std::shared_ptr<pf::UIViewController>& controller);
    // Shows `controller` as the first screen of a navigation controller.
    void showInNavigation(const std::shared_ptr<pf::UIViewController>& controller);
    // The controller on top of the window: the root, or what it presents.
    std::shared_ptr<pf::UIViewController> top() const;
    // Lets virtual time run for `seconds` (delayed work, store notifications, animations),
    // laying the window out after each step.
    void settle(double seconds = 1);
    // Lets virtual time run by steps of 0.25 s until `done` holds, for at most `limit`
    // seconds; whether it holds.
    bool settleUntil(const std::function<bool()>& done, double limit = 60);

    // Keeps `object` alive as long as the stage.
    void keep(std::any object) { m_kept.push_back(std::move(object)); }

private:
    std::unique_ptr<pf::VirtualClock> m_clock;
    std::shared_ptr<pf::UIWindow> m_window;
    std::vector<std::any> m_kept;
};

}  // namespace gallery
