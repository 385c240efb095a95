#include "platform/ui/controls/UIStepper.hpp"

#include <algorithm>
#include <cmath>

namespace pf {

UIStepper::UIStepper(const Rect& frame) : UIControl(Rect{frame.origin, kSize}) {
    setOpaque(false);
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

}  // namespace pf
