/*
 * Exercises a row that shows its items as a strip of tiles in a collection view inside a table
 * cell. A test fills a row, shows it alone in a new screen and then reads the flow layout, the
 * strip or single tiles. Set-up refreshes the strip at once and queues another reload, so the
 * fixture drains the clock and lays out both levels before anything is read. The last test is
 * separate and checks the one-line text measurement.
 */
#include <gtest/gtest.h>

#include "DORavuZuzodad/form/NFBTheme.hpp"
#include "DORavuZuzodad/rows/NFBCollectionViewCell.hpp"
#include "DORavuZuzodad/rows/NFBCollectionViewRow.hpp"
#include "DORavuZuzodad/rows/NFBCollectionViewTableViewCell.hpp"
#include "DORavuZuzodad/rows/StringSizeOfFont.hpp"
#include "DORavuZuzodad/rows/tests/RowsTestSupport.hpp"
#include "NKExtensions/core/NKUIDefaultAppearanceManager.hpp"
#include "platform/runtime/ContentSizeCategory.hpp"
#include "platform/testkit/CaptureSinks.hpp"
#include "platform/testkit/ui/ListDrivers.hpp"
#include "platform/ui/core/ViewTreeDump.hpp"
#include "platform/ui/lists/UICollectionViewFlowLayout.hpp"
#include "platform/ui/lists/UINib.hpp"

namespace {

using rowstest::FormScreen;
using Items = std::vector<std::shared_ptr<NFBSimpleObject>>;

// The items differ in what they lack: the first has a subtitle, an image and an accessibility
// identifier, the second just a title, the third a title and a subtitle. Tests rely on this order.
Items threeItems() {
    return {
        std::make_shared<NFBSimpleObject>(
            "a", "Alpha", "First", pf::UIImage(std::make_shared<pf::Bitmap>(8, 8)), std::nullopt, "tileA"),
        std::make_shared<NFBSimpleObject>("b", "Beta"),
        std::make_shared<NFBSimpleObject>("c", "Gamma", "Third"),
    };
}

class CollectionRowTest : public rowstest::RowsTest {
protected:
    // Returns the cell ready for reading, or null when the table made a cell of another class.
    // Each call replaces the screen, so a cell from an earlier call no longer belongs to `screen`.
    std::shared_ptr<NFBCollectionViewTableViewCell> showOne(const std::shared_ptr<NFBRow>& row) {
        screen = std::make_shared<FormScreen>();
        show(screen, {section({row})});
        auto cell = cellAt<NFBCollectionViewTableViewCell>(*screen, 0);
        if (cell) {
            // The reload queued by set-up has to run before the layouts; otherwise it would come
            // later and upset the tiles and counts a test has read.
            clock.runUntilIdle();
            cell->layoutIfNeeded();
            // Comes after the cell's own layout, which gives the strip the frame in which its
            // tiles are placed.
            cell->collectionView.lock()->layoutIfNeeded();
        }
        return cell;
    }

    // Null when the strip uses a layout of another kind.
    static std::shared_ptr<pf::UICollectionViewFlowLayout> flowOf(NFBCollectionViewTableViewCell& cell) {
        return std::dynamic_pointer_cast<pf::UICollectionViewFlowLayout>(
            cell.collectionView.lock()->collectionViewLayout());
    }

    // Null when no tile of this class is present at that position.
    static std::shared_ptr<NFBCollectionViewCell> tileAt(NFBCollectionViewTableViewCell& cell, long item) {
        return std::dynamic_pointer_cast<NFBCollectionViewCell>(
            cell.collectionView.lock()->cellForItem(pf::IndexPath::forItem(item, 0)));
    }

