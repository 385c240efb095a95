// The user's hand on the controls in tests: a tap on a button, a toggle of a switch, the + and
// − of a stepper, a wheel brought to rest on a row, a date picked. Each does what the user's
// gesture does, including the events it sends; a disabled control ignores it. Main thread.
//
// Header-only, so that test executables link them with the controls they test.
#pragma once

#include <algorithm>
#include <memory>

#include "platform/testkit/ui/TouchDriver.hpp"
#include "platform/ui/controls/UIButton.hpp"
#include "platform/ui/controls/UIDatePicker.hpp"
#include "platform/ui/controls/UIPickerView.hpp"
#include "platform/ui/controls/UIStepper.hpp"
#include "platform/ui/controls/UISwitch.hpp"

namespace pf::test {

// A finger down and up at the button's centre, delivered from the top of its tree (so a view
// in front takes it instead). True when the button received the touch.
inline bool tapButton(const std::shared_ptr<UIButton>& button) {
    auto touched = tap(button);
    return touched && (touched == button || touched->isDescendant(button.get()));
}

// Flips the switch and sends valueChanged; false (nothing done) while it is disabled.
inline bool toggleSwitch(const std::shared_ptr<UISwitch>& control) {
    if (!control->isEnabled()) {
        return false;
    }
    control->setOn(!control->isOn(), true);
    control->sendActions(UIControlEvents::valueChanged);
    return true;
}

namespace detail {
inline bool stepStepper(const std::shared_ptr<UIStepper>& stepper, double delta) {
    if (!stepper->isEnabled()) {
        return false;
    }
    const double next =
        std::clamp(stepper->value() + delta, stepper->minimumValue(), stepper->maximumValue());
    if (next == stepper->value()) {
        return false;
    }
    (void)stepper->setValue(next);
    stepper->sendActions(UIControlEvents::valueChanged);
    return true;
}
}  // namespace detail

// The stepper's + and −: one step, clamped; valueChanged only when the value moved. True then.
inline bool pressPlus(const std::shared_ptr<UIStepper>& stepper) {
    return detail::stepStepper(stepper, stepper->stepValue());
}
inline bool pressMinus(const std::shared_ptr<UIStepper>& stepper) {
    return detail::stepStepper(stepper, -stepper->stepValue());
}

// The wheel comes to rest on `row`: the row is selected, then the delegate hears of it.
inline void simulateUserSelect(const std::shared_ptr<UIPickerView>& picker, long row, long component) {
    picker->selectRow(row, component, true);
    if (auto delegate = picker->delegate()) {
        delegate->didSelectRow(*picker, row, component);
    }
}

// The user picks `date`: it is set (clamped to the bounds), then valueChanged is sent.
// False (nothing done) while the picker is disabled.
inline bool pickDate(const std::shared_ptr<UIDatePicker>& picker, Date date) {
    if (!picker->isEnabled()) {
        return false;
    }
    picker->setDate(date, true);
    picker->sendActions(UIControlEvents::valueChanged);
    return true;
}

}  // namespace pf::test
