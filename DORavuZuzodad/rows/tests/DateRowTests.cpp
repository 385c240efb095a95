/*
 * Checks how a date row and its cell work together, from set-up through opening and picking to
 * validation. Most tests make a row, put it on the fixture's screen with showRows, tap it by index
 * and then compare three things: the row's date, the cell's visible text and the values the row's
 * callback collected. A pick travels from the picker through the cell to the row, and the new
 * title comes back to the label. Time comes from the test clock, so a moment read before a tap can
 * be compared for equality. The last tests work on the validation rule and on a cell that belongs
 * to no screen.
 */
#include <gtest/gtest.h>

#include <limits>

#include "DORavuZuzodad/form/NFBValidationRow.hpp"
#include "DORavuZuzodad/rows/NFBDateCell.hpp"
#include "DORavuZuzodad/rows/NFBDateRow.hpp"
#include "DORavuZuzodad/rows/NFBPickerCellNibs.hpp"
#include "DORavuZuzodad/rows/tests/PickerRowTestSupport.hpp"
#include "platform/testkit/CaptureSinks.hpp"
#include "platform/testkit/ui/ControlDrivers.hpp"

namespace nfbtest {
namespace {

// 2021-03-04T10:00:00Z.
const pf::Date kMarch4{1614852000.0};
// 2021-06-15T12:00:00Z.
const pf::Date kJune15{1623758400.0};

// A date cell that counts its picker hooks.
struct CountingDateCell : NFBDateCell {
    using NFBDateCell::NFBDateCell;
    int shows = 0;
    int hides = 0;
    // Counts the call and then runs the base hook, so the cell still shows and hides its picker
    // like the real one while the tests count.
    void pickerWillShow() override {
        ++shows;
        NFBDateCell::pickerWillShow();
    }
    void pickerWillHide() override {
        ++hides;
        NFBDateCell::pickerWillHide();
    }
};

// Adds date rows and a record of what they report to the shared picker fixture. GoogleTest makes a
// new fixture for each test, so reports start empty per test but pile up across the cases looped
// over inside one.
class DateRowTest : public PickerRowTest {
protected:
    std::vector<std::any> reports;

