/*
 * Holds a number within a range and changes it through setters or, while a finger presses a half,
 * by steps. m_pressed ties a press together: beginTracking sets it to the half touched, the other
 * tracking methods clear it, and the repeat timer does nothing once it is 0.
 */
#include "platform/ui/controls/UIStepper.hpp"

#include <algorithm>
#include <cmath>

#include "platform/ui/core/UITouch.hpp"

namespace pf {

UIStepper::UIStepper(const Rect& frame) : UIControl(Rect{frame.origin, kSize}) {
    setOpaque(false);
}

UIStepper::~UIStepper() {
    m_repeat.cancel();
}

bool UIStepper::setValue(double value) {
    if (!std::isfinite(value)) {
        return false;
    }
    m_value = std::clamp(value, m_minimum, m_maximum);
    setNeedsDisplay();
    return true;
}

bool UIStepper::setMinimumValue(double minimum) {
    if (!std::isfinite(minimum) || minimum >= m_maximum) {
        return false;
    }
    m_minimum = minimum;
    // Raising the minimum to 5 lifts a value of 3 to 5, without an event.
    m_value = std::max(m_value, m_minimum);
    setNeedsDisplay();
    return true;
}

bool UIStepper::setMaximumValue(double maximum) {
    if (!std::isfinite(maximum) || maximum <= m_minimum) {
        return false;
    }
    m_maximum = maximum;
    m_value = std::min(m_value, m_maximum);
    setNeedsDisplay();
    return true;
}

bool UIStepper::setStepValue(double step) {
    if (!std::isfinite(step) || step <= 0) {
        return false;
    }
    m_step = step;
    return true;
}

int UIStepper::halfAt(Point point) const {
    if (!pointInside(point)) {
        return 0;
    }
    return point.x < bounds().midX() ? -1 : 1;
}

bool UIStepper::step(int direction) {
    const double next = std::clamp(m_value + direction * m_step, m_minimum, m_maximum);
    // At a bound the clamped result equals the value, and the false returned here also ends the
    // autorepeat.
    if (next == m_value) {
        return false;
    }
    m_value = next;
    setNeedsDisplay();
    sendActions(UIControlEvents::valueChanged);
    return true;
}

void UIStepper::repeatAfter(double delay) {
    // Held weakly, so a waiting repeat does not keep the stepper alive.
    std::weak_ptr<UIResponder> weak = weak_from_this();
    m_repeat = postAfter(delay, [weak] {
        auto me = std::static_pointer_cast<UIStepper>(weak.lock());
        if (!me || me->m_pressed == 0 || !me->isEnabled()) {
            return;
        }
        if (me->step(me->m_pressed)) {
            me->repeatAfter(kAutorepeatInterval);
        }
    });
}

bool UIStepper::beginTracking(const UITouch& touch) {
    m_repeat.cancel();
    m_pressed = halfAt(touch.location(this));
    if (m_pressed != 0) {
        // A valueChanged handler may release the stepper or end the press, so the stepper is kept
        // alive and m_pressed is read again before a repeat is set.
        auto keep = weak_from_this().lock();
        step(m_pressed);
        if (m_pressed != 0) {
            repeatAfter(kAutorepeatDelay);
        }
    }
    return true;
}

bool UIStepper::continueTracking(const UITouch& touch) {
    // Once cleared, m_pressed stays 0 for this touch: sliding back onto the half does not resume
    // the steps.
    if (m_pressed != 0 && halfAt(touch.location(this)) != m_pressed) {
        m_pressed = 0;
        m_repeat.cancel();
    }
    return true;
}

void UIStepper::endTracking(const UITouch*) {
    m_pressed = 0;
    m_repeat.cancel();
}

void UIStepper::cancelTracking() {
    m_pressed = 0;
    m_repeat.cancel();
}

}  // namespace pf
