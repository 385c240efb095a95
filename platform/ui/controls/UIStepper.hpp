// A plus/minus control over a number between a minimum and a maximum.
//
// `value` is always inside [minimumValue, maximumValue]: a value set outside is clamped, and
// moving a bound clamps the value with it. The platform refuses a minimum at or above the
// current maximum, a maximum at or below the current minimum, a step that is not positive and
// any non-finite number: such a setter changes nothing and returns false. Setting a value in
// code sends no event. A person's finger on the − (left) or + (right) half steps by
// `stepValue` at once, clamped; held there, it steps again after kAutorepeatDelay and then
// every kAutorepeatInterval on the main loop's clock until it lifts or leaves that half. Each
// step sends valueChanged only when the value changed (nothing while disabled). Defaults:
// 0…100, value 0, step 1. Main thread.
#pragma once

#include "platform/runtime/MainLoop.hpp"
#include "platform/ui/core/UIControl.hpp"

namespace pf {

class UIStepper : public UIControl {
public:
    static constexpr Size kSize{94, 32};
    // A held half steps again after this long, then at this interval (seconds).
    static constexpr double kAutorepeatDelay = 0.5;
    static constexpr double kAutorepeatInterval = 0.1;

    explicit UIStepper(const Rect& frame = Rect::zero());
    ~UIStepper() override;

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

protected:
    bool beginTracking(const UITouch& touch) override;
    bool continueTracking(const UITouch& touch) override;
    void endTracking(const UITouch* touch) override;
    void cancelTracking() override;

private:
    // Steps once in `direction` (−1 or +1); true when the value changed (valueChanged sent).
    bool step(int direction);
    void repeatAfter(double delay);
    // −1 over the − half, +1 over the + half, 0 outside the stepper.
    int halfAt(Point point) const;

    int m_pressed = 0;
    Cancellable m_repeat;
    double m_value = 0;
    double m_minimum = 0;
    double m_maximum = 100;
    double m_step = 1;
};

}  // namespace pf
