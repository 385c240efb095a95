/*
 * Checks how a form model becomes table cells and section headers, and how taps, validation and
 * reloads travel back to the rows. Two routes are used: a screen shown in the window, whose table
 * asks for cells by itself, and a cell or header set up by hand, which tests a setup call without
 * a table. Theme values have to be in place before the view loads or the cell is set up, and nib
 * registrations before the table asks for the view. The header tests reuse the same fixture and
 * look at spacing, accessories and height caching.
 */
#include <gtest/gtest.h>

#include "DORavuZuzodad/form/NFBHeaderSection.hpp"
#include "DORavuZuzodad/form/NFBRowContext.hpp"
#include "DORavuZuzodad/form/NFBSectionContext.hpp"
#include "DORavuZuzodad/form/NFBTheme.hpp"
#include "DORavuZuzodad/form/tests/FormTestSupport.hpp"
#include "platform/gfx/Bitmap.hpp"
#include "platform/runtime/ContentSizeCategory.hpp"
#include "platform/testkit/ui/ControlDrivers.hpp"
#include "platform/testkit/ui/ListDrivers.hpp"
#include "platform/ui/core/ViewTreeDump.hpp"

namespace nfbtest {
namespace {

using Accessory = pf::UITableViewCellAccessoryType;
using Selection = pf::UITableViewCellSelectionStyle;

class FormTableTest : public FormTest {
protected:
    std::shared_ptr<FormScreen> screen = std::make_shared<FormScreen>(pf::UITableViewStyle::grouped);
    // A 12 by 12 image; the tests recognise it by equality and by its width.
    pf::UIImage icon{std::make_shared<pf::Bitmap>(12, 12)};
};

// A block that does nothing and drops its completion; its mere presence makes a row selectable.
NFBRow::SelectionBlock noop() {
    return [](const auto&, auto) {};
}

TEST_F(FormTableTest, aScreenWithoutAModelShowsAnEmptyTable) {
    // The plain controller rather than the test screen: with no subclass to supply a model, the
    // form has no sections.
    auto bare = std::make_shared<NFBStandardTableViewController>();
    window->setRootViewController(bare);
    bare->updateUI();
    EXPECT_EQ(bare->tableView()->numberOfSections(), 0);
    EXPECT_TRUE(bare->content.empty());
}

TEST_F(FormTableTest, loadingTheViewAppliesTheTableTheme) {
    // Changed before the screen exists, because the table takes its look from the shared theme
    // while the view loads.
    NFBTheme::shared()->tableViewTheme->backgroundColor = pf::UIColor::red();
    auto themed = std::make_shared<FormScreen>();
    auto table = themed->tableView();
    EXPECT_EQ(table->backgroundColor(), pf::UIColor::red());
    EXPECT_EQ(table->separatorInset, (pf::EdgeInsets{0, 15, 0, 0}));
    EXPECT_EQ(table->rowHeight, pf::UITableViewAutomaticDimension);
    EXPECT_EQ(themed->tableViewTheme, NFBTheme::shared()->tableViewTheme);
    EXPECT_EQ(screen->builds, 0) << "the base never builds the form by itself";
}

TEST_F(FormTableTest, cellsShowTheirRowsTextsAndHideWhatIsMissing) {
    // One row has a title, a subtitle and a block, the other a title alone, so hidden parts are
    // checked beside shown ones.
    auto full = std::make_shared<TestRow>("Name", "Jean", noop());
    auto bare = std::make_shared<TestRow>("Alone");
    full->nfbCellAccessibilityId = "nameCell";
    show(screen, {section({full, bare})});

    auto first = cellAt(*screen, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->nkTitleLabel->text(), "Name");
    EXPECT_EQ(first->nkSubTitleLabel->text(), "Jean");
    EXPECT_FALSE(first->nkSubTitleLabel->isHidden());
    EXPECT_TRUE(first->errorLabel->isHidden());
    EXPECT_TRUE(first->nkImageView->isHidden()) << "no image, hidden in its stack";
    EXPECT_EQ(first->accessibilityIdentifier, "nameCell");
    EXPECT_EQ(first->currentAssociatedRow, full);
    EXPECT_EQ(first->parentController.lock(), screen);
    EXPECT_EQ(first->backgroundColor(), pf::UIColor::white());
    EXPECT_EQ(first->leftContentConstraint->constant(), 15);
    EXPECT_EQ(first->rightContentConstraint->constant(), 10);
    auto second = cellAt(*screen, 1);
    EXPECT_TRUE(second->nkSubTitleLabel->isHidden());
    EXPECT_EQ(second->frame().height(), 44) << "a one-line row keeps the minimum height";
    // The identifier comes from the row, so a row without one leaves it empty instead of taking
    // its neighbour's.
    EXPECT_EQ(second->accessibilityIdentifier, "");

    const auto dump = pf::ViewTreeDump::dump(*second);
    EXPECT_NE(dump.find("\"Alone\""), std::string::npos) << dump;
}

TEST_F(FormTableTest, accessoryAndSelectionStyleFollowTheRowAndTheController) {
    struct Case {
        std::optional<NFBCellDisclosure> disclosure;
        bool selectable;
        std::optional<NFBStateMode> editableState;
        std::vector<NFBStateMode> outOfScope;
        Accessory accessory;
        Selection selection;
    };
    const std::vector<NFBStateMode> byDefault{NFBStateMode::readOnlyMode()};
    // The accessory and the selection style are decided apart. An explicit disclosure settles the
    // accessory; without one, a selectable row gets an indicator unless the form is read-only. For
    // a selectable row the style follows the out-of-scope list instead: read-only with an empty
    // list gives no accessory but still the default style, and edit mode listed as out of scope
    // keeps the indicator but gives no selection.
    const Case cases[] = {
        {std::nullopt, false, std::nullopt, byDefault, Accessory::none, Selection::none},
        {std::nullopt, true, std::nullopt, byDefault, Accessory::disclosureIndicator, Selection::default_},
        {std::nullopt, true, NFBStateMode::readOnlyMode(), byDefault, Accessory::none, Selection::none},
        {std::nullopt, true, NFBStateMode::readOnlyMode(), {}, Accessory::none, Selection::default_},
        {std::nullopt, true, NFBStateMode::editMode(), byDefault, Accessory::disclosureIndicator,
         Selection::default_},
        {std::nullopt,
         true,
         NFBStateMode::editMode(),
         {NFBStateMode::editMode()},
         Accessory::disclosureIndicator,
         Selection::none},
        {NFBCellDisclosure::checkmark(), false, std::nullopt, byDefault, Accessory::checkmark,
         Selection::none},
        {NFBCellDisclosure::disclosureIndicator(), false, std::nullopt, byDefault,
         Accessory::disclosureIndicator, Selection::default_},
        {NFBCellDisclosure::none(), true, std::nullopt, byDefault, Accessory::none, Selection::default_},
        {NFBCellDisclosure::detailButton(), false, std::nullopt, byDefault, Accessory::detailButton,
         Selection::none},
        {NFBCellDisclosure::detailDisclosureButton(), false, NFBStateMode::readOnlyMode(), byDefault,
         Accessory::detailDisclosureButton, Selection::none},
    };
    for (const auto& c : cases) {
        auto row = std::make_shared<TestRow>("Row");
        row->cellDisclosureIndicator = c.disclosure;
        if (c.selectable) {
            row->selectionBlock = noop();
        }
        row->selectionOutOfScope = c.outOfScope;
        std::shared_ptr<NFBStandardTableViewController> controller;
        // Without an editable state the plain screen is used. It has no form state for the
        // out-of-scope list to match, so the second case stays selectable.
        if (c.editableState) {
            auto editable = std::make_shared<Screen<NFBEditableTableViewController>>();
            editable->setState(*c.editableState);
            controller = editable;
        } else {
            controller = std::make_shared<FormScreen>();
        }
        // Set up directly, so no table or window is needed to read the resulting accessory and
        // style.
        auto cell = makeCell<NFBCell>();
        cell->setup(row, controller, false);
        EXPECT_EQ(cell->accessoryType(), c.accessory);
        EXPECT_EQ(cell->accessoryView(), nullptr);
        EXPECT_EQ(cell->selectionStyle(), c.selection);
    }
}

TEST_F(FormTableTest, aCustomAccessoryIsATappableButtonOnlyWithAnAction) {
    int taps = 0;
    auto tappable = std::make_shared<TestRow>("Tap");
    tappable->cellDisclosureIndicator = NFBCellDisclosure::custom(icon, [&] { ++taps; });
    auto still = std::make_shared<TestRow>("Still");
    still->cellDisclosureIndicator = NFBCellDisclosure::custom(icon);
    show(screen, {section({tappable, still})});

    auto button = std::dynamic_pointer_cast<pf::UIButton>(cellAt(*screen, 0)->accessoryView());
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->frame().width(), 12);
    // The content height is read before setup on a cell outside the table, so the button's height
    // has a known value to match.
    auto direct = makeCell<NFBCell>();
    const auto contentHeight = direct->contentView()->frame().height();
    direct->setup(tappable, screen, false);
    EXPECT_EQ(direct->accessoryView()->frame().height(), contentHeight) << "as tall as the content view";
    EXPECT_EQ(button->image(pf::UIControlState::normal), icon);
    ASSERT_TRUE(pf::test::tapButton(button));
    EXPECT_EQ(taps, 1);
    // The action is looked up on the row at tap time.
    tappable->cellDisclosureIndicator = NFBCellDisclosure::custom(icon, [&] { taps += 10; });
    ASSERT_TRUE(pf::test::tapButton(button));
    EXPECT_EQ(taps, 11);
    // The cell is not set up again, so the old button is still there. The tap finds a disclosure
    // without an action and the count stays at 11.
    tappable->cellDisclosureIndicator = NFBCellDisclosure::checkmark();
    ASSERT_TRUE(pf::test::tapButton(button));
    EXPECT_EQ(taps, 11);

