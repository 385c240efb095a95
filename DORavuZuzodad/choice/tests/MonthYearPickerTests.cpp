/*
 * Checks the month and year wheels and the screen around them, with the clock held at a fixed date
 * so that rows and years are predictable. Year rows count from 1974, fifty years before the
 * virtual 2024, and month rows repeat the twelve names down a wheel of 1000 rows. A choice made
 * through simulateUserSelect runs the onDateSelected closure first, then changes month() and
 * year(), then moves the month wheel to its resting turn. Values assigned in code move the wheels
 * without a user's choice.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "DORavuZuzodad/choice/DateYearHelpers.hpp"
#include "DORavuZuzodad/choice/NFBMonthYearPickerView.hpp"
#include "DORavuZuzodad/choice/NFBMonthYearPickerViewController.hpp"
#include "platform/runtime/Clock.hpp"
#include "platform/runtime/Locale.hpp"
#include "platform/runtime/TimeZone.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/testkit/ui/ControlDrivers.hpp"
#include "platform/ui/core/UIWindow.hpp"

namespace {

// 2024-05-15T12:00:00Z.
constexpr double kMay2024 = 1715774400.0;
// 2024-02-29T12:00:00Z.
constexpr double kLeapDay2024 = 1709208000.0;

class MonthYearPickerTest : public pf::test::VirtualClockTest {
protected:
    // The clock is set before a test body makes a picker, because the year list is built from the
    // current year at that moment.
    void SetUp() override {
        pf::Clock::useVirtualTime(kMay2024);
        window->makeKeyAndVisible();
    }

    // A new picker shown across the window, where a person can turn it.
    std::shared_ptr<NFBMonthYearPickerView> shownPicker() {
        auto picker = NFBMonthYearPickerView::make(pf::Rect{0, 100, 320, pf::UIPickerView::kHeight});
        window->addSubview(picker);
        return picker;
    }

    std::shared_ptr<pf::UIWindow> window = pf::UIView::make<pf::UIWindow>(pf::Rect{0, 0, 320, 480});

    // The picker is its own delegate, so it is also passed as the picker argument. The result is
    // empty for a row or component without a title.
    static std::optional<std::string> title(const std::shared_ptr<NFBMonthYearPickerView>& picker, long row,
                                            long component) {
        return picker->titleForRow(*picker, row, component);
    }
};

TEST_F(MonthYearPickerTest, yearsAreCountedInTheCurrentCalendarFromTheClock) {
    EXPECT_EQ(nfb::relativeYear(0), 2024);
    EXPECT_EQ(nfb::relativeYear(-50), 1974);
    EXPECT_EQ(nfb::relativeYear(50), 2074);
    EXPECT_EQ(nfb::nkYear(pf::Date(0)), 1970);
    pf::Clock::useVirtualTime(kLeapDay2024);
    EXPECT_EQ(nfb::relativeYear(-1), 2023) << "29 February moves to 28 February";
    EXPECT_EQ(nfb::relativeYear(1), 2025);
    // Late on 31 December in UTC is already the new year two hours east.
    pf::Clock::useVirtualTime(1735682400.0);  // 2024-12-31T22:00:00Z
    EXPECT_EQ(nfb::relativeYear(0), 2024);
    // Athens is at UTC+2 in winter, so 22:00 UTC is 00:00 on 1 January 2025 there, and the same
    // instant counts as the next year.
    pf::TimeZone::setCurrent(pf::TimeZone("Europe/Athens"));
    EXPECT_EQ(nfb::relativeYear(0), 2025);
}

TEST_F(MonthYearPickerTest, aNewPickerListsFiftyYearsEitherSideAndShowsTheCurrentMonth) {
    auto picker = NFBMonthYearPickerView::make();
    EXPECT_EQ(picker->mode, NFBMonthYearMode::yearMonth);
    EXPECT_EQ(picker->minYear, 1974);
    EXPECT_EQ(picker->maxYear, 2074);
    ASSERT_TRUE(picker->years);
    ASSERT_EQ(picker->years->size(), 101u);
    EXPECT_EQ(picker->years->front(), 1974);
    EXPECT_EQ(picker->years->back(), 2074);
    EXPECT_EQ(picker->dataSource().get(), picker.get());
    EXPECT_EQ(picker->delegate().get(), picker.get());

    EXPECT_EQ(picker->numberOfComponents(), 2);
    EXPECT_EQ(picker->numberOfRowsInComponent(0), 1000);
    EXPECT_EQ(picker->numberOfRowsInComponent(1), 101);
    EXPECT_EQ(picker->numberOfRowsInComponent(2), 0);
    EXPECT_EQ(picker->selectedRowInComponent(0), 4) << "May, among the first twelve rows";
    EXPECT_EQ(picker->selectedRowInComponent(1), 0) << "the first year";
    // The wheel rests on May while month() and year() are still 0: they stay unset until a choice
    // or an assignment.
    EXPECT_EQ(picker->month(), 0);
    EXPECT_EQ(picker->year(), 0);
}

TEST_F(MonthYearPickerTest, wheelsShowCapitalisedMonthNamesInTurnAndPlainYears) {
    auto picker = NFBMonthYearPickerView::make();
    // Month names go by row modulo 12: 124 % 12 = 4 gives May and 999 % 12 = 3 gives April. Years
    // are 1974 plus the row, so row 26 gives 2000. Row 101 is one past the last year and component
    // 2 does not exist, so neither has a title.
    const std::vector<std::tuple<long, long, std::optional<std::string>>> cases = {
        {0, 0, "January"},      {11, 0, "December"},  {12, 0, "January"}, {124, 0, "May"},
        {999, 0, "April"},      {0, 1, "1974"},       {26, 1, "2000"},    {100, 1, "2074"},
        {101, 1, std::nullopt}, {0, 2, std::nullopt},
    };
    for (const auto& [row, component, expected] : cases) {
        EXPECT_EQ(title(picker, row, component), expected) << "row " << row << " component " << component;
    }

    pf::Locale::setCurrent(pf::Locale("fr_FR"));
    auto french = NFBMonthYearPickerView::make();
    EXPECT_EQ(title(french, 0, 0), "Janvier");
    EXPECT_EQ(title(french, 7, 0), "Août");
    EXPECT_EQ(title(picker, 0, 0), "January") << "names are built once";
    // Years never take grouping separators.
    EXPECT_EQ(title(french, 50, 1), "2024");
}

TEST_F(MonthYearPickerTest, aChoiceReportsTheMonthAndYearThenSettlesTheMonthWheelTenTurnsIn) {
    struct Choice {
        long monthRow;
        long yearRow;
        int month;
        int year;
    };
    // Wheel rows followed by the date they stand for: month row 125 is 125 % 12 = 5, so June, and
    // year row 26 is 1974 + 26 = 2000.
    const Choice choices[] = {
        {0, 0, 1, 1974}, {11, 100, 12, 2074}, {12, 50, 1, 2024}, {125, 26, 6, 2000}, {999, 1, 4, 1975},
    };
    auto picker = shownPicker();
    std::vector<std::pair<int, int>> reported;
    std::vector<std::pair<int, int>> seenInside;
    picker->onDateSelected = [&](int month, int year) {
        reported.emplace_back(month, year);
        seenInside.emplace_back(picker->month(), picker->year());
    };
    std::pair<int, int> previous{0, 0};
    for (const auto& c : choices) {
        SCOPED_TRACE("month row " + std::to_string(c.monthRow));
        // Moving the year wheel in code reports nothing; the count of reports at the end confirms
        // that just the simulated month choices did.
        picker->selectRow(c.yearRow, 1, false);
        pf::test::simulateUserSelect(picker, c.monthRow, 0);
        ASSERT_FALSE(reported.empty());
        EXPECT_EQ(reported.back(), std::make_pair(c.month, c.year));
        EXPECT_EQ(seenInside.back(), previous) << "the closure runs before month and year change";
        EXPECT_EQ(picker->month(), c.month);
        EXPECT_EQ(picker->year(), c.year);
        // Row 120 is January after ten turns of twelve, so June settles on 6 - 1 + 120 = 125. The
        // wheel then has rows to turn to in both directions.
        EXPECT_EQ(picker->selectedRowInComponent(0), c.month - 1 + 120);
        EXPECT_EQ(picker->selectedRowInComponent(1), c.yearRow);
        EXPECT_EQ(title(picker, picker->selectedRowInComponent(0), 0), title(picker, c.monthRow, 0))
            << "the same name after the settle";
        previous = {c.month, c.year};
    }
    EXPECT_EQ(reported.size(), std::size(choices));
}

TEST_F(MonthYearPickerTest, assigningMonthAndYearMovesTheWheels) {
    auto picker = NFBMonthYearPickerView::make();
    picker->setMonth(3);
    picker->setYear(2000);
    // March is 3 - 1 + 120 = 122, and the year 2000 is 2000 - 1974 = 26.
    EXPECT_EQ(picker->selectedRowInComponent(0), 122);
    EXPECT_EQ(picker->selectedRowInComponent(1), 26);
    // A year without a row is kept but leaves the wheel where it was.
    picker->setYear(1900);
    EXPECT_EQ(picker->year(), 1900);
    EXPECT_EQ(picker->selectedRowInComponent(1), 26);
    picker->setYear(2075);
    EXPECT_EQ(picker->selectedRowInComponent(1), 26);
}

TEST_F(MonthYearPickerTest, yearOnlyModeShowsOneWheelOfYearsAndReportsMonthZero) {
    auto picker = shownPicker();
    picker->setMonth(7);
    picker->mode = NFBMonthYearMode::year;
    // The new mode has one wheel instead of two, so the wheels are reloaded before they are read.
    // The years move from component 1 to component 0.
    picker->reloadAllComponents();
    EXPECT_EQ(picker->numberOfComponents(), 1);
    EXPECT_EQ(picker->numberOfRowsInComponent(0), 101);
    EXPECT_EQ(picker->numberOfRowsInComponent(1), 0);
    EXPECT_EQ(title(picker, 10, 0), "1984");
    EXPECT_EQ(title(picker, 0, 1), std::nullopt);

    std::vector<std::pair<int, int>> reported;
    picker->onDateSelected = [&](int month, int year) { reported.emplace_back(month, year); };
    pf::test::simulateUserSelect(picker, 10, 0);
    // Month 7 was assigned earlier, but a choice in this mode reports month 0 and overwrites it.
    EXPECT_EQ(reported, (std::vector<std::pair<int, int>>{{0, 1984}}));
    EXPECT_EQ(picker->month(), 0);
    EXPECT_EQ(picker->year(), 1984);
    EXPECT_EQ(picker->selectedRowInComponent(0), 10) << "no month wheel to move";
    picker->setYear(2024);
    EXPECT_EQ(picker->selectedRowInComponent(0), 50);
}

TEST_F(MonthYearPickerTest, theYearListIsBuiltOnce) {
    auto picker = NFBMonthYearPickerView::make();
    // New limits alone do not rebuild the list, which still holds 1974 to 2074.
    picker->minYear = 2000;
    picker->maxYear = 2001;
    EXPECT_EQ(picker->years->size(), 101u);
    EXPECT_EQ(picker->numberOfRowsInComponent(1), 101);
    // This is in 2044, when a newly made list would start at 1994.
    pf::Clock::useVirtualTime(kMay2024 + 20 * 366 * 86400.0);
    EXPECT_EQ(picker->years->front(), 1974) << "the clock moving changes nothing either";

    // minYear is still 2000, so the range now runs backwards and commonSetup throws.
    picker->maxYear = 1999;
    EXPECT_THROW(picker->commonSetup(), pf::ProgrammingError);
}

TEST_F(MonthYearPickerTest, theScreenStartsOnItsValueAndHandsOnEachChoice) {
    std::vector<std::pair<int, int>> edits;
    auto screen = NFBMonthYearPickerViewController::controller(
        {3, 2030}, [&](int month, int year) { edits.emplace_back(month, year); });
    auto typed = std::dynamic_pointer_cast<NFBMonthYearPickerViewController>(screen);
    ASSERT_TRUE(typed);
    EXPECT_EQ(typed->currentValue, std::make_pair(3, 2030));
    EXPECT_FALSE(typed->datePicker) << "made when the view loads";

    // Asking for the view loads it, and the picker is made during that load.
    auto view = screen->view();
    view->setFrame(pf::Rect{0, 0, 320, 480});
    window->addSubview(view);
    view->layoutIfNeeded();
    auto picker = typed->datePicker;
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->superview(), view);
    EXPECT_EQ(picker->frame(), view->bounds());
    // The wheels' dark texts need a light screen behind them (a plain view would be clear).
    EXPECT_EQ(view->backgroundColor(), pf::UIColor::white());
    EXPECT_EQ(picker->month(), 3);
    EXPECT_EQ(picker->year(), 2030);
    EXPECT_EQ(picker->selectedRowInComponent(0), 122);
    EXPECT_EQ(picker->selectedRowInComponent(1), 56);
    EXPECT_TRUE(edits.empty()) << "the starting value is not reported";

    // Year row 1 gives 1975 while the month wheel stays on March; month row 7 then gives August
    // with 1975 kept. A choice on either wheel reports the full pair.
    pf::test::simulateUserSelect(picker, 1, 1);
    pf::test::simulateUserSelect(picker, 7, 0);
    EXPECT_EQ(edits, (std::vector<std::pair<int, int>>{{3, 1975}, {8, 1975}}));
}

TEST_F(MonthYearPickerTest, aScreenLoadedWithoutAStartingValueIsAProgrammingError) {
    auto screen = pf::UIViewController::make<NFBMonthYearPickerViewController>();
    // Making the screen without a value does not throw; loading its view does.
    EXPECT_THROW(screen->view(), pf::ProgrammingError);
}

}  // namespace
