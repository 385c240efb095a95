/*
 * Works controls by sending touches through their window and reads the outcome back from the
 * control's own state. Each driver finds the window, turns a point of the control into window
 * coordinates and hands it to the tap or drag helpers; the switch and stepper drivers then compare
 * the value before and after. Wheels need more: turnWheel plans a stroke or a flick from the row
 * height and runs the virtual clock until the wheel rests. pickDate builds on it, one wheel after
 * another, because each resting wheel can change the rows of the next.
 */
#include "platform/testkit/ui/ControlDrivers.hpp"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "platform/runtime/Error.hpp"
#include "platform/runtime/MainLoop.hpp"
#include "platform/testkit/ui/TouchDriver.hpp"
#include "platform/testkit/ui/WindowDriver.hpp"
#include "platform/ui/controls/UIPickerColumnView.hpp"
#include "platform/values/Calendar.hpp"

namespace pf::test {

namespace {

Point centreOf(const UIView& view) {
    const Rect& b = view.bounds();
    return {b.midX(), b.midY()};
}

// The part of `rect` inside `bounds` (empty when they do not meet).
Rect clipped(const Rect& rect, const Rect& bounds) {
    // When the two do not meet, the far edge falls before the near one and the size is held at
    // zero: x from 120 to 150 against bounds of 0 to 100 gives x0 = 120, x1 = 100 and width 0, not
    // -20.
    const CGFloat x0 = std::max(rect.minX(), bounds.minX());
    const CGFloat y0 = std::max(rect.minY(), bounds.minY());
    const CGFloat x1 = std::min(rect.maxX(), bounds.maxX());
    const CGFloat y1 = std::min(rect.maxY(), bounds.maxY());
    return {x0, y0, std::max<CGFloat>(0, x1 - x0), std::max<CGFloat>(0, y1 - y0)};
}

// Whether a finger at `point` (window coordinates) lands on `view` or inside it.
bool lands(UIWindow& window, Point point, const UIView& view) {
    auto hit = window.hitTest(point);
    return hit && (hit.get() == &view || hit->isDescendant(&view));
}

// Runs the virtual clock, deadline by deadline, until the wheel rests.
void runUntilRest(const UIPickerColumnView& column) {
    // The clock must be virtual even if the wheel already rests. The loop also ends quietly when
    // no deadline is left; the step limit turns a wheel that turns for ever into a failure instead
    // of a hang.
    auto& loop = MainLoop::shared();
    precondition(loop.clock() == MainLoop::Clock::Virtual, "a coasting wheel needs the virtual clock");
    for (int steps = 0; column.isTurning(); ++steps) {
        if (steps > 1'000'000) {
            fatal("turnWheel: the wheel never came to rest");
        }
        auto next = loop.nextDeadline();
        if (!next) {
            break;
        }
        loop.runNextUntil(*next);
    }
}

}  // namespace

std::shared_ptr<UIWindow> windowOf(const UIView& view) {
    // A window given as the view is its own answer. shared_from_this needs it to be owned by a
    // shared_ptr already.
    if (auto* window = dynamic_cast<const UIWindow*>(&view)) {
        return std::static_pointer_cast<UIWindow>(
            std::const_pointer_cast<UIResponder>(window->shared_from_this()));
    }
    return view.window();
}

Point windowPoint(const UIView& view, Point point) {
    auto window = windowOf(view);
    return window ? view.convert(point, window.get()) : view.convert(point, nullptr);
}

bool tapButton(const std::shared_ptr<UIButton>& button) {
    auto window = windowOf(*button);
    if (!window) {
        // With no window there is no hit test to ask, so the view that tap reports decides the
        // result.
        auto touched = tap(button);
        return touched && (touched == button || touched->isDescendant(button.get()));
    }
    const Point at = windowPoint(*button, centreOf(*button));
    // Asked before the tap, since the button's action may move, hide or remove it and so change
    // the answer.
    const bool received = lands(*window, at, *button);
    tapAt(*window, at);
    return received;
}

bool toggleSwitch(const std::shared_ptr<UISwitch>& control) {
    auto window = windowOf(*control);
    if (!window) {
        return false;
    }
    window->layoutIfNeeded();
    // Only the state before and after is compared, so an action that flips the switch back during
    // the tap gives false.
    const bool before = control->isOn();
    tapAt(*window, windowPoint(*control, centreOf(*control)));
    return control->isOn() != before;
}

bool dragSwitch(const std::shared_ptr<UISwitch>& control, bool on) {
    auto window = windowOf(*control);
    if (!window) {
        return false;
    }
    window->layoutIfNeeded();
    const bool before = control->isOn();
    const Rect b = control->bounds();
    // Both ends stay 4 points inside the switch. For bounds 51 wide and on = true, the finger goes
    // from 4 to 47 in five moves of 8.6.
    const CGFloat from = on ? b.minX() + 4 : b.maxX() - 4;
    const CGFloat to = on ? b.maxX() - 4 : b.minX() + 4;
    std::vector<Point> points;
    for (int i = 0; i <= 5; ++i) {
        points.push_back(windowPoint(*control, {from + (to - from) * i / 5.0, b.midY()}));
    }
    dragThrough(*window, points);
    return control->isOn() != before;
}

namespace {
bool pressHalf(const std::shared_ptr<UIStepper>& stepper, bool plus) {
    auto window = windowOf(*stepper);
    if (!window) {
        return false;
    }
    window->layoutIfNeeded();
    const double before = stepper->value();
    const Rect b = stepper->bounds();
    // The middle of each half: at a width of 94, + is pressed at 70.5 and − at 23.5.
    tapAt(*window, windowPoint(*stepper, {b.minX() + b.width() * (plus ? 0.75 : 0.25), b.midY()}));
    return stepper->value() != before;
}
}  // namespace

bool pressPlus(const std::shared_ptr<UIStepper>& stepper) {
    return pressHalf(stepper, true);
}

bool pressMinus(const std::shared_ptr<UIStepper>& stepper) {
    return pressHalf(stepper, false);
}

void turnWheel(const std::shared_ptr<UIPickerView>& picker, long row, long component) {
    auto window = windowOf(*picker);
    precondition(window != nullptr, "turnWheel: the picker is not in a window");
    // The person sees the screen as its last layout left it.
    window->layoutIfNeeded();
    auto column = picker->columnView(component);
    precondition(column != nullptr, "turnWheel: the picker has no such wheel");
    const long rows = column->numberOfRows();
    // Must come before the clamp, whose upper limit would be -1 for an empty wheel.
    if (rows <= 0) {
        return;
    }
    row = std::clamp(row, 0L, rows - 1);
    // Measured from the row the wheel is heading for. When that is already the wanted one, no
    // touch is sent and the clock does not run.
    const long current = column->targetRow();
    if (row == current) {
        return;
    }
    const CGFloat h = column->rowHeight();
    // The part of the wheel a finger can reach: inside the window.
    const Rect frame = clipped(picker->convert(column->frame(), window.get()), window->bounds());
    const Point centre{frame.midX(), frame.midY()};
    precondition(frame.width() > 0 && frame.height() > 0 && lands(*window, centre, *column),
                 "turnWheel: the wheel is hidden, covered or off screen");

    // The content moves with the finger: to bring later rows under the band the finger goes up.
    const long delta = row - current;
    const CGFloat dir = delta > 0 ? 1 : -1;
    const CGFloat slop = UIWindow::kTouchSlop + 1;
    // Rows one stroke can cover once the slop and a 4 point margin are taken off, at least one.
    // With a slop of 11, a visible height of 216 and rows of 32: floor(201 / 32) = 6.
    const long strokeRows = std::max(1L, static_cast<long>(std::floor((frame.height() - slop - 4) / h)));
    if (std::abs(delta) <= strokeRows) {
        // One stroke of whole rows, resting before the finger lifts: the wheel stops on the row.
        const CGFloat length = static_cast<CGFloat>(std::abs(delta)) * h;
        // Half the whole travel to one side of the centre, so the stroke ends equally far on the
        // other side and stays in the visible part.
        const Point start{centre.x, centre.y + dir * (slop + length) / 2};
        precondition(lands(*window, start, *column),
                     "turnWheel: the wheel is covered where the finger lands");
        // The first move only uses up the slop; the rows are counted from here.
        const Point takeOver{start.x, start.y - dir * slop};
        std::vector<Point> points{start, takeOver};
        // Two moves for each row, so three rows of 32 points take six moves of 16.
        const long steps = std::max(2L, std::abs(delta) * 2);
        for (long i = 1; i <= steps; ++i) {
            points.push_back({takeOver.x, takeOver.y - dir * length * static_cast<CGFloat>(i) / steps});
        }
        dragThrough(*window, points);
    } else {
        // A short stroke of one row, then a flick whose coasting ends on the row.
        const Point start{centre.x, centre.y + dir * (slop + h) / 2};
        precondition(lands(*window, start, *column),
                     "turnWheel: the wheel is covered where the finger lands");
        const Point takeOver{start.x, start.y - dir * slop};
        const Point moved{start.x, takeOver.y - dir * h};
        // Where the content should be when the finger lifts: one row on from its present offset.
        const double released = column->contentOffset().y + dir * h;
        const double left = static_cast<double>(row) * h - released;
        const double rate = column->decelerationRate;
        // Solves for the speed, in points per millisecond, that covers the remaining distance: one
        // touch frame at full speed, then a coast shrinking by `rate` each millisecond, which sums
        // to rate / (1 - rate). With 608 points left, a 1/60 s frame and a rate of 0.998: 608 /
        // (16.7 + 499) is about 1.18. The sign is turned below because the finger moves against
        // the offset.
        const double velocity = left / (kTouchFrame * 1000.0 + rate / (1 - rate));
        dragThrough(*window, {start, takeOver, moved}, {0, -velocity});
    }
    runUntilRest(*column);
}

void simulateUserSelect(const std::shared_ptr<UIPickerView>& picker, long row, long component) {
    turnWheel(picker, row, component);
}

bool pickDate(const std::shared_ptr<UIDatePicker>& picker, Date date) {
    auto window = windowOf(*picker);
    if (!window || !picker->isEnabled()) {
        return false;
    }
    auto wheels = picker->wheels();
    window->layoutIfNeeded();
    // The larger parts first: the rows of the smaller ones depend on them.
    auto rank = [](UIDatePicker::Wheel wheel) {
        switch (wheel) {
            case UIDatePicker::Wheel::year:
                return 0;
            case UIDatePicker::Wheel::month:
                return 1;
            case UIDatePicker::Wheel::day:
            case UIDatePicker::Wheel::calendarDay:
                return 2;
            case UIDatePicker::Wheel::meridiem:
                return 3;
            case UIDatePicker::Wheel::hour:
            case UIDatePicker::Wheel::hours:
                return 4;
            case UIDatePicker::Wheel::minute:
            case UIDatePicker::Wheel::minutes:
                return 5;
        }
        return 6;
    };
    const auto kinds = picker->wheelKinds();
    std::vector<std::pair<int, long>> order;
    for (std::size_t c = 0; c < kinds.size(); ++c) {
        order.emplace_back(rank(kinds[c]), static_cast<long>(c));
    }
    // Pairs sort by rank, then by column: day, month, year in columns 0, 1, 2 are turned as 2, 1,
    // 0.
    std::stable_sort(order.begin(), order.end());
    for (const auto& [ignored, component] : order) {
        auto column = wheels->columnView(component);
        if (!column) {
            return false;
        }
        const Rect frame = clipped(wheels->convert(column->frame(), window.get()), window->bounds());
        // Checked here so that an unreachable wheel gives false; turnWheel would stop the test.
        if (frame.width() <= 0 || frame.height() <= 0 ||
            !lands(*window, {frame.midX(), frame.midY()}, *column)) {
            return false;
        }
        // The row is looked up only now, after the larger parts have come to rest, because they
        // decide which rows this wheel has.
        turnWheel(wheels, picker->rowNearest(date, component), component);
    }
    return true;
}

Date dayAtTimeOf(Date day, Date from) {
    const Calendar calendar = Calendar::current();
    Calendar::Components parts = calendar.components(day);
    const Calendar::Components time = calendar.components(from);
    parts.hour = time.hour;
    parts.minute = time.minute;
    parts.second = time.second;
    // Falls back to `day` unchanged when the calendar can make no date of the mixed parts.
    return calendar.date(parts).value_or(day);
}

}  // namespace pf::test
