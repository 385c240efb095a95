/*
 * Exercises rows that act as a tappable command, from the look of the cell to the running of the
 * block. Each test shows its rows in a form and reads the cell back from the table. The tap test
 * follows the whole round: the block receives a context and a completion, the row is changed
 * afterwards, and the completion makes the table set the cell up again with the new look. A
 * further test runs the same rows through the states of an editable form.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DORavuZuzodad/form/NFBRowContext.hpp"
#include "DORavuZuzodad/form/tests/FormTestSupport.hpp"
#include "DORavuZuzodad/rows/NFBActionCell.hpp"
#include "DORavuZuzodad/rows/NFBActionRow.hpp"
#include "NKExtensions/core/NKUIDefaultAppearanceManager.hpp"
#include "platform/gfx/Bitmap.hpp"
#include "platform/testkit/ui/ListDrivers.hpp"

namespace nfbtest {
namespace {

using Selection = pf::UITableViewCellSelectionStyle;

class ActionRowTest : public FormTest {
protected:
    // Green is the shared fallback here, and the rows with a colour of their own use red or blue,
    // so the source of a colour can be told from its value.
    ActionRowTest() { NKUIDefaultAppearanceManager::shared()->setMainColor(pf::UIColor::green()); }

    std::shared_ptr<NFBActionCell> actionCell(NFBStandardTableViewController& controller, long row = 0) {
        return cellAt<NFBActionCell>(controller, row);
    }

    std::shared_ptr<FormScreen> screen = std::make_shared<FormScreen>(pf::UITableViewStyle::grouped);
    // The bitmap's content does not matter; having an image at all is what makes the icon show.
    pf::UIImage icon{std::make_shared<pf::Bitmap>(12, 12)};
};

TEST_F(ActionRowTest, aTitleAndABlockGiveACentredCommandInTheMainColour) {
    auto row = std::make_shared<NFBActionRow>("Log out", [](const auto&, auto) {});
    EXPECT_EQ(row->nkfIdentifier(), "NFBActionCell");
    EXPECT_TRUE(row->selectionOutOfScope.empty());
    show(screen, {section({row})});

    auto cell = actionCell(*screen);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->nkTitleLabel->text(), "Log out");
    EXPECT_EQ(cell->nkTitleLabel->textColor(), pf::UIColor::green());
    EXPECT_TRUE(cell->nkImageView->isHidden()) << "no icon";
    EXPECT_EQ(cell->nkImageView->tintColor(), pf::UIColor::green());
    EXPECT_EQ(cell->firstLevelStack.lock()->alignment(), pf::UIStackViewAlignment::center);
    EXPECT_EQ(cell->accessoryType(), pf::UITableViewCellAccessoryType::none) << "no disclosure";
    EXPECT_EQ(cell->selectionStyle(), Selection::default_);
    // The line of icon and title sits in the middle of the cell.
    auto line = cell->nkTitleLabel->superview();
    // The line's middle is in its own coordinates, so it is converted before being compared with
    // the cell's.
    const pf::Point middle = line->convert(line->bounds().mid(), cell->contentView());
    // The expected middle is that of an area that starts at 15 and is 25 narrower than the cell,
    // which leaves 10 on the right. For a width of 320 it is 15 + 295 / 2 = 162.5, not 160.
    EXPECT_NEAR(middle.x, 15 + (cell->contentView()->bounds().width() - 25) / 2, 0.5);
}

TEST_F(ActionRowTest, anActionColourPaintsTheTitleAndTheIcon) {
    auto row = std::make_shared<NFBActionRow>(
        "Delete", [](const auto&, auto) {}, icon, pf::UIColor::red(), pf::UIStackViewAlignment::leading);
    show(screen, {section({row})});
    auto cell = actionCell(*screen);
    EXPECT_EQ(cell->nkTitleLabel->textColor(), pf::UIColor::red());
    EXPECT_EQ(cell->nkImageView->tintColor(), pf::UIColor::red());
    EXPECT_FALSE(cell->nkImageView->isHidden());
    EXPECT_EQ(cell->firstLevelStack.lock()->alignment(), pf::UIStackViewAlignment::leading);
    // The action colour overrides the theme's colour but nothing else of the title's look.
    EXPECT_EQ(cell->nkTitleLabel->font(), row->theme->titleTextAttribute->preferredFont())
        << "the theme's font stays";
}

TEST_F(ActionRowTest, aTapRunsTheBlockAndItsCompletionShowsChangedLooks) {
    std::vector<std::string> calls;
    std::function<void()> completion;
    // Declared ahead of the block, which compares it with the context's row. The capture is by
    // reference because a copy would still be null when the closure is made.
    std::shared_ptr<NFBActionRow> row;
    row =
        std::make_shared<NFBActionRow>("Sync", [&](const std::shared_ptr<NFBRowContext>& context, auto done) {
            calls.push_back(context->rowObject == row ? "row" : "other");
            EXPECT_EQ(context->indexPath, pf::IndexPath::forRow(1, 0));
            EXPECT_EQ(context->parentController.lock(), screen);
            // Kept instead of called, so the test can look at the cell between the tap and the
            // completion.
            completion = std::move(done);
        });
    show(screen, {section({std::make_shared<TestRow>("Before"), row})});

    ASSERT_TRUE(pf::test::tapRow(*screen->tableView(), pf::IndexPath::forRow(1, 0)));
    EXPECT_EQ(calls, std::vector<std::string>{"row"});
    // Changing the row does not touch a cell that is already shown; the new values wait for the
    // next set-up.
    row->actionColor = pf::UIColor::blue();
    row->alignement = pf::UIStackViewAlignment::trailing;
    EXPECT_EQ(actionCell(*screen, 1)->nkTitleLabel->textColor(), pf::UIColor::green())
        << "not before a set-up";

    ASSERT_TRUE(completion);
    completion();
    // Gives the refresh that the completion starts time to finish, and the layout then lets the
    // table bring its cells up to date.
    clock.advance(1);
    screen->tableView()->layoutIfNeeded();
    // Fetched again, since the refresh may have put another cell in this place.
    auto cell = actionCell(*screen, 1);
    EXPECT_EQ(cell->nkTitleLabel->textColor(), pf::UIColor::blue());
    EXPECT_EQ(cell->firstLevelStack.lock()->alignment(), pf::UIStackViewAlignment::trailing);
}

TEST_F(ActionRowTest, actionRowsStayTappableInEveryEditableStateUnlessTheHostNarrowsThem) {
    const NFBStateMode states[] = {NFBStateMode::readOnlyMode(), NFBStateMode::readMode(),
                                   NFBStateMode::editMode(), NFBStateMode::creationMode(std::nullopt, false),
                                   NFBStateMode::none()};
    for (const auto& state : states) {
        int taps = 0;
        auto open = std::make_shared<NFBActionRow>("Open", [&](const auto&, auto) { ++taps; });
        // Adds 100 where the open row adds 1, so the sum tells which rows ran: 101 means both, 1
        // the open row alone.
        auto narrowed = std::make_shared<NFBActionRow>("Narrowed", [&](const auto&, auto) { taps += 100; });
        narrowed->selectionOutOfScope = {NFBStateMode::readOnlyMode()};
        auto form = std::make_shared<Screen<NFBEditableTableViewController>>(pf::UITableViewStyle::grouped);
        form->setState(state);
        show(form, {section({open, narrowed})});

        EXPECT_EQ(actionCell(*form, 0)->selectionStyle(), Selection::default_);
        pf::test::tapRow(*form->tableView(), pf::IndexPath::forRow(0, 0));
        pf::test::tapRow(*form->tableView(), pf::IndexPath::forRow(1, 0));
        // The narrowed row is out of scope in this state alone. Its selection style goes with
        // that, so a row that cannot be tapped does not light up either.
        const bool readOnly = state == NFBStateMode::readOnlyMode();
        EXPECT_EQ(taps, readOnly ? 1 : 101) << static_cast<int>(state.kind());
        EXPECT_EQ(actionCell(*form, 1)->selectionStyle(), readOnly ? Selection::none : Selection::default_);
    }
}

TEST_F(ActionRowTest, anActionCellRefusesAnotherRowClass) {
    show(screen, {section({std::make_shared<TestRow>("Plain")})});
    // Used without a table, so the error can only come from the set-up call itself.
    auto cell = pf::UIView::make<NFBActionCell>();
    EXPECT_THROW(cell->setup(std::make_shared<TestRow>("Plain"), screen, false), pf::ProgrammingError);
}

}  // namespace
}  // namespace nfbtest
