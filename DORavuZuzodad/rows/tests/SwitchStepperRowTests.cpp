/*
 * Checks the switch and stepper rows from both sides: set-up carries the row's value, bounds and
 * title into the control, and a change in the control travels back to the row, its change block
 * and the form. Tests drive the controls through helpers or through touches sent to the window,
 * then compare the row, the recorded reports and the form's state. Plain forms show the control's
 * own behaviour, while editable ones add the state that enables or disables it and that moves to
 * editing after a change. Since a control's enabled state is settled at set-up, tests that change
 * the form's state or the row's bounds later must reload the table.
 */
#include <gtest/gtest.h>

#include <any>
#include <string>
#include <vector>

#include "DORavuZuzodad/form/tests/FormTestSupport.hpp"
#include "DORavuZuzodad/rows/NFBStepperCell.hpp"
#include "DORavuZuzodad/rows/NFBStepperRow.hpp"
#include "DORavuZuzodad/rows/NFBSwitchCell.hpp"
#include "DORavuZuzodad/rows/NFBSwitchRow.hpp"
#include "NKExtensions/core/NKUIDefaultAppearanceManager.hpp"
#include "platform/gfx/Bitmap.hpp"
#include "platform/testkit/CaptureSinks.hpp"
#include "platform/testkit/ui/ControlDrivers.hpp"
#include "platform/testkit/ui/WindowDriver.hpp"
#include "platform/ui/core/ViewTreeDump.hpp"

namespace nfbtest {
namespace {

using EditScreen = Screen<NFBEditableTableViewController>;

class SwitchStepperTest : public FormTest {
protected:
    // Green is set before any cell is built, so the tint checks can tell the main colour from
    // whatever the controls start with.
    SwitchStepperTest() { NKUIDefaultAppearanceManager::shared()->setMainColor(pf::UIColor::green()); }

    std::shared_ptr<FormScreen> screen = std::make_shared<FormScreen>(pf::UITableViewStyle::grouped);

