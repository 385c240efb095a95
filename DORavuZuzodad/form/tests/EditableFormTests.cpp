/*
 * Drives the editable form controller and its cells through bar buttons, row taps, return keys and
 * direct calls, then checks state, editing flags, alerts and the progress overlay. A recording
 * screen logs each data operation and keeps the completions of saves and creations, so a test
 * decides when one ends and with what error. The usual path is to show a form, set a state, act,
 * then compare the log and the cells. The state comes before the action because it decides which
 * bar buttons exist and what a tap does.
 */
#include <gtest/gtest.h>

#include "DORavuZuzodad/form/tests/FormTestSupport.hpp"
#include "platform/components/ProgressOverlay.hpp"
#include "platform/testkit/ui/ControlDrivers.hpp"
#include "platform/testkit/ui/ControllerDrivers.hpp"
#include "platform/testkit/ui/ListDrivers.hpp"
#include "platform/ui/controllers/UIAlertController.hpp"
#include "platform/ui/controllers/UIBarButtonItem.hpp"
#include "platform/ui/controllers/UINavigationItem.hpp"

namespace nfbtest {
namespace {

using Item = pf::UIBarButtonSystemItem;

// An editable screen that records its data operations and lets the test complete them.
struct EditScreen : Screen<NFBEditableTableViewController> {
    using Screen::Screen;
    // Operations in call order, mixed with the change notices from dataDidChanged; a test that
    // wants an exact list may have to clear it after its setup calls.
    std::vector<std::string> events;
    // Set once the controller asks for a save, so a non-empty value also proves that the save got
    // past validation and the gate.
    DataCompletion pendingSave;
    DataCompletion pendingCreate;
    // Holds the latest gate closure; a second save request overwrites it, so a test needing both
    // copies the first one in between.
    std::function<void()> heldGate;
    bool holdGate = false;

    void restoreData() override { events.push_back("restore"); }
    void saveData(DataCompletion completion) override {
        events.push_back("save");
        pendingSave = std::move(completion);
    }
    void createData(DataCompletion completion) override {
        events.push_back("create");
        pendingCreate = std::move(completion);
    }
    void shouldSaveData(std::function<void()> endSaveCompletion) override {
        // With the gate held, the save waits until the test runs the closure; otherwise the base
        // gate lets it go on within the same call.
        if (holdGate) {
            heldGate = std::move(endSaveCompletion);
        } else {
            Screen::shouldSaveData(std::move(endSaveCompletion));
        }
    }
    // Logs the flag as it stands at the moment of the notice, so clearing it gives "unchanged" and
    // setting it "changed".
    void dataDidChanged() override { events.push_back(dataHasChanged() ? "changed" : "unchanged"); }
};

class EditableFormTest : public FormTest {
protected:
    std::shared_ptr<EditScreen> screen = std::make_shared<EditScreen>(pf::UITableViewStyle::grouped);

