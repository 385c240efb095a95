/*
 * Turns lengths into display text through ICU's number formatter. The distance path picks the unit
 * and scales the value first, then hands both to a helper that applies the short width and the
 * rounding. The unit-word path formats the value whole and cuts the unit out of the result. A
 * formatting failure comes back as an empty string.
 */
#include "platform/values/LengthFormatter.hpp"

#include <unicode/measunit.h>
#include <unicode/numberformatter.h>
#include <unicode/ulocdata.h>

#include <cmath>

#include "platform/values/FormatterIcu.hpp"

namespace pf {

namespace {

namespace number = icu::number;

std::string formatUnit(const icu::Locale& locale, double value, const icu::MeasureUnit& unit,
                       int maxFraction) {
    UErrorCode status = U_ZERO_ERROR;
    number::FormattedNumber formatted = number::NumberFormatter::withLocale(locale)
                                            .unit(unit)
                                            .unitWidth(UNUM_UNIT_WIDTH_SHORT)
                                            .precision(number::Precision::maxFraction(maxFraction))
                                            .formatDouble(value, status);
    icu::UnicodeString text = formatted.toString(status);
    // One status runs through both ICU calls, which do nothing once it holds a failure, so a
    // single check covers them.
    return U_FAILURE(status) ? std::string() : detail::toUtf8(text);
}

}  // namespace

std::string LengthFormatter::distance(double metres) const {
    icu::Locale locale = detail::localeFor(m_localeId);
    UErrorCode status = U_ZERO_ERROR;
    UMeasurementSystem system = ulocdata_getMeasurementSystem(locale.getName(), &status);
    // If the system can't be determined, control falls through to the metric branch.
    if (U_SUCCESS(status) && (system == UMS_US || system == UMS_UK)) {
        constexpr double kMetresPerMile = 1609.344;
        constexpr double kMetresPerFoot = 0.3048;
        double miles = metres / kMetresPerMile;
        // The limit is about 153 m: 150 m is 0.093 mile and is written as 492 feet, while 160 m is
        // 0.099 and is written as 0.1 mile. The absolute value lets negative distances choose the
        // same unit.
        if (std::fabs(miles) < 0.095) {  // below what rounds to "0.1 mi"
            return formatUnit(locale, metres / kMetresPerFoot, icu::MeasureUnit::getFoot(), 0);
        }
        return formatUnit(locale, miles, icu::MeasureUnit::getMile(), 1);
    }
    // Decided after rounding, so 999.6 m reads "1 km", not "1,000 m".
    if (std::fabs(std::round(metres)) < 1000) {
        return formatUnit(locale, metres, icu::MeasureUnit::getMeter(), 0);
    }
    return formatUnit(locale, metres / 1000, icu::MeasureUnit::getKilometer(), 1);
}

std::string LengthFormatter::unitString(double value, Unit unit, UnitStyle style) const {
    UErrorCode status = U_ZERO_ERROR;
    number::FormattedNumber formatted =
        number::NumberFormatter::withLocale(detail::localeFor(m_localeId))
            .unit(unit == Unit::Kilometer ? icu::MeasureUnit::getKilometer() : icu::MeasureUnit::getMeter())
            .unitWidth(style == UnitStyle::Long ? UNUM_UNIT_WIDTH_FULL_NAME : UNUM_UNIT_WIDTH_SHORT)
            .formatDouble(value, status);
    icu::UnicodeString text = formatted.toString(status);
    icu::UnicodeString word;
    icu::ConstrainedFieldPosition position;
    // Restricts the walk to measure-unit spans. Their offsets index `text`, so it must come from
    // the same formatted value; several spans are joined in text order.
    position.constrainField(UFIELD_CATEGORY_NUMBER, UNUM_MEASURE_UNIT_FIELD);
    while (U_SUCCESS(status) && formatted.nextPosition(position, status)) {
        word.append(text, position.getStart(), position.getLimit() - position.getStart());
    }
    return U_FAILURE(status) ? std::string() : detail::toUtf8(word);
}

}  // namespace pf