    std::shared_ptr<FormScreen> screen;
};

// Compares a row made without arguments, which shows the defaults, with one given all of them.
TEST_F(CollectionRowTest, rowsNameTheirNibsAndKeepTheirArguments) {
    NFBCollectionViewRow plain;
    EXPECT_EQ(plain.nkfIdentifier(), "NFBCollectionViewTableViewCell");
    EXPECT_EQ(plain.collectionCellXibName(), "NFBCollectionViewCell");
    EXPECT_FALSE(plain.content);
    EXPECT_EQ(plain.cellLayout, NFBCollectionViewCellLayout::fixe({50, 50}));
    EXPECT_EQ(plain.minInterspace, 0);
    EXPECT_FALSE(plain.cellLayout.estimatedHeight());
    // A host's nib name takes the place of the default tile; the identifier of the table cell is
    // not concerned.
    plain.customCollectionCellXibName = "HostTile";
    EXPECT_EQ(plain.collectionCellXibName(), "HostTile");

    auto attribute = std::make_shared<NFBImageAttribute>(pf::Size{10, 10});
    NFBCollectionViewRow full("T", "S", threeItems(), NFBCollectionViewCellLayout::fixe({70, 60}), attribute,
                              [](const auto&, const auto&) {});
    EXPECT_EQ(full.title, "T");
    EXPECT_EQ(full.subtitle, "S");
    EXPECT_EQ(full.content->size(), 3u);
    EXPECT_EQ(full.cellLayout.cellSize(), (pf::Size{70, 60}));
    EXPECT_EQ(full.imageAttribute, attribute);
    EXPECT_TRUE(full.collectionSelectionBlock);
}

TEST_F(CollectionRowTest, theDefaultLayoutShowsFiftyPointTilesInAStripOneTileHigh) {
    // Starts before the row is shown, so it catches the trace line of the very first set-up.
    pf::test::TraceCapture capture;
    auto row = std::make_shared<NFBCollectionViewRow>();
    row->title = "Pick";
    row->content = threeItems();
    auto cell = showOne(row);
    ASSERT_TRUE(cell);
    auto flow = flowOf(*cell);
    ASSERT_TRUE(flow);
    EXPECT_EQ(flow->itemSize, (pf::Size{50, 50}));
    EXPECT_EQ(flow->minimumInteritemSpacing, 0);
    EXPECT_EQ(flow->minimumLineSpacing, 0);
    // The strip's height is held by a constraint whose constant is the tile height, 50 here.
    EXPECT_EQ(cell->heightConstraint.lock()->constant(), 50);
    auto strip = cell->collectionView.lock();
    EXPECT_EQ(strip->frame().height(), 50) << pf::ViewTreeDump::dump(*cell);
    EXPECT_EQ(strip->numberOfItems(0), 3);
    EXPECT_EQ(tileAt(*cell, 2)->frame().size, (pf::Size{50, 50}));
    EXPECT_EQ(cell->nkTitleLabel->text(), "Pick");
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{"did Refresh"})) << "one line per set-up";

    cell->setup(row, screen, false);
    // One line from showing the row and one from the call above: a set-up must refresh exactly
    // once.
    EXPECT_EQ(capture.lines().size(), 2u);
}

// The height comes from the layout's tile size and not from the items, so a row that is filled
// later does not change its height.
TEST_F(CollectionRowTest, anEmptyListStillReservesOneTileOfHeight) {
    auto row = std::make_shared<NFBCollectionViewRow>(
        "Nothing", std::nullopt, Items{}, NFBCollectionViewCellLayout::fixe({40, 64}), nullptr, nullptr);
    auto cell = showOne(row);
    EXPECT_EQ(cell->collectionView.lock()->numberOfItems(0), 0);
    EXPECT_EQ(cell->collectionView.lock()->frame().height(), 64);
    // The cell needs at least 16 points beyond the strip's 64.
    EXPECT_GE(cell->frame().height(), 64 + 16);

    // Here the content is an absent optional, where the row above has a present but empty list;
    // both must give zero tiles.
    auto unfilled = showOne(std::make_shared<NFBCollectionViewRow>());
    EXPECT_EQ(unfilled->collectionView.lock()->numberOfItems(0), 0) << "a row never filled shows no tiles";
}

TEST_F(CollectionRowTest, theInterspaceSetsBothSpacings) {
    auto row = std::make_shared<NFBCollectionViewRow>();
    row->content = threeItems();
    row->minInterspace = 8;
    auto cell = showOne(row);
    EXPECT_EQ(flowOf(*cell)->minimumInteritemSpacing, 8);
    EXPECT_EQ(flowOf(*cell)->minimumLineSpacing, 8);
    // Measures the real gap between two neighbours. In a flow layout the scroll direction decides
    // which of the two spacings makes that gap, which is why the row's single value goes into
    // both.
    EXPECT_EQ(tileAt(*cell, 1)->frame().minX() - tileAt(*cell, 0)->frame().maxX(), 8);
}

TEST_F(CollectionRowTest, tilesShowTheirItemsInTheSharedThemesLook) {
    auto row = std::make_shared<NFBCollectionViewRow>();
    row->content = threeItems();
    auto cell = showOne(row);
    auto first = tileAt(*cell, 0);
    auto second = tileAt(*cell, 1);
    ASSERT_TRUE(first && second);
    // Tiles take their look from the shared theme, so the expected fonts and colours are read from
    // there and not written out.
    const auto& theme = *NFBTheme::shared()->rowTheme;
    EXPECT_EQ(first->accessibilityIdentifier, "tileA");
    EXPECT_EQ(first->titleLabel.lock()->text(), "Alpha");
    EXPECT_EQ(first->titleLabel.lock()->font(), theme.titleTextAttribute->preferredFont());
    EXPECT_EQ(first->subtitleLabel.lock()->text(), "First");
    EXPECT_EQ(first->subtitleLabel.lock()->textColor(), *theme.subtitleTextAttribute->color);
    EXPECT_FALSE(first->imageView.lock()->isHidden());
    EXPECT_EQ(first->imageView.lock()->tintColor(), nk::main());
    // The tile's height limit follows the row's tile size, 50 by default.
    EXPECT_EQ(first->maxCellHeightConstraint.lock()->constant(), 50);

    // An item without an identifier gives the empty string, so a reused tile must not keep the one
    // of its former item.
    EXPECT_EQ(second->accessibilityIdentifier, "");
    EXPECT_TRUE(second->subtitleLabel.lock()->isHidden()) << "no subtitle";
    EXPECT_TRUE(second->imageView.lock()->isHidden()) << "no image";
    // Without an attribute the size constraints are switched off, so no fixed size is forced on
    // the image view.
    EXPECT_FALSE(second->imageWidthConstraint->isActive()) << "no image attribute";
    EXPECT_FALSE(second->imageHeightConstraint->isActive());
}