    // Without an action the accessory is an image view instead of a button, tinted light grey.
    auto image = std::dynamic_pointer_cast<pf::UIImageView>(cellAt(*screen, 1)->accessoryView());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->tintColor(), pf::UIColor(199 / 255.0, 199 / 255.0, 204 / 255.0, 1));
}

TEST_F(FormTableTest, updateCellBlockRunsAfterTheCellsOwnSetup) {
    auto row = std::make_shared<TestRow>("Late");
    std::shared_ptr<NFBRowContext> seen;
    // Both colours differ from those setup gives: a cell's background is otherwise white, so blue
    // proves that the block ran last. In the other order setup would overwrite it.
    row->updateCellBlock = [&](const std::shared_ptr<NFBCell>& cell,
                               const std::shared_ptr<NFBRowContext>& context) {
        seen = context;
        cell->nkTitleLabel->setTextColor(pf::UIColor::green());
        cell->setBackgroundColor(pf::UIColor::blue());
    };
    // The row comes second, so the context's index path must be row 1 of section 0 and cannot pass
    // by being a default zero.
    show(screen, {section({std::make_shared<TestRow>("First"), row})});
    auto cell = cellAt(*screen, 1);
    EXPECT_EQ(cell->backgroundColor(), pf::UIColor::blue());
    EXPECT_EQ(cell->nkTitleLabel->textColor(), pf::UIColor::green());
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(seen->indexPath, pf::IndexPath::forRow(1, 0));
    EXPECT_EQ(seen->rowObject, row);
    EXPECT_EQ(seen->parentController.lock(), screen);
}

