/*
 * Drives text field rows through a real form screen and checks what the cell does with them:
 * filling the field, editing, moving on, validating and being reused. A typical test builds rows,
 * shows them in one section, sets the screen's state and then puts a row into edit mode by index
 * path. That order matters, because the field takes input only once its row is being edited. The
 * testkit then types, pastes or presses return, and the checks read the row's title, the cell's
 * editing status and the screen's recorded events. Delayed reactions run on the fixture's clock,
 * so a test has to advance it before it looks.
 */
#include <gtest/gtest.h>

#include <any>

#include "DORavuZuzodad/text/NFBTextNibs.hpp"
#include "DORavuZuzodad/text/tests/TextRowsTestSupport.hpp"
#include "platform/runtime/PlatformInfo.hpp"
#include "platform/testkit/ui/ControllerDrivers.hpp"
#include "platform/testkit/ui/ListDrivers.hpp"
#include "platform/testkit/ui/TextInputDriver.hpp"
#include "platform/ui/core/SystemKeyboard.hpp"

namespace nfbtest {
namespace {

// Without a title the field starts empty. The default mode is built afresh for each call, so a
// test can change one row's mode without touching another row's.
std::shared_ptr<NFBTextFieldRow> textRow(
    std::optional<std::string> title = std::nullopt,
    std::shared_ptr<NFBTextFieldMode> mode = NFBTextFieldMode::standardText()) {
    return std::make_shared<NFBTextFieldRow>(std::move(title), "Placeholder", std::nullopt, std::move(mode),
                                             nullptr);
}

// A number pad has no return key, so a row in this mode needs a toolbar button to move on.
// Changing the mode here is harmless to others, since standardText() makes a new instance each
// time.
std::shared_ptr<NFBTextFieldMode> numberPad() {
    auto mode = NFBTextFieldMode::standardText();
    mode->keyboardType = pf::UIKeyboardType::numberPad;
    return mode;
}

using TextFieldCellTest = TextRowsTest;

TEST_F(TextFieldCellTest, setupFillsTheFieldFromTheRowAndLeavesItInReadMode) {
    auto row = textRow("Ada", NFBTextFieldMode::email());
    // Set before show(), because the field takes its look from the row's theme when the cell is
    // set up.
    row->theme->keyboardAppearance = pf::UIKeyboardAppearance::dark;
    show(screen, {section({row})});
    auto c = cell(0);
    const auto& field = *c->textField;
    EXPECT_EQ(field.text(), "Ada");
    EXPECT_EQ(field.keyboardType(), pf::UIKeyboardType::emailAddress);
    EXPECT_EQ(field.autocorrectionType(), pf::UITextAutocorrectionType::no);
    EXPECT_EQ(field.autocapitalizationType(), pf::UITextAutocapitalizationType::none);
    EXPECT_EQ(field.clearButtonMode(), pf::UITextFieldViewMode::whileEditing);
    EXPECT_EQ(field.keyboardAppearance(), pf::UIKeyboardAppearance::dark);
    // Compared with a second email mode rather than a fixed name, so the check also holds on a
    // system below 10, where both have no content type.
    EXPECT_EQ(field.textContentType(), NFBTextFieldMode::email()->textContentType);
    EXPECT_FALSE(field.isSecureTextEntry()) << "secure entry belongs to the password cell";
    ASSERT_TRUE(field.attributedPlaceholder());
    EXPECT_EQ(field.attributedPlaceholder()->string(), "Placeholder");
    EXPECT_EQ(field.font(), row->theme->titleTextAttribute->preferredFont());
    EXPECT_EQ(field.textColor(), row->theme->titleTextAttribute->color);
    // Showing the row must not open it for typing: in read mode the field takes no touches and is
    // not first responder.
    EXPECT_FALSE(field.isUserInteractionEnabled());
    EXPECT_FALSE(field.isFirstResponder());
    EXPECT_EQ(c->textField->delegate(), c->fieldDelegate());
}

// With the rounded rectangle and no height given, the row's own default of 40 applies, and a given
// 52 replaces it. For the other two styles the constraint stays inactive, so their constant of 0
// is a filler that is not compared.
TEST_F(TextFieldCellTest, theRoundedRectBorderAloneActivatesTheHeightConstraint) {
    struct Case {
        pf::UITextBorderStyle style;
        std::optional<pf::CGFloat> height;
        bool active;
        pf::CGFloat constant;
    };
    const Case cases[] = {{pf::UITextBorderStyle::roundedRect, std::nullopt, true, 40},
                          {pf::UITextBorderStyle::roundedRect, 52, true, 52},
                          {pf::UITextBorderStyle::line, std::nullopt, false, 0},
                          {pf::UITextBorderStyle::none, std::nullopt, false, 0}};
    for (const auto& c : cases) {
        auto row = textRow();
        // Removing the placeholder must still leave an attributed string on the field, only an
        // empty one, which the check below reads.
        row->placeholder.reset();
        row->borderStyle = c.style;
        if (c.height) {
            row->minTextFieldHeightInRoundedRect = *c.height;
        }
        show(screen, {section({row})});
        auto made = cell(0);
        EXPECT_EQ(made->textField->borderStyle(), c.style);
        EXPECT_EQ(made->textField->attributedPlaceholder()->string(), "") << "a nil placeholder shows empty";
        EXPECT_EQ(made->textFieldHeightConstraint->isActive(), c.active);
        if (c.active) {
            EXPECT_EQ(made->textFieldHeightConstraint->constant(), c.constant);
        }
    }
}

// The row is updated during typing, not when editing ends. Typing "Hi" reports "H" and "Hi", and
// the backspace reports "H" again, so three changes give three reports and the title ends as "H".
TEST_F(TextFieldCellTest, everyChangeIsWrittenIntoTheRowAndReported) {
    std::vector<std::string> reported;
    auto row = textRow();
    // The cast throws unless the reported value holds a std::string, so this also fixes the type
    // that the block receives.
    row->valueChangedBlock = [&](const std::any& value) {
        reported.push_back(std::any_cast<std::string>(value));
    };
    show(screen, {section({row})});
    screen->setState(NFBStateMode::editMode());
    // Cleared after the state change, so that a true flag at the end can only come from what
    // follows.
    screen->setDataHasChanged(false);
    screen->setRowInEditMode(pf::IndexPath::forRow(0, 0));
    auto c = cell(0);
    ASSERT_TRUE(c->textField->isFirstResponder());
    pf::test::type(*c->textField, "Hi");
    pf::test::backspace(*c->textField);
    EXPECT_EQ(row->title, "H");
    EXPECT_EQ(reported, (std::vector<std::string>{"H", "Hi", "H"}));
    EXPECT_TRUE(screen->dataHasChanged());
}

// Emptying the field breaks the rule at once, but the message appears only when the row leaves
// edit mode. Until then a row that has not been checked before stays without one.
TEST_F(TextFieldCellTest, leavingEditModeValidatesTheRow) {
    auto row = textRow("x");
    row->validation = std::vector{NFBValidationRow::isNotEmpty()};
    show(screen, {section({row, textRow("other")})});
    screen->setState(NFBStateMode::editMode());
    screen->setRowInEditMode(pf::IndexPath::forRow(0, 0));
    auto c = cell(0);
    pf::test::backspace(*c->textField);
    EXPECT_FALSE(row->currentErrorMessage) << "no message while editing a row never checked";
    // Ends editing without another field taking over; this is the step that runs the validation
    // and closes the field to touches.
    screen->deselectAll(std::nullopt);
    EXPECT_FALSE(c->textField->isFirstResponder());
    EXPECT_FALSE(c->textField->isUserInteractionEnabled());
    EXPECT_EQ(row->currentErrorMessage, DORavuZuzodadLocalizedString("nfb.validation.isEmpty"));
    EXPECT_EQ(c->errorLabel->text(), row->currentErrorMessage);
}

// Follows one pass over three fields: return on the first opens the second, the toolbar's Next on
// the number pad opens the third, and return there ends editing. The middle field alone gets a
// toolbar, because its keyboard has no return key.
TEST_F(TextFieldCellTest, returnAndNextChainTheFieldsAndTheLastKeepsItsKey) {
    auto rows =
        std::vector<std::shared_ptr<NFBRow>>{textRow(), textRow(std::nullopt, numberPad()), textRow()};
    show(screen, {section(rows)});
    screen->setState(NFBStateMode::editMode());

    screen->setRowInEditMode(pf::IndexPath::forRow(0, 0));
    auto first = cell(0);
    EXPECT_EQ(first->textField->returnKeyType(), pf::UIReturnKeyType::next);
    EXPECT_FALSE(first->textField->inputAccessoryView()) << "the keyboard has a return key";

    pf::test::pressReturn(*first->textField);
    auto second = cell(1);
    EXPECT_FALSE(first->lastKnownEditingStatus);
    ASSERT_TRUE(second->textField->isFirstResponder());
    EXPECT_EQ(second->textField->returnKeyType(), pf::UIReturnKeyType::next);
    EXPECT_EQ(toolbarItems(second->textField->inputAccessoryView()), (std::vector<std::string>{"|", "Next"}));
    EXPECT_EQ(second->textField->inputAccessoryView()->frame(), pf::Rect(0, 0, 300, 44));
    // Compares the view the keyboard actually shows with the field's own, so a toolbar assigned
    // after the keyboard came up would fail here.
    EXPECT_EQ(pf::SystemKeyboard::shared().shownAccessoryView(), second->textField->inputAccessoryView())
        << "the toolbar is in place before the keyboard comes up";

    ASSERT_TRUE(pf::test::tapBarButtonItem(lastItem(second->textField->inputAccessoryView())));
    auto third = cell(2);
    ASSERT_TRUE(third->textField->isFirstResponder());
    EXPECT_EQ(third->textField->returnKeyType(), pf::UIReturnKeyType::default_) << "the mode's key stays";
    EXPECT_FALSE(third->textField->inputAccessoryView());

    pf::test::pressReturn(*third->textField);
    EXPECT_FALSE(third->lastKnownEditingStatus) << "return on the last field ends editing";
    EXPECT_FALSE(third->textField->isFirstResponder());
    // In plain edit mode, finishing the last field neither saves nor creates anything.
    EXPECT_TRUE(screen->events.empty());
}

// In this creation state the last field submits the form, so its key is Done instead of the mode's
// own. As its number pad has no return key, the toolbar offers the same action, and one tap
// records one "create".
TEST_F(TextFieldCellTest, theLastFieldOfAFormThatCreatesOnReturnGetsDone) {
    show(screen, {section({textRow(), textRow(std::nullopt, numberPad())})});
    screen->setState(NFBStateMode::creationMode(std::nullopt, true));
    screen->setRowInEditMode(pf::IndexPath::forRow(1, 0));
    auto last = cell(1);
    EXPECT_EQ(last->textField->returnKeyType(), pf::UIReturnKeyType::done);
    EXPECT_EQ(toolbarItems(last->textField->inputAccessoryView()), (std::vector<std::string>{"|", "Done"}));
    ASSERT_TRUE(pf::test::tapBarButtonItem(lastItem(last->textField->inputAccessoryView())));
    EXPECT_EQ(screen->events, std::vector<std::string>{"create"});
}

TEST_F(TextFieldCellTest, anAutofillIntoTheLastEmptyFieldCreatesOnce) {
    auto mail = textRow(std::nullopt, NFBTextFieldMode::email(true));
    show(screen, {section({textRow("Ann"), mail})});
    screen->setState(NFBStateMode::creationMode(std::nullopt, true));
    screen->setRowInEditMode(pf::IndexPath::forRow(1, 0));
    // The field and its cell both answer the autofill of the empty field.
    pf::test::autofill(*cell(1)->textField, "ann@example.com");
    // Lets delayed reactions run before counting. A second answer to the same autofill would then
    // show up as a second "create" in the list.
    clock.advance(1);
    EXPECT_EQ(screen->events, std::vector<std::string>{"create"});
    EXPECT_EQ(mail->title, "ann@example.com");
}

// Both reasons for a change are present, a following field and a number pad, yet the switched-off
// flag keeps the key at "go" and the toolbar away.
TEST_F(TextFieldCellTest, aModeWithoutReturnKeyManagementKeepsItsKeyAndGetsNoToolbar) {
    auto mode = numberPad();
    mode->automaticReturnKeyManagement = false;
    mode->returnKeyType = pf::UIReturnKeyType::go;
    show(screen, {section({textRow(std::nullopt, mode), textRow()})});
    screen->setState(NFBStateMode::editMode());
    screen->setRowInEditMode(pf::IndexPath::forRow(0, 0));
    auto c = cell(0);
    EXPECT_EQ(c->textField->returnKeyType(), pf::UIReturnKeyType::go);
    EXPECT_FALSE(c->textField->inputAccessoryView());
}

// Only the first case meets all three conditions. The others each miss one: "ab" has two
// characters, email(false) declares no content type, and the last row has its flag off.
TEST_F(TextFieldCellTest, aPasteOfMoreThanTwoCharactersActsAsReturnAfterATenthOfASecond) {
    struct Case {
        std::string pasted;
        bool withContent;
        bool flag;
        bool moves;
    };
    const Case cases[] = {{"abc", true, true, true},
                          {"ab", true, true, false},
                          {"abc", false, true, false},
                          {"abc", true, false, false}};
    for (const auto& c : cases) {
        auto first = textRow("x", NFBTextFieldMode::email(c.withContent));
        first->goToNextFieldAfterAutocomplete = c.flag;
        show(screen, {section({first, textRow()})});
        screen->setState(NFBStateMode::editMode());
        screen->setRowInEditMode(pf::IndexPath::forRow(0, 0));
        pf::test::paste(*cell(0)->textField, c.pasted);
        // Right after the paste the first field is still being edited, so the move must come from
        // the delay and not from the paste itself.
        EXPECT_TRUE(cell(0)->lastKnownEditingStatus);
        clock.advance(0.1);
        EXPECT_EQ(cell(1)->lastKnownEditingStatus, c.moves) << c.pasted << " " << c.withContent << c.flag;
        EXPECT_EQ(cell(0)->lastKnownEditingStatus, !c.moves);
        // Closes whichever field is open, so the next case starts with none being edited.
        screen->deselectAll(std::nullopt);
    }
}

// On a form screen without edit support a tap opens nothing, and the cell reports no next field
// even though row "b" follows.
TEST_F(TextFieldCellTest, underAStandardFormTheFieldStaysReadOnlyAndReturnMovesNothing) {
    auto standard = std::make_shared<FormScreen>(pf::UITableViewStyle::plain);
    show(standard, {section({textRow("a"), textRow("b")})});
    // The fixture's cell() looks only in its own screen, so this other screen is searched
    // directly.
    auto c = cellAt<NFBTextFieldCell>(*standard, 0);
    ASSERT_TRUE(c);
    pf::test::tapRow(*standard->tableView(), pf::IndexPath::forRow(0, 0));
    EXPECT_FALSE(c->textField->isUserInteractionEnabled());
    EXPECT_FALSE(c->hasNextField());
    EXPECT_FALSE(c->textFieldShouldReturn(*c->textField)) << "a row is there: the answer is no";

    // A cell taken straight from the nib has had no setup and thus holds no row, which is the case
    // where return is answered with yes.
    auto bare = DORavuZuzodadNib("NFBTextFieldCell").instantiate();
    auto empty = std::dynamic_pointer_cast<NFBTextFieldCell>(bare.front());
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->textFieldShouldReturn(*empty->textField)) << "a cell without a row answers yes";
}

// The typed text belongs to the row that was being edited. If the cell took the new row before
// ending the old edit, "ax" could land in row "b".
TEST_F(TextFieldCellTest, aCellReusedWhileEditingStoresTheTextInItsFormerRow) {
    auto a = textRow("a");
    auto b = textRow("b");
    show(screen, {section({a, b})});
    screen->setState(NFBStateMode::editMode());
    screen->setRowInEditMode(pf::IndexPath::forRow(0, 0));
    auto c = cell(0);
    pf::test::type(*c->textField, "x");
    // Calls setup directly to imitate the table handing a cell to another row while its field is
    // still open.
    c->setup(b, screen, false);
    EXPECT_EQ(a->title, "ax");
    EXPECT_EQ(b->title, "b") << "the new row keeps its value";
    EXPECT_EQ(c->textField->text(), "b");
}

// A nib registered under the cell's name takes the place of the library's. The one built here has
// just a text field, which is enough for the row to show its title.
TEST_F(TextFieldCellTest, aHostNibOfTheSameNameWins) {
    bool hostMade = false;
    // Registered before show(), since that is when the cell is made from its nib.
    pf::UINib::registerNib("NFBTextFieldCell", [&](const std::shared_ptr<pf::UIResponder>&) {
        hostMade = true;
        auto made = pf::UIView::make<NFBTextFieldCell>();
        made->textField = NFBTextField::make();
        made->contentView()->addSubview(made->textField);
        return std::vector<std::shared_ptr<pf::UIView>>{made};
    });
    show(screen, {section({textRow("a")})});
    EXPECT_TRUE(hostMade);
    EXPECT_EQ(cell(0)->textField->text(), "a");
}

// Wiring mistakes surface as exceptions: a cell waking without its text field, and a cell given a
// row of another class. The checks accept any exception type.
TEST_F(TextFieldCellTest, aCellWithoutAFieldOrWithAnotherRowStopsTheProgram) {
    auto noField = pf::UIView::make<NFBTextFieldCell>();
    EXPECT_ANY_THROW(noField->awakeFromNib());
    nfb::registerTextResources();
    auto made = std::dynamic_pointer_cast<NFBTextFieldCell>(
        DORavuZuzodadNib("NFBTextFieldCell").instantiate().front());
    EXPECT_ANY_THROW(made->setup(std::make_shared<TestRow>("plain"), screen, false));
}

}  // namespace
}  // namespace nfbtest
