/*
 * Answers calendar questions by loading a date into one ICU calendar, letting it work out the
 * local fields, and reading back a field or a new moment. That calendar is shared, changing state
 * even in const methods, so each operation first sets its time or clears it and relies on nothing
 * left by an earlier call. Day, week and other period tests come down to comparing the starts of
 * two periods. Dates count seconds while ICU counts milliseconds, hence the factors of 1000.
 */
#include "platform/values/Calendar.hpp"

#include <unicode/gregocal.h>

#include <cmath>
#include <limits>

#include "platform/runtime/Error.hpp"
#include "platform/values/FormatterIcu.hpp"

namespace pf {

namespace {

std::unique_ptr<icu::Calendar> makeCalendar(const std::string& zoneId, const std::string& localeId) {
    UErrorCode status = U_ZERO_ERROR;
    // The ICU constructor takes ownership of the zone, so release() gives it up here and nothing
    // else may delete it.
    auto calendar = std::make_unique<icu::GregorianCalendar>(detail::timeZoneFor(zoneId).release(),
                                                             detail::localeFor(localeId), status);
    if (U_FAILURE(status)) {
        fatal(std::string("cannot create a Gregorian calendar: ") + u_errorName(status));
    }
    return calendar;
}

}  // namespace

// The calendar is built from the members, not the parameters, which may have been moved from or
// empty. This relies on both ids being declared before m_calendar.
Calendar::Calendar(std::string timeZoneId, std::string localeId)
    : m_timeZoneId(timeZoneId.empty() ? detail::currentTimeZoneId() : std::move(timeZoneId)),
      m_localeId(localeId.empty() ? detail::currentLocaleId() : std::move(localeId)),
      m_calendar(makeCalendar(m_timeZoneId, m_localeId)) {}

// clone() gives the copy an ICU calendar of its own, so setting the time in one does not disturb
// the other.
Calendar::Calendar(const Calendar& other)
    : m_timeZoneId(other.m_timeZoneId), m_localeId(other.m_localeId), m_calendar(other.m_calendar->clone()) {}

Calendar& Calendar::operator=(const Calendar& other) {
    if (this != &other) {
        m_timeZoneId = other.m_timeZoneId;
        m_localeId = other.m_localeId;
        m_calendar.reset(other.m_calendar->clone());
    }
    return *this;
}

// Defined here because the header only forward-declares icu::Calendar, and destroying the
// unique_ptr needs the full type. A moved-from Calendar holds no ICU calendar and must be assigned
// again before its date methods are used or it is copied.
Calendar::Calendar(Calendar&&) noexcept = default;
Calendar& Calendar::operator=(Calendar&&) noexcept = default;
Calendar::~Calendar() = default;

std::optional<Date> Calendar::adding(Date date, int field, std::int64_t amount) const {
    // ICU takes a 32-bit amount, so a larger one is refused before the cast below could change its
    // value.
    if (!detail::isSupported(date.timeIntervalSince1970()) ||
        amount < std::numeric_limits<std::int32_t>::min() ||
        amount > std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
    }
    // The calendar works on whole milliseconds; the sub-millisecond part is carried over.
    double millis = date.timeIntervalSince1970() * 1000.0;
    // floor keeps the remainder from 0 up to 1 for dates before 1970 too: -1234.5 splits into
    // -1235 and 0.5.
    double whole = std::floor(millis);
    UErrorCode status = U_ZERO_ERROR;
    m_calendar->setTime(whole, status);
    m_calendar->add(static_cast<UCalendarDateFields>(field), static_cast<std::int32_t>(amount), status);
    UDate moved = m_calendar->getTime(status);
    // ICU calls do nothing once status holds a failure, so one check covers all three steps.
    if (U_FAILURE(status) || !detail::isSupported(moved / 1000.0)) {
        return std::nullopt;
    }
    return Date((moved + (millis - whole)) / 1000.0);
}

std::optional<Date> Calendar::addingDays(Date date, std::int64_t days) const {
    return adding(date, UCAL_DAY_OF_MONTH, days);
}

std::optional<Date> Calendar::addingYears(Date date, std::int64_t years) const {
    return adding(date, UCAL_YEAR, years);
}

namespace {

// Loads the date into the calendar it is given and reads one field, so the time set before is
// lost.
int field(icu::Calendar& calendar, Date date, UCalendarDateFields which) {
    UErrorCode status = U_ZERO_ERROR;
    calendar.setTime(detail::clampedMillis(date), status);
    int value = calendar.get(which, status);
    if (U_FAILURE(status)) {
        fatal(std::string("calendar field failed: ") + u_errorName(status));
    }
    return value;
}

}  // namespace

int Calendar::year(Date date) const {
    // Years before 1 AD are counted astronomically (0, -1…), as the extended year does.
    return field(*m_calendar, date, UCAL_EXTENDED_YEAR);
}

int Calendar::month(Date date) const {
    // ICU counts months from 0, so January is raised to 1; weekdays need no shift, as Sunday is
    // already 1.
    return field(*m_calendar, date, UCAL_MONTH) + 1;
}

int Calendar::weekday(Date date) const {
    return field(*m_calendar, date, UCAL_DAY_OF_WEEK);
}

Calendar::Components Calendar::components(Date date) const {
    icu::Calendar& cal = *m_calendar;
    UErrorCode status = U_ZERO_ERROR;
    const double millis = detail::clampedMillis(date);
    const double whole = std::floor(millis);
    cal.setTime(whole, status);
    Components parts;
    parts.year = cal.get(UCAL_EXTENDED_YEAR, status);
    parts.month = cal.get(UCAL_MONTH, status) + 1;
    parts.day = cal.get(UCAL_DAY_OF_MONTH, status);
    parts.hour = cal.get(UCAL_HOUR_OF_DAY, status);
    parts.minute = cal.get(UCAL_MINUTE, status);
    // Puts the fraction together from ICU's milliseconds and the part below them: 12.3456 s is 12
    // + (345 + 0.6) / 1000.
    parts.second =
        cal.get(UCAL_SECOND, status) + (cal.get(UCAL_MILLISECOND, status) + (millis - whole)) / 1000.0;
    if (U_FAILURE(status)) {
        fatal(std::string("calendar fields failed: ") + u_errorName(status));
    }
    return parts;
}

std::optional<Date> Calendar::date(const Components& parts) const {
    // ICU would roll excess fields over, turning 30 February 2023 into 2 March, so they are
    // refused first. daysInMonth uses the same ICU calendar and therefore has to run before the
    // fields are set below.
    if (parts.month < 1 || parts.month > 12 || parts.day < 1 || parts.hour < 0 || parts.hour > 23 ||
        parts.minute < 0 || parts.minute > 59 || !std::isfinite(parts.second) || parts.second < 0 ||
        parts.second >= 60 || parts.year < -5'000'000 || parts.year > 5'000'000 ||
        parts.day > daysInMonth(parts.year, parts.month)) {
        return std::nullopt;
    }
    icu::Calendar& cal = *m_calendar;
    UErrorCode status = U_ZERO_ERROR;
    // Drops the fields of the previous use, milliseconds included, which could otherwise take part
    // in the result.
    cal.clear();
    cal.set(UCAL_EXTENDED_YEAR, parts.year);
    cal.set(UCAL_MONTH, parts.month - 1);
    cal.set(UCAL_DAY_OF_MONTH, parts.day);
    cal.set(UCAL_HOUR_OF_DAY, parts.hour);
    cal.set(UCAL_MINUTE, parts.minute);
    // ICU fields are whole numbers, so 59.75 is set as 59 and the 0.75 is added to the result.
    const double whole = std::floor(parts.second);
    cal.set(UCAL_SECOND, static_cast<std::int32_t>(whole));
    const UDate millis = cal.getTime(status);
    if (U_FAILURE(status) || !detail::isSupported(millis / 1000.0)) {
        return std::nullopt;
    }
    return Date(millis / 1000.0 + (parts.second - whole));
}

int Calendar::daysInMonth(int year, int month) const {
    if (month < 1 || month > 12 || year < -5'000'000 || year > 5'000'000) {
        // With 0 as the answer, date() refuses whatever day it was given.
        return 0;
    }
    icu::Calendar& cal = *m_calendar;
    UErrorCode status = U_ZERO_ERROR;
    cal.clear();
    cal.set(UCAL_EXTENDED_YEAR, year);
    cal.set(UCAL_MONTH, month - 1);
    // The first exists in every month, so the calendar stays in the month asked about; February
    // 2024 then gives 29.
    cal.set(UCAL_DAY_OF_MONTH, 1);
    const int days = cal.getActualMaximum(UCAL_DAY_OF_MONTH, status);
    return U_FAILURE(status) ? 0 : days;
}

// Sets the local fields and lets ICU turn them back into a moment, so a day starts at local
// midnight, not at a multiple of 24 hours.
Date Calendar::start(Unit unit, Date date) const {
    icu::Calendar& cal = *m_calendar;
    UErrorCode status = U_ZERO_ERROR;
    cal.setTime(detail::clampedMillis(date), status);
    // Clears every field below the unit, smallest first.
    cal.set(UCAL_MILLISECOND, 0);
    if (unit != Unit::Second) {
        cal.set(UCAL_SECOND, 0);
    }
    if (unit != Unit::Second && unit != Unit::Minute) {
        cal.set(UCAL_MINUTE, 0);
    }
    if (unit == Unit::Day || unit == Unit::WeekOfYear || unit == Unit::Month || unit == Unit::Year) {
        cal.set(UCAL_HOUR_OF_DAY, 0);
    }
    if (unit == Unit::Month || unit == Unit::Year) {
        cal.set(UCAL_DAY_OF_MONTH, 1);
    }
    if (unit == Unit::Year) {
        cal.set(UCAL_MONTH, UCAL_JANUARY);
    }
    if (unit == Unit::WeekOfYear) {
        // Days since the first weekday; adding 7 keeps the remainder from going negative. With
        // weeks starting on Monday (2), a Sunday (1) goes back (1 - 2 + 7) % 7 = 6 days.
        int back = (cal.get(UCAL_DAY_OF_WEEK, status) - cal.getFirstDayOfWeek(status) + 7) % 7;
        cal.add(UCAL_DAY_OF_MONTH, -back, status);
    }
    UDate millis = cal.getTime(status);
    if (U_FAILURE(status)) {
        fatal(std::string("calendar start of period failed: ") + u_errorName(status));
    }
    return Date(millis / 1000.0);
}

Date Calendar::startOfDay(Date date) const {
    return start(Unit::Day, date);
}

Date Calendar::startOfHour(Date date) const {
    return start(Unit::Hour, date);
}

// Dates in one period share the same start, so exact comparison of the doubles works. By day,
// 23:59 comes before 00:01 of the next day, though only two minutes apart.
std::weak_ordering Calendar::compare(Date a, Date b, Unit unit) const {
    double x = start(unit, a).timeIntervalSince1970();
    double y = start(unit, b).timeIntervalSince1970();
    if (x < y) {
        return std::weak_ordering::less;
    }
    return x > y ? std::weak_ordering::greater : std::weak_ordering::equivalent;
}

bool Calendar::isDateInToday(Date date, Date now) const {
    return compare(date, now, Unit::Day) == 0;
}

bool Calendar::isDateInYesterday(Date date, Date now) const {
    // Goes back one calendar day instead of 24 hours, so days of 23 or 25 hours count properly. If
    // that leaves the supported range, the answer is false.
    auto yesterday = addingDays(now, -1);
    return yesterday && compare(date, *yesterday, Unit::Day) == 0;
}

bool Calendar::isDateInSameWeek(Date date, Date now) const {
    // Compares the first days of the weeks, not week numbers, so a week running across New Year
    // stays one week.
    return compare(date, now, Unit::WeekOfYear) == 0;
}

}  // namespace pf