TEST_F(FormTableTest, aTapRunsTheSelectionAndItsCompletionReloadsTheRow) {
    std::shared_ptr<NFBRowContext> context;
    std::function<void()> completion;
    // Keeps the context and the completion, so that the test can change the row first and finish
    // the selection afterwards.
    auto row = std::make_shared<TestRow>("Pick", std::nullopt, [&](const auto& c, auto done) {
        context = c;
        completion = std::move(done);
    });
    row->validation = std::vector{NFBValidationRow::isEmail()};
    // The row starts with a message, so that its clearing can be seen.
    row->currentErrorMessage = "old";
    show(screen, {section({std::make_shared<TestRow>("Other"), row})});
    auto table = screen->tableView();
    auto before = cellAt(*screen, 1);

    ASSERT_TRUE(pf::test::tapRow(*table, pf::IndexPath::forRow(1, 0)));
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->indexPath, pf::IndexPath::forRow(1, 0));
    EXPECT_EQ(context->rowObject, row);
    EXPECT_EQ(context->parentController.lock(), screen);
    EXPECT_EQ(before->nkTitleLabel->text(), "Pick");

    row->title = "a@b.fr";
    // Counted just before the completion runs: the valid title clears "old", and that change of
    // message gives one animated update.
    const int updates = table->beginUpdatesCount();
    completion();
    EXPECT_FALSE(row->currentErrorMessage) << "the cell re-validated the changed row";
    EXPECT_EQ(table->beginUpdatesCount(), updates + 1) << "the cleared message is animated";
    EXPECT_EQ(cellAt(*screen, 1)->nkTitleLabel->text(), "a@b.fr") << "the row was reloaded";

    EXPECT_TRUE(pf::test::tapRow(*table, pf::IndexPath::forRow(0, 0)))
        << "a row without selection ignores taps";
}

TEST_F(FormTableTest, aCompletionCalledOffScreenOnlyReloads) {
    std::function<void()> completion;
    auto row =
        std::make_shared<TestRow>("Pick", std::nullopt, [&](const auto&, auto done) { completion = done; });
    std::vector<std::shared_ptr<NFBRow>> rows{row};
    // Filler to scroll past: 30 rows at 44 points make 1320, so row 0 can leave the screen with
    // the viewport at 800.
    for (int i = 0; i < 30; ++i) {
        rows.push_back(std::make_shared<TestRow>("Filler"));
    }
    show(screen, {section(rows)});
    auto table = screen->tableView();
    ASSERT_TRUE(pf::test::tapRow(*table, pf::IndexPath::forRow(0, 0)));
    pf::test::setViewport(*table, 800);
    ASSERT_EQ(table->cellForRow(pf::IndexPath::forRow(0, 0)), nullptr);
    // There is no cell to validate now, so the completion must do without one, and it must not
    // bring the row's cell back.
    completion();
    EXPECT_EQ(table->cellForRow(pf::IndexPath::forRow(0, 0)), nullptr);
    EXPECT_GT(screen->cellHeights.count(pf::IndexPath::forRow(0, 0)), 0u) << "its height was kept on leaving";
}