    // The callback captures the fixture, so a row may report only while its test is running. Tests
    // that need bounds, a start date or a style set them on the returned row before showRows,
    // because the cell's set-up carries them to the picker and the title.
    std::shared_ptr<NFBDateRow> dateRow(std::optional<pf::Date> date) {
        return std::make_shared<NFBDateRow>(date, std::nullopt, std::nullopt, "Pick a day", "Birthday",
                                            [this](const std::any& value) { reports.push_back(value); });
    }
    // Throws std::bad_any_cast if a report holds anything but a pf::Date, so reading the dates
    // also checks the reported type.
    std::vector<pf::Date> reportedDates() {
        std::vector<pf::Date> dates;
        for (const auto& value : reports) {
            dates.push_back(std::any_cast<pf::Date>(value));
        }
        return dates;
    }
    // The cell refers to its picker weakly; the lock gives an owning pointer, which is null once
    // the picker is gone.
    static std::shared_ptr<pf::UIDatePicker> picker(NFBDateCell& cell) { return cell.datePickerView.lock(); }
};

TEST_F(DateRowTest, aRowWithoutDateShowsItsPlaceholderAndOpeningTakesTheMomentOfTheSetUp) {
    auto row = dateRow(std::nullopt);
    showRows({row});
    auto dateCell = cell<NFBDateCell>(0);
    ASSERT_TRUE(dateCell);
    EXPECT_EQ(titleText(*dateCell), "Pick a day");
    EXPECT_EQ(dateCell->nkTitleLabel->textColor(), row->theme->placeholderColor);
    EXPECT_FALSE(row->title);
    EXPECT_FALSE(row->date);
    EXPECT_TRUE(picker(*dateCell)->isHidden()) << "a freshly set-up cell shows no picker";
    EXPECT_EQ(picker(*dateCell)->datePickerMode(), pf::UIDatePicker::Mode::date);
    // Read before the clock moves on, so it equals the moment at which showRows set the cell up.
    const pf::Date setUpAt = pf::Date::now();
    const pf::CGFloat closed = height(0);

    // Separates set-up from opening by 90 seconds. A picker that took the current time when tapped
    // would fail the comparison with setUpAt below.
    clock.advance(90);
    tap(0);
    EXPECT_TRUE(dateCell->lastKnownEditingStatus);
    EXPECT_FALSE(picker(*dateCell)->isHidden());
    EXPECT_GT(height(0), closed + 200) << "the row grows by the picker";
    EXPECT_EQ(row->date, setUpAt) << "the picker starts where the set-up put it";
    EXPECT_EQ(reportedDates(), std::vector<pf::Date>{setUpAt});
    EXPECT_EQ(row->title, "January 1, 2021");
    EXPECT_EQ(titleText(*dateCell), "January 1, 2021");
    EXPECT_EQ(screen->state(), NFBStateMode::editMode());
    EXPECT_TRUE(screen->dataHasChanged());
}

// The empty row has no date, so it opens on its start date of June 15; the dated row opens on its
// own March 4, which lies between its bounds of March 3 and June 15.
TEST_F(DateRowTest, theStartDateOrTheRowsDateIsWhereThePickerOpensWithinTheBounds) {
    auto empty = dateRow(std::nullopt);
    empty->defaultDateToStart = kJune15;
    auto dated = dateRow(kMarch4);
    dated->minimumDate = kMarch4.addingTimeInterval(-86400);
    dated->maximumDate = kJune15;
    showRows({empty, dated});
    auto second = cell<NFBDateCell>(1);
    EXPECT_EQ(picker(*second)->minimumDate(), dated->minimumDate);
    EXPECT_EQ(picker(*second)->maximumDate(), kJune15);
    EXPECT_EQ(titleText(*second), "March 4, 2021");

    tap(0);
    EXPECT_EQ(empty->date, kJune15);
    tap(1);
    EXPECT_EQ(picker(*second)->date(), kMarch4);
    EXPECT_EQ(reportedDates(), (std::vector<pf::Date>{kJune15, kMarch4})) << "opening reports the date again";
    EXPECT_FALSE(cell<NFBDateCell>(0)->lastKnownEditingStatus) << "opening one row closes the other";
}

TEST_F(DateRowTest, eachPickReportsTheDateRetitlesTheRowAndMarksTheFormChanged) {
    auto row = dateRow(kMarch4);
    showRows({row});
    tap(0);
    // Opening has already reported March 4 and marked the form as changed. Both are reset so that
    // the checks below see only the effects of the pick.
    reports.clear();
    screen->setDataHasChanged(false);

    auto dateCell = cell<NFBDateCell>(0);
    ASSERT_TRUE(pf::test::pickDate(picker(*dateCell), kJune15));
    // The month wheel, then the day wheel: each rest writes the row. The time of day stays
    // the row's.
    const pf::Date june4 = pf::test::dayAtTimeOf(kJune15.addingTimeInterval(-11 * 86400.0), kMarch4);
    // Going from March 4 to June 15 passes through June 4, because the month wheel comes to rest
    // before the day wheel moves. June 15 less 11 days gives that June 4, and both expected dates
    // take 10:00 from kMarch4 instead of 12:00 from kJune15.
    const pf::Date june15 = pf::test::dayAtTimeOf(kJune15, kMarch4);
    EXPECT_EQ(row->date, june15);
    EXPECT_EQ(reportedDates(), (std::vector<pf::Date>{june4, june15}));
    EXPECT_EQ(row->title, "June 15, 2021");
    EXPECT_TRUE(screen->dataHasChanged());
}

// Dates filled in from stored values may be NaN: the row shows and picks without them (a NaN
// date shows the placeholder, a NaN bound lifts the bound, a NaN start date starts at the
// moment of the set-up), says so on one error line however often its cell is set up, and
// opening it picks a real date.
TEST_F(DateRowTest, aNaNDateBoundOrStartIsLeftOutAndSaidOnceOnAnErrorLine) {
    const pf::Date nan{std::numeric_limits<double>::quiet_NaN()};
    const pf::Date dayBefore = kMarch4.addingTimeInterval(-86400);
    const struct {
        std::optional<pf::Date> date, minimum, maximum, start;
        const char* leftOut;
        const char* title;
        std::optional<pf::Date> pickerMinimum, pickerMaximum;
    } cases[] = {
        {nan, std::nullopt, std::nullopt, kJune15, "date", "Pick a day", std::nullopt, std::nullopt},
        {kMarch4, nan, kJune15, std::nullopt, "minimumDate", "March 4, 2021", std::nullopt, kJune15},
        {kMarch4, dayBefore, nan, std::nullopt, "maximumDate", "March 4, 2021", dayBefore, std::nullopt},
        {std::nullopt, std::nullopt, std::nullopt, nan, "defaultDateToStart", "Pick a day", std::nullopt,
         std::nullopt},
        {nan, nan, nan, nan, "date, minimumDate, maximumDate, defaultDateToStart", "Pick a day", std::nullopt,
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.leftOut);
        auto row = dateRow(c.date);
        row->minimumDate = c.minimum;
        row->maximumDate = c.maximum;
        row->defaultDateToStart = c.start;
        // Capturing starts before the row is shown, so the line written during the first set-up is
        // counted.
        pf::test::LogCapture logs;
        showRows({row});
        // Reloading and laying out sets the cell up a second time; the count below must still be
        // one line.
        screen->tableView()->reloadData();
        screen->tableView()->layoutIfNeeded();
        auto dateCell = cell<NFBDateCell>(0);
        EXPECT_EQ(titleText(*dateCell), c.title);
        EXPECT_EQ(picker(*dateCell)->minimumDate(), c.pickerMinimum);
        EXPECT_EQ(picker(*dateCell)->maximumDate(), c.pickerMaximum);
        // Stops the test here if the count is wrong, since the next checks index the first entry.
        ASSERT_EQ(logs.entries().size(), 1u);
        EXPECT_EQ(logs.entries()[0].level, pf::LogLevel::Error);
        EXPECT_TRUE(logs.contains(
            std::string("NFBDateRow: a date that is NaN cannot be used; shown without its ") + c.leftOut))
            << logs.messages()[0];

        // The clock is not advanced in this test, so this still equals the set-up moment although
        // it is read later.
        const pf::Date setUpAt = pf::Date::now();
        tap(0);
        // A usable date wins, then a usable start date, then the set-up moment. NaN compares
        // unequal to everything and an empty optional is unequal to a date, so both fall through:
        // the first case gives June 15, the second and third March 4, the last two setUpAt.
        const pf::Date opensAt = c.date == kMarch4 ? kMarch4 : c.start == kJune15 ? kJune15 : setUpAt;
        EXPECT_EQ(row->date, opensAt);
        // Only the last report belongs to this case, because reports keeps those of the earlier
        // cases.
        EXPECT_EQ(reportedDates().back(), opensAt);
        EXPECT_EQ(titleText(*dateCell),
                  pf::DateFormatter(pf::DateFormatter::Style::Long, pf::DateFormatter::Style::None)
                      .string(opensAt));
        EXPECT_EQ(logs.entries().size(), 1u) << "said once";
    }
}

// kMarch4 carries a time of 10:00, so a formatter that included the time would show it in these
// texts.
TEST_F(DateRowTest, theTitleFollowsTheDateStyleAndNeverShowsATime) {
    const struct {
        pf::DateFormatter::Style style;
        const char* text;
    } cases[] = {
        {pf::DateFormatter::Style::Short, "3/4/21"},
        {pf::DateFormatter::Style::Medium, "Mar 4, 2021"},
        {pf::DateFormatter::Style::Long, "March 4, 2021"},
        {pf::DateFormatter::Style::Full, "Thursday, March 4, 2021"},
    };
    for (const auto& c : cases) {
        auto row = dateRow(kMarch4);
        row->dateStyle = c.style;
        showRows({row});
        EXPECT_EQ(row->title, c.text);
        EXPECT_EQ(titleText(*cell<NFBDateCell>(0)), c.text);
    }
}

TEST_F(DateRowTest, onlyARealChangeOfEditStateRunsTheHooksAndTouchesTheTable) {
    // Must come before the row is made, because making a row registers the standard nib for its
    // cell, and this test needs its own registration to stay in force.
    pf::UINib::registerNib(nfb::kNFBDateCellNibName, [](const std::shared_ptr<pf::UIResponder>&) {
        auto cell = pf::UIView::make<CountingDateCell>();
        auto datePicker = pf::UIView::make<pf::UIDatePicker>();
        // The cell holds the picker only weakly, so the content view has to own it; otherwise it
        // would be gone when this function returns.
        cell->contentView()->addSubview(datePicker);
        cell->datePickerView = datePicker;
        return std::vector<std::shared_ptr<pf::UIView>>{cell};
    });
    auto row = dateRow(kMarch4);
    showRows({row});
    auto counting = cell<CountingDateCell>(0);
    ASSERT_TRUE(counting) << "the host's nib wins";
    auto table = screen->tableView();
    EXPECT_EQ(counting->shows + counting->hides, 0) << "the set-up closes a closed cell";

    // Showing the rows may already have updated the table, so the checks count from here: one
    // update for opening, none for the repeat, one for closing.
    const int updates = table->endUpdatesCount();
    counting->setEditMode(true, true);
    EXPECT_EQ(counting->shows, 1);
    EXPECT_EQ(table->endUpdatesCount(), updates + 1);

    counting->setEditMode(true, true);
    EXPECT_EQ(counting->shows, 1) << "the same state again calls no hook";
    EXPECT_EQ(table->endUpdatesCount(), updates + 1) << "and leaves the table alone";
    EXPECT_FALSE(picker(*counting)->isHidden());

    counting->setEditMode(false, true);
    EXPECT_EQ(counting->hides, 1);
    EXPECT_TRUE(picker(*counting)->isHidden());
    EXPECT_EQ(table->endUpdatesCount(), updates + 2);
}

TEST_F(DateRowTest, openingARowLowInTheFormScrollsItIntoViewAndClosingDoesNot) {
    std::vector<std::shared_ptr<NFBRow>> rows;
    for (int i = 0; i < 8; ++i) {
        rows.push_back(dateRow(kMarch4));
    }
    showRows(rows);
    auto table = screen->tableView();
    const long last = 7;
    ASSERT_TRUE(cell<NFBDateCell>(last));
    tap(last);
    // Read after the tap, so the rectangle includes the height of the open picker. Half a point of
    // slack allows for rounding in the layout.
    const pf::Rect rowRect = table->rectForRow(pf::IndexPath::forRow(last, 0));
    EXPECT_GE(table->contentOffset().y + table->bounds().size.height, rowRect.maxY() - 0.5)
        << "the opened row is fully shown";
    const pf::Point opened = table->contentOffset();
    tap(last);
    EXPECT_FALSE(cell<NFBDateCell>(last)->lastKnownEditingStatus);
    // The shorter content may pull the offset up, so only a move further down counts as a failure.
    EXPECT_LE(table->contentOffset().y, opened.y) << "closing scrolls nothing down";
}

// The 30 rows carry consecutive days, March 4 to April 2, so each title is different and a cell
// still showing its former row's text is noticed.
TEST_F(DateRowTest, aCellReusedWhileOpenComesBackClosedForItsNewRow) {
    std::vector<std::shared_ptr<NFBRow>> rows;
    for (int i = 0; i < 30; ++i) {
        rows.push_back(dateRow(kMarch4.addingTimeInterval(86400.0 * i)));
    }
    showRows(rows);
    tap(0);
    auto opened = cell<NFBDateCell>(0);
    ASSERT_TRUE(opened->lastKnownEditingStatus);
    auto table = screen->tableView();
    pf::test::setViewport(*table, 1000);
    // Content height less visible height is the offset at which the last rows are on screen, far
    // from the opened first row.
    pf::test::setViewport(*table, table->contentSize().height - table->bounds().size.height);
    for (const auto& visible : table->visibleCells()) {
        auto dateCell = std::dynamic_pointer_cast<NFBDateCell>(visible);
        ASSERT_TRUE(dateCell);
        EXPECT_FALSE(dateCell->lastKnownEditingStatus);
        EXPECT_TRUE(picker(*dateCell)->isHidden());
        auto index = table->indexPath(*dateCell);
        ASSERT_TRUE(index);
        // Looks the row up by the cell's current index path, which ties the visible text to the
        // row the cell now serves.
        EXPECT_EQ(titleText(*dateCell),
                  std::static_pointer_cast<NFBDateRow>(rows[static_cast<std::size_t>(index->row)])->title);
    }
}

// The result is read only after checkValidation has run again, so each change is followed by a new
// call. The last step clears the title, which shows that a date alone satisfies the rule.
TEST_F(DateRowTest, theNotEmptyRuleAsksForADateNotATitle) {
    auto row = dateRow(std::nullopt);
    row->validation = std::vector{NFBValidationRow::isNotEmpty()};
    row->checkValidation();
    EXPECT_TRUE(row->currentErrorMessage);
    row->title = "typed text";
    row->checkValidation();
    EXPECT_TRUE(row->currentErrorMessage) << "a title is not a date";
    row->date = kMarch4;
    row->title.reset();
    row->checkValidation();
    EXPECT_FALSE(row->currentErrorMessage);
}

TEST_F(DateRowTest, aCellWithoutControllerOpensWithoutATableAndTheBasePickerMustBeSubclassed) {
    auto row = dateRow(kMarch4);
    // Needs the row above to exist first, since making it is what registers the nib looked up
    // here.
    auto views = DORavuZuzodadNib(nfb::kNFBDateCellNibName).instantiate();
    auto loose = std::dynamic_pointer_cast<NFBDateCell>(views.front());
    ASSERT_TRUE(loose) << "making the row registered its cell's nib";
    loose->currentAssociatedRow = row;
    // With no controller there is no table to update, yet opening must still show the picker and
    // report the row's date once.
    loose->setEditMode(true, false);
    EXPECT_FALSE(picker(*loose)->isHidden());
    EXPECT_EQ(reportedDates().size(), 1u);

    NFBPickerViewCell base;
    EXPECT_THROW(base.pickerView(), pf::ProgrammingError);
}

}  // namespace
}  // namespace nfbtest
