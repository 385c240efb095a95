/*
 * Checks two kinds of cell on a shown screen: password fields with a button that toggles masking,
 * and multi-line text views that grow with their text. Whether a password is masked is kept in the
 * row; a tap writes it there and a setup copies it back to the field, so it outlives any one cell.
 * Text typed into a text view goes to the row's title and the callback, the table measures the row
 * again, and a scroll request follows on the virtual clock. Typing tests put the screen in edit
 * mode before selecting a row.
 */
#include <gtest/gtest.h>

#include <any>

#include "DORavuZuzodad/text/NFBPasswordTextFieldCell.hpp"
#include "DORavuZuzodad/text/NFBTextViewCell.hpp"
#include "DORavuZuzodad/text/tests/TextRowsTestSupport.hpp"
#include "platform/testkit/ui/ControlDrivers.hpp"
#include "platform/testkit/ui/TextInputDriver.hpp"
#include "platform/ui/core/ViewTreeDump.hpp"

namespace nfbtest {
namespace {

using PasswordCellTest = TextRowsTest;

// The fourth constructor argument decides whether the button is shown; masking starts on with
// either value.
TEST_F(PasswordCellTest, theButtonTogglesTheMaskingKeptInTheRow) {
    auto row = std::make_shared<NFBPasswordTextFieldRow>("secret", "Password", std::nullopt, true, nullptr);
    EXPECT_EQ(row->nkfIdentifier(), "NFBPasswordTextFieldCell");
    show(screen, {section({row})});
    auto c = cell<NFBPasswordTextFieldCell>(0);
    // The cell holds its button weakly, so the pointer is locked and checked before use.
    auto button = c->showHidePassword.lock();
    ASSERT_TRUE(button);
    const auto visible = DORavuZuzodadImage("ic_visibility");
    const auto hidden = DORavuZuzodadImage("ic_visibility_off");
    ASSERT_TRUE(visible && hidden) << "both images are in the library's bundle";
    EXPECT_FALSE(button->isHidden());
    // The icon goes with the current state: ic_visibility while the password is masked,
    // ic_visibility_off while it is in clear.
    EXPECT_EQ(button->image(pf::UIControlState::normal), visible);
    EXPECT_EQ(button->imageView()->tintColor(), NFBPasswordTextFieldCell::buttonTint());
    EXPECT_TRUE(c->textField->isSecureTextEntry());

    ASSERT_TRUE(pf::test::tapButton(button));
    EXPECT_FALSE(row->isPasswordSecured);
    EXPECT_FALSE(c->textField->isSecureTextEntry());
    EXPECT_EQ(button->image(pf::UIControlState::normal), hidden);

    // The layout pass makes the table rebuild its cells now. The cell is then fetched again,
    // because the one held from before need not be the one on screen.
    screen->tableView()->reloadData();
    screen->tableView()->layoutIfNeeded();
    auto again = cell<NFBPasswordTextFieldCell>(0);
    EXPECT_FALSE(again->textField->isSecureTextEntry()) << "the row keeps the state across reloads";
    ASSERT_TRUE(pf::test::tapButton(again->showHidePassword.lock()));
    EXPECT_TRUE(row->isPasswordSecured);
    EXPECT_TRUE(again->textField->isSecureTextEntry());
    EXPECT_EQ(again->showHidePassword.lock()->image(pf::UIControlState::normal), visible);
}

// With no button to tap, setup is the only thing here that can bring the masking back.
TEST_F(PasswordCellTest, withoutTheButtonTheFieldFollowsTheRowsMaskingAtEverySetup) {
    auto row =
        std::make_shared<NFBPasswordTextFieldRow>("secret", std::nullopt, std::nullopt, false, nullptr);
    show(screen, {section({row})});
    auto c = cell<NFBPasswordTextFieldCell>(0);
    EXPECT_TRUE(c->showHidePassword.lock()->isHidden());
    EXPECT_TRUE(c->textField->isSecureTextEntry());
    // The cell comes back from a row whose password was shown in clear.
    c->textField->setSecureTextEntry(false);
    c->setup(row, screen, false);
    EXPECT_TRUE(c->textField->isSecureTextEntry()) << "the row masks its password";
}

TEST_F(PasswordCellTest, aReusedCellMasksTheNextRowsPassword) {
    auto shown = std::make_shared<NFBPasswordTextFieldRow>("open", std::nullopt, std::nullopt, true, nullptr);
    auto plain =
        std::make_shared<NFBPasswordTextFieldRow>("hidden", std::nullopt, std::nullopt, false, nullptr);
    show(screen, {section({shown})});
    auto c = cell<NFBPasswordTextFieldCell>(0);
    ASSERT_TRUE(pf::test::tapButton(c->showHidePassword.lock()));
    ASSERT_FALSE(c->textField->isSecureTextEntry());
    // The field is still in clear from the first row. If setup left that alone, the next row's
    // password would be readable.
    c->setup(plain, screen, false);
    EXPECT_TRUE(c->textField->isSecureTextEntry());
    EXPECT_EQ(c->textField->text(), std::optional<std::string>("hidden"));
}

// Here masking comes from the text field mode, not from a flag in the row, and one cell must
// follow it in both directions.
TEST_F(PasswordCellTest, aTextRowInPasswordModeIsMaskedAndOtherModesAreNot) {
    auto secret = std::make_shared<NFBTextFieldRow>("pa55", std::nullopt, std::nullopt,
                                                    NFBTextFieldMode::password(), nullptr);
    auto name = std::make_shared<NFBTextFieldRow>("Jean", std::nullopt, std::nullopt,
                                                  NFBTextFieldMode::givenName(), nullptr);
    show(screen, {section({secret, name})});
    auto c = cell<NFBTextFieldCell>(0);
    EXPECT_TRUE(c->textField->isSecureTextEntry());
    EXPECT_FALSE(cell<NFBTextFieldCell>(1)->textField->isSecureTextEntry());
    // A cell set up again for a row of another mode follows that mode.
    c->setup(name, screen, false);
    EXPECT_FALSE(c->textField->isSecureTextEntry());
    c->setup(secret, screen, false);
    EXPECT_TRUE(c->textField->isSecureTextEntry());
}

// Masking affects only what is displayed; the row's title receives the characters as typed.
TEST_F(PasswordCellTest, typingStoresThePasswordInTheTitle) {
    auto row = std::make_shared<NFBPasswordTextFieldRow>();
    show(screen, {section({row})});
    screen->setState(NFBStateMode::editMode());
    screen->setRowInEditMode(pf::IndexPath::forRow(0, 0));
    pf::test::type(*cell<NFBPasswordTextFieldCell>(0)->textField, "pa55");
    EXPECT_EQ(row->title, "pa55");
}

// Shows a text view row above a plain text row. The second row is there to take the keyboard, to
// show that return does not move on, and to reveal whether the layout below shifts.
class TextViewCellTest : public TextRowsTest {
protected:
    std::shared_ptr<NFBTextViewRow> row =
        std::make_shared<NFBTextViewRow>(std::nullopt, "Your note", std::nullopt, nullptr);
    std::vector<std::string> reported;