TEST_F(FormTableTest, aCompletionCalledAfterTheFormShrankReloadsNothing) {
    std::function<void()> completion;
    auto row =
        std::make_shared<TestRow>("Pick", std::nullopt, [&](const auto&, auto done) { completion = done; });
    show(screen, {section({std::make_shared<TestRow>("a"), row}), section({std::make_shared<TestRow>("b")})});
    ASSERT_TRUE(pf::test::tapRow(*screen->tableView(), pf::IndexPath::forRow(1, 0)));
    // Row 1 no longer exists, so the index path of the tap is out of range; reloading it would ask
    // the table for a missing row.
    screen->model = {section({std::make_shared<TestRow>("a")})};
    screen->updateUI();
    EXPECT_NO_THROW(completion());
    EXPECT_EQ(cellAt(*screen, 0)->nkTitleLabel->text(), "a");
    std::weak_ptr<FormScreen> weak = screen;
    window->setRootViewController(nullptr);
    screen.reset();
    // The test still holds the completion here, so the expiry shows that the completion does not
    // own the screen.
    ASSERT_TRUE(weak.expired());
    EXPECT_NO_THROW(completion()) << "the screen went: nothing to reload";
}

TEST_F(FormTableTest, aHostNibOfTheCellsNameReplacesTheLibrarysCell) {
    struct HostCell : NFBCell {
        using NFBCell::NFBCell;
    };
    // Registered under the library cell's name, and before the form is shown, so that the table
    // finds this nib when it asks for the cell.
    pf::UINib::registerNib(kTestCell, [](const std::shared_ptr<pf::UIResponder>&) {
        return std::vector<std::shared_ptr<pf::UIView>>{makeCell<HostCell>()};
    });
    show(screen, {section({std::make_shared<TestRow>("Mine")})});
    auto cell = cellAt(*screen, 0);
    ASSERT_NE(std::dynamic_pointer_cast<HostCell>(cell), nullptr);
    EXPECT_EQ(cell->nkTitleLabel->text(), "Mine");
}

TEST_F(FormTableTest, aCustomXibNameDequeuesThatNib) {
    auto row = std::make_shared<TestRow>("Edit me");
    // The custom name overrides the nib the row would use by itself; the cast to the editable cell
    // tells the two apart.
    row->customXibName = kTestEditableCell;
    show(screen, {section({row})});
    EXPECT_NE(cellAt<TestEditableCell>(*screen, 0), nullptr);
}

TEST_F(FormTableTest, aNibWithoutAFormCellIsAProgrammingError) {
    pf::UINib::registerNib("PlainCell", [](const std::shared_ptr<pf::UIResponder>&) {
        return std::vector<std::shared_ptr<pf::UIView>>{pf::UIView::make<pf::UITableViewCell>()};
    });
    auto row = std::make_shared<TestRow>("x");
    row->customXibName = "PlainCell";
    screen->model = {section({row})};
    window->setRootViewController(screen);
    // The update and the layout are both inside the check, because the table may ask for its cells
    // during either.
    EXPECT_THROW(
        {
            screen->updateUI();
            screen->tableView()->layoutIfNeeded();
        },
        pf::ProgrammingError);
}

TEST_F(FormTableTest, setupDrawsTheImageWithItsAttributeAndKeepsOneMinimumHeight) {
    auto row = std::make_shared<TestRow>("Pic");
    row->image = icon;
    // The attribute's size of 20 by 10 differs from the icon's own 12 by 12, so matching
    // constraints must come from the attribute.
    row->imageAttribute = std::make_shared<NFBImageAttribute>(pf::Size{20, 10}, pf::UIViewContentMode::center,
                                                              pf::UIColor::red(), pf::UIColor::blue(), 5);
    // Zero is a set value, not an absent one: it gives insets of zero, which the next row, having
    // none, leaves in place.
    row->customInsetSeparator = 0;
    auto plain = std::make_shared<TestRow>("Plain");
    auto controller = std::make_shared<FormScreen>();
    auto cell = makeCell<NFBCell>();
    cell->setup(row, controller, false);
    EXPECT_FALSE(cell->nkImageView->isHidden());
    EXPECT_EQ(cell->nkImageView->image(), icon);
    EXPECT_EQ(cell->imageConstraintWidth.lock()->constant(), 20);
    EXPECT_EQ(cell->imageConstraintHeight.lock()->constant(), 10);
    EXPECT_EQ(cell->nkImageView->contentMode(), pf::UIViewContentMode::center);
    EXPECT_EQ(cell->nkImageView->tintColor(), pf::UIColor::red());
    EXPECT_EQ(cell->nkImageView->backgroundColor(), pf::UIColor::blue());
    EXPECT_EQ(cell->nkImageView->layer()->cornerRadius(), 5);
    EXPECT_EQ(cell->separatorInset(), (pf::EdgeInsets{}));

    // Changed between two setups of one cell, so the minimum height must be read again at setup.
    NFBTheme::shared()->tableViewTheme->minCellHeight = 60;
    // Repeated setups play the reuse of one cell: the minimum height has to be adjusted or
    // replaced, because one more constraint at each reuse would pile up.
    cell->setup(plain, controller, false);
    cell->setup(plain, controller, false);
    int minimums = 0;
    for (const auto& constraint : cell->contentView()->constraints()) {
        // Counts the "at least" height constraints on the content view; exactly one may remain, at
        // the new 60.
        if (constraint->relation() == pf::NSLayoutRelation::greaterThanOrEqual &&
            constraint->firstAttribute() == pf::NSLayoutAttribute::height) {
            ++minimums;
            EXPECT_EQ(constraint->constant(), 60);
        }
    }
    EXPECT_EQ(minimums, 1);
    EXPECT_EQ(cell->separatorInset(), (pf::EdgeInsets{})) << "a row without inset keeps the last one";
    EXPECT_TRUE(cell->nkImageView->isHidden());
    EXPECT_EQ(cell->imageConstraintWidth.lock()->constant(), 20) << "no attribute leaves the image alone";
}

