/*
 * Drives date rows through a real form screen: each test builds rows with dateRow(), shows them,
 * puts the screen into an editing state and opens a row, then compares the row's date, the field's
 * text and the picker. Values passed to the row's change block collect in one list, so the tests
 * can tell a write from a mere display. The screen must be in edit or creation mode before a row
 * is opened.
 */
#include <gtest/gtest.h>

#include <any>
#include <limits>

#include "DORavuZuzodad/text/NFBDateTextFieldCell.hpp"
#include "DORavuZuzodad/text/tests/TextRowsTestSupport.hpp"
#include "platform/runtime/Locale.hpp"
#include "platform/testkit/CaptureSinks.hpp"
#include "platform/testkit/ui/ControlDrivers.hpp"
#include "platform/testkit/ui/ControllerDrivers.hpp"
#include "platform/testkit/ui/TextInputDriver.hpp"
#include "platform/ui/core/SystemKeyboard.hpp"

namespace nfbtest {
namespace {

// Taken as seconds since 1970, these are 3 July and 9 March 2024 in UTC. They share the year but
// differ in month and day, so going from one to the other turns two wheels.
const pf::Date kJuly = pf::Date(1'720'000'000);
const pf::Date kMarch = pf::Date(1'710'000'000);

class DateRowTest : public TextRowsTest {
protected:
    // What the change block received, in order; an empty std::any means the date was cleared.
    std::vector<std::any> reported;

    // Fixed so that the formatted dates do not depend on the machine's locale.
    DateRowTest() { pf::Locale::setCurrent(pf::Locale("en_US")); }

    std::shared_ptr<NFBDateTextFieldRow> dateRow(std::optional<pf::Date> date,
                                                 std::string clearText = "Clear") {
        return std::make_shared<NFBDateTextFieldRow>(date, std::nullopt, std::nullopt, "When", std::nullopt,
                                                     std::move(clearText),
                                                     [this](const std::any& v) { reported.push_back(v); });
    }
    std::shared_ptr<NFBDateTextFieldCell> dateCell(long row) { return cell<NFBDateTextFieldCell>(row); }
    void open(long row) { screen->setRowInEditMode(pf::IndexPath::forRow(row, 0)); }
};

TEST_F(DateRowTest, theNibAndReuseNameIsAlwaysTheDateCells) {
    auto row = dateRow(std::nullopt);
    // A custom nib name is set to show that it changes neither the nib nor the reuse name, while
    // nkfIdentifier() keeps the text field's.
    row->customXibName = "Other";
    EXPECT_EQ(row->nkfCellIdentifier(), "NFBDateTextFieldCell");
    EXPECT_EQ(row->xibName(), "NFBDateTextFieldCell");
    EXPECT_EQ(row->nkfIdentifier(), "NFBTextFieldCell");
    show(screen, {section({row})});
    EXPECT_TRUE(dateCell(0));
}

TEST_F(DateRowTest, theFieldShowsTheLongDateWithoutTimeAndCannotBeTyped) {
    auto row = dateRow(kJuly);
    show(screen, {section({row})});
    auto c = dateCell(0);
    const auto& field = *c->textField;
    // The expected text comes from a formatter with no time style; the search for a colon then
    // checks separately that no time slipped in.
    EXPECT_EQ(
        field.text(),
        pf::DateFormatter(pf::DateFormatter::Style::Long, pf::DateFormatter::Style::None).string(kJuly));
    EXPECT_EQ(field.text().find(':'), std::string::npos);
    EXPECT_EQ(field.clearButtonMode(), pf::UITextFieldViewMode::never);
    EXPECT_EQ(field.tintColor(), pf::UIColor::clear());
    EXPECT_EQ(field.inputView(), c->datePickerView);
    EXPECT_EQ(c->datePickerView->datePickerMode(), pf::UIDatePicker::Mode::date);
    EXPECT_EQ(c->datePickerView->date(), kJuly);
    ASSERT_FALSE(field.subviews().empty()) << "an empty view lies over the field";

    screen->setState(NFBStateMode::editMode());
    open(0);
    // Pasting stands for any text input that gets past the picker: the row must keep its date, get
    // no title and report nothing.
    pf::test::paste(*c->textField, "tomorrow");
    EXPECT_EQ(row->date, kJuly);
    EXPECT_FALSE(row->title);
    EXPECT_TRUE(reported.empty());
}

TEST_F(DateRowTest, openingARowWithoutADateWritesThePickersDate) {
    auto row = dateRow(std::nullopt);
    // One row has a start date and the other has none, so both sources of the picker's first date
    // are covered.
    row->defaultDateToStart = kMarch;
    auto bare = dateRow(std::nullopt);
    show(screen, {section({row, bare})});
    // Showing the row writes nothing; the date appears only once the row is opened.
    EXPECT_EQ(dateCell(0)->textField->text(), "");
    EXPECT_EQ(dateCell(0)->textField->placeholder(), "When");
    screen->setState(NFBStateMode::editMode());
    // Reset here so that the flag found set below can only come from opening the row.
    screen->setDataHasChanged(false);

    open(0);
    EXPECT_TRUE(dateCell(0)->textField->isFirstResponder());
    EXPECT_EQ(row->date, kMarch);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(std::any_cast<pf::Date>(reported[0]), kMarch);
    EXPECT_TRUE(screen->dataHasChanged());

    open(1);
    // Compared with the picker's own date, since the current moment read here could differ from
    // the one the picker took.
    EXPECT_EQ(bare->date, dateCell(1)->datePickerView->date()) << "the current date without a default";
}

// A NaN date filled in from a stored value leaves the field empty, a NaN bound is lifted and
// a NaN start date starts at the current moment; the row says so once on an error line and
// opening it writes a real date.
TEST_F(DateRowTest, aNaNDateBoundOrStartIsLeftOutAndSaidOnceOnAnErrorLine) {
    const pf::Date nan{std::numeric_limits<double>::quiet_NaN()};
    auto row = dateRow(nan);
    row->minimumDate = nan;
    // The usable maximum stands beside a NaN minimum to show that only the NaN bound is lifted.
    row->maximumDate = kJuly;
    row->defaultDateToStart = nan;
    auto started = dateRow(nan);
    started->defaultDateToStart = kMarch;
    pf::test::LogCapture logs;
    show(screen, {section({row, started})});
    // The reload sets the cells up a second time; the count of two entries below shows that
    // neither row repeats its line.
    screen->tableView()->reloadData();
    screen->tableView()->layoutIfNeeded();
    EXPECT_EQ(dateCell(0)->textField->text(), "");
    EXPECT_EQ(dateCell(0)->datePickerView->minimumDate(), std::nullopt);
    EXPECT_EQ(dateCell(0)->datePickerView->maximumDate(), kJuly);
    EXPECT_EQ(dateCell(1)->datePickerView->date(), kMarch);
    ASSERT_EQ(logs.entries().size(), 2u) << "one line for each row";
    EXPECT_EQ(logs.entries()[0].level, pf::LogLevel::Error);
    EXPECT_TRUE(
        logs.contains("NFBDateTextFieldRow: a date that is NaN cannot be used; shown without its date, "
                      "minimumDate, defaultDateToStart"));
    EXPECT_TRUE(
        logs.contains("NFBDateTextFieldRow: a date that is NaN cannot be used; shown without its date"));

    screen->setState(NFBStateMode::editMode());
    const pf::Date now = pf::Date::now();
    open(0);
    // The start falls back to the current moment and the remaining maximum caps it: any moment
    // after kJuly gives kJuly.
    EXPECT_EQ(row->date, std::min(now, kJuly));
    open(1);
    EXPECT_EQ(started->date, kMarch);
    EXPECT_EQ(dateCell(1)->textField->text(), NFBDateTextFieldCell::formatDay(kMarch, started->dateStyle));
    EXPECT_EQ(reported.size(), 2u);
    EXPECT_EQ(logs.entries().size(), 2u);
}

TEST_F(DateRowTest, aRowWhoseDateThePickerShowsReportsNothing) {
    auto row = dateRow(kJuly);
    show(screen, {section({row})});
    screen->setState(NFBStateMode::editMode());
    // With a physical keyboard the window shows the picker (the field's input view) where the
    // keyboard would be, so a finger can reach its wheels.
    window->setHasPhysicalKeyboard(true);
    open(0);
    // The picker already stands at the row's date, so opening has nothing to write, unlike a row
    // without a date.
    EXPECT_TRUE(reported.empty());
    auto picker = dateCell(0)->datePickerView;
    ASSERT_TRUE(pf::test::pickDate(picker, kMarch));
    EXPECT_EQ(reported.size(), 2u) << "the month wheel's rest, then the day wheel's";
    ASSERT_TRUE(pf::test::pickDate(picker, kMarch));
    // The wheels change only the day: the result is kMarch's day at kJuly's time of day, not
    // kMarch itself.
    EXPECT_EQ(row->date, pf::test::dayAtTimeOf(kMarch, kJuly));
    EXPECT_EQ(reported.size(), 2u) << "turning the wheels to the row's date writes nothing";
    EXPECT_EQ(dateCell(0)->textField->text(), NFBDateTextFieldCell::formatDay(kMarch, row->dateStyle));
}

TEST_F(DateRowTest, clearEmptiesTheRowAndLeavesThePickerOpen) {
    auto row = dateRow(kJuly);
    // Lets the end of the test see that a cleared date counts as empty for validation.
    row->validation = std::vector{NFBValidationRow::isNotEmpty()};
    show(screen, {section({row})});
    screen->setState(NFBStateMode::editMode());
    open(0);
    auto c = dateCell(0);
    auto bar = std::dynamic_pointer_cast<pf::UIToolbar>(c->textField->inputAccessoryView());
    ASSERT_TRUE(bar);
    ASSERT_TRUE(pf::test::tapBarButtonItem(bar->items().front()));
    EXPECT_EQ(c->textField->text(), "");
    EXPECT_FALSE(row->date);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_FALSE(reported[0].has_value());
    EXPECT_TRUE(c->textField->isFirstResponder());
    // Clearing touches the row and the field but not the picker, so the two disagree until a wheel
    // turns again.
    EXPECT_EQ(c->datePickerView->date(), kJuly);

    window->setHasPhysicalKeyboard(true);
    ASSERT_TRUE(pf::test::pickDate(c->datePickerView, kMarch));
    EXPECT_EQ(row->date, pf::test::dayAtTimeOf(kMarch, kJuly)) << "the next turn writes a date again";
    // Clears once more, because the turn above gave the row a date; ending the editing then runs
    // the validation.
    c->clearValue();
    screen->deselectAll(std::nullopt);
    EXPECT_EQ(row->currentErrorMessage, DORavuZuzodadLocalizedString("nfb.validation.isEmpty"));
}

TEST_F(DateRowTest, theToolbarHoldsClearThenNextDoneOrClose) {
    struct Case {
        const char* what;
        std::optional<std::string> clearText;
        bool followed;
        bool creates;
        std::vector<std::string> items;
    };
    // An absent clear text leaves the button out, while an empty one keeps a button with an empty
    // title. The last item depends on whether a row follows and, if none does, on whether the form
    // creates on return.
    const Case cases[] = {
        {"a next row", "Clear", true, false, {"Clear", "|", "Next"}},
        {"the last row", std::nullopt, false, false, {"|", "Close"}},
        {"the last row of a creating form", "", false, true, {"", "|", "Done"}},
    };
    for (const auto& c : cases) {
        auto row = dateRow(kJuly);
        row->clearText = c.clearText;
        std::vector<std::shared_ptr<NFBRow>> rows{row};
        if (c.followed) {
            // Any editable row after the date row will do; it makes the date row no longer the
            // last one.
            rows.push_back(std::make_shared<NFBTextFieldRow>());
        }
        show(screen, {section(rows)});
        screen->setState(c.creates ? NFBStateMode::creationMode(std::nullopt, true)
                                   : NFBStateMode::editMode());
        open(0);
        auto field = dateCell(0)->textField;
        EXPECT_EQ(toolbarItems(field->inputAccessoryView()), c.items) << c.what;
        EXPECT_EQ(field->returnKeyType(), pf::UIReturnKeyType::default_) << "the return key is left alone";
        screen->deselectAll(std::nullopt);
        // Taken off so that no toolbar of this case can be mistaken for one made by the next.
        field->setInputAccessoryView(nullptr);
    }
}

TEST_F(DateRowTest, nextMovesOnAndCloseEndsEditing) {
    show(screen, {section({dateRow(kJuly), dateRow(kMarch)})});
    screen->setState(NFBStateMode::editMode());
    open(0);
    const auto& keyboard = pf::SystemKeyboard::shared();
    EXPECT_TRUE(keyboard.isVisible());
    EXPECT_EQ(keyboard.shownInputView(), dateCell(0)->datePickerView) << "the picker replaces the keyboard";
    EXPECT_EQ(keyboard.shownAccessoryView(), dateCell(0)->textField->inputAccessoryView());
    // The first row has a successor, so its last item is Next and moves the focus; the second
    // row's last item is Close.
    ASSERT_TRUE(pf::test::tapBarButtonItem(lastItem(dateCell(0)->textField->inputAccessoryView())));
    EXPECT_FALSE(dateCell(0)->lastKnownEditingStatus);
    ASSERT_TRUE(dateCell(1)->textField->isFirstResponder());
    ASSERT_TRUE(pf::test::tapBarButtonItem(lastItem(dateCell(1)->textField->inputAccessoryView())));
    EXPECT_FALSE(dateCell(1)->lastKnownEditingStatus);
    EXPECT_FALSE(dateCell(1)->textField->isFirstResponder());
    EXPECT_FALSE(keyboard.isVisible()) << "Close put the picker away";
}

TEST_F(DateRowTest, closeEndsEditingInACreatingFormThatDoesNotCreateOnReturn) {
    show(screen, {section({dateRow(kJuly)})});
    // The false argument is what turns Done into Close here; with true the same last row offers
    // Done.
    screen->setState(NFBStateMode::creationMode(std::nullopt, false));
    open(0);
    auto accessory = dateCell(0)->textField->inputAccessoryView();
    ASSERT_EQ(toolbarItems(accessory).back(), "Close");
    ASSERT_TRUE(pf::test::tapBarButtonItem(lastItem(accessory)));
    EXPECT_FALSE(dateCell(0)->lastKnownEditingStatus);
    EXPECT_FALSE(dateCell(0)->textField->isFirstResponder());
    EXPECT_FALSE(pf::SystemKeyboard::shared().isVisible()) << "Close put the picker away";
    EXPECT_TRUE(screen->events.empty()) << "nothing is created";
}

TEST_F(DateRowTest, withoutReturnKeyManagementThereIsNoToolbar) {
    auto row = dateRow(kJuly);
    row->mode = NFBTextFieldMode::standardText();
    // Without the management the whole toolbar is missing, Clear included, although the row has a
    // clear text.
    row->mode->automaticReturnKeyManagement = false;
    show(screen, {section({row})});
    screen->setState(NFBStateMode::editMode());
    open(0);
    EXPECT_FALSE(dateCell(0)->textField->inputAccessoryView());
}

}  // namespace
}  // namespace nfbtest