    void SetUp() override {
        row->valueChangedBlock = [this](const std::any& v) {
            // The value is cast straight to a string, so an emptied text has to arrive as an empty
            // string; an empty any would throw.
            reported.push_back(std::any_cast<std::string>(v));
        };
        show(screen, {section({row, std::make_shared<NFBTextFieldRow>()})});
        screen->setState(NFBStateMode::editMode());
    }
    // Looked up on each call, so a test sees the cell the table has now and can compare it with
    // one fetched earlier.
    std::shared_ptr<NFBTextViewCell> textCell() { return cell<NFBTextViewCell>(0); }
};

TEST_F(TextViewCellTest, theTitleLabelIsThePlaceholderWhileTheTextIsEmpty) {
    auto c = textCell();
    EXPECT_EQ(c->nkTitleLabel->text(), "Your note");
    EXPECT_EQ(c->nkTitleLabel->textColor(), row->theme->placeholderColor);
    EXPECT_FALSE(c->nkTitleLabel->isHidden());
    screen->setRowInEditMode(pf::IndexPath::forRow(0, 0));
    ASSERT_TRUE(c->textView->isFirstResponder());
    pf::test::type(*c->textView, "A");
    EXPECT_TRUE(c->nkTitleLabel->isHidden());
    pf::test::backspace(*c->textView);
    EXPECT_FALSE(c->nkTitleLabel->isHidden());
    EXPECT_EQ(reported, (std::vector<std::string>{"A", ""}));
    // Erasing the text leaves an empty title, not a missing one like the row started with.
    EXPECT_EQ(row->title, "");
    EXPECT_TRUE(screen->dataHasChanged());
}

TEST_F(TextViewCellTest, eachChangeRemeasuresTheRowWithoutReloadingAndScrollsBackLater) {
    auto c = textCell();
    screen->setRowInEditMode(pf::IndexPath::forRow(0, 0));
    auto table = screen->tableView();
    // This one count is the baseline for both counters below, which works because begin and end
    // calls are balanced while no update is open.
    const int before = table->endUpdatesCount();
    pf::test::type(*c->textView, "ab");
    // Two typed characters are two changes, and each opens and closes one table update.
    EXPECT_EQ(table->beginUpdatesCount() - before, 2);
    EXPECT_EQ(table->endUpdatesCount() - before, 2);
    // Compares pointers: a reload could put another cell here, and the text view being typed in
    // would be gone from the table.
    EXPECT_EQ(textCell(), c) << "the cell is not reloaded";
    EXPECT_TRUE(c->textView->scrollRectToVisibleRequests().empty());
    // No scroll was requested while typing. Once the virtual clock has moved on, both changes have
    // made their request.
    clock.advance(0.3);
    ASSERT_EQ(c->textView->scrollRectToVisibleRequests().size(), 2u);
    EXPECT_EQ(c->textView->scrollRectToVisibleRequests().front(), pf::Rect(0, 0, 50, 20));
}

// The row's minimum is optional and reaches the constraint through setup, so each change is
// followed by one. 120 activates the constraint with that constant; no value deactivates it, so no
// old minimum remains.
TEST_F(TextViewCellTest, theMinimumHeightFollowsTheRow) {
    row->minTextViewHeight = 120;
    textCell()->setup(row, screen, false);
    EXPECT_TRUE(textCell()->minHeight->isActive());
    EXPECT_EQ(textCell()->minHeight->constant(), 120);
    row->minTextViewHeight.reset();
    textCell()->setup(row, screen, false);
    EXPECT_FALSE(textCell()->minHeight->isActive());
}

TEST_F(TextViewCellTest, aSetupAlwaysEndsInReadModeAndReturnInsertsALineBreak) {
    auto c = textCell();
    // Even with true as the last argument the cell must come out read-only; only selecting the row
    // for editing opens it.
    c->setup(row, screen, true);
    EXPECT_FALSE(c->lastKnownEditingStatus);
    EXPECT_FALSE(c->textView->isUserInteractionEnabled());

    screen->setRowInEditMode(pf::IndexPath::forRow(0, 0));
    pf::test::type(*c->textView, "a");
    pf::test::pressReturn(*c->textView);
    EXPECT_EQ(row->title, "a\n");
    EXPECT_TRUE(c->lastKnownEditingStatus);
    EXPECT_FALSE(cell(1)->lastKnownEditingStatus) << "return never moves to the next row";
}

TEST_F(TextViewCellTest, losingTheKeyboardEndsTheCellsEditMode) {
    auto c = textCell();
    screen->setRowInEditMode(pf::IndexPath::forRow(0, 0));
    ASSERT_TRUE(c->lastKnownEditingStatus);
    // The other cell takes first responder directly, without the screen being asked, so the text
    // view's cell has to notice the loss itself.
    cell(1)->setEditMode(true, false);
    EXPECT_FALSE(c->textView->isFirstResponder());
    EXPECT_FALSE(c->lastKnownEditingStatus);
    EXPECT_FALSE(c->textView->isUserInteractionEnabled());
}

}  // namespace
}  // namespace nfbtest

