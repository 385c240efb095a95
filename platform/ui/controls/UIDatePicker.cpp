/*
 * Shows a date on turning wheels and keeps it within optional bounds. The date in m_date is the
 * single source: span() derives each wheel's range of values from it and the bounds, a row is a
 * value's offset from the start of that range, and syncWheels() turns the wheels to match. In the
 * other direction, a wheel that comes to rest reports to wheelDidRest(), which rebuilds the date,
 * clamps it, syncs the wheels again and sends valueChanged if the date differs. The wheels are
 * made late, because they need a shared pointer to the finished picker.
 */
#include "platform/ui/controls/UIDatePicker.hpp"

#include <algorithm>
#include <cmath>

#include "platform/values/DateFormatter.hpp"
#include "platform/values/Text.hpp"

namespace pf {

// The date picker's wheels: a picker view that is its own data source and delegate and asks
// the date picker (held weakly) for its rows. Rows further from the selection band fade, as
// the wheels of the platform do.
class UIDatePickerWheels : public UIPickerView, public UIPickerViewDataSource, public UIPickerViewDelegate {
public:
    // The reference is weak because the picker owns its wheels; a strong one would keep both alive
    // forever. Once the picker is gone the answers are zero or nothing.
    explicit UIDatePickerWheels(const std::shared_ptr<UIDatePicker>& owner) : m_owner(owner) {}

    long numberOfComponents(UIPickerView&) override {
        auto owner = m_owner.lock();
        return owner ? static_cast<long>(owner->wheelKinds().size()) : 0;
    }
    long numberOfRowsInComponent(UIPickerView&, long component) override {
        auto owner = m_owner.lock();
        return owner ? owner->wheelRowCount(component) : 0;
    }
    std::optional<std::string> titleForRow(UIPickerView&, long row, long component) override {
        auto owner = m_owner.lock();
        return owner ? owner->wheelTitle(row, component) : std::nullopt;
    }
    std::optional<CGFloat> widthForComponent(UIPickerView&, long component) override {
        auto owner = m_owner.lock();
        return owner ? std::optional(owner->wheelWidth(component, bounds().size.width)) : std::nullopt;
    }
    void didSelectRow(UIPickerView&, long row, long component) override {
        if (auto owner = m_owner.lock()) {
            owner->wheelDidRest(row, component);
        }
    }

    // The picker view's own questions, beside the data source's answers of the same names.
    using UIPickerView::numberOfComponents;
    using UIPickerView::numberOfRowsInComponent;

