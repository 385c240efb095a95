#include "platform/ui/controls/UIDatePicker.hpp"

namespace pf {

UIDatePicker::UIDatePicker(const Rect& frame) : UIControl(frame), m_date(Date::now()) {}

void UIDatePicker::setDatePickerMode(Mode mode) {
    m_mode = mode;
    setNeedsDisplay();
}

void UIDatePicker::setDate(Date date, bool /*animated*/) {
    m_date = date;
    clamp();
}

void UIDatePicker::setMinimumDate(std::optional<Date> date) {
    m_minimumDate = date;
    clamp();
}

void UIDatePicker::setMaximumDate(std::optional<Date> date) {
    m_maximumDate = date;
    clamp();
}

void UIDatePicker::clamp() {
    std::optional<Date> maximum = m_maximumDate;
    if (m_minimumDate && maximum && *m_minimumDate > *maximum) {
        maximum.reset();
    }
    if (m_minimumDate && m_date < *m_minimumDate) {
        m_date = *m_minimumDate;
    } else if (maximum && m_date > *maximum) {
        m_date = *maximum;
    }
    setNeedsDisplay();
}

}  // namespace pf
