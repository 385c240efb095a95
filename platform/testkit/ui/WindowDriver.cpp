#include "platform/testkit/ui/WindowDriver.hpp"

#include "platform/runtime/Error.hpp"

namespace pf::test {

namespace {

// Sends the moves one frame apart from `t0`, calling `afterEachMove` (when given) after each;
// returns the time of the last point.
double moveThrough(UIWindow& window, const std::vector<Point>& points, double t0,
                   const std::function<void()>& afterEachMove = {}) {
    precondition(!points.empty(), "a drag needs at least one point");
    window.sendTouch(UITouch::Phase::began, points.front(), t0);
    double t = t0;
    for (std::size_t i = 1; i < points.size(); ++i) {
        t = t0 + static_cast<double>(i) * kTouchFrame;
        window.sendTouch(UITouch::Phase::moved, points[i], t);
        if (afterEachMove) {
            afterEachMove();
        }
    }
    return t;
}

}  // namespace

void tapAt(UIWindow& window, Point point) {
    const double t = MainLoop::shared().now();
    window.sendTouch(UITouch::Phase::began, point, t);
    window.sendTouch(UITouch::Phase::ended, point, t);
}

void dragThrough(UIWindow& window, const std::vector<Point>& points, Point releaseVelocity,
                 const std::function<void()>& afterEachMove) {
    double t = moveThrough(window, points, MainLoop::shared().now(), afterEachMove);
    Point last = points.back();
    if (!(releaseVelocity == Point{})) {
        const double ms = kTouchFrame * 1000.0;
        last = {last.x + releaseVelocity.x * ms, last.y + releaseVelocity.y * ms};
        t += kTouchFrame;
        window.sendTouch(UITouch::Phase::moved, last, t);
        if (afterEachMove) {
            afterEachMove();
        }
    } else {
        // The finger stops before it lifts.
        t += UIWindow::kReleaseRest + kTouchFrame;
    }
    window.sendTouch(UITouch::Phase::ended, last, t);
}

void dragCancelled(UIWindow& window, const std::vector<Point>& points) {
    const double t = moveThrough(window, points, MainLoop::shared().now());
    window.sendTouch(UITouch::Phase::cancelled, points.back(), t);
}

bool typeText(UIWindow& window, const std::string& text) {
    return window.sendText(text);
}

bool pressKey(UIWindow& window, UIKey key) {
    return window.sendKey(key);
}

bool scrollWheel(UIWindow& window, Point point, Point delta) {
    return window.sendScrollWheel(point, delta);
}

}  // namespace pf::test