    void layoutSubviews() override {
        UIPickerView::layoutSubviews();
        const CGFloat middle = bounds().midY();
        // Fades what is not a column by its distance from the middle, counted in its own heights.
        // Two heights away gives 1 - 0.7 = 0.3; at three the formula falls below zero and the
        // floor of 0.15 applies. The minimum height of 1 prevents a division by zero.
        for (const auto& view : subviews()) {
            if (dynamic_cast<UIPickerColumnView*>(view.get()) != nullptr) {
                continue;
            }
            const CGFloat height = std::max<CGFloat>(1, view->frame().height());
            const double distance = std::abs(view->frame().midY() - middle) / height;
            view->setAlpha(std::max(0.15, 1.0 - 0.35 * distance));
        }
    }

private:
    std::weak_ptr<UIDatePicker> m_owner;
};

namespace {

std::string twoDigits(long value) {
    return (value < 10 ? "0" : "") + std::to_string(value);
}

}  // namespace

// Members are initialised in the order of their declaration, so m_date has to be declared before
// m_dayAnchor, which copies it.
UIDatePicker::UIDatePicker(const Rect& frame) : UIControl(frame), m_date(Date::now()), m_dayAnchor(m_date) {}

// Another mode means another set of wheels, so they are reloaded, and the calendar-day wheel is
// centred anew on the current date.
void UIDatePicker::setDatePickerMode(Mode mode) {
    m_mode = mode;
    m_dayAnchor = m_date;
    syncWheels();
    setNeedsDisplay();
}

// Setting a date in code clamps it without sending valueChanged; that event comes from
// wheelDidRest().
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

// When the minimum lies after the maximum, the maximum is ignored and the minimum still holds.
// Code here has to ask this method instead of reading m_maximumDate, or the two bounds could
// contradict each other.
std::optional<Date> UIDatePicker::upperBound() const {
    if (m_minimumDate && m_maximumDate && *m_minimumDate > *m_maximumDate) {
        return std::nullopt;
    }
    return m_maximumDate;
}

Date UIDatePicker::clamped(Date date) const {
    const std::optional<Date> maximum = upperBound();
    if (m_minimumDate && date < *m_minimumDate) {
        return *m_minimumDate;
    }
    if (maximum && date > *maximum) {
        return *maximum;
    }
    return date;
}

void UIDatePicker::clamp() {
    m_date = clamped(m_date);
    // The anchor fixes which days the calendar-day wheel lists when no minimum is set. It moves
    // here, but not in wheelDidRest(), so the rows keep their days while the user turns the
    // wheels.
    m_dayAnchor = m_date;
    syncWheels();
    setNeedsDisplay();
}

// --- the wheels ------------------------------------------------------------------------------

std::vector<UIDatePicker::Wheel> UIDatePicker::wheelKinds() const {
    switch (m_mode) {
        case Mode::date:
            return {Wheel::month, Wheel::day, Wheel::year};
        case Mode::dateAndTime:
            return {Wheel::calendarDay, Wheel::hour, Wheel::minute, Wheel::meridiem};
        case Mode::time:
            return {Wheel::hour, Wheel::minute, Wheel::meridiem};
        case Mode::countDownTimer:
            return {Wheel::hours, Wheel::minutes};
    }
    return {};
}

void UIDatePicker::ensureWheels() {
    if (m_wheels) {
        return;
    }
    // A view under construction cannot hand itself out: the wheels are made on first use.
    auto self = std::static_pointer_cast<UIDatePicker>(weak_from_this().lock());
    if (!self) {
        return;
    }
    auto wheels = std::make_shared<UIDatePickerWheels>(self);
    wheels->setDataSource(std::static_pointer_cast<UIPickerViewDataSource>(wheels));
    wheels->setDelegate(std::static_pointer_cast<UIPickerViewDelegate>(wheels));
    wheels->setFrame(bounds());
    wheels->setUserInteractionEnabled(isEnabled());
    // Set before syncWheels(), which does nothing while m_wheels is null.
    m_wheels = wheels;
    addSubview(m_wheels);
    syncWheels();
}

std::shared_ptr<UIPickerView> UIDatePicker::wheels() {
    ensureWheels();
    return m_wheels;
}

void UIDatePicker::setEnabled(bool enabled) {
    UIControl::setEnabled(enabled);
    if (m_wheels) {
        m_wheels->setUserInteractionEnabled(enabled);
    }
}

void UIDatePicker::layoutSubviews() {
    ensureWheels();
    UIControl::layoutSubviews();
    if (m_wheels) {
        m_wheels->setFrame(bounds());
    }
}

// Reloads first, because a changed date or bound can change the row counts, and then selects the
// row for the current date in each column.
void UIDatePicker::syncWheels() {
    if (!m_wheels) {
        return;
    }
    m_wheels->reloadAllComponents();
    const long count = static_cast<long>(wheelKinds().size());
    for (long component = 0; component < count; ++component) {
        auto column = m_wheels->columnView(component);
        // A column still in motion is left alone; it reports its own row when it comes to rest.
        if (column && column->isTurning()) {
            continue;
        }
        m_wheels->selectRow(rowNearest(m_date, component), component, false);
    }
}

// Day that row 0 of the calendar-day wheel stands for: the minimum's day if there is one, else
// kDaysAround days before the anchor, or before the maximum's day if that is earlier. span(),
// valueOf(), wheelTitle() and wheelDidRest() all count from it, so they must agree on it.
Date UIDatePicker::firstCalendarDay(const Calendar& calendar) const {
    if (m_minimumDate) {
        return calendar.startOfDay(*m_minimumDate);
    }
    Date from = calendar.startOfDay(m_dayAnchor);
    if (const auto maximum = upperBound()) {
        from = std::min(from, calendar.startOfDay(*maximum));
    }
    return calendar.addingDays(from, -kDaysAround).value_or(from);
}

// Gives the first and last value a wheel offers, both inclusive, for the year and month in shown.
// A bound narrows the months only in its own year and the days only in its own month. With a
// minimum of 15 March 2024, March 2024 offers months 3 to 12 and days 15 to 31, April 2024 offers
// days 1 to 30, and 2025 offers all twelve months.
UIDatePicker::Span UIDatePicker::span(Wheel wheel, const Calendar& calendar,
                                      const Calendar::Components& shown) const {
    const std::optional<Calendar::Components> low =
        m_minimumDate ? std::optional(calendar.components(*m_minimumDate)) : std::nullopt;
    const std::optional<Date> maximum = upperBound();
    const std::optional<Calendar::Components> high =
        maximum ? std::optional(calendar.components(*maximum)) : std::nullopt;
    Span s;
    switch (wheel) {
        case Wheel::year:
            // Without a minimum the range starts at kFirstYear, or at the maximum's year if that
            // is earlier, so the range is not empty.
            s.first = low ? low->year : std::min(kFirstYear, high ? high->year : kFirstYear);
            s.last = high ? high->year : std::max<long>(kLastYear, s.first);
            break;
        case Wheel::month:
            s.first = low && low->year == shown.year ? low->month : 1;
            s.last = high && high->year == shown.year ? high->month : 12;
            break;
        case Wheel::day: {
            const bool lowMonth = low && low->year == shown.year && low->month == shown.month;
            const bool highMonth = high && high->year == shown.year && high->month == shown.month;
            s.first = lowMonth ? low->day : 1;
            s.last = highMonth ? high->day : calendar.daysInMonth(shown.year, shown.month);
            break;
        }
        case Wheel::calendarDay: {
            const Date first = firstCalendarDay(calendar);
            Date last = calendar.startOfDay(m_dayAnchor);
            if (maximum) {
                last = calendar.startOfDay(*maximum);
            } else {
                if (m_minimumDate) {
                    last = std::max(last, calendar.startOfDay(*m_minimumDate));
                }
                last = calendar.addingDays(last, kDaysAround).value_or(last);
            }
            s.first = 0;
            // Rounded because days are not all 86400 seconds long where clocks change: ten days
            // with one lost hour make 9.96, which has to count as 10.
            s.last = std::lround(last.timeIntervalSince(first) / 86400);
            break;
        }
        case Wheel::hour:
            // The time wheels set only the last value and offer their full range whatever the
            // bounds are; wheelDidRest() clamps the resulting date instead.
            s.last = 11;
            break;
        case Wheel::minute:
        case Wheel::minutes:
            s.last = 59;
            break;
        case Wheel::meridiem:
            s.last = 1;
            break;
        case Wheel::hours:
            s.last = 23;
            break;
    }
    // Guarantees at least one row, and a lower end not above the upper one, which std::clamp
    // requires in the callers.
    s.last = std::max(s.last, s.first);
    return s;
}

// Puts a date on the same scale that span() uses for the wheel. 13:05 gives hour 1 and meridiem 1;
// midnight and noon both give hour 0, which wheelTitle() shows as 12.
long UIDatePicker::valueOf(Wheel wheel, const Calendar& calendar, Date date) const {
    const Calendar::Components parts = calendar.components(date);
    switch (wheel) {
        case Wheel::month:
            return parts.month;
        case Wheel::day:
            return parts.day;
        case Wheel::year:
            return parts.year;
        case Wheel::calendarDay:
            return std::lround(calendar.startOfDay(date).timeIntervalSince(firstCalendarDay(calendar)) /
                               86400);
        case Wheel::hour:
            return parts.hour % 12;
        case Wheel::minute:
        case Wheel::minutes:
            return parts.minute;
        case Wheel::meridiem:
            return parts.hour >= 12 ? 1 : 0;
        case Wheel::hours:
            return parts.hour;
    }
    return 0;
}

long UIDatePicker::rowNearest(Date date, long component) const {
    const auto kinds = wheelKinds();
    if (component < 0 || component >= static_cast<long>(kinds.size())) {
        return -1;
    }
    const Calendar calendar = Calendar::current();
    const Wheel wheel = kinds[static_cast<std::size_t>(component)];
    const Span s = span(wheel, calendar, calendar.components(m_date));
    // Clamps first, so a value outside the range lands on the nearest end. With months 3 to 12,
    // May is row 5 - 3 = 2 and January is row 0.
    return std::clamp(valueOf(wheel, calendar, date), s.first, s.last) - s.first;
}

CGFloat UIDatePicker::wheelWidth(long component, CGFloat width) const {
    const auto kinds = wheelKinds();
    if (component < 0 || component >= static_cast<long>(kinds.size())) {
        return 0;
    }
    // The day of the date-and-time wheels and the month names take the room they need; the
    // numbers share the rest.
    double share = 1.0 / static_cast<double>(kinds.size());
    switch (kinds[static_cast<std::size_t>(component)]) {
        case Wheel::calendarDay:
            share = 0.46;
            break;
        case Wheel::hour:
        case Wheel::minute:
        case Wheel::meridiem:
            share = m_mode == Mode::dateAndTime ? 0.18 : share;
            break;
        case Wheel::month:
            share = 0.44;
            break;
        case Wheel::day:
            share = 0.2;
            break;
        case Wheel::year:
            share = 0.36;
            break;
        case Wheel::hours:
        case Wheel::minutes:
            break;
    }
    return width * share;
}

long UIDatePicker::wheelRowCount(long component) const {
    const auto kinds = wheelKinds();
    if (component < 0 || component >= static_cast<long>(kinds.size())) {
        return 0;
    }
    const Calendar calendar = Calendar::current();
    const Span s = span(kinds[static_cast<std::size_t>(component)], calendar, calendar.components(m_date));
    // Both ends count, so months 3 to 12 make 10 rows.
    return s.last - s.first + 1;
}

std::optional<std::string> UIDatePicker::wheelTitle(long row, long component) const {
    const auto kinds = wheelKinds();
    if (component < 0 || component >= static_cast<long>(kinds.size()) || row < 0) {
        return std::nullopt;
    }
    const Calendar calendar = Calendar::current();
    const Wheel wheel = kinds[static_cast<std::size_t>(component)];
    const Span s = span(wheel, calendar, calendar.components(m_date));
    const long value = s.first + row;
    if (value > s.last) {
        return std::nullopt;
    }
    switch (wheel) {
        case Wheel::month: {
            const auto names = DateFormatter().monthSymbols();
            // Month values start at 1 and the list of names at 0; a month without a name is shown
            // as its number.
            return value >= 1 && value <= static_cast<long>(names.size())
                       ? text::titlecased(names[static_cast<std::size_t>(value - 1)])
                       : std::to_string(value);
        }
        case Wheel::day:
        case Wheel::year:
            return std::to_string(value);
        case Wheel::calendarDay: {
            // The value can serve as a day offset because this wheel's range starts at 0.
            const auto day = calendar.addingDays(firstCalendarDay(calendar), value);
            if (!day) {
                return std::nullopt;
            }
            DateFormatter formatter;
            formatter.setLocalizedDateFormatFromTemplate("EEEMMMd");
            return formatter.string(*day);
        }
        case Wheel::hour:
            return std::to_string(value == 0 ? 12 : value);
        case Wheel::minute:
            return twoDigits(value);
        case Wheel::meridiem:
            return value == 0 ? "AM" : "PM";
        case Wheel::hours:
            return std::to_string(value) + " hours";
        case Wheel::minutes:
            return std::to_string(value) + " min";
    }
    return std::nullopt;
}

void UIDatePicker::wheelDidRest(long row, long component) {
    const auto kinds = wheelKinds();
    if (component < 0 || component >= static_cast<long>(kinds.size())) {
        return;
    }
    // Holds the picker until the end of the method, since an action sent below may release the
    // last outside reference to it.
    auto keep = weak_from_this().lock();
    const Calendar calendar = Calendar::current();
    const Wheel wheel = kinds[static_cast<std::size_t>(component)];
    Calendar::Components parts = calendar.components(m_date);
    // Uses the range for the date before the change, the same one from which the wheel's rows were
    // built.
    const long value = span(wheel, calendar, parts).first + row;
    switch (wheel) {
        case Wheel::month:
            parts.month = static_cast<int>(value);
            break;
        case Wheel::day:
            parts.day = static_cast<int>(value);
            break;
        case Wheel::year:
            parts.year = static_cast<int>(value);
            break;
        case Wheel::calendarDay:
            // Takes over just the year, month and day, so the time of day stays as it was.
            if (auto day = calendar.addingDays(firstCalendarDay(calendar), value)) {
                const Calendar::Components picked = calendar.components(*day);
                parts.year = picked.year;
                parts.month = picked.month;
                parts.day = picked.day;
            }
            break;
        case Wheel::hour:
            // Keeps the half of the day: at 15:00, picking 4 gives 16. The meridiem case does the
            // reverse and keeps the hour within the half, so 9 with PM becomes 21.
            parts.hour = static_cast<int>(value) + (parts.hour >= 12 ? 12 : 0);
            break;
        case Wheel::minute:
        case Wheel::minutes:
            parts.minute = static_cast<int>(value);
            break;
        case Wheel::meridiem:
            parts.hour = parts.hour % 12 + static_cast<int>(value) * 12;
            break;
        case Wheel::hours:
            parts.hour = static_cast<int>(value);
            break;
    }
    // The month and the day the bounds leave for the new year and month; a day past the
    // month's end becomes its last day.
    const Span months = span(Wheel::month, calendar, parts);
    parts.month = static_cast<int>(std::clamp<long>(parts.month, months.first, months.last));
    const Span days = span(Wheel::day, calendar, parts);
    parts.day = static_cast<int>(std::clamp<long>(parts.day, days.first, days.last));

    // Parts that form no date leave the old one in place. The clamp also applies the time of the
    // bounds, which the wheels do not show: with a maximum at 10:30 that day, picking 10:45 gives
    // 10:30.
    const Date picked = clamped(calendar.date(parts).value_or(m_date));
    const bool changed = picked != m_date;
    m_date = picked;
    // Runs even when the date is unchanged, because the wheel may rest on a row that the clamp
    // rejected and has to be turned back.
    syncWheels();
    setNeedsDisplay();
    if (changed) {
        // Sent last, when the date and the wheels have been updated, so a handler that reads the
        // picker sees the new date.
        sendActions(UIControlEvents::valueChanged);
    }
}

}  // namespace pf