// Checks that the attribute reaches all three tiles, also those without an image, and that it is
// taken back when the cell is reused.
TEST_F(CollectionRowTest, anImageAttributeSizesAndTintsEveryTileButNeverRoundsIt) {
    auto attribute = std::make_shared<NFBImageAttribute>(pf::Size{30, 20}, pf::UIViewContentMode::center,
                                                         pf::UIColor::red(), pf::UIColor::blue(), 9);
    auto row = std::make_shared<NFBCollectionViewRow>(
        "Tiles", std::nullopt, threeItems(), NFBCollectionViewCellLayout::fixe({60, 60}), attribute, nullptr);
    auto cell = showOne(row);
    for (long i = 0; i < 3; ++i) {
        auto tile = tileAt(*cell, i);
        tile->layoutIfNeeded();
        auto image = tile->imageView.lock();
        // Just the first item has an image. A hidden image view need not get a useful frame, so
        // its frame is skipped while its constraints are still checked.
        if (!image->isHidden()) {
            EXPECT_EQ(image->frame().size, (pf::Size{30, 20})) << pf::ViewTreeDump::dump(*tile);
        }
        EXPECT_TRUE(tile->imageWidthConstraint->isActive());
        EXPECT_EQ(tile->imageWidthConstraint->constant(), 30);
        EXPECT_EQ(tile->imageHeightConstraint->constant(), 20);
        EXPECT_EQ(image->contentMode(), pf::UIViewContentMode::center);
        EXPECT_EQ(image->tintColor(), pf::UIColor::red());
        EXPECT_EQ(image->backgroundColor(), pf::UIColor::blue());
        // The radius stays 0 although the attribute was made with 9 as its last argument.
        EXPECT_EQ(image->layer()->cornerRadius(), 0);
    }

    // The same table cell, reused for a row without attribute and then with one again.
    auto plain = std::make_shared<NFBCollectionViewRow>();
    plain->content = threeItems();
    cell->setup(plain, screen, false);
    // The refresh replaces tiles at the next layout, so the strip is laid out before a tile is
    // read.
    cell->collectionView.lock()->layoutIfNeeded();
    EXPECT_FALSE(tileAt(*cell, 0)->imageWidthConstraint->isActive());
    cell->setup(row, screen, false);
    cell->collectionView.lock()->layoutIfNeeded();
    // Switching back on matters as much as switching off: the same constraints have to survive a
    // set-up that did not use them.
    EXPECT_TRUE(tileAt(*cell, 0)->imageWidthConstraint->isActive());
}

TEST_F(CollectionRowTest, aTapOnATileReportsItsPathAndItemOnly) {
    std::vector<std::pair<pf::IndexPath, std::shared_ptr<NFBSimpleObject>>> taps;
    // Kept by the test so that the reported object can be compared by pointer: the block must get
    // the very item the row holds, not an equal one.
    const auto items = threeItems();
    auto row = std::make_shared<NFBCollectionViewRow>(
        "Tiles", std::nullopt, items, NFBCollectionViewCellLayout::fixe({50, 50}), nullptr,
        [&](const pf::IndexPath& path, const std::shared_ptr<NFBSimpleObject>& object) {
            taps.emplace_back(path, object);
        });
    auto cell = showOne(row);
    // Taken after the row is on screen, so the comparison at the end shows whether the tap itself
    // reloaded the table.
    const int tableReloads = screen->tableView()->reloadDataCount();
    auto strip = cell->collectionView.lock();
    ASSERT_TRUE(pf::test::tapItem(*strip, pf::IndexPath::forItem(2, 0)));
    ASSERT_EQ(taps.size(), 1u);
    EXPECT_EQ(taps[0].first, pf::IndexPath::forItem(2, 0));
    EXPECT_EQ(taps[0].second, items[2]);
    EXPECT_EQ(strip->indexPathsForSelectedItems(), (std::vector<pf::IndexPath>{pf::IndexPath::forItem(2, 0)}))
        << "the tile stays selected";
    EXPECT_EQ(screen->tableView()->reloadDataCount(), tableReloads);
}

