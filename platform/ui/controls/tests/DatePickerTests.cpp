/*
 * Turns the wheels of a date picker as a person would and checks the date, the rows on offer and
 * the events sent. The fixture puts the picker in a window with a fixed locale and time zone, so
 * titles can be compared as plain English text. Most tests set a mode, a date and bounds, turn a
 * wheel to a titled row with turnTo, then compare the picker's date with at() and its visible
 * titles with shown().
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/Locale.hpp"
#include "platform/runtime/TimeZone.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/testkit/ui/ControlDrivers.hpp"
#include "platform/testkit/ui/WindowDriver.hpp"
#include "platform/ui/controls/UIDatePicker.hpp"
#include "platform/ui/controls/tests/ControlsTestSupport.hpp"
#include "platform/ui/core/UIWindow.hpp"
#include "platform/values/Calendar.hpp"

namespace pf {
namespace {

// A date picker across a window, in English (United States) and UTC.
class DatePickerTest : public test::VirtualClockTest {
protected:
    // The window and picker are made by their member initialisers, before this body runs. The
    // picker therefore exists before the locale and time zone are set, and the titles read later
    // must still follow them.
    DatePickerTest() {
        Locale::setCurrent(Locale("en_US"));
        TimeZone::setCurrent(TimeZone::utc());
        window->makeKeyAndVisible();
        picker->setFrame({0, 200, 320, UIDatePicker::kHeight});
        window->addSubview(picker);
    }

    // The default time of 15:07 gives dates built from a day alone the same time, so they compare
    // equal. The result is dereferenced unchecked, so the parts must name a real date.
    static Date at(int year, int month, int day, int hour = 15, int minute = 7) {
        return *Calendar::current().date({year, month, day, hour, minute, 0});
    }
    std::string title(long row, long component) {
        auto wheels = picker->wheels();
        return wheels->delegate()->titleForRow(*wheels, row, component).value_or("<none>");
    }
    // The first and last title a wheel offers.
    std::vector<std::string> ends(long component) {
        window->layoutIfNeeded();
        const long rows = picker->wheels()->numberOfRowsInComponent(component);
        // Needs a wheel with at least one row; with none, the last title would be asked for row
        // -1.
        return {title(0, component), title(rows - 1, component)};
    }
    // The title under the selection band of each wheel.
    std::vector<std::string> shown() {
        window->layoutIfNeeded();
        auto wheels = picker->wheels();
        std::vector<std::string> titles;
        for (long c = 0; c < wheels->numberOfComponents(); ++c) {
            titles.push_back(title(wheels->selectedRowInComponent(c), c));
        }
        return titles;
    }
    // A person turns wheel `component` to the row titled `text`.
    void turnTo(long component, const std::string& text) {
        window->layoutIfNeeded();
        const long rows = picker->wheels()->numberOfRowsInComponent(component);
        const long from = picker->wheels()->selectedRowInComponent(component);
        // Nearest first: a day wheel holds thousands of rows.
        for (long distance = 0; distance < rows; ++distance) {
            // From row 10 this tries 10, 9, 11, 8, 12 and so on, skipping rows off either end. The
            // earlier row wins when two at the same distance have the title.
            for (long row : {from - distance, from + distance}) {
                if (row >= 0 && row < rows && title(row, component) == text) {
                    test::turnWheel(picker->wheels(), row, component);
                    return;
                }
            }
        }
        // This failure does not stop the test, so the checks after a missed turn still run on the
        // unturned wheel.
        ADD_FAILURE() << "no row \"" << text << "\" on wheel " << component;
    }

    std::shared_ptr<UIWindow> window = UIView::make<UIWindow>(Rect{0, 0, 320, 480});
    std::shared_ptr<UIDatePicker> picker = UIView::make<UIDatePicker>();
};

TEST_F(DatePickerTest, theWheelsOfferOnlyTheDaysInsideTheBounds) {
    struct Case {
        const char* what;
        std::optional<Date> minimum;
        std::optional<Date> maximum;
        Date date;
        std::vector<std::string> months, days, years;  // first and last row of each wheel
    };
    // A bound cuts a wheel only where the wheels to its left or right already sit at that bound.
    // With a maximum of March 3, 2026 and February 2025 shown, all twelve months and 28 days are
    // offered, and only the year wheel ends early, at 2026.
    const Case cases[] = {
        {"no bounds",
         std::nullopt,
         std::nullopt,
         at(2026, 3, 3),
         {"January", "December"},
         {"1", "31"},
         {"1", "9999"}},
        {"up to today: no future year, month or day",
         std::nullopt,
         at(2026, 3, 3),
         at(2026, 3, 3),
         {"January", "March"},
         {"1", "3"},
         {"1", "2026"}},
        {"up to today, shown a year before",
         std::nullopt,
         at(2026, 3, 3),
         at(2025, 2, 10),
         {"January", "December"},
         {"1", "28"},
         {"1", "2026"}},
        {"from a birthday",
         at(1990, 6, 15),
         std::nullopt,
         at(1990, 6, 20),
         {"June", "December"},
         {"15", "30"},
         {"1990", "9999"}},
        {"between two days of one month",
         at(2024, 2, 10),
         at(2024, 2, 20),
         at(2024, 2, 12),
         {"February", "February"},
         {"10", "20"},
         {"2024", "2024"}},
        {"a minimum after the maximum leaves the top open",
         at(2024, 2, 10),
         at(2023, 1, 1),
         at(2024, 2, 12),
         {"February", "December"},
         {"10", "29"},
         {"2024", "9999"}},
    };
    picker->setDatePickerMode(UIDatePicker::Mode::date);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The last case's bounds go before the new date is set, as they could otherwise move it.
        // The new bounds follow the date.
        picker->setMinimumDate(std::nullopt);
        picker->setMaximumDate(std::nullopt);
        picker->setDate(c.date);
        picker->setMinimumDate(c.minimum);
        picker->setMaximumDate(c.maximum);
        EXPECT_EQ(ends(0), c.months);
        EXPECT_EQ(ends(1), c.days);
        EXPECT_EQ(ends(2), c.years);
    }
}

TEST_F(DatePickerTest, aTurnedWheelNeverLandsOutsideTheBounds) {
    picker->setDatePickerMode(UIDatePicker::Mode::date);
    picker->setDate(at(2026, 3, 3));
    // The minimum is at midnight, so June 15, 1990 at 15:07 lies inside it and can be picked.
    picker->setMinimumDate(at(1990, 6, 15, 0, 0));
    picker->setMaximumDate(at(2026, 3, 3));
    auto log = test::ActionLog::listening(*picker);
    EXPECT_EQ(shown(), (std::vector<std::string>{"March", "3", "2026"}));

    struct Step {
        long wheel;
        const char* to;
        Date expected;
        std::vector<std::string> shown;
    };
    // Each step starts from the date the one before left. After the stop at March 3, 2026, turning
    // to 1991 gives March 3: the earlier December 31 is not remembered.
    const Step steps[] = {
        {2, "2025", at(2025, 3, 3), {"March", "3", "2025"}},
        {0, "December", at(2025, 12, 3), {"December", "3", "2025"}},
        {1, "31", at(2025, 12, 31), {"December", "31", "2025"}},
        // Back to the maximum's year: December 2026 is not offered, March 3 is the last day.
        {2, "2026", at(2026, 3, 3), {"March", "3", "2026"}},
        {2, "1991", at(1991, 3, 3), {"March", "3", "1991"}},
        {1, "31", at(1991, 3, 31), {"March", "31", "1991"}},
        // To the minimum's year: the month moves up to June, and June has 30 days.
        {2, "1990", at(1990, 6, 30), {"June", "30", "1990"}},
        {1, "15", at(1990, 6, 15), {"June", "15", "1990"}},
    };
    int changes = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.to);
        turnTo(step.wheel, step.to);
        EXPECT_EQ(picker->date(), step.expected);
        EXPECT_EQ(shown(), step.shown);
        // A turn whose date is moved back inside the bounds must also send exactly one event.
        EXPECT_EQ(log->calls.size(), static_cast<std::size_t>(++changes)) << "one valueChanged per turn";
    }
}

TEST_F(DatePickerTest, aDayPastTheEndOfTheNewMonthBecomesItsLastDay) {
    picker->setDatePickerMode(UIDatePicker::Mode::date);
    picker->setDate(at(2024, 1, 31));
    turnTo(0, "February");
    // 2024 is a leap year, so day 31 becomes 29; in 2023 the 29 becomes 28.
    EXPECT_EQ(picker->date(), at(2024, 2, 29));
    turnTo(2, "2023");
    EXPECT_EQ(picker->date(), at(2023, 2, 28));
    EXPECT_EQ(ends(1), (std::vector<std::string>{"1", "28"}));
}

TEST_F(DatePickerTest, timeWheelsPastTheMaximumLandOnIt) {
    picker->setDatePickerMode(UIDatePicker::Mode::dateAndTime);
    picker->setDate(at(2026, 3, 3, 10, 0));
    picker->setMaximumDate(at(2026, 3, 3, 15, 7));
    EXPECT_EQ(shown(), (std::vector<std::string>{"Tue, Mar 3", "10", "00", "AM"}));
    EXPECT_EQ(ends(0).back(), "Tue, Mar 3") << "no day after the maximum's";
    auto log = test::ActionLog::listening(*picker);
    turnTo(3, "PM");  // 10 PM is past the maximum
    // The whole time becomes the maximum's, minutes included: 10:00 PM turns into 3:07 PM, not
    // 3:00 PM.
    EXPECT_EQ(picker->date(), at(2026, 3, 3, 15, 7));
    EXPECT_EQ(shown(), (std::vector<std::string>{"Tue, Mar 3", "3", "07", "PM"}));
    turnTo(0, "Sun, Mar 1");
    EXPECT_EQ(picker->date(), at(2026, 3, 1, 15, 7));
    // Minute 59 is past the maximum's 15:07 only on March 3; on March 1 it stands.
    turnTo(2, "59");
    EXPECT_EQ(picker->date(), at(2026, 3, 1, 15, 59));
    EXPECT_EQ(log->calls.size(), 3u);
}

TEST_F(DatePickerTest, timeModeTurnsHoursMinutesAndTheHalfOfTheDay) {
    picker->setDatePickerMode(UIDatePicker::Mode::time);
    picker->setDate(at(2026, 3, 3, 0, 5));
    // Midnight is shown as 12 AM. The turns below go from 00:05 to 11:05, then 23:05, then 23:30,
    // all on the same day.
    EXPECT_EQ(shown(), (std::vector<std::string>{"12", "05", "AM"}));
    turnTo(0, "11");
    turnTo(2, "PM");
    turnTo(1, "30");
    EXPECT_EQ(picker->date(), at(2026, 3, 3, 23, 30));
    EXPECT_TRUE(test::pickDate(picker, at(2026, 3, 3, 12, 45)));
    EXPECT_EQ(shown(), (std::vector<std::string>{"12", "45", "PM"}));
}

TEST_F(DatePickerTest, aDisabledPickersWheelsTakeNoTouches) {
    picker->setDatePickerMode(UIDatePicker::Mode::date);
    picker->setDate(at(2026, 3, 3));
    picker->setEnabled(false);
    EXPECT_FALSE(test::pickDate(picker, at(2020, 1, 1)));
    test::dragThrough(*window, {{53, 308}, {53, 340}, {53, 400}});
    // Gives a wheel that had wrongly started to turn the time to settle, so a late change would
    // show in the date.
    clock.advance(1);
    EXPECT_EQ(picker->date(), at(2026, 3, 3));
    picker->setEnabled(true);
    // The same pick works once the picker is enabled, so being disabled was what stopped it.
    EXPECT_TRUE(test::pickDate(picker, at(2020, 1, 1)));
    EXPECT_EQ(picker->date(), at(2020, 1, 1));
}

}  // namespace
}  // namespace pf