TEST_F(FormTableTest, titlesAreHighlightedWithTheControllersSearchAndSetTitleWritesTheRow) {
    struct Searching : FormScreen {
        using FormScreen::FormScreen;
        // "ea" starts at index 1 in both "Jean" and "Dean", so one search text tests the title and
        // the subtitle.
        std::optional<std::string> textToBeHiglightedInCell() const override { return "ea"; }
    };
    auto searching = std::make_shared<Searching>();
    auto row = std::make_shared<TestRow>("Jean", "Dean", noop());
    auto cell = makeCell<NFBCell>();
    // A title is written to the row as well as the label, so without a row the call has to fail.
    EXPECT_THROW(cell->setTitle("x"), pf::ProgrammingError) << "no row yet";
    cell->setup(row, searching, false);
    const auto& title = *cell->nkTitleLabel->attributedText();
    // Index 1 is the "e", inside the match; index 0 is the "J" before it and keeps the plain
    // colour.
    EXPECT_EQ(title.attributes(1).foregroundColor, row->theme->titleTextAttribute->highlightedColor);
    EXPECT_EQ(title.attributes(0).foregroundColor, pf::UIColor::black());
    EXPECT_EQ(cell->nkSubTitleLabel->attributedText()->attributes(1).foregroundColor,
              row->theme->subtitleTextAttribute->highlightedColor);

    cell->setTitle(std::nullopt);
    EXPECT_TRUE(cell->nkTitleLabel->isHidden());
    EXPECT_FALSE(row->title);
    cell->setSubtitle(std::nullopt);
    EXPECT_EQ(row->subtitle, "Dean") << "setSubtitle leaves the row alone";
}

TEST_F(FormTableTest, errorMessagesShowAndAnimateOnlyWhenTheyChange) {
    auto row = std::make_shared<TestRow>("bad");
    // The rule's own "Mail?" replaces the library's text, so the label must show exactly that.
    row->validation = std::vector{NFBValidationRow::isEmail("Mail?")};
    show(screen, {section({row})});
    auto cell = cellAt(*screen, 0);
    auto table = screen->tableView();
    EXPECT_TRUE(cell->errorLabel->isHidden()) << "never validated";

    const int before = table->beginUpdatesCount();
    // Checks the row now: "bad" fails and the label gets its message, but false keeps the table
    // from animating.
    cell->checkValidationState(false);
    EXPECT_EQ(cell->errorLabel->text(), "Mail?");
    EXPECT_EQ(cell->errorLabel->numberOfLines(), 0);
    EXPECT_EQ(table->beginUpdatesCount(), before) << "not animated";
    // The message is "Mail?" again, so there is nothing new to animate even though true is passed.
    cell->checkValidationState(true);
    EXPECT_EQ(table->beginUpdatesCount(), before) << "same message";
    row->title = "a@b.fr";
    // Re-checks the row because it has a message. The fixed title clears it, which makes one table
    // update. On the next call, with "worse", the row has no message and so is left unchecked.
    cell->updateValidationState(true);
    EXPECT_TRUE(cell->errorLabel->isHidden());
    EXPECT_EQ(table->beginUpdatesCount(), before + 1);
    row->title = "worse";
    cell->updateValidationState(true);
    EXPECT_TRUE(cell->errorLabel->isHidden()) << "a passing row is not re-checked";
}

