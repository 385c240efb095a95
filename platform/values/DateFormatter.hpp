// DateFormatter: writes dates in a locale and time zone, over ICU's Gregorian calendar.
//
// The format comes from the date and time styles, or from a template ("EMMMMd") turned into
// the locale's best pattern; whichever was set last applies. Both styles none writes "".
// Outputs hold the characters ICU writes, such as U+202F before "PM" and U+00A0 in French
// dates, never ASCII spaces in their place.
//
// Owned by its user; one thread at a time. Copies carry the settings only.
#pragma once

#include <unicode/uversion.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/values/Date.hpp"

U_NAMESPACE_BEGIN
class DateFormat;
U_NAMESPACE_END

namespace pf {

class DateFormatter {
public:
    enum class Style { None, Short, Medium, Long, Full };

    DateFormatter();
    DateFormatter(Style dateStyle, Style timeStyle);
    DateFormatter(const DateFormatter& other);
    DateFormatter& operator=(const DateFormatter& other);
    DateFormatter(DateFormatter&&) noexcept;
    DateFormatter& operator=(DateFormatter&&) noexcept;
    ~DateFormatter();

    Style dateStyle() const { return m_dateStyle; }
    Style timeStyle() const { return m_timeStyle; }
    void setDateStyle(Style style);
    void setTimeStyle(Style style);
    // Uses the locale's best pattern for the template's fields, in the locale's order and
    // punctuation, until a style is set again.
    void setLocalizedDateFormatFromTemplate(std::string_view dateTemplate);

    // Empty ids: the current locale and time zone, read when the formatter is next used. A zone
    // id that ICU does not know writes in UTC, said once per id on a warning line.
    const std::string& localeId() const { return m_localeId; }
    void setLocale(std::string localeId);
    const std::string& timeZoneId() const { return m_timeZoneId; }
    void setTimeZone(std::string timeZoneId);

    std::string string(Date date) const;

    // The twelve month names in their format, wide form ("January", "janvier").
    std::vector<std::string> monthSymbols() const;

    // How long ago or ahead `date` lies from `now`, in words ("Now", "5 minutes ago",
    // "Yesterday", "In 3 days", "Last month"): seconds, minutes and hours by elapsed time,
    // then calendar days, weeks, months and years in this formatter's zone.
    std::string relativeString(Date date, Date now) const;
    std::string relativeString(Date date) const { return relativeString(date, Date::now()); }

private:
    icu::DateFormat* formatter() const;
    void changed();

    Style m_dateStyle = Style::None;
    Style m_timeStyle = Style::None;
    std::optional<std::string> m_template;
    std::string m_localeId;
    std::string m_timeZoneId;
    mutable std::unique_ptr<icu::DateFormat> m_cache;
};

}  // namespace pf
