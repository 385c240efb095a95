// A date picker: a date kept inside optional bounds, shown and chosen on wheels.
//
// The date is clamped into [minimumDate, maximumDate] when it is set and whenever a bound
// changes; when the minimum lies after the maximum, the maximum is ignored. Setting the date
// in code sends no event.
//
// The wheels are a picker view filling the date picker (wheels()), one wheel per part of the
// date the mode shows, read in the current calendar:
// - date: month, day, year (the month wheel the widest);
// - dateAndTime: the day ("Tue, Mar 3", on a wide wheel), hour (12, 1 … 11), minute, AM/PM;
// - time: hour, minute, AM/PM;
// - countDownTimer: hours (0 to 23) and minutes of the date's time of day.
// A wheel offers only what lies inside the bounds: the years from the minimum's to the
// maximum's (1 to 9999 on an open side), the months of the shown year and the days of the
// shown month that the bounds leave, the days from the minimum's to the maximum's (ten years
// either side of the date on an open side). The hour, minute and AM/PM wheels offer every
// value. When a person brings a wheel to rest on a row (see UIPickerView), the date takes that
// value, the other parts kept (a day past the new month's end becomes its last day, a month
// or day the bounds leave out the nearest one left), is clamped into the bounds, every wheel
// is put on the new date, and valueChanged is sent when the date changed. So the wheels never
// land on a date outside the bounds. While the picker is disabled its wheels take no touches.
// Main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/controls/UIPickerView.hpp"
#include "platform/ui/core/UIControl.hpp"
#include "platform/values/Calendar.hpp"
#include "platform/values/Date.hpp"

namespace pf {

class UIDatePicker : public UIControl {
public:
    enum class Mode : int { time = 0, date = 1, dateAndTime = 2, countDownTimer = 3 };
    // The parts of a date the wheels show.
    enum class Wheel { month, day, year, calendarDay, hour, minute, meridiem, hours, minutes };
    static constexpr CGFloat kHeight = 216;
    // The years a year wheel offers on an open side, and the days a day wheel offers either
    // side of the date on an open side.
    static constexpr int kFirstYear = 1;
    static constexpr int kLastYear = 9999;
    static constexpr long kDaysAround = 3653;

    explicit UIDatePicker(const Rect& frame = Rect::zero());

    Mode datePickerMode() const { return m_mode; }
    void setDatePickerMode(Mode mode);

    Date date() const { return m_date; }
    void setDate(Date date, bool animated = false);
    const std::optional<Date>& minimumDate() const { return m_minimumDate; }
    void setMinimumDate(std::optional<Date> date);
    const std::optional<Date>& maximumDate() const { return m_maximumDate; }
    void setMaximumDate(std::optional<Date> date);

    // The wheels of the mode, in component order.
    std::vector<Wheel> wheelKinds() const;
    // The picker view of the wheels (added to the date picker on first use).
    std::shared_ptr<UIPickerView> wheels();
    // The row of `component` nearest to `date`'s value there, among the rows the wheel offers
    // now (which may depend on the date the other wheels show); -1 for no such component.
    long rowNearest(Date date, long component) const;

    // A disabled picker's wheels take no touches.
    void setEnabled(bool enabled) override;
    Size intrinsicContentSize() const override { return {noIntrinsicMetric, kHeight}; }
    void layoutSubviews() override;

private:
    friend class UIDatePickerWheels;
    // The wheels' questions, answered for the picker view.
    long wheelRowCount(long component) const;
    CGFloat wheelWidth(long component, CGFloat width) const;
    std::optional<std::string> wheelTitle(long row, long component) const;
    void wheelDidRest(long row, long component);

    // The bounds in force: the maximum is none when it lies before the minimum.
    std::optional<Date> upperBound() const;
    Date clamped(Date date) const;
    void clamp();
    // Puts every wheel that is not turning on the rows of the date, after a reload.
    void syncWheels();
    // The first and last value a wheel offers, given the parts of the date shown.
    struct Span {
        long first = 0;
        long last = -1;
    };
    Span span(Wheel wheel, const Calendar& calendar, const Calendar::Components& shown) const;
    // The first day of the calendar-day wheel (its row 0), a local midnight.
    Date firstCalendarDay(const Calendar& calendar) const;
    long valueOf(Wheel wheel, const Calendar& calendar, Date date) const;
    void ensureWheels();

    Mode m_mode = Mode::dateAndTime;
    Date m_date;
    std::optional<Date> m_minimumDate;
    std::optional<Date> m_maximumDate;
    // The date the calendar-day wheel counts its open sides from; moved only from code.
    Date m_dayAnchor;
    std::shared_ptr<UIPickerView> m_wheels;
};

}  // namespace pf
