/*
 * Checks a row that shows the view of another view controller inside its table cell. At each
 * set-up of the cell the row's closure supplies the controller; the cell makes it a child of the
 * form's screen, pins its view into a container and lets the previous child go. The tests follow
 * that hand-over through first display, reload, scrolling and direct reuse, and look at both sides
 * of it: the screen's list of children and the container's subviews. They also cover the height,
 * which is the row's fixed one or the child's own, and the set-ups that must throw.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "DORavuZuzodad/form/tests/FormTestSupport.hpp"
#include "DORavuZuzodad/rows/NFBEmmbededControllerCell.hpp"
#include "DORavuZuzodad/rows/NFBEmmbededControllerRow.hpp"
#include "platform/testkit/ui/ListDrivers.hpp"

namespace nfbtest {
namespace {

// A host screen whose content is one block of `height` points pinned to its view's edges, so
// that its view asks for that height.
struct Panel : pf::UIViewController {
    explicit Panel(pf::CGFloat height) : m_height(height) {}
    void viewDidLoad() override {
        pf::UIViewController::viewDidLoad();
        auto block = pf::UIView::make();
        // Without this the block's autoresizing mask would turn into constraints of its own that
        // clash with those below.
        block->setTranslatesAutoresizingMaskIntoConstraints(false);
        view()->addSubview(block);
        // Top, bottom and the fixed height form an unbroken chain, and this chain is what gives
        // the outer view its height. Without the bottom edge the panel would ask for no height at
        // all.
        view()->addConstraints({block->topAnchor().constraint(view()->topAnchor()),
                                block->leadingAnchor().constraint(view()->leadingAnchor()),
                                view()->trailingAnchor().constraint(block->trailingAnchor()),
                                view()->bottomAnchor().constraint(block->bottomAnchor()),
                                block->heightAnchor().constraint(m_height)});
    }

private:
    pf::CGFloat m_height;
};

class EmmbededControllerRowTest : public FormTest {
protected:
    // A row whose closure makes a new panel of `height` points at each call and keeps them all.
    std::shared_ptr<NFBEmmbededControllerRow> freshPanels(pf::CGFloat height = 120) {
        return std::make_shared<NFBEmmbededControllerRow>([this, height] {
            auto panel = std::make_shared<Panel>(height);
            made.push_back(panel);
            return panel;
        });
    }
    std::shared_ptr<NFBEmmbededControllerCell> embedCell(long row = 0) {
        return cellAt<NFBEmmbededControllerCell>(*screen, row);
    }
    // Compares pointers, so another panel of the same height does not count.
    bool isChild(const std::shared_ptr<pf::UIViewController>& controller) const {
        const auto& children = screen->children();
        return std::find(children.begin(), children.end(), controller) != children.end();
    }
    // reloadData alone may leave the new cells to the next layout pass; the layout call makes sure
    // they exist when this returns. Fetch cells again afterwards, since the old ones may be out of
    // use.
    void reload() {
        screen->tableView()->reloadData();
        screen->tableView()->layoutIfNeeded();
    }

    std::shared_ptr<FormScreen> screen = std::make_shared<FormScreen>(pf::UITableViewStyle::plain);
    // Holds the panels strongly. The cell's currentController is a weak pointer, so without this
    // list a panel that was let go could be gone before a test asks it for its parent.
    std::vector<std::shared_ptr<pf::UIViewController>> made;
};

TEST_F(EmmbededControllerRowTest, theChildFillsTheContainerAsAChildOfTheForm) {
    auto row = freshPanels();
    EXPECT_EQ(row->nkfIdentifier(), "NFBEmmbededControllerCell");
    show(screen, {section({row})});

    auto cell = embedCell();
    ASSERT_NE(cell, nullptr);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_TRUE(isChild(made[0]));
    EXPECT_EQ(made[0]->parent(), screen);
    EXPECT_EQ(cell->currentController.lock(), made[0]);
    auto childView = made[0]->view();
    EXPECT_EQ(childView->superview(), cell->controllerPlaceholder);
    EXPECT_EQ(childView->frame(), cell->controllerPlaceholder->bounds()) << "pinned to the four edges";
    EXPECT_FALSE(cell->clipsToBounds());
    EXPECT_EQ(cell->selectionStyle(), pf::UITableViewCellSelectionStyle::none);
}

TEST_F(EmmbededControllerRowTest, everySetUpAsksAgainAndTheOldChildLeaves) {
    auto row = freshPanels();
    show(screen, {section({row})});
    reload();
    // A lower bound on purpose: a reload has to ask the closure again, but how many set-ups it
    // takes is left open.
    ASSERT_GE(made.size(), 2u);
    const auto& latest = made.back();
    // Goes over all panels but the last. Writing i + 1 < size avoids the unsigned wrap that size -
    // 1 would give on an empty list.
    for (std::size_t i = 0; i + 1 < made.size(); ++i) {
        EXPECT_FALSE(isChild(made[i])) << i;
        EXPECT_EQ(made[i]->parent(), nullptr) << i;
        EXPECT_EQ(made[i]->view()->superview(), nullptr) << i;
    }
    EXPECT_TRUE(isChild(latest));
    EXPECT_EQ(screen->children().size(), 1u);
    EXPECT_EQ(embedCell()->controllerPlaceholder->subviews().size(), 1u);
}

TEST_F(EmmbededControllerRowTest, aKeptInstanceIsEmbeddedAgain) {
    // The closure hands out the same panel each time, so the child that leaves and the child that
    // comes are one object. The cell has to remove before it adds; the other way round the panel
    // would end up without parent and superview.
    auto kept = std::make_shared<Panel>(80);
    int calls = 0;
    auto row = std::make_shared<NFBEmmbededControllerRow>([&] {
        ++calls;
        return kept;
    });
    show(screen, {section({row})});
    reload();
    EXPECT_GE(calls, 2);
    EXPECT_EQ(kept->parent(), screen);
    EXPECT_EQ(screen->children().size(), 1u);
    EXPECT_EQ(kept->view()->superview(), embedCell()->controllerPlaceholder);
}

TEST_F(EmmbededControllerRowTest, aFixedHeightSizesTheContainerAndWithoutItTheChildDecides) {
    auto row = freshPanels(120);
    // The panel asks for 120 points, so the 200 found below can only come from the row. The cell
    // adds 4 points above and below: 200 + 8 = 208.
    row->fixedHeight = 200;
    show(screen, {section({row})});
    auto cell = embedCell();
    EXPECT_TRUE(cell->heightConstraint->isActive());
    EXPECT_EQ(cell->heightConstraint->constant(), 200);
    EXPECT_EQ(cell->controllerPlaceholder->bounds().height(), 200);
    EXPECT_EQ(made.back()->view()->frame().height(), 200);
    EXPECT_EQ(cell->frame().height(), 208) << "the container and the 4-point margins";

    // Taking the height away has to switch off the constraint of a cell that had it on, or the old
    // 200 would stay. The child's 120 then counts, and 120 + 8 = 128.
    row->fixedHeight = std::nullopt;
    reload();
    cell = embedCell();
    EXPECT_FALSE(cell->heightConstraint->isActive());
    EXPECT_EQ(cell->controllerPlaceholder->bounds().height(), 120) << "the child's own height";
    EXPECT_EQ(cell->frame().height(), 128);

    // Sets a height again, now below the child's own, to show that the constraint also comes back
    // on: 60 + 8 = 68.
    row->fixedHeight = 60;
    reload();
    EXPECT_TRUE(embedCell()->heightConstraint->isActive());
    EXPECT_EQ(embedCell()->frame().height(), 68);
}

TEST_F(EmmbededControllerRowTest, aRowWithoutClosureShowsAnEmptyCellWithItsTexts) {
    auto row = std::make_shared<NFBEmmbededControllerRow>();
    row->title = "Nothing inside";
    show(screen, {section({row})});
    auto cell = embedCell();
    EXPECT_EQ(cell->nkTitleLabel->text(), "Nothing inside");
    EXPECT_TRUE(cell->controllerPlaceholder->subviews().empty());
    EXPECT_TRUE(screen->children().empty());
    EXPECT_EQ(cell->selectionStyle(), pf::UITableViewCellSelectionStyle::none);
}

TEST_F(EmmbededControllerRowTest, aReusedCellLetsItsChildGoBeforeTakingTheNext) {
    std::vector<std::shared_ptr<NFBRow>> rows;
    for (int i = 0; i < 12; ++i) {
        auto row = freshPanels();
        // With margins a row is 158 points high, so twelve need about 1900. Moving the viewport to
        // 1200 pushes the first rows out, and going back to 0 has to ask for them again.
        row->fixedHeight = 150;
        rows.push_back(row);
    }
    show(screen, {section(rows)});
    pf::test::setViewport(*screen->tableView(), 1200);
    screen->tableView()->layoutIfNeeded();
    pf::test::setViewport(*screen->tableView(), 0);
    screen->tableView()->layoutIfNeeded();

    const auto visible = screen->tableView()->visibleCells();
    // Cells that left the screen must have given up their child, otherwise the screen would have
    // more children than visible cells.
    EXPECT_EQ(screen->children().size(), visible.size()) << "one child per cell on screen";
    int reused = 0;
    for (const auto& view : visible) {
        auto cell = std::dynamic_pointer_cast<NFBEmmbededControllerCell>(view);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->controllerPlaceholder->subviews().size(), 1u) << "never two children";
        EXPECT_TRUE(isChild(cell->currentController.lock()));
        reused += cell->prepareForReuseCount() > 0 ? 1 : 0;
    }
    // Keeps the test from passing for nothing: if no cell had been reused, the checks above would
    // say nothing about the change of children.
    EXPECT_GT(reused, 0) << "the scroll reused cells";
}

TEST_F(EmmbededControllerRowTest, prepareForReuseEmptiesTheCell) {
    show(screen, {section({freshPanels()})});
    auto cell = embedCell();
    // Called directly, with no set-up after it, to show that the cell drops its child at this
    // point and does not wait for the next row.
    cell->prepareForReuse();
    EXPECT_EQ(cell->currentController.lock(), nullptr);
    EXPECT_TRUE(cell->controllerPlaceholder->subviews().empty());
    EXPECT_TRUE(screen->children().empty());
}

TEST_F(EmmbededControllerRowTest, programmingErrorsStopTheSetUp) {
    show(screen, {section({std::make_shared<TestRow>("Plain")})});
    // Made without its nib, so the container and the height constraint are not connected. The
    // first throw comes from a row of the wrong type, the second from a child that has no
    // container to go into.
    auto bare = pf::UIView::make<NFBEmmbededControllerCell>();
    EXPECT_THROW(bare->setup(std::make_shared<TestRow>("Plain"), screen, false), pf::ProgrammingError);
    EXPECT_THROW(bare->setup(freshPanels(), screen, false), pf::ProgrammingError) << "no container";
    EXPECT_NO_THROW(bare->setup(std::make_shared<NFBEmmbededControllerRow>(), screen, false))
        << "nothing to embed, no height constraint: nothing needed";
}

}  // namespace
}  // namespace nfbtest
