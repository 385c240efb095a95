// A date picker: a date kept inside optional bounds.
//
// The date is clamped into [minimumDate, maximumDate] when it is set and whenever a bound
// changes; when the minimum lies after the maximum, the maximum is ignored. Setting the date
// in code sends no event; the user's pick (the test driver) sets it, clamped, and sends
// valueChanged. Main thread.
#pragma once

#include <optional>

#include "platform/ui/core/UIControl.hpp"
#include "platform/values/Date.hpp"

namespace pf {

class UIDatePicker : public UIControl {
public:
    enum class Mode : int { time = 0, date = 1, dateAndTime = 2, countDownTimer = 3 };
    static constexpr CGFloat kHeight = 216;

    explicit UIDatePicker(const Rect& frame = Rect::zero());

    Mode datePickerMode() const { return m_mode; }
    void setDatePickerMode(Mode mode);

    Date date() const { return m_date; }
    void setDate(Date date, bool animated = false);
    const std::optional<Date>& minimumDate() const { return m_minimumDate; }
    void setMinimumDate(std::optional<Date> date);
    const std::optional<Date>& maximumDate() const { return m_maximumDate; }
    void setMaximumDate(std::optional<Date> date);

    Size intrinsicContentSize() const override { return {noIntrinsicMetric, kHeight}; }

private:
    void clamp();

    Mode m_mode = Mode::dateAndTime;
    Date m_date;
    std::optional<Date> m_minimumDate;
    std::optional<Date> m_maximumDate;
};

}  // namespace pf
