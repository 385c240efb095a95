#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

#include "platform/values/DurationFormatter.hpp"

namespace pf {
namespace {

using UnitsStyle = DurationFormatter::UnitsStyle;
constexpr unsigned kDhm = DurationFormatter::Day | DurationFormatter::Hour | DurationFormatter::Minute;
constexpr unsigned kHms = DurationFormatter::Hour | DurationFormatter::Minute | DurationFormatter::Second;

std::optional<std::string> format(const char* locale, UnitsStyle style, unsigned units, double seconds) {
    DurationFormatter formatter(locale);
    formatter.setUnitsStyle(style);
    formatter.setAllowedUnits(units);
    return formatter.string(seconds);
}

TEST(DurationFormatter, writesTheAllowedUnitsInEachStyle) {
    struct Case {
        UnitsStyle style;
        unsigned units;
        double seconds;
        const char* expected;
    };
    for (const Case& c : {
             Case{UnitsStyle::Short, kDhm, 3900, "1 hr, 5 min"},
             Case{UnitsStyle::Full, kDhm, 3900, "1 hour, 5 minutes"},
             Case{UnitsStyle::Abbreviated, kDhm, 3900, "1h 5m"},
             Case{UnitsStyle::Brief, kDhm, 3900, "1 hr 5 min"},
             Case{UnitsStyle::SpellOut, kDhm, 3900, "one hour, five minutes"},
             Case{UnitsStyle::Short, kDhm, 90000, "1 day, 1 hr"},
             Case{UnitsStyle::Short, kDhm, 3600, "1 hr"},
             Case{UnitsStyle::Short, kDhm | DurationFormatter::Second, 86401, "1 day, 1 sec"},
             Case{UnitsStyle::Short, kDhm, 119, "1 min"},
             Case{UnitsStyle::Short, DurationFormatter::Minute, 7200, "120 min"},
             Case{UnitsStyle::Short, kDhm, -3900, "-1 hr, 5 min"},
             Case{UnitsStyle::Full, DurationFormatter::Hour, 7200, "2 hours"},
             Case{UnitsStyle::Full, DurationFormatter::Hour, 3600, "1 hour"},
             Case{UnitsStyle::Abbreviated, DurationFormatter::Second, 5, "5s"},
         }) {
        EXPECT_EQ(format("en_US", c.style, c.units, c.seconds), c.expected) << c.seconds;
    }
}

TEST(DurationFormatter, allZeroGivesZeroOfTheSmallestUnit) {
    EXPECT_EQ(format("en_US", UnitsStyle::Short, kDhm, 0), "0 min");
    EXPECT_EQ(format("en_US", UnitsStyle::Short, kDhm, 59), "0 min");
    EXPECT_EQ(format("en_US", UnitsStyle::Short, kDhm, -59), "0 min");
    EXPECT_EQ(format("en_US", UnitsStyle::Full, kHms, 0), "0 seconds");
}

TEST(DurationFormatter, positionalKeepsInnerZeros) {
    struct Case {
        double seconds;
        const char* expected;
    };
    for (const Case& c : {Case{3725, "1:02:05"}, Case{3600, "1:00:00"}, Case{65, "1:05"}, Case{5, "0:05"},
                          Case{0, "0:00"}, Case{-65, "-1:05"}, Case{36000, "10:00:00"}}) {
        EXPECT_EQ(format("en_US", UnitsStyle::Positional, kHms, c.seconds), c.expected) << c.seconds;
    }
}

TEST(DurationFormatter, followsTheLocale) {
    EXPECT_EQ(format("fr_FR", UnitsStyle::Full, kDhm, 3900),
              "1\u00A0heure et 5 minutes");  // as the French data has it
    EXPECT_EQ(format("de_DE", UnitsStyle::Full, DurationFormatter::Hour, 7200), "2 Stunden");
}

TEST(DurationFormatter, givesNoTextItCannotWrite) {
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(format("en_US", UnitsStyle::Short, kDhm, inf));
    EXPECT_FALSE(format("en_US", UnitsStyle::Short, kDhm, std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE(format("en_US", UnitsStyle::Short, kDhm, 1e300));
    EXPECT_FALSE(format("en_US", UnitsStyle::Short, 0, 60));
}

TEST(DurationFormatter, splitsIntoWholeComponentsRoundingDown) {
    struct Case {
        double seconds;
        std::int64_t hours, minutes, whole, hourComponent, minuteComponent, secondComponent;
    };
    for (const Case& c : {
             Case{3599.9, 0, 59, 3599, 0, 59, 59},
             Case{3600, 1, 60, 3600, 1, 0, 0},
             Case{90000, 25, 1500, 90000, 1, 0, 0},
             Case{-30, -1, -1, -30, -1, 59, 30},
             Case{std::numeric_limits<double>::quiet_NaN(), 0, 0, 0, 0, 0, 0},
         }) {
        EXPECT_EQ(DurationFormatter::hours(c.seconds), c.hours) << c.seconds;
        EXPECT_EQ(DurationFormatter::minutes(c.seconds), c.minutes) << c.seconds;
        EXPECT_EQ(DurationFormatter::wholeSeconds(c.seconds), c.whole) << c.seconds;
        EXPECT_EQ(DurationFormatter::hourComponent(c.seconds), c.hourComponent) << c.seconds;
        EXPECT_EQ(DurationFormatter::minuteComponent(c.seconds), c.minuteComponent) << c.seconds;
        EXPECT_EQ(DurationFormatter::secondComponent(c.seconds), c.secondComponent) << c.seconds;
    }
}

TEST(DurationFormatter, componentsOfHugeDurationsStayInRange) {
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(DurationFormatter::wholeSeconds(inf), 9007199254740992);
    EXPECT_EQ(DurationFormatter::wholeSeconds(-inf), -9007199254740992);
    EXPECT_GE(DurationFormatter::secondComponent(1e300), 0);
    EXPECT_LT(DurationFormatter::secondComponent(1e300), 60);
}

TEST(DurationFormatter, writesTheIntervalAsHoursMinutesSeconds) {
    struct Case {
        double seconds;
        const char* expected;
    };
    for (const Case& c : {Case{0, "00:00:00"}, Case{3725, "01:02:05"}, Case{36000, "10:00:00"},
                          Case{90000, "01:00:00"}, Case{59.99, "00:00:59"}}) {
        EXPECT_EQ(DurationFormatter::formattedInterval(c.seconds), c.expected) << c.seconds;
    }
}

}  // namespace
}  // namespace pf