TEST_F(FormTableTest, lookUpsWalkTheFormInOrder) {
    auto a = std::make_shared<TestRow>("a");
    auto b = std::make_shared<TestRow>("b");
    auto c = std::make_shared<TestRow>("c");
    auto d = std::make_shared<TestRow>("d");
    // Two rows share a tag, so the lookup must give the first in form order, which is b in section
    // 0.
    b->tag = "twice";
    d->tag = "twice";
    // Sections 1, 2 and 5 are empty, which puts gaps in the middle and at the end of the walk.
    show(screen, {section({a, b}), section({}), section({}), section({c}), section({d}), section({})});
    EXPECT_EQ(screen->rowFromTag("twice"), b);
    EXPECT_EQ(screen->rowFromTag("none"), nullptr);
    EXPECT_EQ(screen->indexPath(*c), pf::IndexPath::forRow(0, 3));
    EXPECT_EQ(screen->indexPath(TestRow("c")), std::nullopt) << "identity, not equality";
    EXPECT_EQ(screen->row(pf::IndexPath::forRow(1, 0)), b);

    struct Case {
        pf::IndexPath from;
        std::optional<pf::IndexPath> next;
    };
    // From b, row 1 of section 0, the next is c in section 3, past two empty sections. From d
    // there is none, although an empty section still follows.
    const Case cases[] = {
        {pf::IndexPath::forRow(0, 0), pf::IndexPath::forRow(1, 0)},
        {pf::IndexPath::forRow(1, 0), pf::IndexPath::forRow(0, 3)},
        {pf::IndexPath::forRow(0, 3), pf::IndexPath::forRow(0, 4)},
        {pf::IndexPath::forRow(0, 4), std::nullopt},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(screen->nextIndex(k.from), k.next) << k.from.section << "/" << k.from.row;
    }
}

TEST_F(FormTableTest, estimatesComeFromTheHeightsLastSeen) {
    auto titled = section({std::make_shared<TestRow>("a")}, "Head");
    auto plain = section({std::make_shared<TestRow>("b")});
    show(screen, {titled, plain});
    auto table = screen->tableView();
    EXPECT_EQ(screen->estimatedHeightForRowAt(*table, pf::IndexPath::forRow(0, 0)), 44);
    EXPECT_EQ(screen->estimatedHeightForHeaderInSection(*table, 0), 25);
    EXPECT_EQ(screen->estimatedHeightForHeaderInSection(*table, 1), 0);
    // The cached heights feed the estimates; the header's real height stays automatic.
    EXPECT_EQ(screen->heightForHeaderInSection(*table, 0), pf::UITableViewAutomaticDimension);
    // Written straight into the caches, so the new estimates, 70 and 12, can come from nowhere
    // else. Section 1 has no title, and yet its cached height overrides the estimate of 0.
    screen->cellHeights[pf::IndexPath::forRow(0, 0)] = 70;
    screen->headerHeights[1] = 12;
    EXPECT_EQ(screen->estimatedHeightForRowAt(*table, pf::IndexPath::forRow(0, 0)), 70);
    EXPECT_EQ(screen->estimatedHeightForHeaderInSection(*table, 1), 12);
}

TEST_F(FormTableTest, footerTitlesShowWithOrWithoutHeaders) {
    auto plain = section({std::make_shared<TestRow>("a")});
    plain->footerTitle = "Below";
    show(screen, {plain});
    auto table = screen->tableView();
    // A section without a title has no header view, while its footer title reaches the table
    // through a method of its own.
    EXPECT_EQ(screen->viewForHeaderInSection(*table, 0), nullptr);
    EXPECT_EQ(screen->titleForFooterInSection(*table, 0), "Below");
    EXPECT_EQ(table->headerView(0), nullptr);
}

TEST_F(FormTableTest, theContentSizeHookIsCalledWhenTheTextSizeChanges) {
    struct Sized : FormScreen {
        using FormScreen::FormScreen;
        int changes = 0;
        // Counts the calls, so that one change of text size must give exactly one.
        void changeInPreferredContentSize() override { ++changes; }
    };
    auto sized = std::make_shared<Sized>();
    show(sized, {});
    pf::setPreferredContentSizeCategory(pf::ContentSizeCategory::ExtraLarge);
    EXPECT_EQ(sized->changes, 1);
    // Listening for size changes must not keep the screen alive once the window and the test have
    // let go of it.
    std::weak_ptr<Sized> gone = sized;
    window->setRootViewController(nullptr);
    sized.reset();
    EXPECT_TRUE(gone.expired());
    // Sent after the screen has gone; a listener left behind would be called here on a dead
    // object.
    pf::setPreferredContentSizeCategory(pf::ContentSizeCategory::Small);
}

// --- section header ----------------------------------------------------------------------------

class HeaderTest : public FormTableTest {};

