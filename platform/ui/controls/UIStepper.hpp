// A plus/minus control over a number between a minimum and a maximum.
//
// `value` is always inside [minimumValue, maximumValue]: a value set outside is clamped, and
// moving a bound clamps the value with it. The platform refuses a minimum at or above the
// current maximum, a maximum at or below the current minimum, a step that is not positive and
// any non-finite number: such a setter changes nothing and returns false. Setting a value in
// code sends no event; the user's + and − (the test drivers) step by `stepValue`, clamp, and
// send valueChanged only when the value changed (nothing while disabled). Defaults: 0…100, value 0, step 1.
// Main thread.
#pragma once

#include "platform/ui/core/UIControl.hpp"

namespace pf {

class UIStepper : public UIControl {
public:
    static constexpr Size kSize{94, 32};

    explicit UIStepper(const Rect& frame = Rect::zero());

    double value() const { return m_value; }
    bool setValue(double value);
    double minimumValue() const { return m_minimum; }
    bool setMinimumValue(double minimum);
    double maximumValue() const { return m_maximum; }
    bool setMaximumValue(double maximum);
    double stepValue() const { return m_step; }
    bool setStepValue(double step);

    Size intrinsicContentSize() const override { return kSize; }
    Size sizeThatFits(Size) const override { return kSize; }

private:
    double m_value = 0;
    double m_minimum = 0;
    double m_maximum = 100;
    double m_step = 1;
};

}  // namespace pf
