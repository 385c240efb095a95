/*
 * Checks rows that show a circle as an empty ring or a check mark and switch it at a tap. The
 * state lives in Model and not in the cell: the row reads it through a closure, the tap reports
 * the negated value, the callback stores that value, and the section is set up again from the
 * model. A row built without a selection block installs this toggle itself; one given a block runs
 * that instead, and one whose block was removed uses the button in the cell. The tests go through
 * these three ways and the read-only state.
 */
#include <gtest/gtest.h>

#include <map>

#include "DORavuZuzodad/form/DORavuZuzodadResources.hpp"
#include "DORavuZuzodad/form/NFBRowContext.hpp"
#include "DORavuZuzodad/rows/NFBMultipleSelectionCell.hpp"
#include "DORavuZuzodad/rows/NFBMultipleSelectionRow.hpp"
#include "DORavuZuzodad/rows/tests/RowsTestSupport.hpp"
#include "NKExtensions/core/NKUIDefaultAppearanceManager.hpp"
#include "platform/testkit/ui/ControlDrivers.hpp"
#include "platform/testkit/ui/ListDrivers.hpp"

namespace {

using rowstest::EditableScreen;
using rowstest::FormScreen;

// The owner's model: selected ids, and every value reported per row.
struct Model {
    std::map<std::string, bool> selected;
    std::vector<std::pair<std::string, std::any>> reports;
    std::map<std::string, int> setups;

    // The closures of the row keep a pointer to this Model, so it must stay at its address for as
    // long as the row is in use.
    std::shared_ptr<NFBMultipleSelectionRow> row(const std::string& id,
                                                 NFBRow::SelectionBlock selection = nullptr) {
        auto made = std::make_shared<NFBMultipleSelectionRow>(
            [this, id]() -> std::optional<bool> {
                auto it = selected.find(id);
                if (it == selected.end()) {
                    // An id never stored is "no answer" and differs from a stored false, though
                    // both draw the ring and a tap on either reports true.
                    return std::nullopt;
                }
                return it->second;
            },
            id, std::nullopt,
            [this, id](const std::any& value) {
                reports.emplace_back(id, value);
                // The value has to be stored within the report, because the redraw that follows
                // reads the state back from this map.
                selected[id] = std::any_cast<bool>(value);
            },
            std::move(selection));
        // The block runs when a cell is set up for this row, so the counter tells how often the
        // row was redrawn.
        made->updateCellBlock = [this, id](const auto&, const auto&) { ++setups[id]; };
        return made;
    }
};

class MultipleSelectionTest : public rowstest::RowsTest {
protected:
    Model model;