TEST_F(CollectionRowTest, aHostTileNibServesTheTiles) {
    // Adds nothing to the standard tile; its type alone proves which nib the tile came from.
    struct HostTile : NFBCollectionViewCell {
        using NFBCollectionViewCell::NFBCollectionViewCell;
    };
    // Must be registered before the row is shown, because the strip looks the nib up by this name.
    pf::UINib::registerNib("HostTile", [](const std::shared_ptr<pf::UIResponder>&) {
        return std::vector<std::shared_ptr<pf::UIView>>{pf::UIView::make<HostTile>()};
    });
    auto row = std::make_shared<NFBCollectionViewRow>();
    row->content = threeItems();
    row->customCollectionCellXibName = "HostTile";
    auto cell = showOne(row);
    EXPECT_TRUE(std::dynamic_pointer_cast<HostTile>(tileAt(*cell, 0)));
}

TEST_F(CollectionRowTest, setupQueuesAReloadAndTheTextSizeRefreshes) {
    auto row = std::make_shared<NFBCollectionViewRow>();
    row->content = threeItems();
    auto cell = showOne(row);
    auto strip = cell->collectionView.lock();
    // showOne has already drained the queue, so both counters start from rest.
    const int reloads = strip->reloadDataCount();
    const int invalidations = strip->collectionViewLayout()->invalidateLayoutCount();
    cell->setup(row, screen, false);
    // The count goes up by one inside the call and by a second one when the clock runs, which
    // separates the direct refresh from the queued reload.
    EXPECT_EQ(strip->reloadDataCount(), reloads + 1) << "the refresh";
    clock.runUntilIdle();
    EXPECT_EQ(strip->reloadDataCount(), reloads + 2) << "the queued reload";
    EXPECT_GT(strip->collectionViewLayout()->invalidateLayoutCount(), invalidations);

    // Created after the set-ups above, so the single line expected below belongs to the change of
    // text size.
    pf::test::TraceCapture capture;
    pf::setPreferredContentSizeCategory(pf::ContentSizeCategory::ExtraLarge);
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{"did Refresh"}));
    // The expected font is asked for after the change, so it already has the larger size.
    EXPECT_EQ(tileAt(*cell, 0)->titleLabel.lock()->font(),
              NFBTheme::shared()->rowTheme->titleTextAttribute->preferredFont());
    // The text size is a global setting; left at ExtraLarge it would alter the fonts measured by
    // later tests.
    pf::setPreferredContentSizeCategory(pf::ContentSizeCategory::Large);
}

TEST_F(CollectionRowTest, theEstimateIsTheImageHeightWhenKnown) {
    auto row = std::make_shared<NFBCollectionViewRow>();
    row->content = Items{};
    auto cell = showOne(row);
    EXPECT_EQ(cell->estimatedCellHeight(), 0) << "nothing known";
    // Changed on the row without a new set-up: the estimate reads the row at the time of the call
    // and takes the 40 from the attribute's size of 12 by 40.
    row->imageAttribute = std::make_shared<NFBImageAttribute>(pf::Size{12, 40});
    EXPECT_EQ(cell->estimatedCellHeight(), 40);
}

TEST_F(CollectionRowTest, misuseIsAProgrammingError) {
    auto row = std::make_shared<NFBCollectionViewRow>();
    row->content = Items{};
    auto cell = showOne(row);
    // Names the right table cell but is not a collection row, so the refusal has to come from a
    // check of the class and not of the identifier.
    struct Stranger : NFBRow {
        std::string nkfIdentifier() const override { return "NFBCollectionViewTableViewCell"; }
    };
    EXPECT_THROW(cell->setup(std::make_shared<Stranger>(), screen, false), pf::ProgrammingError);
    // Made without its nib, so the collection view it needs is not connected.
    auto bare = pf::UIView::make<NFBCollectionViewTableViewCell>();
    EXPECT_THROW(bare->setup(row, screen, false), pf::ProgrammingError) << "no collection view";
}

TEST(StringSizeOfFont, measuresOnOneLineWhateverTheWidth) {
    const pf::UIFont font = pf::UIFont::system(17);
    const pf::Size one = nfb::sizeOfFont("x", font);
    // A text of 801 characters with one space, where a wrapping measurement could break it. Having
    // the same height as a single character proves that it stayed on one line.
    const pf::Size long_ = nfb::sizeOfFont(std::string(400, 'x') + " " + std::string(400, 'y'), font);
    EXPECT_GT(long_.width, 2000);
    EXPECT_EQ(long_.height, one.height);
}

}  // namespace
