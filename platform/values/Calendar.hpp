// Calendar: Gregorian calendar arithmetic and tests in one time zone, over ICU.
//
// Used for the date inputs (a moment some days from now), the year wheels and the bubble
// list's day sections and titles. Moving by days keeps the local time of day across
// daylight-saving changes. Weeks start on the locale's first weekday.
//
// Dates further than ±100 000 000 days from 1970 are taken as the nearest end of that range
// when read; moving a date out of it gives none. A date that is NaN is a programming error.
//
// A Calendar owns its ICU calendar and is used by one thread at a time; copies are
// independent.
#pragma once

#include <unicode/uversion.h>

#include <compare>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/values/Date.hpp"

U_NAMESPACE_BEGIN
class Calendar;
U_NAMESPACE_END

namespace pf {

class Calendar {
public:
    enum class Unit { Year, Month, WeekOfYear, Day, Hour, Minute, Second };

    // Empty ids stand for the current time zone and locale of the environment, read here. A zone
    // id that ICU does not know is read as UTC, said once per id on a warning line.
    explicit Calendar(std::string timeZoneId = {}, std::string localeId = {});
    // The calendar of the current zone and locale.
    static Calendar current() { return Calendar(); }
    Calendar(const Calendar& other);
    Calendar& operator=(const Calendar& other);
    Calendar(Calendar&&) noexcept;
    Calendar& operator=(Calendar&&) noexcept;
    ~Calendar();

    const std::string& timeZoneId() const { return m_timeZoneId; }
    const std::string& localeId() const { return m_localeId; }

    // The same local time `days` calendar days later (earlier when negative).
    std::optional<Date> addingDays(Date date, std::int64_t days) const;
    // The same local date and time `years` later; 29 February becomes 28 February.
    std::optional<Date> addingYears(Date date, std::int64_t years) const;

    int year(Date date) const;
    // 1 (January) to 12.
    int month(Date date) const;
    // 1 (Sunday) to 7 (Saturday).
    int weekday(Date date) const;

    // The local fields of a date (the year counted as year() does; `second` keeps its
    // fraction), and the date of given local fields. A day past the month's end, an hour past
    // 23 and the like are refused (none), as are dates out of range; a local time that a
    // daylight-saving change skips is taken forward by the length of the gap.
    struct Components {
        int year = 1970;
        int month = 1;
        int day = 1;
        int hour = 0;
        int minute = 0;
        double second = 0;
        bool operator==(const Components&) const = default;
    };
    Components components(Date date) const;
    std::optional<Date> date(const Components& components) const;
    // The number of days of a month (1 to 12) of a year: 28 to 31.
    int daysInMonth(int year, int month) const;

    Date startOfDay(Date date) const;
    // The date with minutes, seconds and sub-seconds set to zero, in local time.
    Date startOfHour(Date date) const;
    // The first moment of the period of `unit` that holds the date.
    Date start(Unit unit, Date date) const;

    // Orders two dates by the periods of `unit` that hold them: equivalent when they fall in
    // the same day (hour, week…).
    std::weak_ordering compare(Date a, Date b, Unit unit) const;
    // The tests against a given `now`, and against Date::now().
    bool isDateInToday(Date date, Date now) const;
    bool isDateInYesterday(Date date, Date now) const;
    bool isDateInSameWeek(Date date, Date now) const;
    bool isDateInToday(Date date) const { return isDateInToday(date, Date::now()); }
    bool isDateInYesterday(Date date) const { return isDateInYesterday(date, Date::now()); }
    bool isDateInCurrentWeek(Date date) const { return isDateInSameWeek(date, Date::now()); }

private:
    std::optional<Date> adding(Date date, int field, std::int64_t amount) const;

    std::string m_timeZoneId;
    std::string m_localeId;
    std::unique_ptr<icu::Calendar> m_calendar;
};

}  // namespace pf
