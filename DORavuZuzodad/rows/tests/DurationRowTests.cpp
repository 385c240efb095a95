/*
 * Checks a row that holds a duration in seconds and edits it on three wheels for hours, minutes
 * and seconds. A test builds a row with durationRow, has showRows set up its cell, opens the
 * wheels with a tap and turns them through the driver from wheelsOf. What counts afterwards is the
 * row's duration, its title and the values its callback put into reports. The last tests use hour
 * limits, durations and wheel texts that cannot be taken as they are, and expect a bounded or
 * zeroed result with a row that still works.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "DORavuZuzodad/rows/NFBDurationCell.hpp"
#include "DORavuZuzodad/rows/NFBDurationRow.hpp"
#include "DORavuZuzodad/rows/SuiteUntil.hpp"
#include "DORavuZuzodad/rows/tests/PickerRowTestSupport.hpp"
#include "NKExtensions/core/NumberHelpers.hpp"
#include "platform/testkit/CaptureSinks.hpp"
#include "platform/values/TextNumbers.hpp"

namespace nfbtest {
namespace {

using UnitsStyle = pf::DurationFormatter::UnitsStyle;

class DurationRowTest : public PickerRowTest {
protected:
    std::vector<double> reports;

    // The callback writes into the fixture, so the values of all rows made in one test land in the
    // same vector in call order; loops that check reports clear it first. The any_cast throws if
    // the row reports anything but a double, which pins the reported type as well.
    std::shared_ptr<NFBDurationRow> durationRow(double seconds) {
        return std::make_shared<NFBDurationRow>(seconds, "unused", "Time", [this](const std::any& v) {
            reports.push_back(std::any_cast<double>(v));
        });
    }
    // The cell is looked up at each call, so call this again after a new showRows instead of
    // keeping an older driver.
    Wheels wheelsOf(long row) { return Wheels{cell<NFBDurationCell>(row)->overlayPickerView}; }
};

TEST_F(DurationRowTest, theTitleIsTheFormattersTextInTheRowsStyle) {
    // 3725 is 1 x 3600 + 2 x 60 + 5. 360000 s are 100 hours, and as 100 = 4 x 24 + 4 the title
    // moves on to days. Units that are zero are left out, yet a duration of 0 still gives "0s" and
    // not an empty text.
    const struct {
        double seconds;
        UnitsStyle style;
        const char* title;
    } cases[] = {
        {0, UnitsStyle::Abbreviated, "0s"},
        {3725, UnitsStyle::Abbreviated, "1h 2m 5s"},
        {9015, UnitsStyle::Abbreviated, "2h 30m 15s"},
        {360000, UnitsStyle::Abbreviated, "4d 4h"},
        {3725, UnitsStyle::Full, "1 hour, 2 minutes, 5 seconds"},
        {3725, UnitsStyle::Short, "1 hr, 2 min, 5 sec"},
        {3725, UnitsStyle::Positional, "1:02:05"},
    };
    for (const auto& c : cases) {
        auto row = durationRow(c.seconds);
        // The style must be set before showRows, because the title is made while the cell is set
        // up.
        row->titleFormaterStyle = c.style;
        EXPECT_FALSE(row->title) << "no title before the cell's set-up";
        showRows({row});
        EXPECT_EQ(row->title, c.title) << c.seconds;
        EXPECT_EQ(titleText(*cell<NFBDurationCell>(0)), c.title) << c.seconds;
    }
}

TEST_F(DurationRowTest, aCustomFormatterGivesTheTitleWhateverTheDuration) {
    auto row = durationRow(3725);
    // The formatter ignores its argument, so this text cannot come from the usual path, which
    // would give "1h 2m 5s".
    row->customFormatter = [](double) { return std::string("a while"); };
    showRows({row});
    EXPECT_EQ(row->title, "a while");
}

TEST_F(DurationRowTest, theWheelsStartOnTheDurationsParts) {
    const struct {
        double seconds;
        std::vector<std::string> ids;
    } cases[] = {
        {0, {"0", "0", "0"}},
        {3725, {"1", "2", "5"}},
        {90.7, {"0", "1", "30"}},   // the fraction is dropped on the wheels
        {360000, {"0", "0", "0"}},  // 100 hours are past the hours wheel
    };
    for (const auto& c : cases) {
        auto row = durationRow(c.seconds);
        showRows({row});
        EXPECT_EQ(wheelsOf(0).selectedIds(), c.ids) << c.seconds;
    }
    // timeComponent gives the parts without regard to the wheels: 360000 / 3600 = 100 stays "100"
    // here, while the wheel in the loop above has no such entry and falls back to "0".
    EXPECT_EQ(durationRow(3725)->timeComponent(), (std::vector<std::string>{"1", "2", "5"}));
    EXPECT_EQ(durationRow(360000)->timeComponent(), (std::vector<std::string>{"100", "0", "0"}));
}

TEST_F(DurationRowTest, theWheelsCountHoursMinutesAndSecondsWithTheirUnits) {
    auto row = durationRow(3725);
    auto columns = row->pickerModel();
    ASSERT_EQ(columns.size(), 3u);
    // Without a mode of its own a row offers hours 0 to 99. Only minutes and seconds run round
    // from 59 to 0; the hours wheel has two ends.
    const std::size_t sizes[] = {100, 60, 60};
    const bool wraps[] = {false, true, true};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(columns[i]->rows->size(), sizes[i]);
        EXPECT_EQ(columns[i]->infinite, wraps[i]);
        EXPECT_EQ(columns[i]->width, 95);
    }
    EXPECT_EQ(columns[0]->rows->back()->id, "99");
    // The mode is read when pickerModel is called, so a change shows in the next model. The
    // columns fetched above stay as they were and serve the label checks below.
    row->mode = DurationMode::hourMinuteSecond(24);
    EXPECT_EQ(row->pickerModel()[0]->rows->size(), 24u);

    // Only the hours label has a singular, used for exactly 1; 0 counts as plural. The minute and
    // second labels are the same for every entry tried.
    const struct {
        std::size_t column;
        const char* entry;
        const char* label;
    } labels[] = {{0, "1", "hour"}, {0, "5", "hours"}, {0, "0", "hours"}, {1, "1", "min"},
                  {1, "30", "min"}, {2, "1", "s"},     {2, "45", "s"}};
    for (const auto& l : labels) {
        const auto& column = columns[l.column];
        EXPECT_EQ(column->labelClosure(column->getObject(l.entry)), l.label) << l.column << " " << l.entry;
    }
}

TEST_F(DurationRowTest, openingShowsTheWheelsWithTheUnitsOfTheSelection) {
    auto row = durationRow(3725);
    showRows({row});
    auto durationCell = cell<NFBDurationCell>(0);
    EXPECT_TRUE(durationCell->pickerViewPlaceholder.lock()->isHidden());
    tap(0);
    EXPECT_FALSE(durationCell->pickerViewPlaceholder.lock()->isHidden());
    // 3725 s start the hours wheel on 1, hence "hour". The turn to 2 must change the label at
    // once, without another set-up of the cell.
    EXPECT_EQ(wheelsOf(0).fixedLabels(), (std::vector<std::string>{"hour", "min", "s"}));
    ASSERT_TRUE(wheelsOf(0).turn(0, "2"));
    EXPECT_EQ(wheelsOf(0).fixedLabels(), (std::vector<std::string>{"hours", "min", "s"}));
}

TEST_F(DurationRowTest, eachWheelTurnStoresReportsAndRetitles) {
    auto row = durationRow(0);
    showRows({row});
    tap(0);
    auto wheels = wheelsOf(0);
    ASSERT_TRUE(wheels.turn(0, "2"));
    ASSERT_TRUE(wheels.turn(1, "30"));
    ASSERT_TRUE(wheels.turn(2, "15"));
    EXPECT_EQ(row->duration, 9015);
    // Each turn reports the whole duration and not the part that changed: 2 x 3600 = 7200, then +
    // 30 x 60 = 9000, then + 15 = 9015.
    EXPECT_EQ(reports, (std::vector<double>{7200, 9000, 9015}));
    EXPECT_EQ(row->title, "2h 30m 15s");
    EXPECT_EQ(titleText(*cell<NFBDurationCell>(0)), "2h 30m 15s");
    EXPECT_TRUE(screen->dataHasChanged());
}

TEST_F(DurationRowTest, aTurnStoresWhatTheWheelsShowReplacingOffGridParts) {
    auto fractional = durationRow(90.7);
    auto tooLong = durationRow(360000);
    showRows({fractional, tooLong});
    tap(0);
    // The wheels stand on 0, 1 and 30. The turn adds up all three again, 0 + 60 + 31 = 91, so the
    // 0.7 s that no wheel could show are gone.
    ASSERT_TRUE(wheelsOf(0).turn(2, "31"));
    EXPECT_EQ(fractional->duration, 91) << "whole seconds from then on";
    tap(1);
    // Again the sum comes from the wheels alone: 0 x 3600 + 5 x 60 + 0 = 300. The 100 hours do not
    // survive, as they were never on the wheel.
    ASSERT_TRUE(wheelsOf(1).turn(1, "5"));
    EXPECT_EQ(tooLong->duration, 300) << "the hours wheel showed 0";
}

// With no hours to offer, the hours wheel still shows hour 0: the minutes and seconds keep
// their places and are never read as hours.
TEST_F(DurationRowTest, aModeOfNoHoursKeepsEachWheelInItsPlace) {
    for (std::int64_t hours : {0, -3}) {
        auto row = durationRow(0);
        row->mode = DurationMode::hourMinuteSecond(hours);
        showRows({row});
        tap(0);
        auto wheels = wheelsOf(0);
        EXPECT_EQ(wheels.selectedIds(), (std::vector<std::string>{"0", "0", "0"})) << hours;
        ASSERT_TRUE(wheels.turn(1, "2"));
        ASSERT_TRUE(wheels.turn(2, "31"));
        EXPECT_EQ(row->duration, 151) << hours << ": 2 min 31 s";
        // A turn to an entry that the wheel does not hold returns false.
        EXPECT_FALSE(wheels.turn(0, "1")) << "hour 0 is the only hour";
    }
}

// The hours wheel's entries are counted before they are made: a mode of more hours than a
// wheel may have offers the first kMaxWheelEntries hours, with an error line naming the wheel
// and the hours, and the user still turns the wheels to a duration.
TEST_F(DurationRowTest, moreHoursThanAWheelMayHaveEndTheWheelWithAnErrorLine) {
    auto whole = durationRow(0);
    whole->mode = DurationMode::hourMinuteSecond(nfb::kMaxWheelEntries);
    pf::test::LogCapture logs;
    // The limit is inclusive: exactly kMaxWheelEntries hours fit and log nothing.
    EXPECT_EQ(whole->pickerModel()[0]->rows->size(), static_cast<std::size_t>(nfb::kMaxWheelEntries));
    EXPECT_TRUE(logs.messages().empty());
    // The cases are one hour over the limit, a count far over it and the largest 64-bit value. The
    // last one could neither be built entry by entry nor take one more without overflow, so the
    // count has to be worked out first and cut afterwards.
    for (std::int64_t hours : {nfb::kMaxWheelEntries + 1, std::int64_t{1'000'000}, INT64_MAX}) {
        const std::string line = "NFBDurationRow: the hours wheel: up to " + std::to_string(hours) +
                                 " in steps of 1 makes " + std::to_string(hours) +
                                 " entries, more than 10000; it ends at 9999";
        auto row = durationRow(0);
        row->mode = DurationMode::hourMinuteSecond(hours);
        // Clearing here and checking before showRows makes the count of one line cover a single
        // pickerModel call.
        logs.clear();
        EXPECT_EQ(row->pickerModel()[0]->rows->size(), static_cast<std::size_t>(nfb::kMaxWheelEntries));
        ASSERT_EQ(logs.entries().size(), 1u) << hours;
        EXPECT_EQ(logs.entries()[0].level, pf::LogLevel::Error);
        EXPECT_NE(logs.messages()[0].find(line), std::string::npos) << logs.messages()[0];

        reports.clear();
        showRows({row});
        tap(0);
        auto wheels = wheelsOf(0);
        ASSERT_TRUE(wheels.turn(0, "9999")) << hours;
        ASSERT_TRUE(wheels.turn(1, "1")) << hours;
        // The last entry is 9999 because the wheel starts at 0. The sum is 35996400 + 60 =
        // 35996460 s.
        EXPECT_EQ(row->duration, 9999 * 3600 + 60) << hours;
        EXPECT_EQ(reports.back(), row->duration) << hours;
        EXPECT_FALSE(wheels.turn(0, "10000")) << hours;
    }
}

// A duration filled in from a stored value may have no whole counts (NaN, an infinity, more
// than 2^62 s): the wheels start at 0, the title is empty, one error line names the duration
// however often the cell is set up, and the wheels still pick a duration. 2^62 s itself is
// split as usual.
TEST_F(DurationRowTest, aDurationWithoutWholeCountsStartsTheWheelsAtZeroWithOneErrorLine) {
    // The last case is 1.5 x 2^62 below zero. It would still fit a signed 64-bit integer, so the
    // bound tested is 2^62 on the size of the number, on both sides of zero.
    const double cases[] = {std::numeric_limits<double>::quiet_NaN(), INFINITY, -INFINITY, 0x1p63,
                            -0x1p62 * 1.5};
    for (double seconds : cases) {
        SCOPED_TRACE(seconds);
        auto row = durationRow(seconds);
        pf::test::LogCapture logs;
        showRows({row});
        // The reload sets the cell up again; a row that logged at each set-up would fail the count
        // of one below.
        screen->tableView()->reloadData();
        screen->tableView()->layoutIfNeeded();
        EXPECT_EQ(wheelsOf(0).selectedIds(), (std::vector<std::string>{"0", "0", "0"}));
        EXPECT_EQ(row->timeComponent(), (std::vector<std::string>{"0", "0", "0"}));
        EXPECT_FALSE(row->title);
        ASSERT_EQ(logs.entries().size(), 1u);
        EXPECT_EQ(logs.entries()[0].level, pf::LogLevel::Error);
        EXPECT_TRUE(logs.contains("NFBDurationRow: the duration " + pf::text::shortestDouble(seconds) +
                                  " s is not finite or too large for whole counts; the wheels start at 0"))
            << logs.messages()[0];

        reports.clear();
        tap(0);
        ASSERT_TRUE(wheelsOf(0).turn(1, "2"));
        // The stored value is replaced and not added to: 0 h, 2 min and 0 s make 120, so nothing
        // of the NaN or infinity is carried on.
        EXPECT_EQ(row->duration, 120);
        EXPECT_EQ(reports, std::vector<double>{120});
        EXPECT_EQ(row->title, "2m");
        EXPECT_EQ(logs.entries().size(), 1u);
    }
    pf::test::LogCapture logs;
    // 2^62 is the largest duration that is still split, and it must do so without an error line.
    EXPECT_EQ(durationRow(0x1p62)->timeComponent()[0], std::to_string(nk::hours(0x1p62)));
    EXPECT_TRUE(logs.messages().empty());
}

TEST_F(DurationRowTest, wheelTextsThatAreNotIntegersCountZero) {
    auto row = durationRow(0);
    // A text counts only if all of it is an integer. "x" gives 0, so the sum is 3600 + 0 + 7 =
    // 3607. Below, "1.5" is not cut to 1 hour and the empty text is 0, which leaves the 2 seconds.
    row->setupDuration({"1", "x", "7"});
    EXPECT_EQ(row->duration, 3607);
    row->setupDuration({"1.5", "", "2"});
    EXPECT_EQ(row->duration, 2);
}

}  // namespace
}  // namespace nfbtest
