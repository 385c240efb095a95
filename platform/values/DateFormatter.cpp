/*
 * Turns a moment into text through ICU: as a styled or template-driven date, in words relative to
 * another moment, or as month names. The setters store settings and drop the cached ICU formatter;
 * string() then asks formatter(), which rebuilds it on need from locale, zone and either the
 * template or the two styles. relativeString() and monthSymbols() leave that cache alone and
 * create their own ICU objects per call. The cache is filled inside const methods without a lock,
 * so even reading calls on one object must not run at the same time.
 */
#include "platform/values/DateFormatter.hpp"

#include <unicode/datefmt.h>
#include <unicode/dtfmtsym.h>
#include <unicode/dtptngen.h>
#include <unicode/gregocal.h>
#include <unicode/reldatefmt.h>
#include <unicode/smpdtfmt.h>

#include <cmath>

#include "platform/runtime/Error.hpp"
#include "platform/values/FormatterIcu.hpp"

namespace pf {

namespace {

icu::DateFormat::EStyle icuStyle(DateFormatter::Style style) {
    switch (style) {
        case DateFormatter::Style::None:
            return icu::DateFormat::kNone;
        case DateFormatter::Style::Short:
            return icu::DateFormat::kShort;
        case DateFormatter::Style::Medium:
            return icu::DateFormat::kMedium;
        case DateFormatter::Style::Long:
            return icu::DateFormat::kLong;
        case DateFormatter::Style::Full:
            return icu::DateFormat::kFull;
    }
    return icu::DateFormat::kNone;
}

}  // namespace

DateFormatter::DateFormatter() = default;

DateFormatter::DateFormatter(Style dateStyle, Style timeStyle)
    : m_dateStyle(dateStyle), m_timeStyle(timeStyle) {}

DateFormatter::DateFormatter(const DateFormatter& other)
    : m_dateStyle(other.m_dateStyle),
      m_timeStyle(other.m_timeStyle),
      m_template(other.m_template),
      m_localeId(other.m_localeId),
      m_timeZoneId(other.m_timeZoneId) {}

DateFormatter& DateFormatter::operator=(const DateFormatter& other) {
    if (this != &other) {
        // This object's cache was built for the old settings. Moving in a fresh copy, whose cache
        // is null, replaces settings and cache together.
        DateFormatter copy(other);
        *this = std::move(copy);
    }
    return *this;
}

// Defaulted here and not in the header, where icu::DateFormat is just forward-declared: destroying
// the unique_ptr cache needs the complete type.
DateFormatter::DateFormatter(DateFormatter&&) noexcept = default;
DateFormatter& DateFormatter::operator=(DateFormatter&&) noexcept = default;
DateFormatter::~DateFormatter() = default;

void DateFormatter::changed() {
    m_cache.reset();
}

void DateFormatter::setDateStyle(Style style) {
    m_dateStyle = style;
    // formatter() looks at the template first, so a style would have no effect while one is set.
    m_template.reset();
    changed();
}

void DateFormatter::setTimeStyle(Style style) {
    m_timeStyle = style;
    m_template.reset();
    changed();
}

void DateFormatter::setLocalizedDateFormatFromTemplate(std::string_view dateTemplate) {
    m_template = std::string(dateTemplate);
    changed();
}

void DateFormatter::setLocale(std::string localeId) {
    m_localeId = std::move(localeId);
    changed();
}

void DateFormatter::setTimeZone(std::string timeZoneId) {
    detail::timeZoneFor(timeZoneId);  // an unknown id is said here, where it was given
    m_timeZoneId = std::move(timeZoneId);
    changed();
}

// Returns a pointer that m_cache owns, valid until the next setter call, or null when there is
// nothing to write. An empty locale or zone id is resolved while building, so a cached formatter
// keeps the locale and zone that were current then.
icu::DateFormat* DateFormatter::formatter() const {
    if (m_cache) {
        return m_cache.get();
    }
    icu::Locale locale = detail::localeFor(m_localeId);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateFormat> format;
    if (m_template) {
        std::unique_ptr<icu::DateTimePatternGenerator> generator(
            icu::DateTimePatternGenerator::createInstance(locale, status));
        if (U_FAILURE(status)) {
            fatal(std::string("cannot create a date pattern generator: ") + u_errorName(status));
        }
        // A failure here needs no check of its own: ICU calls do nothing once status holds an
        // error, and the shared check below sees it.
        icu::UnicodeString pattern = generator->getBestPattern(detail::toUnicode(*m_template), status);
        format = std::make_unique<icu::SimpleDateFormat>(pattern, locale, status);
    } else if (m_dateStyle == Style::None && m_timeStyle == Style::None) {
        return nullptr;
    } else {
        format.reset(
            icu::DateFormat::createDateTimeInstance(icuStyle(m_dateStyle), icuStyle(m_timeStyle), locale));
    }
    if (U_FAILURE(status) || !format) {
        fatal("cannot create a date formatter");
    }
    format->adoptTimeZone(detail::timeZoneFor(m_timeZoneId).release());
    m_cache = std::move(format);
    return m_cache.get();
}

std::string DateFormatter::string(Date date) const {
    // Comes before the null test, so a NaN date is fatal even when both styles are none.
    double millis = detail::clampedMillis(date);
    icu::DateFormat* format = formatter();
    if (format == nullptr) {
        return {};
    }
    icu::UnicodeString out;
    format->format(millis, out);
    return detail::toUtf8(out);
}

std::vector<std::string> DateFormatter::monthSymbols() const {
    UErrorCode status = U_ZERO_ERROR;
    icu::DateFormatSymbols symbols(detail::localeFor(m_localeId), status);
    std::vector<std::string> months;
    if (U_FAILURE(status)) {
        return months;
    }
    int32_t count = 0;
    const icu::UnicodeString* names =
        symbols.getMonths(count, icu::DateFormatSymbols::FORMAT, icu::DateFormatSymbols::WIDE);
    for (int32_t i = 0; i < count && i < 12; ++i) {
        months.push_back(detail::toUtf8(names[i]));
    }
    return months;
}

namespace {

// Gives the start of the day that holds `millis`, in the calendar's zone: 15:30 becomes 00:00 of
// the same date. The calendar is left changed, so callers set its time again before further use.
double startOfDayMillis(icu::Calendar& calendar, double millis, UErrorCode& status) {
    calendar.setTime(millis, status);
    calendar.set(UCAL_HOUR_OF_DAY, 0);
    calendar.set(UCAL_MINUTE, 0);
    calendar.set(UCAL_SECOND, 0);
    calendar.set(UCAL_MILLISECOND, 0);
    return calendar.getTime(status);
}

}  // namespace

std::string DateFormatter::relativeString(Date date, Date now) const {
    double dateMillis = detail::clampedMillis(date);
    double nowMillis = detail::clampedMillis(now);
    icu::Locale locale = detail::localeFor(m_localeId);
    UErrorCode status = U_ZERO_ERROR;
    icu::GregorianCalendar calendar(detail::timeZoneFor(m_timeZoneId).release(), locale, status);
    icu::RelativeDateTimeFormatter relative(locale, nullptr, UDAT_STYLE_LONG,
                                            UDISPCTX_CAPITALIZATION_FOR_BEGINNING_OF_SENTENCE, status);
    if (U_FAILURE(status)) {
        fatal(std::string("cannot create a relative date formatter: ") + u_errorName(status));
    }

    double offset = 0;
    URelativeDateTimeUnit unit = UDAT_REL_UNIT_SECOND;
    double dayStart = startOfDayMillis(calendar, dateMillis, status);
    double todayStart = startOfDayMillis(calendar, nowMillis, status);
    calendar.setTime(todayStart, status);
    // Comparing day starts counts calendar dates, not spans of 24 hours: from 00:10 back to 23:50
    // is 20 minutes but gives -1, "Yesterday". The call also moves the calendar, so the month
    // branch has to set its time again.
    int32_t days = calendar.fieldDifference(dayStart, UCAL_DAY_OF_MONTH, status);
    if (days == 0) {
        double seconds = (dateMillis - nowMillis) / 1000.0;
        double magnitude = std::fabs(seconds);
        double sign = seconds < 0 ? -1 : 1;
        if (magnitude < 1) {
            offset = 0;
        } else if (magnitude < 60) {
            offset = sign * std::trunc(magnitude);
        } else if (magnitude < 3600) {
            // Truncates, so a unit counts once it is complete: 119 s ago gives trunc(119 / 60) = 1
            // minute, not 2.
            offset = sign * std::trunc(magnitude / 60);
            unit = UDAT_REL_UNIT_MINUTE;
        } else {
            offset = sign * std::trunc(magnitude / 3600);
            unit = UDAT_REL_UNIT_HOUR;
        }
    } else if (days > -7 && days < 7) {
        offset = days;
        unit = UDAT_REL_UNIT_DAY;
    } else if (days > -31 && days < 31) {
        // Integer division drops the rest toward zero: 13 days ago is -13 / 7 = -1 week.
        offset = days / 7;
        unit = UDAT_REL_UNIT_WEEK;
    } else {
        // Months and years count calendar months: 14 November to 15 September is 2 months.
        calendar.setTime(todayStart, status);
        int32_t nowMonth = calendar.get(UCAL_EXTENDED_YEAR, status) * 12 + calendar.get(UCAL_MONTH, status);
        calendar.setTime(dayStart, status);
        int32_t dateMonth = calendar.get(UCAL_EXTENDED_YEAR, status) * 12 + calendar.get(UCAL_MONTH, status);
        // Numbering months straight through the years makes the difference hold across a new year:
        // from January 2025 back to November 2024 is (2024 * 12 + 10) - (2025 * 12 + 0) = -2.
        int32_t months = dateMonth - nowMonth;
        if (months > -12 && months < 12) {
            offset = months == 0 ? (days < 0 ? -1 : 1) : months;
            unit = UDAT_REL_UNIT_MONTH;
        } else {
            offset = months / 12;
            unit = UDAT_REL_UNIT_YEAR;
        }
    }
    icu::UnicodeString out;
    // Uses the locale's own word for an offset where it has one, such as "Yesterday" for -1 day,
    // and a number otherwise. Errors of the calendar steps above are still in status and are
    // caught by the check that follows.
    relative.format(offset, unit, out, status);
    if (U_FAILURE(status)) {
        fatal(std::string("relative date formatting failed: ") + u_errorName(status));
    }
    return detail::toUtf8(out);
}

}  // namespace pf