    // The two helpers are not opposites: a cell with both an image and a border satisfies neither,
    // so a half-finished change of state is caught.
    static bool showsCheckmark(const NFBMultipleSelectionCell& cell) {
        return cell.nkImageView->image().has_value() && cell.nkImageView->layer()->borderWidth() == 0;
    }
    static bool showsRing(const NFBMultipleSelectionCell& cell) {
        return !cell.nkImageView->image().has_value() && cell.nkImageView->layer()->borderWidth() == 0.5;
    }
};

TEST_F(MultipleSelectionTest, rowsNameTheirNibAndInstallTheToggleWithoutAccessory) {
    NFBMultipleSelectionRow plain;
    EXPECT_EQ(plain.nkfIdentifier(), "NFBMultipleSelection");
    EXPECT_FALSE(plain.isSelectedBlock);
    EXPECT_FALSE(plain.selectionButtonAccessibilityId);
    EXPECT_FALSE(plain.isSelected());

    auto toggling = model.row("a");
    EXPECT_EQ(toggling->title, "a");
    EXPECT_TRUE(toggling->selectionBlock);
    ASSERT_TRUE(toggling->cellDisclosureIndicator);
    // The accessory is set to none only together with the row's own toggle. With a caller's block,
    // as below, it stays unset and the cell falls back to the disclosure arrow.
    EXPECT_EQ(toggling->cellDisclosureIndicator->kind(), NFBCellDisclosure::Kind::none);

    auto own = model.row("b", [](const auto&, auto) {});
    EXPECT_TRUE(own->selectionBlock);
    EXPECT_FALSE(own->cellDisclosureIndicator);
}

TEST_F(MultipleSelectionTest, theCircleShowsTheStateAndATapReportsItsNegation) {
    // Only "on" is stored; "none" stays out of the map and so covers the case without an answer.
    model.selected["on"] = true;
    auto screen = std::make_shared<FormScreen>();
    show(screen, {section({model.row("none"), model.row("on")})});
    auto empty = cellAt<NFBMultipleSelectionCell>(*screen, 0);
    auto checked = cellAt<NFBMultipleSelectionCell>(*screen, 1);
    ASSERT_TRUE(empty && checked);
    EXPECT_TRUE(showsRing(*empty));
    EXPECT_TRUE(showsCheckmark(*checked));
    EXPECT_EQ(checked->nkImageView->image()->pixels(), DORavuZuzodadImage("SelectionCheckmark")->pixels());
    EXPECT_EQ(empty->accessoryType(), pf::UITableViewCellAccessoryType::none);
    EXPECT_TRUE(empty->noSelectionButton.lock()->isHidden()) << "the row has its toggle block";

    ASSERT_TRUE(pf::test::tapRow(*screen->tableView(), pf::IndexPath::forRow(0, 0)));
    ASSERT_EQ(model.reports.size(), 1u);
    EXPECT_EQ(model.reports[0].first, "none");
    EXPECT_TRUE(std::any_cast<bool>(model.reports[0].second));
    EXPECT_FALSE(screen->tableView()->indexPathForSelectedRow()) << "the toggle deselects the row";
    // The cell is fetched again because the toggle redraws the section and may put another cell in
    // this place.
    EXPECT_TRUE(showsCheckmark(*cellAt<NFBMultipleSelectionCell>(*screen, 0)));

    ASSERT_TRUE(pf::test::tapRow(*screen->tableView(), pf::IndexPath::forRow(1, 0)));
    ASSERT_EQ(model.reports.size(), 2u);
    EXPECT_FALSE(std::any_cast<bool>(model.reports[1].second));
    EXPECT_TRUE(showsRing(*cellAt<NFBMultipleSelectionCell>(*screen, 1)));
}

TEST_F(MultipleSelectionTest, aToggleRedrawsItsWholeSectionAndMarksTheDataChanged) {
    auto screen = std::make_shared<EditableScreen>();
    show(screen, {section({model.row("a"), model.row("b"), model.row("c")}), section({model.row("other")})});
    screen->setState(NFBStateMode::editMode());
    // Showing the form may already have set the flag and has counted set-ups, so both are reset to
    // measure the tap alone.
    screen->setDataHasChanged(false);
    model.setups.clear();

    ASSERT_TRUE(pf::test::tapRow(*screen->tableView(), pf::IndexPath::forRow(1, 0)));
    EXPECT_EQ(model.setups["a"], 1);
    EXPECT_EQ(model.setups["b"], 1);
    EXPECT_EQ(model.setups["c"], 1);
    EXPECT_EQ(model.setups["other"], 0) << "only the tapped row's section";
    EXPECT_TRUE(screen->dataHasChanged());
}

TEST_F(MultipleSelectionTest, aReadOnlyFormIgnoresTheTapAndTheButton) {
    auto screen = std::make_shared<EditableScreen>();
    auto buttonRow = model.row("button");
    // Removing the toggle after construction leaves a row that a tap cannot switch, which makes
    // its cell show the button.
    buttonRow->selectionBlock = nullptr;
    show(screen, {section({model.row("a"), buttonRow})});
    screen->setState(NFBStateMode::readOnlyMode());
    screen->updateUI();
    screen->tableView()->layoutIfNeeded();

    // The result is not checked, since a refused tap and one without effect are both fine here;
    // what matters is that no report arrives.
    pf::test::tapRow(*screen->tableView(), pf::IndexPath::forRow(0, 0));
    auto cell = cellAt<NFBMultipleSelectionCell>(*screen, 1);
    auto button = cell->noSelectionButton.lock();
    ASSERT_FALSE(button->isHidden()) << "a row without selection block shows the button";
    pf::test::tapButton(button);
    EXPECT_TRUE(model.reports.empty());
    EXPECT_FALSE(screen->dataHasChanged());

    // Only the state changes, with no redraw in between. The same button works right away, so the
    // mode is looked up at the press and not at the set-up.
    screen->setState(NFBStateMode::editMode());
    ASSERT_TRUE(pf::test::tapButton(button));
    ASSERT_EQ(model.reports.size(), 1u);
    EXPECT_EQ(model.reports[0].first, "button");
    EXPECT_TRUE(screen->dataHasChanged());
}

TEST_F(MultipleSelectionTest, aSelectionBlockOfTheCallersReplacesTheToggle) {
    int runs = 0;
    auto screen = std::make_shared<FormScreen>();
    auto row = model.row("own", [&](const auto&, auto) { ++runs; });
    row->selectionButtonAccessibilityId = "ownButton";
    show(screen, {section({row})});
    auto cell = cellAt<NFBMultipleSelectionCell>(*screen, 0);
    EXPECT_EQ(cell->accessoryType(), pf::UITableViewCellAccessoryType::disclosureIndicator);
    EXPECT_EQ(cell->noSelectionButton.lock()->accessibilityIdentifier, "ownButton");

    ASSERT_TRUE(pf::test::tapRow(*screen->tableView(), pf::IndexPath::forRow(0, 0)));
    EXPECT_EQ(runs, 1);
    // The caller's block takes the place of the toggle and does not run in addition to it, so the
    // model hears nothing.
    EXPECT_TRUE(model.reports.empty());
}

TEST_F(MultipleSelectionTest, theCircleTakesTheMainColourAndIsRoundOnceLaidOut) {
    NKUIDefaultAppearanceManager::shared()->setMainColor(pf::UIColor::red());
    auto screen = std::make_shared<FormScreen>();
    show(screen, {section({model.row("a")})});
    auto cell = cellAt<NFBMultipleSelectionCell>(*screen, 0);
    cell->layoutIfNeeded();
    const auto& circle = *cell->nkImageView;
    EXPECT_EQ(circle.tintColor(), pf::UIColor::red());
    EXPECT_EQ(circle.layer()->borderColor(), pf::UIColor::lightGray());
    EXPECT_FALSE(circle.isHidden()) << "the circle is outside any stack view";
    // Guards the next check: with a height of 0 the radius would equal half the height even if it
    // had never been set. The radius depends on the laid-out height, hence the layout call above.
    EXPECT_GT(circle.frame().height(), 0);
    EXPECT_EQ(circle.layer()->cornerRadius(), circle.frame().height() / 2);
}

TEST_F(MultipleSelectionTest, theToggleBlockDoesNothingWithoutACellOnScreen) {
    auto screen = std::make_shared<FormScreen>();
    auto row = model.row("a");
    show(screen, {section({row})});
    auto table = screen->tableView();
    // The row is selected by hand so that a deselection by the block could be seen.
    table->selectRow(pf::IndexPath::forRow(0, 0), false);
    bool completed = false;
    // The context points to row 5 of a section that has one row, so there is no cell to be found.
    // The block must stop before it reports or deselects; the same block with the right index path
    // below does both.
    auto elsewhere = std::make_shared<NFBRowContext>(pf::IndexPath::forRow(5, 0), row, screen);
    row->selectionBlock(elsewhere, [&] { completed = true; });
    EXPECT_TRUE(model.reports.empty());
    EXPECT_EQ(table->indexPathForSelectedRow(), pf::IndexPath::forRow(0, 0)) << "no deselection either";

    auto here = std::make_shared<NFBRowContext>(pf::IndexPath::forRow(0, 0), row, screen);
    row->selectionBlock(here, [&] { completed = true; });
    EXPECT_EQ(model.reports.size(), 1u);
    EXPECT_FALSE(table->indexPathForSelectedRow());
    EXPECT_FALSE(completed) << "the toggle never calls the completion";
}

TEST_F(MultipleSelectionTest, misuseIsAProgrammingError) {
    auto screen = std::make_shared<FormScreen>();
    show(screen, {section({model.row("a")})});
    auto cell = cellAt<NFBMultipleSelectionCell>(*screen, 0);
    // The stranger names the same nib, so a table could pair it with this cell. The set-up has to
    // check the type of the row and cannot rely on the identifier.
    struct Stranger : NFBRow {
        std::string nkfIdentifier() const override { return "NFBMultipleSelection"; }
    };
    EXPECT_THROW(cell->setup(std::make_shared<Stranger>(), screen, false), pf::ProgrammingError);

    // Made without its nib, so it has neither row nor button. The press is tried first, while no
    // set-up has given the cell a row.
    auto bare = pf::UIView::make<NFBMultipleSelectionCell>();
    EXPECT_THROW(bare->selectionButtonPressed(*bare), pf::ProgrammingError) << "no row";
    EXPECT_THROW(bare->setup(model.row("b"), screen, false), pf::ProgrammingError) << "no button";
}

}  // namespace
