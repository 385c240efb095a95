/*
 * Checks the texts DateFormatter writes for one fixed instant under different styles, templates,
 * locales and zones, and its relative texts for offsets from that instant. Most tests go through
 * pinned, which sets locale and zone explicitly; the fixture tests leave them out to check that
 * formatters fall back on the current environment. Expected texts are spelled out in full, so they
 * depend on ICU's locale data, down to the kind of space it uses.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "platform/runtime/Clock.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/runtime/Locale.hpp"
#include "platform/runtime/TimeZone.hpp"
#include "platform/testkit/CaptureSinks.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/values/Calendar.hpp"
#include "platform/values/DateFormatter.hpp"
#include "platform/values/NumberFormatter.hpp"

namespace pf {
namespace {

// ICU writes these where a blank shows; tests never spell them as ASCII spaces.
const std::string kNarrowNoBreakSpace = "\u202F";

constexpr double kOneDay = 86400;
const Date kDate(1700000000);  // 2023-11-14 22:13:20 UTC, a Tuesday

using Style = DateFormatter::Style;

// Setting both locale and zone keeps the result apart from the current environment. Tests that
// need no styles pass None for both and then use a template, the month names or the relative
// texts.
DateFormatter pinned(const char* locale, const char* zone, Style date, Style time) {
    DateFormatter formatter(date, time);
    formatter.setLocale(locale);
    formatter.setTimeZone(zone);
    return formatter;
}

TEST(DateFormatter, writesTheStylesOfAPinnedLocaleAndZone) {
    struct Case {
        const char* locale;
        const char* zone;
        Style date;
        Style time;
        // A std::string and not a const char*, because some expected texts are joined at run time
        // with kNarrowNoBreakSpace.
        std::string expected;
    };
    // kDate is 22:13 UTC, so the zone shows in the text: Paris reads 23:13, and in Tokyo it is
    // already 07:13 on the 15th. With neither a date nor a time style the text is empty.
    for (const Case& c : {
             Case{"en_US", "UTC", Style::None, Style::Short, "10:13" + kNarrowNoBreakSpace + "PM"},
             Case{"en_US", "UTC", Style::Medium, Style::Short,
                  "Nov 14, 2023, 10:13" + kNarrowNoBreakSpace + "PM"},
             Case{"en_US", "UTC", Style::Short, Style::None, "11/14/23"},
             Case{"en_US", "UTC", Style::Long, Style::None, "November 14, 2023"},
             Case{"en_US", "UTC", Style::Full, Style::None, "Tuesday, November 14, 2023"},
             Case{"fr_FR", "UTC", Style::Long, Style::None, "14 novembre 2023"},
             Case{"fr_FR", "Europe/Paris", Style::None, Style::Short, "23:13"},
             Case{"en_US", "Asia/Tokyo", Style::Short, Style::None, "11/15/23"},
             Case{"en_US", "UTC", Style::None, Style::None, ""},
         }) {
        EXPECT_EQ(pinned(c.locale, c.zone, c.date, c.time).string(kDate), c.expected)
            << c.locale << " " << c.zone;
    }
}

TEST(DateFormatter, aTemplateUsesTheLocalesBestPattern) {
    DateFormatter formatter = pinned("en_US", "UTC", Style::None, Style::None);
    // The template names the fields, not their order or punctuation. It outlives a change of
    // locale: after setLocale the same fields are laid out anew the French way, with the day
    // before the month.
    formatter.setLocalizedDateFormatFromTemplate("EMMMMd");
    EXPECT_EQ(formatter.string(kDate), "Tue, November 14");
    formatter.setLocale("fr_FR");
    EXPECT_EQ(formatter.string(kDate), "mar. 14 novembre");
    formatter.setDateStyle(Style::Short);  // a style replaces the template
    EXPECT_EQ(formatter.string(kDate), "14/11/2023");
}

TEST(DateFormatter, givesTheMonthNames) {
    DateFormatter english = pinned("en_US", "UTC", Style::None, Style::None);
    auto months = english.monthSymbols();
    ASSERT_EQ(months.size(), 12u);
    EXPECT_EQ(months.front(), "January");
    EXPECT_EQ(months.back(), "December");
    DateFormatter french = pinned("fr_FR", "UTC", Style::None, Style::None);
    // The list counts from 0, so index 7 is August.
    EXPECT_EQ(french.monthSymbols()[7], "août");
}

TEST(DateFormatter, writesRelativeTimes) {
    DateFormatter formatter = pinned("en_US", "UTC", Style::None, Style::None);
    struct Case {
        double offset;
        const char* expected;
    };
    // Negative offsets lie in the past. Less than a second reads as "Now", and larger gaps drop
    // the remainder: 3 hours and 59 seconds is "3 hours ago", 400 days is one year. A distance of
    // one day, week or year uses the locale's own word where it has one, such as "Yesterday" or
    // "Last week". 23 hours back is also "Yesterday", since 23:13 the evening before falls on the
    // previous UTC day.
    for (const Case& c : {
             Case{0, "Now"},
             Case{-0.5, "Now"},
             Case{-30, "30 seconds ago"},
             Case{-300, "5 minutes ago"},
             Case{-3 * 3600 - 59, "3 hours ago"},
             Case{3600, "In 1 hour"},
             Case{-kOneDay, "Yesterday"},
             Case{-kOneDay + 3600, "Yesterday"},
             Case{kOneDay, "Tomorrow"},
             Case{-3 * kOneDay, "3 days ago"},
             Case{-14 * kOneDay, "2 weeks ago"},
             Case{-7 * kOneDay, "Last week"},
             Case{-60 * kOneDay, "2 months ago"},
             Case{-400 * kOneDay, "Last year"},
             Case{800 * kOneDay, "In 2 years"},
         }) {
        EXPECT_EQ(formatter.relativeString(kDate.addingTimeInterval(c.offset), kDate), c.expected)
            << c.offset;
    }
    // Texts that begin with a word start with a capital, in French too.
    formatter.setLocale("fr_FR");
    EXPECT_EQ(formatter.relativeString(kDate.addingTimeInterval(-kOneDay), kDate), "Hier");
}

TEST(DateFormatter, relativeDaysAreCalendarDaysInItsZone) {
    // 00:13 and 22:13 UTC fall on the same UTC day, but on two days in New York (19:13 the
    // evening before, then 17:13).
    Date earlyMorning(1700000000 - 22 * 3600);  // 00:13 UTC the same day
    DateFormatter utc = pinned("en_US", "UTC", Style::None, Style::None);
    EXPECT_EQ(utc.relativeString(earlyMorning, kDate), "22 hours ago");
    // The gap is the same 22 hours as above, so the zone alone turns the hours into "Yesterday". A
    // threshold on elapsed time could not tell the two apart.
    DateFormatter newYork = pinned("en_US", "America/New_York", Style::None, Style::None);
    EXPECT_EQ(newYork.relativeString(earlyMorning, kDate), "Yesterday");
}

TEST(DateFormatter, aNaNDateIsAProgrammingError) {
    DateFormatter formatter = pinned("en_US", "UTC", Style::Short, Style::None);
    EXPECT_THROW(formatter.string(Date(std::numeric_limits<double>::quiet_NaN())), ProgrammingError);
}

class FormatterEnvironment : public test::VirtualClockTest {};

TEST_F(FormatterEnvironment, formattersWithoutSettingsUseTheEnvironment) {
    // The environment is set before the formatter is made, and the formatter gets no locale or
    // zone of its own.
    Locale::setCurrent(Locale("fr_FR"));
    TimeZone::setCurrent(TimeZone("Asia/Tokyo"));
    Clock::useVirtualTime(1700000000);  // 2023-11-15 07:13 in Tokyo
    DateFormatter formatter(Style::Short, Style::Short);
    EXPECT_EQ(formatter.string(Date::now()), "15/11/2023 07:13");
    EXPECT_EQ(formatter.relativeString(Date::now().addingTimeInterval(-7200)),
              "Il y a 2 heures");  // the French relative data uses plain spaces
    // The clock is now at 1700003600, one hour after the date below. With no second argument the
    // formatter measures from the current time at each call, so the one made earlier follows the
    // change.
    clock.advance(3600);
    EXPECT_EQ(formatter.relativeString(Date(1700000000)), "Il y a 1 heure");
    // The decimal comma shows that number formatters take the current locale as well.
    EXPECT_EQ(NumberFormatter(NumberFormatter::Style::Decimal).string(1.5), "1,5");
}

// A zone ICU does not know, current (as TZ or /etc/timezone may name it) or given by id, reads
// and writes in UTC; each id is said once, however many formatters and calendars use it.
TEST_F(FormatterEnvironment, anUnknownZoneIsUtcAndSaidOncePerId) {
    TimeZone::setCurrent(TimeZone("Nowhere/Atlantis"));
    // This runs before the capture, while the unknown zone is already current. It must not use up
    // that zone's single message, or the list below would lack it; so merely constructing a
    // formatter, before pinned sets UTC, may not report the zone. The formatters below set no
    // locale, so the comparison also needs the current locale to write dates as en_US does.
    const std::string inUtc = pinned("en_US", "UTC", Style::Short, Style::Short).string(kDate);
    test::TraceCapture traces;

    DateFormatter current(Style::Short, Style::Short);
    EXPECT_EQ(current.string(kDate), inUtc);
    EXPECT_EQ(DateFormatter(Style::Short, Style::Short).string(kDate), inUtc);
    // 1699920000 is midnight UTC on 2023-11-14, so calendars fall back on UTC just as formatters
    // do.
    EXPECT_EQ(Calendar().startOfDay(kDate).timeIntervalSince1970(), 1699920000);
    EXPECT_EQ(pinned("en_US", "Mars/Olympus_Mons", Style::Short, Style::Short).string(kDate), inUtc);
    EXPECT_EQ(Calendar("Mars/Olympus_Mons", "en_US").startOfDay(kDate).timeIntervalSince1970(), 1699920000);

    // Three uses of the first id and two of the second leave one line each, in order of first use.
    // Formatters and calendars must share the record of ids already reported, or the calendars
    // would add lines of their own.
    const std::vector<std::string> said{
        "The time zone \"Nowhere/Atlantis\" is unknown; dates are read and written in UTC",
        "The time zone \"Mars/Olympus_Mons\" is unknown; dates are read and written in UTC",
    };
    EXPECT_EQ(traces.lines(), said);
}

}  // namespace
}  // namespace pf
