/*
 * Checks Calendar against fixed instants, written as seconds since 1970, whose local reading is
 * known. Most tests name the zone and locale themselves, so the machine's settings cannot change
 * the result; the last one sets the current locale, zone and virtual clock and checks that
 * Calendar::current() follows them. Moves that leave the supported range give none, while reading
 * a component of such a date uses the nearest end of the range.
 */
#include <gtest/gtest.h>

#include <limits>

#include "platform/runtime/Clock.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/runtime/Locale.hpp"
#include "platform/runtime/TimeZone.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/values/Calendar.hpp"

namespace pf {
namespace {

constexpr double kHour = 3600;
constexpr double kDay = 86400;

// The two noons are 82800 s apart because the clocks go forward in between. Adding a fixed 86400 s
// would land on 13:00 CEST, so the move has to be made on the local calendar. The way back must
// undo it exactly, and in UTC a day is a plain 86400 s.
TEST(Calendar, addingDaysKeepsTheLocalTimeAcrossADaylightSavingChange) {
    Calendar paris("Europe/Paris", "fr_FR");
    Date noonBefore(1711796400);  // 2024-03-30 12:00 CET
    auto noonAfter = paris.addingDays(noonBefore, 1);
    ASSERT_TRUE(noonAfter);
    EXPECT_EQ(noonAfter->timeIntervalSince1970(), 1711879200);  // 2024-03-31 12:00 CEST: 23 h later
    EXPECT_EQ(paris.addingDays(*noonAfter, -1), noonBefore);

    Calendar utc("UTC", "en_US");
    EXPECT_EQ(utc.addingDays(noonBefore, 1)->timeIntervalSince(noonBefore), kDay);
    EXPECT_EQ(utc.addingDays(noonBefore, 0), noonBefore);
}

// The date carries half a millisecond. Rounding to whole milliseconds on the way through the
// calendar would lose it and fail the comparison.
TEST(Calendar, addingDaysKeepsSubMilliseconds) {
    Calendar utc("UTC", "en_US");
    Date date(1000.0005);
    EXPECT_DOUBLE_EQ(utc.addingDays(date, -7)->timeIntervalSince1970(), 1000.0005 - 7 * kDay);
}

TEST(Calendar, addingAYearToTheTwentyNinthOfFebruaryGivesTheTwentyEighth) {
    Calendar utc("UTC", "en_US");
    auto next = utc.addingYears(Date(1709208000), 1);  // 2024-02-29 12:00
    ASSERT_TRUE(next);
    EXPECT_EQ(next->timeIntervalSince1970(), 1740744000);  // 2025-02-28 12:00
    EXPECT_EQ(utc.year(*next), 2025);
    EXPECT_EQ(utc.year(*utc.addingYears(Date(1709208000), -50)), 1974);
}

// Each count fails at a different point: the 64-bit maximum and 3,000,000,000 do not fit a 32-bit
// integer, while 200,000,000 does but is twice the 100,000,000 days (8.64e12 s) between 1970 and
// the end of the range. Infinite and NaN dates give none here too, rather than an error.
TEST(Calendar, movingOutOfRangeGivesNone) {
    Calendar utc("UTC", "en_US");
    EXPECT_FALSE(utc.addingDays(Date(0), std::numeric_limits<std::int64_t>::max()));
    EXPECT_FALSE(utc.addingDays(Date(0), 3'000'000'000));
    EXPECT_FALSE(utc.addingDays(Date(0), 200'000'000));
    EXPECT_FALSE(utc.addingYears(Date(0), 1'000'000));
    EXPECT_FALSE(utc.addingDays(Date(std::numeric_limits<double>::infinity()), 1));
    EXPECT_FALSE(utc.addingDays(Date(std::numeric_limits<double>::quiet_NaN()), 1));
}

// One instant differs in year, month and weekday between the two zones. Weekdays count from 1 for
// Sunday, so Monday is 2.
TEST(Calendar, componentsAreReadInTheCalendarsZone) {
    Date date(1704074400);  // 2024-01-01 02:00 UTC, a Monday; 2023-12-31 21:00 in New York, a Sunday
    Calendar utc("UTC", "en_US");
    EXPECT_EQ(utc.year(date), 2024);
    EXPECT_EQ(utc.month(date), 1);
    EXPECT_EQ(utc.weekday(date), 2);
    Calendar newYork("America/New_York", "en_US");
    EXPECT_EQ(newYork.year(date), 2023);
    EXPECT_EQ(newYork.month(date), 12);
    EXPECT_EQ(newYork.weekday(date), 1);
}

TEST(Calendar, componentsAndTheDateOfComponentsGoBothWays) {
    Calendar kolkata("Asia/Kolkata", "en_IN");
    // The quarter second is exact in binary, so the parts and the date made from them can be
    // compared for equality.
    const Date date(1717238851.25);  // 2024-06-01 16:17:31.25 in Kolkata
    const Calendar::Components parts = kolkata.components(date);
    EXPECT_EQ(parts, (Calendar::Components{2024, 6, 1, 16, 17, 31.25}));
    EXPECT_EQ(kolkata.date(parts), date);
    // A day past the month's end and out-of-range fields are refused.
    struct Case {
        Calendar::Components parts;
        bool valid;
    };
    // Hour 24, minute 60, month 13 and day 0 each lie just outside their range and are refused,
    // not carried into the next or previous unit. Year 1 is accepted.
    for (const Case& c : {Case{{2024, 2, 29, 0, 0, 0}, true}, Case{{2023, 2, 29, 0, 0, 0}, false},
                          Case{{2024, 4, 31, 0, 0, 0}, false}, Case{{2024, 13, 1, 0, 0, 0}, false},
                          Case{{2024, 1, 1, 24, 0, 0}, false}, Case{{2024, 1, 1, 0, 60, 0}, false},
                          Case{{2024, 1, 0, 0, 0, 0}, false}, Case{{1, 1, 1, 0, 0, 0}, true}}) {
        EXPECT_EQ(kolkata.date(c.parts).has_value(), c.valid)
            << c.parts.year << "-" << c.parts.month << "-" << c.parts.day << " " << c.parts.hour;
    }
    // A local time that daylight saving skips moves forward by the gap.
    Calendar paris("Europe/Paris", "fr_FR");
    // The clocks jump from 02:00 to 03:00, so 02:30 does not exist. Read with the offset before
    // the jump (UTC+1) it is 01:30 UTC, which shows as 03:30 CEST.
    EXPECT_EQ(paris.date({2024, 3, 31, 2, 30, 0}), Date(1711848600));  // 03:30 CEST
}

// 2000 is a leap year because 400 divides it; 2100 is not, since 100 divides it and 400 does not.
// A month outside 1 to 12, here 0, gives 0 days.
TEST(Calendar, daysInMonthFollowLeapYears) {
    Calendar utc("UTC", "en_US");
    EXPECT_EQ(utc.daysInMonth(2024, 2), 29);
    EXPECT_EQ(utc.daysInMonth(2023, 2), 28);
    EXPECT_EQ(utc.daysInMonth(2000, 2), 29);
    EXPECT_EQ(utc.daysInMonth(2100, 2), 28);
    EXPECT_EQ(utc.daysInMonth(2024, 4), 30);
    EXPECT_EQ(utc.daysInMonth(2024, 12), 31);
    EXPECT_EQ(utc.daysInMonth(2024, 0), 0);
}

// On the day of the change, noon is only 11 hours (39600 s) after midnight, so the start cannot be
// found by subtracting the local clock reading from the instant.
TEST(Calendar, startOfDayIsLocalMidnight) {
    Calendar paris("Europe/Paris", "fr_FR");
    EXPECT_EQ(paris.startOfDay(Date(1717238851.25)).timeIntervalSince1970(),
              1717192800);  // 2024-06-01 00:00 CEST
    // The day daylight saving starts still begins at midnight CET.
    EXPECT_EQ(paris.startOfDay(Date(1711879200)).timeIntervalSince1970(), 1711839600);
}

// Kolkata's hours begin at half past in UTC: 16:00 there is 10:30 UTC. Rounding the instant down
// to a multiple of 3600 would therefore be right for UTC but 30 minutes off here.
TEST(Calendar, startOfHourDropsMinutesSecondsAndFractionsInLocalTime) {
    Date date(1717238851.25);  // 2024-06-01 10:47:31.25 UTC, 16:17:31.25 in Kolkata (UTC+5:30)
    EXPECT_EQ(Calendar("Asia/Kolkata", "en_IN").startOfHour(date).timeIntervalSince1970(), 1717237800);
    EXPECT_EQ(Calendar("UTC", "en_US").startOfHour(date).timeIntervalSince1970(), 1717236000);
}

// The two instants are only 31 minutes apart, but Paris midnight lies between them and UTC
// midnight does not. Yesterday means the calendar day before, not the last 24 hours, and a date
// two days back is not in it.
TEST(Calendar, todayAndYesterdayFollowTheZone) {
    Date now(1715725800);     // 2024-05-15 00:30 in Paris, 2024-05-14 22:30 UTC
    Date before(1715723940);  // 2024-05-14 23:59 in Paris, 21:59 UTC
    Calendar paris("Europe/Paris", "fr_FR");
    EXPECT_FALSE(paris.isDateInToday(before, now));
    EXPECT_TRUE(paris.isDateInYesterday(before, now));
    Calendar utc("UTC", "en_US");
    EXPECT_TRUE(utc.isDateInToday(before, now));
    EXPECT_FALSE(utc.isDateInYesterday(before, now));
    EXPECT_FALSE(utc.isDateInYesterday(now.addingTimeInterval(-2 * kDay), now));
}

// Sunday 12 May opens the American week (12 to 18 May) but closes the French one before 13 May, so
// only the locale decides whether it shares the week with the 14th. A date exactly seven days
// later is in the next week.
TEST(Calendar, weeksStartOnTheLocalesFirstWeekday) {
    Date wednesday(1715725800 - 12 * kHour);  // 2024-05-14 10:30 UTC, a Tuesday; both calendars in UTC
    Date sunday(1715508000);                  // 2024-05-12 10:00 UTC
    Date monday(1715594400);                  // 2024-05-13 10:00 UTC
    Calendar us("UTC", "en_US");
    Calendar france("UTC", "fr_FR");
    EXPECT_TRUE(us.isDateInSameWeek(sunday, wednesday));
    EXPECT_FALSE(france.isDateInSameWeek(sunday, wednesday));
    EXPECT_TRUE(us.isDateInSameWeek(monday, wednesday));
    EXPECT_TRUE(france.isDateInSameWeek(monday, wednesday));
    EXPECT_FALSE(us.isDateInSameWeek(wednesday.addingTimeInterval(7 * kDay), wednesday));
}

// Dates in the same period are equivalent even when the instants differ, which is why the result
// is a weak ordering. Here 10:00:00 and 10:59:59 share the hour but not the minute, and 1 and 2
// June share the month.
TEST(Calendar, comparesByPeriod) {
    Calendar utc("UTC", "en_US");
    Date a(1717236000);  // 10:00
    Date b(1717239599);  // 10:59:59
    EXPECT_EQ(utc.compare(a, b, Calendar::Unit::Hour), std::weak_ordering::equivalent);
    EXPECT_EQ(utc.compare(a, b, Calendar::Unit::Minute), std::weak_ordering::less);
    EXPECT_EQ(utc.compare(b.addingTimeInterval(kDay), a, Calendar::Unit::Day), std::weak_ordering::greater);
    EXPECT_EQ(utc.compare(a, b.addingTimeInterval(kDay), Calendar::Unit::Month),
              std::weak_ordering::equivalent);
    EXPECT_EQ(utc.compare(a, Date(1704074400), Calendar::Unit::Year), std::weak_ordering::equivalent);
}

// 8.64e12 s is the end of the range, so 1e300 reads as the same year. Infinities are also brought
// to the nearest end, unlike in addingDays, which gives none for them.
TEST(Calendar, datesBeyondTheRangeAreReadAtItsEnd) {
    Calendar utc("UTC", "en_US");
    int far = utc.year(Date(1e300));
    EXPECT_EQ(far, utc.year(Date(8.64e12)));
    EXPECT_GT(far, 275000);
    EXPECT_LT(utc.year(Date(-std::numeric_limits<double>::infinity())), -270000);
}

// NaN has no nearest end of the range to fall back on, so reading a component throws.
TEST(Calendar, aNaNDateIsAProgrammingError) {
    Calendar utc("UTC", "en_US");
    EXPECT_THROW(utc.year(Date(std::numeric_limits<double>::quiet_NaN())), ProgrammingError);
}

// Changing the copy's zone must leave the first calendar alone. The start of day is read from
// both, not just the id, so a shared calculation state would show: the two midnights are 7200 s
// apart.
TEST(Calendar, copiesAreIndependent) {
    Calendar paris("Europe/Paris", "fr_FR");
    Calendar copy = paris;
    copy = Calendar("UTC", "en_US");
    EXPECT_EQ(paris.timeZoneId(), "Europe/Paris");
    EXPECT_EQ(paris.startOfDay(Date(1717238851)).timeIntervalSince1970(), 1717192800);
    EXPECT_EQ(copy.startOfDay(Date(1717238851)).timeIntervalSince1970(), 1717200000);
}

}  // namespace
}  // namespace pf

namespace pf {
namespace {

class CalendarEnvironment : public test::VirtualClockTest {};

TEST_F(CalendarEnvironment, theCurrentCalendarFollowsTheEnvironmentsZoneAndClock) {
    Locale::setCurrent(Locale("fr_FR"));
    TimeZone::setCurrent(TimeZone("Europe/Paris"));
    // The clock is set before the queries because those without a second date compare with the
    // current time.
    Clock::useVirtualTime(1715725800);  // 2024-05-15 00:30 in Paris
    Calendar calendar = Calendar::current();
    EXPECT_EQ(calendar.timeZoneId(), "Europe/Paris");
    EXPECT_EQ(calendar.localeId(), "fr_FR");
    Date lateEvening(1715723940);  // 2024-05-14 23:59 in Paris
    EXPECT_TRUE(calendar.isDateInYesterday(lateEvening));
    EXPECT_FALSE(calendar.isDateInToday(lateEvening));
    EXPECT_TRUE(calendar.isDateInCurrentWeek(lateEvening));
    // The clock now stands at 2024-05-16 00:30 in Paris, so the evening of the 14th is two days
    // back. The same calendar object must notice, which means it reads the time at each call and
    // does not keep it from its creation.
    clock.advance(86400);
    EXPECT_FALSE(calendar.isDateInYesterday(lateEvening));
    EXPECT_TRUE(calendar.isDateInToday(Date::now()));
}

}  // namespace
}  // namespace pf
