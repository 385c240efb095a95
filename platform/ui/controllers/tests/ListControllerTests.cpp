/*
 * Exercises the controllers that manage a table or a collection. Such a controller builds its list
 * when the list is first asked for and makes itself the data source and delegate, while a table
 * that comes from a nib keeps the data source it already has. The small subclasses below dequeue
 * their cells by identifier, so they depend on a storyboard scene having registered a prototype
 * under that identifier before layout. Simulated taps then travel back from the list to the
 * subclass, which records the index it was given.
 */
#include <gtest/gtest.h>

#include "platform/runtime/Bundle.hpp"
#include "platform/ui/controllers/UICollectionViewController.hpp"
#include "platform/ui/controllers/UIStoryboard.hpp"
#include "platform/ui/controllers/UITableViewController.hpp"
#include "platform/ui/controllers/tests/ControllerTestSupport.hpp"
#include "platform/ui/controls/UILabel.hpp"
#include "platform/ui/lists/UICollectionViewFlowLayout.hpp"
#include "platform/ui/lists/UINib.hpp"

namespace pf::test {
namespace {

class ListControllerTest : public ControllerTest {};

// A table screen of three rows whose cells come from the "Row" prototype.
struct RowsController : UITableViewController {
    using UITableViewController::UITableViewController;
    long numberOfRowsInSection(UITableView&, long) override { return 3; }
    std::shared_ptr<UITableViewCell> cellForRowAt(UITableView& table, const IndexPath& indexPath) override {
        // The dequeue throws when nothing is registered under "Row", so the controller works only
        // after a scene or a caller has registered that identifier.
        auto cell = table.dequeueReusableCell("Row", indexPath);
        cell->textLabel()->setText("row " + std::to_string(indexPath.row));
        return cell;
    }
    std::vector<long> selected;
    void didSelectRowAt(UITableView&, const IndexPath& indexPath) override {
        selected.push_back(indexPath.row);
    }
};

// Adds nothing to its base; its separate type lets a dynamic cast tell a cell built by the scene's
// factory from a plain UITableViewCell.
struct PrototypeCell : UITableViewCell {
    using UITableViewCell::UITableViewCell;
};

TEST_F(ListControllerTest, tableControllerOwnsItsTableInItsStyleAndServesIt) {
    auto plain = std::make_shared<UITableViewController>();
    EXPECT_EQ(plain->tableView()->style(), UITableViewStyle::plain);
    EXPECT_EQ(plain->tableView(), plain->view());
    // Without overrides the controller answers as its own data source with one section of zero
    // rows, so an unconfigured table stays valid and empty.
    EXPECT_EQ(plain->tableView()->numberOfSections(), 1);
    EXPECT_EQ(plain->tableView()->numberOfRows(0), 0);

    auto rows = std::make_shared<RowsController>(UITableViewStyle::grouped);
    // This check has to come before tableView(), because asking for the table is what loads the
    // view.
    EXPECT_FALSE(rows->isViewLoaded());
    auto table = rows->tableView();
    EXPECT_TRUE(rows->isViewLoaded());
    EXPECT_EQ(table->style(), UITableViewStyle::grouped);
    // One controller fills both roles, and the casts name the base that each getter is compared
    // against.
    EXPECT_EQ(table->dataSource(), std::static_pointer_cast<UITableViewDataSource>(rows));
    EXPECT_EQ(table->delegate(), std::static_pointer_cast<UITableViewDelegate>(rows));
    // "Row" is not registered: the controller's table asks, the dequeue refuses.
    EXPECT_THROW(table->layoutIfNeeded(), ProgrammingError);
}

TEST_F(ListControllerTest, storyboardTableSceneRegistersItsPrototypes) {
    // The storyboard is registered under "Host" and later opened by its own name alone, so the
    // bundle of that name has to be the main one first.
    Bundle::setMain(Bundle::inMemory("Host", "com.example.host"));
    UIStoryboard::Definition definition;
    // A table's factory receives the reuse identifier and passes it to the cell it builds.
    UITableView::CellFactory factory = [](const std::string& id) {
        return std::make_shared<PrototypeCell>(UITableViewCellStyle::default_, id);
    };
    // The controller maker registers nothing itself. The "Row" factory in the last part of the
    // scene is what lets the same RowsController that throws in the test above lay out here.
    definition.scenes["rows"] = {[] { return std::make_shared<RowsController>(); }, {}, {{"Row", factory}}};
    definition.initialScene = "rows";
    UIStoryboard::registerStoryboard("Host", "Lists", definition);

    auto rows = std::dynamic_pointer_cast<RowsController>(
        UIStoryboard::open("Lists")->instantiateInitialViewController());
    ASSERT_NE(rows, nullptr);
    window->setRootViewController(rows);
    auto table = rows->tableView();
    // This stops the test unless there are three cells, since the lines below index cell 2.
    ASSERT_EQ(table->visibleCells().size(), 3u);
    EXPECT_NE(std::dynamic_pointer_cast<PrototypeCell>(table->visibleCells()[2]), nullptr);
    EXPECT_EQ(table->visibleCells()[2]->textLabel()->text(), "row 2");
    // Row 1 of section 0 is the middle row, so the tap must leave exactly {1} in selected.
    EXPECT_TRUE(table->userTapRow(IndexPath::forRow(1, 0)));
    EXPECT_EQ(rows->selected, (std::vector<long>{1}));
}

TEST_F(ListControllerTest, tableControllerFromANibKeepsTheNibsTableAndItsDataSource) {
    struct OtherSource : UITableViewDataSource {
        long numberOfRowsInSection(UITableView&, long) override { return 0; }
        // With zero rows reported there is no index path to build a cell for, so the null result
        // is not reached.
        std::shared_ptr<UITableViewCell> cellForRowAt(UITableView&, const IndexPath&) override {
            return nullptr;
        }
    };
    auto other = std::make_shared<OtherSource>();
    auto bundle = Bundle::inMemory("Host", "com.example.host");
    // Neither the nib registration nor the controller below names a bundle, so both rely on the
    // main one.
    Bundle::setMain(bundle);
    UINib::registerNib("Settings", [other](const std::shared_ptr<UIResponder>&) {
        auto table = std::make_shared<UITableView>(Rect{0, 0, 320, 400}, UITableViewStyle::grouped);
        table->setDataSource(other);
        return std::vector<std::shared_ptr<UIView>>{table};
    });
    auto controller = std::make_shared<UITableViewController>("Settings", nullptr);
    auto table = controller->tableView();
    ASSERT_NE(table, nullptr);
    // The controller was given no style, and a default one is plain, so grouped here can only have
    // come from the nib's table.
    EXPECT_EQ(controller->style(), UITableViewStyle::grouped);
    // The nib set a data source but no delegate: the first is left alone and the controller fills
    // in the second.
    EXPECT_EQ(table->dataSource(), other);
    EXPECT_EQ(table->delegate(), std::static_pointer_cast<UITableViewDelegate>(controller));
}

TEST_F(ListControllerTest, plainControllerLoadsItsViewFromALibraryNib) {
    auto bundle = Bundle::inMemory("Lib", "com.example.lib");
    Bundle::registerBundle(bundle);
    // Captured by reference and filled when the nib is instantiated, so it must still be in scope
    // when the view loads.
    std::shared_ptr<UIResponder> owner;
    UINib::registerNib(
        "Card",
        [&owner](const std::shared_ptr<UIResponder>& fileOwner) {
            owner = fileOwner;
            // The two top-level views differ in size so that the frame shows which one the
            // controller takes: the first, 10 by 10.
            return std::vector<std::shared_ptr<UIView>>{UIView::make(Rect{0, 0, 10, 10}),
                                                        UIView::make(Rect{0, 0, 20, 20})};
        },
        bundle);
    auto screen = std::make_shared<UIViewController>("Card", bundle);
    // Calling view() runs the nib, so this line has to precede the check on owner, which is empty
    // until then.
    EXPECT_EQ(screen->view()->frame(), (Rect{0, 0, 10, 10}));
    EXPECT_EQ(owner, screen);
}

struct ItemsController : UICollectionViewController {
    using UICollectionViewController::UICollectionViewController;
    long numberOfItemsInSection(UICollectionView&, long) override { return 4; }
    std::shared_ptr<UICollectionViewCell> cellForItemAt(UICollectionView& collection,
                                                        const IndexPath& indexPath) override {
        return collection.dequeueReusableCell("Item", indexPath);
    }
    // Answers the flow layout's question about item size; the storyboard test below reads the same
    // 100 by 40 back from a cell's frame.
    std::optional<Size> sizeForItemAt(UICollectionView&, UICollectionViewLayout&, const IndexPath&) override {
        return Size{100, 40};
    }
    std::vector<long> selected;
    void didSelectItemAt(UICollectionView&, const IndexPath& indexPath) override {
        selected.push_back(indexPath.item());
    }
};

TEST_F(ListControllerTest, collectionControllerOwnsItsCollectionWithTheGivenLayout) {
    auto layout = std::make_shared<UICollectionViewFlowLayout>();
    auto items = std::make_shared<ItemsController>(layout);
    // The layout can be read before the view exists, and reading it does not load the view, as the
    // next check confirms.
    EXPECT_EQ(items->collectionViewLayout(), layout);
    EXPECT_FALSE(items->isViewLoaded());
    auto collection = items->collectionView();
    EXPECT_EQ(collection->collectionViewLayout(), layout);
    EXPECT_EQ(collection->dataSource(), std::static_pointer_cast<UICollectionViewDataSource>(items));
    EXPECT_EQ(collection->delegate(), std::static_pointer_cast<UICollectionViewDelegate>(items));

    // Created without a layout, the controller supplies a flow layout of its own.
    auto byDefault = std::make_shared<UICollectionViewController>();
    EXPECT_NE(std::dynamic_pointer_cast<UICollectionViewFlowLayout>(byDefault->collectionViewLayout()),
              nullptr);
    EXPECT_EQ(byDefault->collectionView()->numberOfItems(0), 0);
}

TEST_F(ListControllerTest, storyboardCollectionSceneRegistersItsPrototypesAndAnswersTheFlowLayout) {
    Bundle::setMain(Bundle::inMemory("Host", "com.example.host"));
    UIStoryboard::Definition definition;
    // Unlike a table's factory, a collection's takes no reuse identifier.
    UICollectionView::CellFactory factory = [] { return std::make_shared<UICollectionViewCell>(); };
    definition.scenes["items"] = {
        [] { return std::make_shared<ItemsController>(); }, {}, {{"Item", factory}}};
    UIStoryboard::registerStoryboard("Host", "Grid", definition);

    // The definition names no initial scene, so the controller is fetched by its scene identifier.
    auto items = std::dynamic_pointer_cast<ItemsController>(
        UIStoryboard::open("Grid")->instantiateViewController("items"));
    ASSERT_NE(items, nullptr);
    window->setRootViewController(items);
    auto collection = items->collectionView();
    // Cells are created and placed during layout, so it is forced before visibleCells() is read.
    collection->layoutIfNeeded();
    ASSERT_EQ(collection->visibleCells().size(), 4u);
    EXPECT_EQ(collection->visibleCells()[0]->frame().size, (Size{100, 40}));
    // Items count from 0, so item 3 is the last of the four and selected must hold {3}.
    EXPECT_TRUE(collection->userTapItem(IndexPath::forItem(3, 0)));
    EXPECT_EQ(items->selected, (std::vector<long>{3}));
}

}  // namespace
}  // namespace pf::test