    // A form of `count` editable rows tagged "f0", "f1"… titled with valid e-mail addresses.
    std::vector<std::shared_ptr<NFBRow>> fields(int count) {
        std::vector<std::shared_ptr<NFBRow>> rows;
        for (int i = 0; i < count; ++i) {
            auto row = std::make_shared<TestEditableRow>("f" + std::to_string(i) + "@mail.fr");
            row->tag = "f" + std::to_string(i);
            row->validation = std::vector{NFBValidationRow::isEmail()};
            rows.push_back(row);
        }
        return rows;
    }
    std::shared_ptr<TestEditableCell> editable(long row, long sectionIndex = 0) {
        return cellAt<TestEditableCell>(*screen, row, sectionIndex);
    }
    // Reads rows 0 to count - 1 of section 0. The pointers are used unchecked, so these rows must
    // be editable cells on screen.
    std::vector<bool> editing(int count) {
        std::vector<bool> states;
        for (int i = 0; i < count; ++i) {
            states.push_back(editable(i)->lastKnownEditingStatus);
        }
        return states;
    }
    std::shared_ptr<pf::UIBarButtonItem> left() { return screen->navigationItem()->leftBarButtonItem(); }
    std::shared_ptr<pf::UIBarButtonItem> right() { return screen->navigationItem()->rightBarButtonItem(); }
    // Null when nothing is presented or when the presented controller is not an alert, as the cast
    // gives null for both.
    std::shared_ptr<pf::UIAlertController> alert() {
        return std::dynamic_pointer_cast<pf::UIAlertController>(screen->presentedViewController());
    }
};

TEST_F(EditableFormTest, eachStateHasItsBarButtons) {
    struct Case {
        NFBStateMode state;
        std::optional<Item> left;
        std::optional<Item> right;
    };
    // Columns are the state, the left button and the right one; nullopt stands for no button. The
    // cases run in this order on one screen, so read mode, coming after creation mode, must also
    // take the cancel button away.
    const Case cases[] = {
        {NFBStateMode::creationMode(std::nullopt, false), Item::cancel, Item::save},
        {NFBStateMode::readMode(), std::nullopt, Item::edit},
        {NFBStateMode::readOnlyMode(), std::nullopt, std::nullopt},
        {NFBStateMode::editMode(), Item::cancel, Item::save},
    };
    show(screen, {section(fields(1))});
    EXPECT_EQ(left(), nullptr) << "state none leaves the bar alone";
    for (const auto& c : cases) {
        screen->setState(c.state);
        EXPECT_EQ(left() ? left()->systemItem() : std::nullopt, c.left);
        EXPECT_EQ(right() ? right()->systemItem() : std::nullopt, c.right);
    }
    auto before = right();
    screen->setState(NFBStateMode::editMode());
    EXPECT_NE(right(), before) << "the same state again makes new items";
    EXPECT_FALSE(right()->isEnabled()) << "nothing changed yet";
    // Kept to compare by pointer: state none must leave this very item in place rather than make
    // an equal one.
    auto kept = right();
    screen->setState(NFBStateMode::none());
    EXPECT_EQ(right(), kept);
}

TEST_F(EditableFormTest, theFirstEditOfAReadFormSwitchesToEditingWithSaveEnabled) {
    show(screen, {section(fields(2))});
    screen->setState(NFBStateMode::readMode());
    screen->setDataHasChanged(false);
    EXPECT_EQ(screen->state(), NFBStateMode::readMode());
    EXPECT_EQ(right()->systemItem(), Item::edit);

    // One call from a cell sets the changed flag, moves the form to edit mode and enables save.
    // The single "changed" entry in the log shows that the state switch sends no notice of its
    // own.
    editable(0)->someDataHasChanged();
    EXPECT_EQ(screen->state(), NFBStateMode::editMode());
    EXPECT_EQ(left()->systemItem(), Item::cancel);
    EXPECT_TRUE(right()->isEnabled());
    EXPECT_EQ(screen->events, (std::vector<std::string>{"unchanged", "changed"}));
}

TEST_F(EditableFormTest, tappingAnEditableRowTogglesItsEditModeAndClosesTheOthers) {
    show(screen, {section(fields(3))});
    auto table = screen->tableView();
    screen->setState(NFBStateMode::readOnlyMode());
    // In the read-only state the tap itself is delivered, so tapRow returns true, but no cell
    // opens.
    ASSERT_TRUE(pf::test::tapRow(*table, pf::IndexPath::forRow(0, 0)));
    EXPECT_EQ(editing(3), (std::vector<bool>{false, false, false})) << "read-only";

    screen->setState(NFBStateMode::readMode());
    // The first tap in read mode both switches the form to editing and opens row 0. Of the next
    // two, on row 2, one opens it while closing row 0 and the other closes it.
    ASSERT_TRUE(pf::test::tapRow(*table, pf::IndexPath::forRow(0, 0)));
    EXPECT_EQ(screen->state(), NFBStateMode::editMode());
    EXPECT_EQ(editing(3), (std::vector<bool>{true, false, false}));
    ASSERT_TRUE(pf::test::tapRow(*table, pf::IndexPath::forRow(2, 0)));
    EXPECT_EQ(editing(3), (std::vector<bool>{false, false, true}));
    ASSERT_TRUE(pf::test::tapRow(*table, pf::IndexPath::forRow(2, 0)));
    EXPECT_EQ(editing(3), (std::vector<bool>{false, false, false})) << "a second tap closes it";
    EXPECT_FALSE(table->indexPathForSelectedRow()) << "the tap leaves no selection";
}

TEST_F(EditableFormTest, selectableRowsIgnoreTapsInTheStatesOutOfTheirScope) {
    int taps = 0;
    // Both rows bump one counter. Neither sets its out-of-scope states, so the default applies:
    // read-only is out of scope and the count stays at 0, edit mode is not and the two taps bring
    // it to 2.
    auto selectable = std::make_shared<TestRow>("Go", std::nullopt, [&](const auto&, auto) { ++taps; });
    auto editableWithBlock =
        std::make_shared<TestEditableRow>("Pick", std::nullopt, [&](const auto&, auto) { ++taps; });
    show(screen, {section({selectable, editableWithBlock})});
    auto table = screen->tableView();
    screen->setState(NFBStateMode::readOnlyMode());
    pf::test::tapRow(*table, pf::IndexPath::forRow(0, 0));
    pf::test::tapRow(*table, pf::IndexPath::forRow(1, 0));
    EXPECT_EQ(taps, 0);
    screen->setState(NFBStateMode::editMode());
    pf::test::tapRow(*table, pf::IndexPath::forRow(0, 0));
    pf::test::tapRow(*table, pf::IndexPath::forRow(1, 0));
    EXPECT_EQ(taps, 2) << "an editable row with a selection block is selected, not edited";
    EXPECT_FALSE(editable(1)->lastKnownEditingStatus);
}

TEST_F(EditableFormTest, returnMovesToTheNextEditableFieldOnScreen) {
    auto display = std::make_shared<TestRow>("label");
    auto rows = fields(2);
    // Section 0 holds a field and a label, section 1 is empty and section 2 holds the second
    // field.
    show(screen, {section({rows[0], display}), section({}), section({rows[1]})});
    screen->setState(NFBStateMode::editMode());
    auto first = editable(0);
    first->setEditMode(true, false);

    // From row 0 of section 0 the search passes over the label and the empty section and lands on
    // row 0 of section 2. Without a starting index there is no next one.
    EXPECT_EQ(screen->nextEditableIndex(pf::IndexPath::forRow(0, 0)), pf::IndexPath::forRow(0, 2));
    EXPECT_EQ(screen->nextEditableIndex(std::nullopt), std::nullopt);
    screen->returnButtonHasBeenPressed(*first);
    EXPECT_FALSE(first->lastKnownEditingStatus);
    EXPECT_TRUE(editable(0, 2)->lastKnownEditingStatus);

    screen->returnButtonHasBeenPressed(*editable(0, 2));
    EXPECT_FALSE(editable(0, 2)->lastKnownEditingStatus) << "return on the last field ends editing";
}

TEST_F(EditableFormTest, aNextFieldOffScreenCountsAsNone) {
    auto rows = fields(1);
    // Thirty-one rows come before the second field. At 44 points for a one-line row, that puts it
    // 1364 points down, out of the visible part of the table.
    for (int i = 0; i < 30; ++i) {
        rows.push_back(std::make_shared<TestRow>("filler"));
    }
    rows.push_back(fields(1).front());
    show(screen, {section(rows)});
    // The second field exists in the model, yet the search gives none, because it has no cell on
    // screen to take over the editing.
    EXPECT_EQ(screen->nextEditableIndex(pf::IndexPath::forRow(0, 0)), std::nullopt);
}

TEST_F(EditableFormTest, returnOnTheLastFieldCreatesOnlyWhenTheCreationStateSaysSo) {
    show(screen, {section(fields(1))});
    // The second argument says whether return on the last field starts the creation; it is false
    // here, so the key neither creates nor closes the field.
    screen->setState(NFBStateMode::creationMode(std::nullopt, false));
    EXPECT_FALSE(screen->shouldSaveWhenLastEditableFieldIsPopulated());
    editable(0)->setEditMode(true, false);
    screen->returnKeyOnLastFieldHasBeenPressed();
    EXPECT_TRUE(editable(0)->lastKnownEditingStatus) << "the field stays open";
    EXPECT_TRUE(screen->events.empty());

    screen->setState(NFBStateMode::creationMode(std::nullopt, true));
    EXPECT_TRUE(screen->shouldSaveWhenLastEditableFieldIsPopulated());
    // This goes through the ordinary return handling: with one field there is no next one, so it
    // ends in the last-field handling and asks for the creation.
    screen->returnButtonHasBeenPressed(*editable(0));
    EXPECT_EQ(screen->events, std::vector<std::string>{"create"});
    EXPECT_TRUE(pf::ProgressOverlay::shared()->isVisible());
    auto done = std::move(screen->pendingCreate);
    done(pf::Error{"test", 0, "Taken"});
    EXPECT_FALSE(pf::ProgressOverlay::shared()->isVisible());
    EXPECT_EQ(alert()->message(), "Taken");
    EXPECT_EQ(screen->state(), NFBStateMode::creationMode(std::nullopt, true))
        << "an error keeps the form open";
}

TEST_F(EditableFormTest, aSaveThatFailsValidationShowsEveryMessageAndAnAlert) {
    auto rows = fields(3);
    // Rows 0 and 2 break the rule and row 1 keeps its valid address, so the test can tell that
    // validation goes on past the first failure.
    rows[0]->title = "nope";
    rows[2]->title = "neither";
    show(screen, {section(rows)});
    screen->setState(NFBStateMode::editMode());
    screen->setDataHasChanged(true);
    // Read after the setup calls, so the one reload counted is the one that brings the messages to
    // the cells.
    const int reloads = screen->tableView()->reloadDataCount();
    ASSERT_TRUE(pf::test::tapBarButtonItem(right()));
    EXPECT_EQ(screen->tableView()->reloadDataCount(), reloads + 1);
    EXPECT_EQ(editable(0)->errorLabel->text(), "This e-mail address is not valid.");
    EXPECT_TRUE(editable(1)->errorLabel->isHidden());
    EXPECT_EQ(editable(2)->errorLabel->text(), "This e-mail address is not valid.");
    ASSERT_NE(alert(), nullptr);
    EXPECT_FALSE(alert()->title());
    EXPECT_EQ(alert()->message(), "Some fields are not valid. Please check them and try again.");
    EXPECT_EQ(screen->state(), NFBStateMode::editMode());
    EXPECT_TRUE(screen->dataHasChanged());
    EXPECT_FALSE(pf::ProgressOverlay::shared()->isVisible());
    // Counts "save" rather than expecting an empty log, because setDataHasChanged has already
    // logged "changed".
    EXPECT_EQ(std::count(screen->events.begin(), screen->events.end(), "save"), 0);
}

TEST_F(EditableFormTest, optionalAddressesAndPhonesLeftEmptyLetTheUserSave) {
    auto rows = fields(3);
    // Fields the user opened and emptied: their text is empty, not absent.
    rows[0]->title = "";
    rows[1]->title = "";
    rows[1]->validation = std::vector{NFBValidationRow::isPhone()};
    rows[2]->title = "";
    // Two rules on one empty row: the e-mail rule lets the empty text pass, so the message shown
    // comes from the not-empty rule.
    rows[2]->validation = std::vector{NFBValidationRow::isEmail(), NFBValidationRow::isNotEmpty()};
    show(screen, {section(rows)});
    screen->setState(NFBStateMode::editMode());
    screen->setDataHasChanged(true);
    ASSERT_TRUE(pf::test::tapBarButtonItem(right()));
    EXPECT_EQ(alert()->message(), "Some fields are not valid. Please check them and try again.");
    EXPECT_TRUE(editable(0)->errorLabel->isHidden());
    EXPECT_TRUE(editable(1)->errorLabel->isHidden());
    EXPECT_EQ(editable(2)->errorLabel->text(), "This field is required.")
        << "only isNotEmpty asks for a value";
    // The screen still presents the alert, so its dismissal has to finish before the second
    // attempt.
    screen->dismiss(false);
    clock.runUntilIdle();

    rows[2]->title = "a@b.fr";
    ASSERT_TRUE(pf::test::tapBarButtonItem(right()));
    EXPECT_TRUE(screen->pendingSave) << "the optional fields left empty do not block the save";
}

TEST_F(EditableFormTest, aSaveOrACreationAskedTwiceRunsOnceAtATime) {
    show(screen, {section(fields(1))});
    screen->setState(NFBStateMode::editMode());
    screen->setDataHasChanged(true);
    screen->events.clear();
    screen->saveButtonHasBeenPressed();
    // The first save has not completed, so this press is ignored.
    screen->saveButtonHasBeenPressed();
    EXPECT_EQ(screen->events, std::vector<std::string>{"save"});
    // Moved out first, because the retry stores a new completion in the same member.
    auto saved = std::move(screen->pendingSave);
    saved(pf::Error{"test", 0, "Server down"});
    screen->dismiss(false);
    clock.runUntilIdle();
    screen->saveButtonHasBeenPressed();
    EXPECT_EQ(screen->events, (std::vector<std::string>{"save", "save"})) << "a finished save may be retried";
    auto retried = std::move(screen->pendingSave);
    // Passing no error ends the save as a success, so the creation below does not meet a running
    // operation.
    retried(std::nullopt);

    screen->events.clear();
    screen->setState(NFBStateMode::creationMode(std::nullopt, true));
    screen->createButtonHasBeenPressed();
    // Return on the last field reaches the same creation as the button and is held back by the
    // same running operation.
    screen->returnKeyOnLastFieldHasBeenPressed();
    EXPECT_EQ(screen->events, std::vector<std::string>{"create"});
    // The running creation keeps the screen alive until it completes.
    auto created = std::move(screen->pendingCreate);
    created(std::nullopt);
}

TEST_F(EditableFormTest, aSaveGateAnsweredTwiceSavesOnce) {
    screen->holdGate = true;
    show(screen, {section(fields(1))});
    screen->setState(NFBStateMode::editMode());
    screen->saveButtonHasBeenPressed();
    auto first = screen->heldGate;
    // The gate is still unanswered and no save is running yet, so this press is not refused and
    // the screen is asked a second time.
    screen->saveButtonHasBeenPressed();
    auto second = screen->heldGate;
    // The first answer starts the save, which stays pending, so the second answer finds it running
    // and starts nothing.
    first();
    second();
    EXPECT_EQ(screen->events, std::vector<std::string>{"save"});
}

TEST_F(EditableFormTest, aSaveRunsBehindTheOverlayAndReturnsToReading) {
    show(screen, {section(fields(2))});
    screen->setState(NFBStateMode::editMode());
    screen->setDataHasChanged(true);
    ASSERT_TRUE(pf::test::tapBarButtonItem(right()));
    ASSERT_TRUE(screen->pendingSave);
    EXPECT_TRUE(pf::ProgressOverlay::shared()->isVisible());
    // The overlay sits directly in the window rather than in the form's own view.
    EXPECT_EQ(pf::ProgressOverlay::shared()->overlayView()->superview(), window);

    // A failure leaves the form as it was, still editing and still marked as changed, so the user
    // can try again.
    screen->pendingSave(pf::Error{"test", 0, "Server down"});
    EXPECT_FALSE(pf::ProgressOverlay::shared()->isVisible());
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->message(), "Server down");
    EXPECT_EQ(screen->state(), NFBStateMode::editMode());
    EXPECT_TRUE(screen->dataHasChanged());

