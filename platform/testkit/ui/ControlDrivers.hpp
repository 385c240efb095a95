// The user's hand on the controls in tests: a tap on a button, a tap or a drag on a switch,
// the + and − of a stepper, a wheel turned to a row, a date picked on a date picker's wheels.
// Each acts as a person does, through the window's event path (UIWindow::sendTouch, see
// WindowDriver), at the control's place on screen: hit testing, the controller layer's
// interceptor, scroll views taking drags over and control tracking all happen, and a view in
// front of the control takes the touch instead. So a control that is not in a window, or is
// hidden or covered, cannot be worked (the drivers say so, or stop the test when a wheel cannot
// be reached). Wheels that coast run the main loop's virtual clock until they rest. Main thread.
#pragma once

#include <memory>

#include "platform/ui/controls/UIButton.hpp"
#include "platform/ui/controls/UIDatePicker.hpp"
#include "platform/ui/controls/UIPickerView.hpp"
#include "platform/ui/controls/UIStepper.hpp"
#include "platform/ui/controls/UISwitch.hpp"
#include "platform/ui/core/UIWindow.hpp"

namespace pf::test {

// The window that shows `view` (its root), or none.
std::shared_ptr<UIWindow> windowOf(const UIView& view);
// `point` of `view` in the coordinates of its window.
Point windowPoint(const UIView& view, Point point);

// A finger down and up at the button's centre, through its window when it has one (else
// delivered from the top of its tree). True when the button received the touch.
bool tapButton(const std::shared_ptr<UIButton>& button);

// A tap at the switch's centre. True when the switch flipped (false while disabled, hidden,
// covered or out of a window).
bool toggleSwitch(const std::shared_ptr<UISwitch>& control);
// A drag across the switch from one side to the other, towards on or off. True when the
// switch changed.
bool dragSwitch(const std::shared_ptr<UISwitch>& control, bool on);

// A tap on the stepper's + (right) or − (left) half: one step, clamped; valueChanged only when
// the value moved. True then.
bool pressPlus(const std::shared_ptr<UIStepper>& stepper);
bool pressMinus(const std::shared_ptr<UIStepper>& stepper);

// The finger turns wheel `component` until `row` rests under the selection band: a drag of the
// column by whole rows that stops before it lifts when the row is within one stroke of the
// wheel's height, else a flick that coasts there; the clock then runs until the wheel rests.
// The picker selects the row and tells its delegate once, when it is a new row. A row outside
// the wheel is taken as its nearest end. A wheel that is not on screen in a window is a
// programming error.
void simulateUserSelect(const std::shared_ptr<UIPickerView>& picker, long row, long component);
void turnWheel(const std::shared_ptr<UIPickerView>& picker, long row, long component);

// The user turns the date picker's wheels to `date`, the larger parts first (year, month,
// day; the day, AM/PM, hour, minute), each to the row nearest to the date's value among those
// it offers (so a date outside the bounds ends on the bound's side). The date takes each
// wheel's value as it rests, clamped, with valueChanged when it changed. A part the mode shows
// no wheel for (the time of day in date mode) keeps its value. False (nothing done) while the
// picker is disabled, hidden or covered.
bool pickDate(const std::shared_ptr<UIDatePicker>& picker, Date date);
// What a date-mode picker's wheels give when turned from `from` to the day of `day`: that day
// at `from`'s time of day, in the current calendar.
Date dayAtTimeOf(Date day, Date from);

}  // namespace pf::test