    // An editable screen in `state` showing `rows`.
    std::shared_ptr<EditScreen> editable(NFBStateMode state, std::vector<std::shared_ptr<NFBRow>> rows) {
        auto made = std::make_shared<EditScreen>(pf::UITableViewStyle::grouped);
        // The state is set before the rows are shown, because cells read it while being set up;
        // set afterwards, it would not reach the controls until a reload.
        made->setState(state);
        show(made, {section(std::move(rows))});
        return made;
    }
};

// --- switch ---

TEST_F(SwitchStepperTest, switchShowsTheRowsValueInTheMainColour) {
    // Built without arguments, so it covers the defaults: switched off and without a title.
    auto off = std::make_shared<NFBSwitchRow>();
    auto on = std::make_shared<NFBSwitchRow>(true, "Notifications", nullptr);
    EXPECT_EQ(off->nkfIdentifier(), "NFBSwitchCell");
    show(screen, {section({off, on})});

    auto first = cellAt<NFBSwitchCell>(*screen, 0);
    auto second = cellAt<NFBSwitchCell>(*screen, 1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(first->cellSwitch->isOn());
    EXPECT_TRUE(first->nkTitleLabel->isHidden()) << "no title";
    EXPECT_TRUE(second->cellSwitch->isOn());
    EXPECT_EQ(second->nkTitleLabel->text(), "Notifications");
    EXPECT_EQ(second->cellSwitch->onTintColor(), pf::UIColor::green());
    EXPECT_EQ(second->selectionStyle(), pf::UITableViewCellSelectionStyle::none);
    EXPECT_EQ(second->accessoryType(), pf::UITableViewCellAccessoryType::none);
    const auto dump = pf::ViewTreeDump::dump(*second);
    EXPECT_NE(dump.find("UISwitch"), std::string::npos) << dump;
    // An x of 244 plus a width of 51 puts the switch's right edge at 295.
    EXPECT_NE(dump.find("UISwitch (244 2.5 51 31)"), std::string::npos) << "at the right margin\n" << dump;
}

TEST_F(SwitchStepperTest, eachToggleWritesTheRowThenReportsTheNewBoolOnce) {
    // Declared before it is assigned so that the block can capture it by reference and read the
    // row when a toggle is reported. The block must not run during construction, when the pointer
    // is still null.
    std::shared_ptr<NFBSwitchRow> row;
    std::vector<std::pair<bool, bool>> reports;  // (reported value, row value at that moment)
    row = std::make_shared<NFBSwitchRow>(false, "Wi-Fi", [&](const std::any& value) {
        // The cast throws unless the reported value holds exactly a bool, so the type of the
        // report is checked as well.
        reports.emplace_back(std::any_cast<bool>(value), row->boolValue);
    });
    show(screen, {section({row})});
    auto cell = cellAt<NFBSwitchCell>(*screen, 0);
    ASSERT_TRUE(cell->cellSwitch->isEnabled()) << "a plain form keeps the nib's enabled state";

    ASSERT_TRUE(pf::test::toggleSwitch(cell->cellSwitch));
    EXPECT_TRUE(row->boolValue);
    ASSERT_TRUE(pf::test::toggleSwitch(cell->cellSwitch));
    EXPECT_FALSE(row->boolValue);
    // Two toggles give exactly two entries, and in each the row already holds the reported value:
    // the row is written first and reported second.
    EXPECT_EQ(reports, (std::vector<std::pair<bool, bool>>{{true, true}, {false, false}}));
}

TEST_F(SwitchStepperTest, aPlainFormLeavesTheSwitchsEnabledStateAlone) {
    auto row = std::make_shared<NFBSwitchRow>(false, "Wi-Fi", nullptr);
    show(screen, {section({row})});
    auto cell = cellAt<NFBSwitchCell>(*screen, 0);
    // Disabled by hand to differ from the nib's state. After the reload it must still be disabled,
    // showing that set-up in a plain form does not write this property.
    cell->cellSwitch->setEnabled(false);
    screen->tableView()->reloadData();
    screen->tableView()->layoutIfNeeded();
    EXPECT_FALSE(cellAt<NFBSwitchCell>(*screen, 0)->cellSwitch->isEnabled());
}

TEST_F(SwitchStepperTest, controlsAreDisabledOnlyWhileTheEditableFormIsReadOnly) {
    struct Case {
        NFBStateMode state;
        bool enabled;
    };
    // Read-only is the sole state that disables the controls. Read mode leaves them enabled, since
    // a change made there is what starts editing.
    const Case cases[] = {
        {NFBStateMode::readOnlyMode(), false}, {NFBStateMode::readMode(), true},
        {NFBStateMode::editMode(), true},      {NFBStateMode::creationMode("x", true), true},
        {NFBStateMode::none(), true},
    };
    for (const auto& c : cases) {
        // Counted afresh for each state and shared by both rows, so an enabled form ends at 2, one
        // report per control, and a read-only one at 0.
        int reports = 0;
        auto toggled = std::make_shared<NFBSwitchRow>(false, "S", [&](const std::any&) { ++reports; });
        auto stepped = std::make_shared<NFBStepperRow>([] { return "N"; }, std::nullopt, 3,
                                                       [&](const std::any&) { ++reports; });
        auto form = editable(c.state, {toggled, stepped});
        auto switchCell = cellAt<NFBSwitchCell>(*form, 0);
        auto stepperCell = cellAt<NFBStepperCell>(*form, 1);
        EXPECT_EQ(switchCell->cellSwitch->isEnabled(), c.enabled) << static_cast<int>(c.state.kind());
        EXPECT_EQ(stepperCell->cellStepper->isEnabled(), c.enabled) << static_cast<int>(c.state.kind());
        // The drivers return whether the control accepted the action, so a disabled control must
        // answer false.
        EXPECT_EQ(pf::test::toggleSwitch(switchCell->cellSwitch), c.enabled);
        EXPECT_EQ(pf::test::pressPlus(stepperCell->cellStepper), c.enabled);
        EXPECT_EQ(reports, c.enabled ? 2 : 0);
        EXPECT_EQ(form->dataHasChanged(), c.enabled);
    }
}

TEST_F(SwitchStepperTest, aToggleInReadModeMovesTheFormToEditMode) {
    // No change block is given, so the move to edit mode cannot depend on the row having one.
    auto row = std::make_shared<NFBSwitchRow>(true, "Wi-Fi", nullptr);
    auto form = editable(NFBStateMode::readMode(), {row});
    ASSERT_TRUE(pf::test::toggleSwitch(cellAt<NFBSwitchCell>(*form, 0)->cellSwitch));
    EXPECT_FALSE(row->boolValue);
    EXPECT_TRUE(form->dataHasChanged());
    EXPECT_EQ(form->state(), NFBStateMode::editMode());
}

TEST_F(SwitchStepperTest, theReadOnlyStateReachesTheSwitchAtItsNextSetUp) {
    auto row = std::make_shared<NFBSwitchRow>(false, "Wi-Fi", nullptr);
    auto form = editable(NFBStateMode::editMode(), {row});
    // Changing the state does not touch cells already on screen. The switch stays enabled until
    // the reload sets its cell up again.
    form->setState(NFBStateMode::readOnlyMode());
    EXPECT_TRUE(cellAt<NFBSwitchCell>(*form, 0)->cellSwitch->isEnabled()) << "set only at set-up";
    form->tableView()->reloadData();
    form->tableView()->layoutIfNeeded();
    EXPECT_FALSE(cellAt<NFBSwitchCell>(*form, 0)->cellSwitch->isEnabled());
}

TEST_F(SwitchStepperTest, aSwitchCellRefusesAnotherRowClass) {
    auto cell = pf::UIView::make<NFBSwitchCell>();
    auto plain = std::make_shared<TestRow>("Plain");
    show(screen, {section({plain})});
    // The outlet is supplied so that the row's class is the only thing wrong. The second cell
    // reverses this, with the right row class but no switch, and must throw too.
    cell->cellSwitch = pf::UIView::make<pf::UISwitch>();
    EXPECT_THROW(cell->setup(plain, screen, false), pf::ProgrammingError);
    auto bare = pf::UIView::make<NFBSwitchCell>();
    EXPECT_THROW(bare->setup(std::make_shared<NFBSwitchRow>(), screen, false), pf::ProgrammingError)
        << "no switch outlet";
}

// --- stepper ---

TEST_F(SwitchStepperTest, stepperTakesTheRowsBoundsValueAndImage) {
    // An absent bound falls back to the default, 0 for the minimum and 100 for the maximum, which
    // the expected columns spell out.
    struct Case {
        std::optional<int> min;
        std::optional<int> max;
        int value;
        double expectedMin;
        double expectedMax;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, 7, 0, 100},
        {5, std::nullopt, 5, 5, 100},
        {std::nullopt, 10, 10, 0, 10},
        // Both bounds above the stepper's current maximum, then both below its minimum.
        {150, 200, 170, 150, 200},
        {-20, -10, -15, -20, -10},
    };
    pf::UIImage icon{std::make_shared<pf::Bitmap>(8, 8)};
    std::vector<std::shared_ptr<NFBRow>> rows;
    for (const auto& c : cases) {
        auto row = std::make_shared<NFBStepperRow>([] { return "N"; }, icon, c.value, nullptr);
        row->minValue = c.min;
        row->maxValue = c.max;
        rows.push_back(row);
    }
    // One cell shows every row in turn, so each set-up starts from the previous row's bounds.
    show(screen, {section({rows[0]})});
    auto cell = cellAt<NFBStepperCell>(*screen, 0);
    ASSERT_NE(cell, nullptr);
    // The order of cases matters. From 0 to 10 the stepper moves to 150 to 200, whose minimum is
    // above the old maximum, and then to -20 to -10, whose maximum is below the old minimum.
    // Writing the two bounds in one fixed order would leave the minimum above the maximum during
    // one of these moves.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        cell->setup(rows[i], screen, false);
        EXPECT_EQ(cell->cellStepper->minimumValue(), cases[i].expectedMin) << i;
        EXPECT_EQ(cell->cellStepper->maximumValue(), cases[i].expectedMax) << i;
        // The value has to survive the change of bounds: 170 lies outside the previous range of 0
        // to 10 and is valid only within the new one.
        EXPECT_EQ(cell->cellStepper->value(), cases[i].value) << i;
    }
    EXPECT_EQ(cell->cellStepper->stepValue(), 1);
    EXPECT_EQ(cell->cellStepper->tintColor(), pf::UIColor::green());
    EXPECT_EQ(cell->nkImageView->tintColor(), pf::UIColor::green());
    EXPECT_FALSE(cell->nkImageView->isHidden());
}

TEST_F(SwitchStepperTest, aStepWritesTheValueReportsItThenRefreshesTheTitle) {
    std::shared_ptr<NFBStepperRow> row;
    std::vector<std::string> events;
    // The title block reads the row through a captured reference, so it may run only once the row
    // has been assigned. Here it is first needed when the cell is set up.
    row = std::make_shared<NFBStepperRow>(
        [&] { return std::to_string(row->currentValue) + " guests"; }, std::nullopt, 2,
        [&](const std::any& value) {
            // Records the reported value, the row's value and the title at the moment of the
            // report, so that the order of the three updates can be read from one string.
            events.push_back("report " + std::to_string(std::any_cast<int>(value)) + " row " +
                             std::to_string(row->currentValue) + " title " + row->title.value_or("-"));
        });
    show(screen, {section({row})});
    auto cell = cellAt<NFBStepperCell>(*screen, 0);
    EXPECT_EQ(cell->nkTitleLabel->text(), "2 guests");
    EXPECT_EQ(row->title, "2 guests") << "the title block's text is stored in the row";

    ASSERT_TRUE(pf::test::pressPlus(cell->cellStepper));
    EXPECT_EQ(row->currentValue, 3);
    EXPECT_EQ(cell->nkTitleLabel->text(), "3 guests");
    EXPECT_EQ(row->title, "3 guests");
    ASSERT_TRUE(pf::test::pressMinus(cell->cellStepper));
    ASSERT_TRUE(pf::test::pressMinus(cell->cellStepper));
    EXPECT_EQ(cell->nkTitleLabel->text(), "1 guests");
    // Every report carries the new value but the previous title. Going from 2 to 3 gives "report 3
    // row 3 title 2 guests", so the title is refreshed only after the block returns.
    EXPECT_EQ(events,
              (std::vector<std::string>{"report 3 row 3 title 2 guests", "report 2 row 2 title 3 guests",
                                        "report 1 row 1 title 2 guests"}));
}

TEST_F(SwitchStepperTest, aStepperStopsAtItsBounds) {
    int reports = 0;
    // One step below the default maximum, so the first press reaches 100 and the second is
    // refused. The single report shows that a refused press does not call the block.
    auto row = std::make_shared<NFBStepperRow>([] { return "N"; }, std::nullopt, 99,
                                               [&](const std::any&) { ++reports; });
    show(screen, {section({row})});
    auto stepper = cellAt<NFBStepperCell>(*screen, 0)->cellStepper;
    EXPECT_TRUE(pf::test::pressPlus(stepper));
    EXPECT_FALSE(pf::test::pressPlus(stepper)) << "100 is the default maximum";
    EXPECT_EQ(row->currentValue, 100);
    EXPECT_EQ(reports, 1);
}

TEST_F(SwitchStepperTest, aBareStepperRowShowsNoTitleAndZero) {
    auto row = std::make_shared<NFBStepperRow>();
    EXPECT_EQ(row->nkfIdentifier(), "NFBStepperCell");
    // A title set by hand does not survive set-up, because the stepper row's title comes from its
    // title block and this row has none.
    row->title = "left over";
    show(screen, {section({row})});
    auto cell = cellAt<NFBStepperCell>(*screen, 0);
    EXPECT_TRUE(cell->nkTitleLabel->isHidden());
    EXPECT_EQ(row->title, std::nullopt) << "no title block clears the title";
    EXPECT_EQ(cell->cellStepper->value(), 0);
    EXPECT_TRUE(cell->nkImageView->isHidden());
}

TEST_F(SwitchStepperTest, aStepInReadModeMovesTheFormToEditMode) {
    auto row = std::make_shared<NFBStepperRow>([] { return "N"; }, std::nullopt, 0, nullptr);
    auto form = editable(NFBStateMode::readMode(), {row});
    // Starts from 0, the default minimum, so the press must go upwards to be accepted.
    ASSERT_TRUE(pf::test::pressPlus(cellAt<NFBStepperCell>(*form, 0)->cellStepper));
    EXPECT_EQ(row->currentValue, 1);
    EXPECT_EQ(form->state(), NFBStateMode::editMode());
}

TEST_F(SwitchStepperTest, aPersonsTapsDragsAndHoldsReachTheRowsControlsInTheForm) {
    int reports = 0;
    auto toggled = std::make_shared<NFBSwitchRow>(false, "Wi-Fi", [&](const std::any&) { ++reports; });
    auto stepped = std::make_shared<NFBStepperRow>([] { return "N"; }, std::nullopt, 3,
                                                   [&](const std::any&) { ++reports; });
    stepped->maxValue = 6;
    show(screen, {section({toggled, stepped})});
    // Touch points are computed from the laid-out frames, so layout has to be finished before the
    // first one is taken.
    window->layoutIfNeeded();
    auto control = cellAt<NFBSwitchCell>(*screen, 0)->cellSwitch;
    auto stepper = cellAt<NFBStepperCell>(*screen, 1)->cellStepper;
    // Turns a fraction of the view's width into a window point at mid-height. On the stepper 0.25
    // falls on the minus half and 0.75 on the plus half.
    auto at = [&](const pf::UIView& view, pf::CGFloat x) {
        return pf::test::windowPoint(view, {view.bounds().width() * x, view.bounds().midY()});
    };

    pf::test::tapAt(*window, at(*control, 0.5));
    EXPECT_TRUE(toggled->boolValue);
    // The drag runs from the right end to the left, so the switch turned on by the tap goes off
    // again.
    pf::test::dragThrough(*window, {at(*control, 0.9), at(*control, 0.5), at(*control, 0.1)});
    EXPECT_FALSE(toggled->boolValue) << "dragged across to off";

    pf::test::tapAt(*window, at(*stepper, 0.25));
    EXPECT_EQ(stepped->currentValue, 2);
    // Held on +, it climbs on the clock and stops at the row's maximum.
    window->sendTouch(pf::UITouch::Phase::began, at(*stepper, 0.75));
    // The touch is still down while the clock moves, so the repeats happen here, before the touch
    // ends. The row climbs from 2 to its maximum of 6 and no further.
    clock.advance(2);
    window->sendTouch(pf::UITouch::Phase::ended, at(*stepper, 0.75));
    EXPECT_EQ(stepped->currentValue, 6);
    EXPECT_EQ(cellAt<NFBStepperCell>(*screen, 1)->nkTitleLabel->text(), "N");
    // Two from the switch (tap and drag), one from the tap on minus and four from the held plus
    // (3, 4, 5, 6).
    EXPECT_EQ(reports, 2 + 1 + 4);
}

// Bounds that leave no room for a step fix the row's value: one error line names them, the
// stepper spans one step from the minimum and is disabled, and a person's tap on + at the
// window changes nothing. Once the row's bounds leave room, the next set-up enables the
// stepper again and the tap steps.
TEST_F(SwitchStepperTest, boundsThatDoNotKeepTheMinimumBelowTheMaximumFixTheValue) {
    // The shown minimum is the row's own or the default 0, and the shown maximum is one more. The
    // shown value may differ from the row's: bounds 10 and 5 with value 7 give a stepper from 10
    // to 11 standing at 10, while the row keeps 7.
    const struct {
        std::optional<int> min;
        std::optional<int> max;
        int value;
        const char* line;
        double shownMin;
        double shownValue;
    } cases[] = {
        {5, 5, 5, "the row's minimum 5 is not below its maximum 5", 5, 5},
        {10, 5, 7, "the row's minimum 10 is not below its maximum 5", 10, 10},
        {std::nullopt, 0, 0, "the row's minimum 0 is not below its maximum 0", 0, 0},
        {std::nullopt, -3, -4, "the row's minimum 0 is not below its maximum -3", 0, 0},
        {150, std::nullopt, 150, "the row's minimum 150 is not below its maximum 100", 150, 150},
    };
    for (const auto& c : cases) {
        int reports = 0;
        std::shared_ptr<NFBStepperRow> row;
        row = std::make_shared<NFBStepperRow>([&] { return std::to_string(row->currentValue) + " seats"; },
                                              std::nullopt, c.value, [&](const std::any&) { ++reports; });
        row->minValue = c.min;
        row->maxValue = c.max;
        // Opened before the form is shown, because the error is logged during set-up.
        pf::test::LogCapture logs;
        show(screen, {section({row})});
        window->layoutIfNeeded();
        ASSERT_FALSE(logs.entries().empty()) << c.line;
        // The number of entries is not fixed, but each must be an error with the expected wording,
        // so unrelated log output also fails the test.
        for (const auto& entry : logs.entries()) {
            EXPECT_EQ(entry.level, pf::LogLevel::Error);
            EXPECT_NE(
                entry.message.find(std::string("NFBStepperCell: ") + c.line + "; the stepper is disabled"),
                std::string::npos)
                << entry.message;
        }
        auto cell = cellAt<NFBStepperCell>(*screen, 0);
        ASSERT_NE(cell, nullptr) << c.line;
        auto stepper = cell->cellStepper;
        EXPECT_FALSE(stepper->isEnabled()) << c.line;
        EXPECT_EQ(stepper->minimumValue(), c.shownMin) << c.line;
        EXPECT_EQ(stepper->maximumValue(), c.shownMin + 1) << c.line;
        EXPECT_EQ(stepper->value(), c.shownValue) << c.line;
        // The title follows the row's value and not the stepper's: for bounds 10 and 5 it reads "7
        // seats" although the stepper stands at 10.
        EXPECT_EQ(cell->nkTitleLabel->text(), std::to_string(c.value) + " seats") << c.line;

        // Taken once and reused after the reload, which works because the single row stays in the
        // same place.
        const auto plus =
            pf::test::windowPoint(*stepper, {stepper->bounds().width() * 0.75, stepper->bounds().midY()});
        pf::test::tapAt(*window, plus);
        EXPECT_EQ(row->currentValue, c.value) << c.line;
        EXPECT_EQ(reports, 0) << c.line;

        // Leaves room for exactly one step. A row fixed at 7 now runs from 7 to 8, so the same tap
        // that did nothing before takes it to 8.
        row->minValue = c.value;
        row->maxValue = c.value + 1;
        screen->tableView()->reloadData();
        window->layoutIfNeeded();
        // Fetched again because the reload may put a different cell on screen.
        stepper = cellAt<NFBStepperCell>(*screen, 0)->cellStepper;
        EXPECT_TRUE(stepper->isEnabled()) << c.line;
        pf::test::tapAt(*window, plus);
        EXPECT_EQ(row->currentValue, c.value + 1) << c.line;
        EXPECT_EQ(reports, 1) << c.line;
    }
}

TEST_F(SwitchStepperTest, aStepperFixedByItsBoundsStaysDisabledInAnEditableForm) {
    auto row = std::make_shared<NFBStepperRow>([] { return "N"; }, std::nullopt, 3, nullptr);
    // A minimum of 4 above a maximum of 2 fixes the value, while edit mode on its own would enable
    // the control. The bounds must win over the form's state.
    row->minValue = 4;
    row->maxValue = 2;
    // Opened before the form is built, so that assertions raised while the row is being set up are
    // recorded for the last check.
    pf::test::DebugAssertionCapture assertions;
    auto form = editable(NFBStateMode::editMode(), {row});
    auto stepper = cellAt<NFBStepperCell>(*form, 0)->cellStepper;
    EXPECT_FALSE(stepper->isEnabled());
    EXPECT_FALSE(pf::test::pressPlus(stepper));
    EXPECT_EQ(row->currentValue, 3);
    // The refused press must not count as an edit, so neither the row nor the form's changed flag
    // moves.
    EXPECT_FALSE(form->dataHasChanged());
    EXPECT_FALSE(assertions.messages().empty());
}

}  // namespace
}  // namespace nfbtest
