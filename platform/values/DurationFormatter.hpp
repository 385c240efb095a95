// DurationFormatter: a number of seconds as a text of days, hours, minutes and seconds, over
// ICU; plus the whole-number components of a duration used by the duration wheels.
//
// The duration is split into the allowed units, largest first; what is below the smallest
// allowed unit is dropped (truncation, not rounding). Units that come out zero are left
// out; when every one is zero the text is "0" of the smallest allowed unit ("0 min"). A
// negative duration carries its sign on the first unit shown.
// Styles: full, short and abbreviated are ICU's wide, short and narrow unit forms ("1 hour,
// 5 minutes", "1 hr, 5 min", "1h 5m"); brief joins short units with blanks; spell-out writes
// the numbers in words; positional writes "1:05:00" (the first unit unpadded, zero units kept
// after the first non-zero one).
//
// Owned by its user; one thread at a time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace pf {

class DurationFormatter {
public:
    enum class UnitsStyle { Positional, Abbreviated, Short, Full, SpellOut, Brief };
    enum Unit : unsigned { Day = 1, Hour = 2, Minute = 4, Second = 8 };

    // Empty: the current locale.
    explicit DurationFormatter(std::string localeId = {}) : m_localeId(std::move(localeId)) {}

    UnitsStyle unitsStyle() const { return m_style; }
    void setUnitsStyle(UnitsStyle style) { m_style = style; }
    // A combination of Unit flags, e.g. Hour | Minute.
    unsigned allowedUnits() const { return m_units; }
    void setAllowedUnits(unsigned units) { m_units = units; }

    // None when the duration is not finite or beyond 2^53 seconds, when no unit is allowed,
    // or when ICU cannot format.
    std::optional<std::string> string(double seconds) const;

    // The whole-number views of a duration in seconds: floor(d / 60 / 60), floor(d / 60) and
    // floor(d), each computed in double precision and rounded toward minus infinity. The
    // components come from those counts, so for -30 s the seconds are 30 and the minutes 59.
    // A NaN duration counts as 0; durations beyond ±2^53 s count as that bound.
    static std::int64_t hours(double seconds);
    static std::int64_t minutes(double seconds);
    static std::int64_t wholeSeconds(double seconds);
    static std::int64_t hourComponent(double seconds);    // hours % 24, sign of hours
    static std::int64_t minuteComponent(double seconds);  // minutes − 60 · hours
    static std::int64_t secondComponent(double seconds);  // seconds − 60 · minutes
    // "HH:MM:SS" from the three components, each written with at least two characters.
    static std::string formattedInterval(double seconds);

private:
    std::string m_localeId;
    UnitsStyle m_style = UnitsStyle::Positional;
    unsigned m_units = Day | Hour | Minute | Second;
};

}  // namespace pf
