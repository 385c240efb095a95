// The user's hand and keyboard at the window, in tests: every driver here goes through the
// window's event entry (UIWindow::sendTouch, sendScrollWheel, sendText, sendKey), so hit
// testing, gesture recognisers, control tracking, scroll views taking a drag over and what the
// controller layer intercepts all happen as they do for a host's real input. Points are in
// window coordinates. Main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/geom/Geometry.hpp"
#include "platform/ui/core/UIWindow.hpp"

namespace pf::test {

// One frame of the finger: the time between two of its moves.
inline constexpr double kTouchFrame = 1.0 / 60.0;

// A finger down and up at `point`.
void tapAt(UIWindow& window, Point point);
// A finger down at points[0], moving through the rest one frame apart, up at the last. With a
// `releaseVelocity` (the finger's, points per millisecond) it flicks on at that velocity for
// one more frame before it lifts; without one it rests where it stopped, then lifts. Deceleration that
// follows runs on the main loop's clock. `afterEachMove`, when given, runs after each move the
// window has handled, before the finger lifts (to see what follows the finger on the way).
void dragThrough(UIWindow& window, const std::vector<Point>& points, Point releaseVelocity = {},
                 const std::function<void()>& afterEachMove = {});
// A finger down at points[0] and through the rest, then cancelled by the system.
void dragCancelled(UIWindow& window, const std::vector<Point>& points);
// The keyboard commits `text` (a paste, an input method's commit) as one edit; false when the
// window has no text input responding.
bool typeText(UIWindow& window, const std::string& text);
// A key press; false when nothing took it.
bool pressKey(UIWindow& window, UIKey key);
// The mouse wheel under `point` by `delta` (in the direction the content offset grows).
bool scrollWheel(UIWindow& window, Point point, Point delta);

// Plays `steps` at the window as a person would, each one of: "tap X Y" (window points),
// "caret N" (a tap where the caret of `input` before index N stands among the glyphs the window
// draws, found in its picture: see RenderedText), "past N" (a tap just past the end of the
// line that ends at index N, as drawn), "type TEXT" (one edit,
// as a key's text or a paste is) or a key's name (return, backspace, escape, delete, left,
// right, up, down, home, end). Fails the test at a step nothing took.
void play(UIWindow& window, const std::vector<std::string>& steps, const UIView* input = nullptr);
// The text of `input` with "|" where its caret stands (at the end of its selection).
std::string textWithCaret(const UIView& input);

}  // namespace pf::test