TEST_F(HeaderTest, headersShowUpperCasedTitlesWithTheirSpacing) {
    auto first = section({std::make_shared<TestRow>("a")}, "general");
    first->subtitle = "about you";
    // Upper-casing "ß" gives two letters, so "STRASSE" needs a full Unicode mapping and not a
    // letter by letter one.
    auto third = section({std::make_shared<TestRow>("c")}, "straße");
    // The middle section has no title and so no header, but it still counts: the last one is
    // section 2.
    show(screen, {first, section({std::make_shared<TestRow>("b")}), third});
    auto table = screen->tableView();

    auto header = std::dynamic_pointer_cast<NFBHeaderSection>(table->headerView(0));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->nkTitleLabel->text(), "GENERAL");
    EXPECT_EQ(header->nkSubTitleLabel->text(), "about you");
    // The first section gets the larger space above its title, 33; the last one below gets 16.
    EXPECT_EQ(header->upperConstraint->constant(), 33);
    EXPECT_EQ(header->nkTitleLabel->textColor(), pf::UIColor(0.43, 0.43, 0.45, 1));
    EXPECT_EQ(header->nkTitleLabel->font(), pf::UIFont::preferred(pf::UIFont::TextStyle::footnote));
    EXPECT_TRUE(header->accessoryStack->isHidden());
    EXPECT_TRUE(header->elasticView->isHidden());
    EXPECT_EQ(table->headerView(1), nullptr);
    auto last = std::dynamic_pointer_cast<NFBHeaderSection>(table->headerView(2));
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->nkTitleLabel->text(), "STRASSE");
    EXPECT_EQ(last->upperConstraint->constant(), 16);
    EXPECT_TRUE(last->nkSubTitleLabel->isHidden());

    // The same view set up for another section takes that section's spacing.
    header->setup(std::make_shared<NFBSectionContext>(2, third, screen));
    EXPECT_EQ(header->upperConstraint->constant(), 16);
}

TEST_F(HeaderTest, themeSwitchesKeepTitlesAndSpacingPlain) {
    // Set on the sections themselves, so the shared theme stays as it is.
    auto theme = std::make_shared<NFBSectionTheme>();
    theme->appleStyleUpperCase = false;
    theme->appleStyleBiggerFirstSection = false;
    theme->leftMargin = 30;
    auto header = std::dynamic_pointer_cast<NFBHeaderSection>(
        DORavuZuzodadNib("NFBHeaderSection").instantiate().front());
    ASSERT_NE(header, nullptr);
    // Index 0 would get a larger space if the switch were on; with it off, 0 and 3 both give 7.
    for (long index : {0L, 3L}) {
        auto sectionObject = std::make_shared<NFBSection>("general");
        sectionObject->theme = theme;
        header->setup(std::make_shared<NFBSectionContext>(index, sectionObject, screen));
        EXPECT_EQ(header->nkTitleLabel->text(), "general");
        EXPECT_EQ(header->upperConstraint->constant(), 7);
        EXPECT_EQ(header->leftConstraint->constant(), 30);
    }
    auto untitled = std::make_shared<NFBSection>();
    // The missing title hides its label even when a subtitle gives the header something to show.
    untitled->subtitle = "sub";
    header->setup(std::make_shared<NFBSectionContext>(0, untitled, screen));
    EXPECT_TRUE(header->nkTitleLabel->isHidden());
}

TEST_F(HeaderTest, theAccessoryShowsItsTextItsImageOrNothing) {
    auto header = std::dynamic_pointer_cast<NFBHeaderSection>(
        DORavuZuzodadNib("NFBHeaderSection").instantiate().front());
    struct Case {
        std::optional<std::string> title;
        bool image;
        bool stackHidden;
        bool labelHidden;
        bool buttonHidden;
    };
    // Columns are the accessory title, the image, then what must be hidden: stack, label, button.
    // In the last case the stack is hidden as a whole, so the last two values are not looked at.
    // One header serves the cases in turn, so a setup also has to undo what the one before left.
    const Case cases[] = {
        {"More", false, false, false, true},
        {std::nullopt, true, false, true, false},
        {"More", true, false, false, false},
        {std::nullopt, false, true, false, false},
    };
    for (const auto& c : cases) {
        auto sectionObject = std::make_shared<NFBSection>("s");
        sectionObject->accessoryTitle = c.title;
        if (c.image) {
            sectionObject->accessoryImage = icon;
        }
        header->setup(std::make_shared<NFBSectionContext>(1, sectionObject, screen));
        EXPECT_EQ(header->accessoryStack->isHidden(), c.stackHidden);
        EXPECT_EQ(header->elasticView->isHidden(), c.stackHidden);
        if (!c.stackHidden) {
            EXPECT_EQ(header->nkAccessoryLabel->isHidden(), c.labelHidden);
            EXPECT_EQ(header->nkAccessoryButton->isHidden(), c.buttonHidden);
        }
        if (c.image) {
            EXPECT_EQ(header->nkAccessoryButton->image(pf::UIControlState::normal), icon);
        }
    }
}