namespace nfbtest {
namespace {

// The button begins at 265 and is 30 wide, so it ends at the line's right edge, 295. The field's
// 257 leaves 38 beside it, the button plus a gap of 8.
TEST_F(PasswordCellTest, theButtonSitsAfterTheFieldInTheViewTree) {
    show(screen, {section({std::make_shared<NFBPasswordTextFieldRow>("pw", "Password", std::nullopt, true,
                                                                     nullptr)})});
    auto c = cell<NFBPasswordTextFieldCell>(0);
    auto line = c->textField->superview();
    ASSERT_TRUE(line);
    EXPECT_EQ(pf::ViewTreeDump::line(*line), "UIView (0 0 295 32)");
    EXPECT_EQ(pf::ViewTreeDump::line(*c->showHidePassword.lock()), "UIButton (265 1 30 30)");
    EXPECT_EQ(c->textField->frame().width(), 257);
}

TEST_F(TextViewCellTest, theRowGrowsWithItsText) {
    auto c = textCell();
    const auto before = c->frame().height();
    screen->setRowInEditMode(pf::IndexPath::forRow(0, 0));
    pf::test::type(*c->textView, "one");
    pf::test::pressReturn(*c->textView);
    pf::test::type(*c->textView, "two");
    pf::test::pressReturn(*c->textView);
    pf::test::type(*c->textView, "three");
    // Row heights settle in a layout pass, so the frames are read only after it.
    screen->tableView()->layoutIfNeeded();
    EXPECT_GT(textCell()->frame().height(), before);
    // Equal heights mean that all three lines fit without scrolling inside the text view.
    EXPECT_EQ(textCell()->textView->frame().height(), textCell()->textView->intrinsicContentSize().height);
    EXPECT_EQ(cell(1)->frame().minY(), textCell()->frame().maxY()) << "the next row moves down";
}

}  // namespace
}  // namespace nfbtest
