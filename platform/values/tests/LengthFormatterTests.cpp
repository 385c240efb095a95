/*
 * Checks the texts LengthFormatter writes for a given locale. Both tests walk a table of cases,
 * build a fresh formatter from the case's locale and compare the result exactly, adding the locale
 * and value to the failure message. One covers distance, which chooses the unit from a length in
 * metres; the other covers unitString, where the caller names the unit and its style.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/values/LengthFormatter.hpp"

namespace pf {
namespace {

// ICU writes these where a blank shows; tests never spell them as ASCII spaces.
const std::string kLengthFormatterNarrowNoBreakSpace = "\u202F";

TEST(LengthFormatter, writesDistancesInTheLocalesSystemWithShortUnits) {
    struct Case {
        const char* locale;
        double metres;
        std::string expected;
    };
    // The unit follows the rounded figure: 999.6 m rounds to 1000 and so becomes 1 km, while 850.4
    // stays in metres as 850. In en_US, 1500 m is about 0.932 miles, written 0.9, and 100 m is
    // about 328.08 feet, written 328.
    for (const Case& c : {
             Case{"fr_FR", 0, "0" + kLengthFormatterNarrowNoBreakSpace + "m"},
             Case{"fr_FR", 850.4, "850" + kLengthFormatterNarrowNoBreakSpace + "m"},
             Case{"fr_FR", 999.6, "1" + kLengthFormatterNarrowNoBreakSpace + "km"},
             Case{"fr_FR", 1500, "1,5" + kLengthFormatterNarrowNoBreakSpace + "km"},
             Case{"fr_FR", 12345, "12,3" + kLengthFormatterNarrowNoBreakSpace + "km"},
             Case{"en_US", 1500, "0.9 mi"}, Case{"en_US", 100, "328 ft"},
             Case{"en_US", 1609.344 * 26.2, "26.2 mi"}, Case{"en_GB", 1609.344 * 2, "2 mi"},
             Case{"de_DE", 2500, "2,5 km"},  // German data has a plain space here
         }) {
        EXPECT_EQ(LengthFormatter(c.locale).distance(c.metres), c.expected) << c.locale << " " << c.metres;
    }
}

TEST(LengthFormatter, givesOnlyTheUnitWordForAValue) {
    using Unit = LengthFormatter::Unit;
    using UnitStyle = LengthFormatter::UnitStyle;
    struct Case {
        const char* locale;
        double value;
        Unit unit;
        UnitStyle style;
        const char* expected;
    };
    // The value does not appear in the result; in the long style it selects the singular or plural
    // word, so 1 gives "kilometer" and 2 gives "kilometers".
    for (const Case& c : {
             Case{"en_US", 2, Unit::Kilometer, UnitStyle::Short, "km"},
             Case{"en_US", 2, Unit::Kilometer, UnitStyle::Medium, "km"},
             Case{"en_US", 2, Unit::Kilometer, UnitStyle::Long, "kilometers"},
             Case{"en_US", 1, Unit::Kilometer, UnitStyle::Long, "kilometer"},
             Case{"en_US", 1, Unit::Meter, UnitStyle::Long, "meter"},
             Case{"en_US", 500, Unit::Meter, UnitStyle::Medium, "m"},
             Case{"fr_FR", 2, Unit::Meter, UnitStyle::Long, "mètres"},
             Case{"fr_FR", 1, Unit::Kilometer, UnitStyle::Long, "kilomètre"},
         }) {
        EXPECT_EQ(LengthFormatter(c.locale).unitString(c.value, c.unit, c.style), c.expected)
            << c.locale << " " << c.value;
    }
}

}  // namespace
}  // namespace pf
