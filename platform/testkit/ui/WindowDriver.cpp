/*
 * Turns scripted gestures and keystrokes into events and hands them to a window one after another.
 * Both drags share moveThrough for the touch down and the moves, and differ only in how they end.
 * Time exists only as the stamp on each touch: no driver waits between events, so a drag's moves
 * are stamped ahead of the clock reading it started from. play reads text steps and routes them to
 * the same drivers, and textWithCaret gives a string to compare afterwards.
 */
#include "platform/testkit/ui/WindowDriver.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <sstream>
#include <utility>

#include "platform/runtime/Error.hpp"
#include "platform/testkit/ui/RenderedText.hpp"
#include "platform/ui/core/TextUnits.hpp"
#include "platform/ui/core/UITextField.hpp"
#include "platform/ui/core/UITextView.hpp"

namespace pf::test {

namespace {

// Sends the moves one frame apart from `t0`, calling `afterEachMove` (when given) after each;
// returns the time of the last point.
double moveThrough(UIWindow& window, const std::vector<Point>& points, double t0,
                   const std::function<void()>& afterEachMove = {}) {
    // An empty list has no front() for the first touch, nor a back() for the callers' last one.
    precondition(!points.empty(), "a drag needs at least one point");
    window.sendTouch(UITouch::Phase::began, points.front(), t0);
    double t = t0;
    for (std::size_t i = 1; i < points.size(); ++i) {
        // Counted from t0 rather than added up, so rounding errors do not pile up: the point at i
        // = 3 is stamped t0 + 3/60 s. A single point makes no move and leaves t at t0.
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
    // A zero velocity selects the resting release. Its lift is stamped one frame later than
    // kReleaseRest after the last move, not right on that limit.
    if (!(releaseVelocity == Point{})) {
        const double ms = kTouchFrame * 1000.0;
        // The velocity is per millisecond and a frame lasts about 16.67 ms, so 0.6 points/ms adds
        // 10 points in this last move. The lift then carries the same place and time as the move,
        // with no pause between them.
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

void play(UIWindow& window, const std::vector<std::string>& steps, const UIView* input) {
    static const std::pair<const char*, UIKey> keys[] = {{"return", UIKey::returnKey},
                                                         {"backspace", UIKey::backspace},
                                                         {"escape", UIKey::escape},
                                                         {"delete", UIKey::deleteForward},
                                                         {"left", UIKey::left},
                                                         {"right", UIKey::right},
                                                         {"up", UIKey::up},
                                                         {"down", UIKey::down},
                                                         {"home", UIKey::home},
                                                         {"end", UIKey::end}};
    for (const std::string& step : steps) {
        if (step.rfind("tap ", 0) == 0) {
            std::istringstream in(step.substr(4));
            Point point;
            in >> point.x >> point.y;
            tapAt(window, point);
        } else if (step.rfind("caret ", 0) == 0 && input) {
            tapAt(window, renderedCaretPoint(window, *input, std::stoll(step.substr(6))));
        } else if (step.rfind("past ", 0) == 0 && input) {
            tapAt(window, renderedPointPastLineEnd(window, *input, std::stoll(step.substr(5))));
        } else if (step.rfind("type ", 0) == 0) {
            EXPECT_TRUE(typeText(window, step.substr(5))) << step;
        } else {
            // Names must match whole and in lower case. A caret or past step also ends up here
            // when input is null, and is reported as unknown.
            const auto* key = std::find_if(std::begin(keys), std::end(keys),
                                           [&](const auto& named) { return step == named.first; });
            if (key == std::end(keys)) {
                // Not fatal, like the EXPECT_TRUE checks, so the steps after it are still played.
                ADD_FAILURE() << "no step " << step;
            } else {
                EXPECT_TRUE(pressKey(window, key->second)) << step;
            }
        }
    }
}

// The caret is an offset in UTF-16 units, so the mark goes in before the conversion: "añb" with
// the caret at 2 gives "añ|b", while byte 2 of the UTF-8 text falls inside the ñ. A view that is
// neither a field nor a text view gives "|".
std::string textWithCaret(const UIView& input) {
    std::u16string text;
    std::int64_t caret = 0;
    if (const auto* field = dynamic_cast<const UITextField*>(&input)) {
        text = field->utf16Text();
        caret = field->selectedTextRange() ? field->selectedTextRange()->end.offset : 0;
    } else if (const auto* view = dynamic_cast<const UITextView*>(&input)) {
        text = view->attributedText().utf16();
        caret = view->selectedRange().end();
    }
    // insert throws when the position lies past the end, hence the clamp to 0..size.
    text.insert(
        static_cast<std::size_t>(std::clamp<std::int64_t>(caret, 0, static_cast<std::int64_t>(text.size()))),
        u"|");
    return textunits::toUtf8(text);
}

}  // namespace pf::test