TEST_F(HeaderTest, tappingTheAccessoryRunsTheBlockWithTheLastContext) {
    // Keeps the section number and the section object of each tap, so the test sees which context
    // the block received.
    std::vector<std::pair<long, std::shared_ptr<NFBSection>>> taps;
    auto block = [&](const std::shared_ptr<NFBSectionContext>& context) {
        taps.emplace_back(context->section, context->sectionObject);
    };
    auto first = std::make_shared<NFBSection>(
        "one", std::vector<std::shared_ptr<NFBRow>>{std::make_shared<TestRow>("a")}, icon, block);
    auto second = std::make_shared<NFBSection>(
        "two", std::vector<std::shared_ptr<NFBRow>>{std::make_shared<TestRow>("b")}, icon, block);
    std::vector<long> appeared;
    second->willAppearHeaderBlock = [&](const auto& header, const auto& context) {
        // The header must already hold the context when the block runs, so the block can rely on
        // it.
        EXPECT_EQ(header->currentContext, context);
        appeared.push_back(context->section);
    };
    show(screen, {first, second});
    auto table = screen->tableView();
    // Section 1 is tapped rather than 0, so the right number must come from this header's own
    // context.
    auto header = std::dynamic_pointer_cast<NFBHeaderSection>(table->headerView(1));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(appeared, std::vector<long>{1});
    ASSERT_TRUE(pf::test::tapButton(header->nkAccessoryButton));
    ASSERT_EQ(taps.size(), 1u);
    EXPECT_EQ(taps[0].first, 1);
    EXPECT_EQ(taps[0].second, second);

    // Removed without a new setup: the block is read from the section at tap time, so the tap
    // finds none.
    second->accessorySelectionBlock = nullptr;
    ASSERT_TRUE(pf::test::tapButton(header->nkAccessoryButton));
    EXPECT_EQ(taps.size(), 1u) << "no block, no action";
    auto fresh = std::dynamic_pointer_cast<NFBHeaderSection>(
        DORavuZuzodadNib("NFBHeaderSection").instantiate().front());
    // No context has been set on this header, so the press has to stop before it looks for a
    // section.
    fresh->accessoryButtonPressed(*fresh);
    EXPECT_EQ(taps.size(), 1u) << "a header never set up ignores the tap";
}

TEST_F(HeaderTest, leavingHeadersCacheTheirHeightOnlyForSectionsStillThere) {
    std::vector<long> gone;
    std::vector<std::shared_ptr<NFBRow>> rows;
    // Twenty rows at 44 points make 880, so with the viewport at 700 the header of section 0 has
    // left while the section's last rows remain.
    for (int i = 0; i < 20; ++i) {
        rows.push_back(std::make_shared<TestRow>("r"));
    }
    auto top = section(rows, "top");
    top->didDisappearHeaderBlock = [&](const auto&, const auto& context) {
        gone.push_back(context->section);
    };
    // Both sections list the same row objects, which is enough here, as just the headers are
    // looked at.
    show(screen, {top, section(rows, "next")});
    auto table = screen->tableView();
    ASSERT_NE(table->headerView(0), nullptr);
    // Read while the header is still on screen, to compare with the height cached when it leaves.
    const auto height = table->headerView(0)->frame().height();
    pf::test::setViewport(*table, 700);
    EXPECT_EQ(gone, std::vector<long>{0});
    EXPECT_EQ(screen->headerHeights[0], height);

    // A header of a section the new form no longer has is ignored.
    auto view = DORavuZuzodadNib("NFBHeaderSection").instantiate().front();
    // The form has sections 0 and 1, so 5 stands for a header that leaves after its section has
    // gone from the model.
    screen->didEndDisplayingHeaderView(*table, *view, 5);
    // Uses count because operator[] would add the missing key and hide the result.
    EXPECT_EQ(screen->headerHeights.count(5), 0u);
}

TEST_F(HeaderTest, aHostHeaderNibReplacesTheLibrarysAndACustomNameIsHonoured) {
    struct HostHeader : NFBHeaderSection {
        using NFBHeaderSection::NFBHeaderSection;
    };
    pf::UINib::registerNib("NFBHeaderSection", [](const std::shared_ptr<pf::UIResponder>&) {
        auto header = pf::UIView::make<HostHeader>();
        // This constraint and the accessory stack are the outlets this header sets, and they are
        // enough for a titled section without an accessory.
        header->upperConstraint = pf::NSLayoutConstraint::make(
            header->contentView(), pf::NSLayoutAttribute::top, pf::NSLayoutRelation::equal, nullptr,
            pf::NSLayoutAttribute::notAnAttribute, 1, 0);
        header->accessoryStack = pf::UIView::make<pf::UIStackView>();
        return std::vector<std::shared_ptr<pf::UIView>>{header};
    });
    // A header of the right type with none of its outlets set here.
    pf::UINib::registerNib("Bare", [](const std::shared_ptr<pf::UIResponder>&) {
        return std::vector<std::shared_ptr<pf::UIView>>{pf::UIView::make<NFBHeaderSection>()};
    });
    show(screen, {section({std::make_shared<TestRow>("a")}, "host")});
    EXPECT_NE(std::dynamic_pointer_cast<HostHeader>(screen->tableView()->headerView(0)), nullptr);

    auto custom = section({std::make_shared<TestRow>("b")}, "custom");
    // This name is used instead of the default nib, so the host header registered above plays no
    // part and the bare one makes the setup fail.
    custom->customHeaderXibName = "Bare";
    auto other = std::make_shared<FormScreen>();
    EXPECT_THROW(show(other, {custom}), pf::ProgrammingError) << "a header nib without its required outlets";
}

}  // namespace
}  // namespace nfbtest