    // Called directly with no error, this takes the success path without a second save: back to
    // read mode, flag cleared, and the edit button in place of save.
    screen->defaultActionAfterSaveData(std::nullopt);
    EXPECT_EQ(screen->state(), NFBStateMode::readMode());
    EXPECT_FALSE(screen->dataHasChanged());
    EXPECT_EQ(right()->systemItem(), Item::edit);
}

TEST_F(EditableFormTest, aGateCompletedAfterTheScreenWentDoesNothing) {
    screen->holdGate = true;
    show(screen, {section(fields(1))});
    screen->setState(NFBStateMode::editMode());
    screen->saveButtonHasBeenPressed();
    ASSERT_TRUE(screen->heldGate);
    auto gate = screen->heldGate;
    std::weak_ptr<EditScreen> weak = screen;
    // The window and the fixture are the two owners to let go. If the gate closure held a strong
    // reference as well, the weak pointer would not expire and the assertion below would stop the
    // test.
    window->setRootViewController(nullptr);
    screen.reset();
    ASSERT_TRUE(weak.expired());
    // Run with the screen gone, the closure must not bring up an overlay that no completion would
    // take down.
    gate();
    EXPECT_FALSE(pf::ProgressOverlay::shared()->isVisible());
}

TEST_F(EditableFormTest, aSuccessfulCreationDismissesTheScreenAndCancelToo) {
    auto root = std::make_shared<FormScreen>();
    window->setRootViewController(root);
    // The first pass ends by a successful creation, the second by cancel. The same root presents a
    // new screen each time, so the first must be fully dismissed before the second can be
    // presented.
    for (bool cancel : {false, true}) {
        auto creating = std::make_shared<EditScreen>();
        creating->model = {section(fields(1))};
        root->present(creating, false);
        clock.runUntilIdle();
        creating->updateUI();
        creating->setState(NFBStateMode::creationMode(std::nullopt, false));
        if (cancel) {
            ASSERT_TRUE(pf::test::tapBarButtonItem(creating->navigationItem()->leftBarButtonItem()));
        } else {
            ASSERT_TRUE(pf::test::tapBarButtonItem(creating->navigationItem()->rightBarButtonItem()));
            ASSERT_TRUE(creating->pendingCreate);
            // Moved out: the completion holds the screen until it has run.
            auto done = std::move(creating->pendingCreate);
            done(std::nullopt);
            EXPECT_FALSE(pf::ProgressOverlay::shared()->isVisible());
        }
        // Checked before the clock moves: the dismissal starts within the same call and ends once
        // the clock has run.
        EXPECT_TRUE(creating->isBeingDismissed());
        clock.runUntilIdle();
        clock.advance(1);
        EXPECT_EQ(root->presentedViewController(), nullptr);
    }
}

TEST_F(EditableFormTest, theCreationFieldToEditOpensOnTheFirstAppearanceOnly) {
    auto root = std::make_shared<FormScreen>();
    window->setRootViewController(root);
    screen->model = {section(fields(3))};
    // Set before the screen appears, because the first appearance is what uses the tag. "f1" is
    // the second row, hence false, true, false.
    screen->setState(NFBStateMode::creationMode("f1", false));
    screen->loadViewIfNeeded();
    screen->updateUI();
    root->present(screen, false);
    clock.runUntilIdle();
    EXPECT_FALSE(screen->isOpenForTheFirstTime);
    EXPECT_EQ(editing(3), (std::vector<bool>{false, true, false}));

    editable(1)->setEditMode(false, false);
    // A direct call plays a second appearance. The state still names "f1", so if the first opening
    // were not used up, the field would open again.
    screen->viewDidAppear(false);
    EXPECT_EQ(editing(3), (std::vector<bool>{false, false, false})) << "only the first appearance";

    auto missing = std::make_shared<EditScreen>();
    missing->setState(NFBStateMode::creationMode("nowhere", false));
    missing->viewDidAppear(false);
    EXPECT_FALSE(missing->isOpenForTheFirstTime) << "a tag naming no row still uses up the first opening";
}

TEST_F(EditableFormTest, editOpensTheFirstRowWhenItIsEditable) {
    auto display = std::make_shared<TestRow>("label");
    // The field stands in section 1, behind a label. Edit looks at the very first row of the form,
    // not for the first editable one, so the state changes but no field opens.
    show(screen, {section({display}), section(fields(1))});
    screen->setState(NFBStateMode::readMode());
    ASSERT_TRUE(pf::test::tapBarButtonItem(right()));
    EXPECT_EQ(screen->state(), NFBStateMode::editMode());
    EXPECT_FALSE(editable(0, 1)->lastKnownEditingStatus) << "the first row is not editable";

    show(screen, {section(fields(2))});
    screen->setState(NFBStateMode::readMode());
    screen->editButtonHasBeenPressed();
    EXPECT_EQ(editing(2), (std::vector<bool>{true, false}));

    screen->model = {};
    screen->updateUI();
    EXPECT_EQ(screen->firstEditableIndex(), std::nullopt);
}

TEST_F(EditableFormTest, cancellingAnEditRestoresRebuildsAndReadsAgain) {
    show(screen, {section(fields(2))});
    screen->setState(NFBStateMode::editMode());
    screen->setDataHasChanged(true);
    editable(1)->setEditMode(true, false);
    // Taken after show, whose own build would otherwise count; cancelling must build the form
    // exactly once more.
    const int builds = screen->builds;
    screen->events.clear();
    ASSERT_TRUE(pf::test::tapBarButtonItem(left()));
    // The data goes back first and the flag is cleared after it, so a screen told "unchanged"
    // already has its old values.
    EXPECT_EQ(screen->events, (std::vector<std::string>{"restore", "unchanged"}));
    EXPECT_EQ(screen->state(), NFBStateMode::readMode());
    EXPECT_EQ(screen->builds, builds + 1);
    EXPECT_EQ(editing(2), (std::vector<bool>{false, false}));
}

TEST_F(EditableFormTest, theBaseDataOperationsMustBeSubclassed) {
    auto base = std::make_shared<NFBEditableTableViewController>();
    // Caught by hand to check the text as well; the two operations after it are checked for the
    // exception type alone.
    try {
        base->restoreData();
        ADD_FAILURE();
    } catch (const pf::ProgrammingError& error) {
        EXPECT_STREQ(error.what(), "to be subclassed");
    }
    // An empty completion is enough, as the exception must come before it is called: calling it
    // would raise std::bad_function_call instead, which the test rejects.
    EXPECT_THROW(base->saveData(nullptr), pf::ProgrammingError);
    EXPECT_THROW(base->createData(nullptr), pf::ProgrammingError);
}

TEST_F(EditableFormTest, disappearingEndsEditing) {
    show(screen, {section(fields(1))});
    screen->viewWillDisappear(false);
    EXPECT_EQ(window->firstResponder(), nullptr);
}

// --- editable cell -------------------------------------------------------------------------------

class EditableCellTest : public EditableFormTest {};

TEST_F(EditableCellTest, rowLevelButtonsShowOnlyWhenTheControllerAsksForThem) {
    show(screen, {section(fields(2))});
    auto cell = editable(0);
    auto stack = cell->editButtonStack.lock();
    for (bool editingNow : {false, true}) {
        cell->setEditMode(editingNow, false);
        EXPECT_TRUE(stack->isHidden() && cell->editButton->isHidden() && cell->doneButton->isHidden());
    }
    screen->appearanceOptions = {NFBAppearanceOption::showEditDoneButtonAtRowLevel};
    screen->updateUI();
    // Fetched again after the update, since the table may have put another cell at this place.
    cell = editable(0);
    EXPECT_TRUE(cell->mustShowEditingAtRowLevel());
    EXPECT_FALSE(cell->editButtonStack.lock()->isHidden());
    EXPECT_FALSE(cell->editButton->isHidden());
    // With the option on, one of the two buttons shows at a time: edit while the row is closed,
    // done while it is open.
    EXPECT_TRUE(cell->doneButton->isHidden());
    cell->setEditMode(true, false);
    EXPECT_TRUE(cell->editButton->isHidden());
    EXPECT_FALSE(cell->doneButton->isHidden());

    auto standalone = makeEditableCell();
    standalone->setup(std::make_shared<TestEditableRow>("x"), std::make_shared<FormScreen>(), false);
    EXPECT_FALSE(standalone->mustShowEditingAtRowLevel()) << "a standard controller has no row-level editing";
    EXPECT_TRUE(standalone->editButtonStack.lock()->isHidden());
}

TEST_F(EditableCellTest, leavingEditModeValidatesTheRowAndEnteringDoesNot) {
    auto rows = fields(1);
    rows[0]->title = "bad";
    show(screen, {section(rows)});
    auto cell = editable(0);
    auto table = screen->tableView();
    // Entering edit mode, even twice in a row, does not validate, so "bad" gets no message yet.
    cell->setEditMode(true, true);
    cell->setEditMode(true, true);
    EXPECT_FALSE(rows[0]->currentErrorMessage);
    cell->setEditMode(false, false);
    EXPECT_TRUE(rows[0]->currentErrorMessage.has_value());
    rows[0]->title = "ok@mail.fr";
    // The cell is already out of edit mode, so the corrected title is not looked at and the old
    // message stays until a real switch.
    cell->setEditMode(false, true);
    EXPECT_TRUE(rows[0]->currentErrorMessage.has_value()) << "already out of edit mode: no validation";
    const int updates = table->beginUpdatesCount();
    // A real round trip: leaving validates the new title, clears the message and, as animated is
    // true, makes one table update. Entering is not animated, so the count rises by 1, not 2.
    cell->setEditMode(true, false);
    cell->setEditMode(false, true);
    EXPECT_FALSE(rows[0]->currentErrorMessage);
    EXPECT_EQ(table->beginUpdatesCount(), updates + 1) << "animated as asked";
}

TEST_F(EditableCellTest, doneTogglesThroughTheControllerAndAReloadEndsEditing) {
    show(screen, {section(fields(2))});
    screen->appearanceOptions = {NFBAppearanceOption::showEditDoneButtonAtRowLevel};
    screen->setState(NFBStateMode::readMode());
    auto cell = editable(0);
    // From read mode the done action opens the row, because it toggles rather than just closes,
    // and the controller moves to edit mode on the way.
    cell->doneButtonPressed(*cell);
    EXPECT_EQ(screen->state(), NFBStateMode::editMode());
    EXPECT_EQ(editing(2), (std::vector<bool>{true, false}));
    editable(0)->doneButtonPressed(*cell);
    EXPECT_EQ(editing(2), (std::vector<bool>{false, false}));

    editable(1)->setEditMode(true, false);
    // Row 1 is open when it is reloaded; the cell found there afterwards must be out of edit mode,
    // whether or not it is the same object.
    screen->tableView()->reloadRows({pf::IndexPath::forRow(1, 0)}, pf::UITableViewRowAnimation::none);
    EXPECT_FALSE(editable(1)->lastKnownEditingStatus);

    // A row no longer in the form changes nothing.
    auto orphan = makeEditableCell();
    // The cell is set up against the real screen with a row that is not in its model, so the
    // toggle finds no place in the form to act on.
    orphan->setup(std::make_shared<TestEditableRow>("gone"), screen, false);
    orphan->toggleEditMode();
    EXPECT_EQ(editing(2), (std::vector<bool>{false, false}));
}

TEST_F(EditableCellTest, aTapOnAnyRowClosesTheOtherEditableCells) {
    auto display = std::make_shared<TestRow>("plain");
    auto rows = fields(1);
    auto standard = std::make_shared<FormScreen>();
    standard->model = {section({rows[0], display})};
    window->setRootViewController(standard);
    standard->updateUI();
    standard->tableView()->layoutIfNeeded();
    auto cell = cellAt<TestEditableCell>(*standard, 0);
    cell->setEditMode(true, false);
    // Forgets the opening above, so that just the switch caused by the tap is compared.
    cell->switches.clear();
    ASSERT_TRUE(pf::test::tapRow(*standard->tableView(), pf::IndexPath::forRow(1, 0)));
    // One switch, out of edit mode and animated. The screen here is a standard one, so closing the
    // other cells does not depend on a form state.
    EXPECT_EQ(cell->switches, (std::vector<std::pair<bool, bool>>{{false, true}}));
    // The index given is the cell's own, so it is spared and the list keeps its single entry.
    standard->deselectAll(pf::IndexPath::forRow(0, 0));
    EXPECT_EQ(cell->switches.size(), 1u) << "the cell at the given index is left alone";
}

}  // namespace
}  // namespace nfbtest
