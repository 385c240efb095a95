// LengthFormatter: distances and length-unit words in a locale, over ICU.
//
// `distance` writes metres for display with short units in the locale's measurement system:
// metric locales show whole metres below 1 km and kilometres with at most one decimal above;
// US and UK locales show whole feet below what rounds to 0.1 mile and miles with at most one decimal above.
// `unitString` gives only the unit word that goes with a value: short and medium styles the
// abbreviation ("km"), long style the full name, singular or plural as the value asks
// ("kilometre", "kilometres"); the word is cut from the formatted value by ICU's field
// positions, so no number and no spacing of the locale is left in it.
//
// Stateless apart from its locale; one thread at a time.
#pragma once

#include <string>

namespace pf {

class LengthFormatter {
public:
    enum class UnitStyle { Short, Medium, Long };
    enum class Unit { Kilometer, Meter };

    // Empty: the current locale.
    explicit LengthFormatter(std::string localeId = {}) : m_localeId(std::move(localeId)) {}

    const std::string& localeId() const { return m_localeId; }

    std::string distance(double metres) const;
    std::string unitString(double value, Unit unit, UnitStyle style = UnitStyle::Medium) const;

private:
    std::string m_localeId;
};

}  // namespace pf
