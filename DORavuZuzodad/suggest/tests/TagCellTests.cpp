/*
 * Checks tag cells and their section header, both inside a collection view and as bare views built
 * without a file. The fixture sets the shared main colour, registers the prototypes and hands the
 * collection a data source whose titles a test fills in first; laying the collection out then
 * dequeues the cells and passes each title to setup(). Bare cells skip that path and show what
 * holds without outlets. Highlight animations are read from a shared recorder, which a test clears
 * before it counts.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DORavuZuzodad/suggest/NFBTagCell.hpp"
#include "DORavuZuzodad/suggest/NFBTagPickerSectionHeaderView.hpp"
#include "DORavuZuzodad/suggest/NFBTagResources.hpp"
#include "NKExtensions/core/NKUIDefaultAppearanceManager.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/ui/core/AnimationRecorder.hpp"
#include "platform/ui/core/ViewTreeDump.hpp"
#include "platform/ui/lists/ListTypes.hpp"
#include "platform/ui/lists/UICollectionViewDelegateFlowLayout.hpp"

namespace {

using pf::AffineTransform;
using pf::IndexPath;

const pf::UIColor kGreen{0, 0.5, 0, 1};

// A collection of tags in one section with a header, as the tag picker shows them: cells and
// header from the storyboard prototypes.
struct Tags : pf::UICollectionViewDataSource, pf::UICollectionViewDelegateFlowLayout {
    std::vector<std::optional<std::string>> titles;
    std::string headerTitle = "Create";

    long numberOfItemsInSection(pf::UICollectionView&, long) override {
        return static_cast<long>(titles.size());
    }
    std::shared_ptr<pf::UICollectionViewCell> cellForItemAt(pf::UICollectionView& collection,
                                                            const IndexPath& indexPath) override {
        auto cell = collection.dequeueReusableCell<NFBTagCell>(nfb::kNFBTagCellReuseIdentifier, indexPath);
        // Runs on every dequeue, so a reused cell gets its own title again. The item index must
        // stay within titles, whose size is also the item count given above.
        cell->setup(titles[static_cast<std::size_t>(indexPath.item())]);
        return cell;
    }
    std::shared_ptr<pf::UICollectionReusableView> viewForSupplementaryElementOfKind(
        pf::UICollectionView& collection, const std::string& kind, const IndexPath& indexPath) override {
        auto header = std::dynamic_pointer_cast<NFBTagPickerSectionHeaderView>(
            collection.dequeueReusableSupplementaryView(kind, nfb::kNFBTagPickerHeaderReuseIdentifier,
                                                        indexPath));
        header->titleLabel->setText(headerTitle);
        return header;
    }
    // Asks for 320 - 40 = 280 by 40, yet the header test finds a width of 320: the vertical flow
    // uses the height and ignores the width.
    std::optional<pf::Size> referenceSizeForHeaderInSection(pf::UICollectionView& collection,
                                                            pf::UICollectionViewLayout&, long) override {
        return pf::Size{collection.bounds().size.width - 40, 40};
    }
};

class TagCellTest : public pf::test::VirtualClockTest {
protected:
    // The colour and the prototypes must be in place before the first layout, which is when cells
    // are dequeued and setup() reads the colour. The colour lives in a shared manager, so setting
    // it here also replaces what an earlier test left.
    TagCellTest() {
        NKUIDefaultAppearanceManager::shared()->setMainColor(kGreen);
        nfb::registerTagPrototypes(*collection);
        // A non-zero estimate lets the flow layout size cells from their content, which the width
        // test relies on.
        collection->flowLayout()->estimatedItemSize = pf::Size{200, 20};
        collection->setDataSource(tags);
        collection->setDelegate(tags);
    }

    // Cells are created during layout, so it is forced here. Set the titles before the first call,
    // as nothing in this fixture reloads the collection. Null when the item has no cell of this
    // type.
    std::shared_ptr<NFBTagCell> cell(long item) {
        collection->layoutIfNeeded();
        return std::dynamic_pointer_cast<NFBTagCell>(collection->cellForItem(IndexPath{0, item}));
    }

    std::shared_ptr<Tags> tags = std::make_shared<Tags>();
    std::shared_ptr<pf::UICollectionView> collection =
        pf::UIView::make<pf::UICollectionView>(pf::Rect{0, 0, 320, 400});
};

TEST_F(TagCellTest, prototypeCellShowsThePlusAndTheTitleInTheMainColourBox) {
    tags->titles = {"Paris", std::nullopt};
    auto paris = cell(0);
    ASSERT_NE(paris, nullptr);
    ASSERT_NE(paris->plusLabel, nullptr);
    ASSERT_NE(paris->nameLabel, nullptr);
    ASSERT_NE(paris->highlightView, nullptr);
    EXPECT_EQ(paris->layer()->borderWidth(), 1.0);
    EXPECT_TRUE(paris->layer()->masksToBounds());
    EXPECT_EQ(paris->backgroundColor(), pf::UIColor::clear());
    EXPECT_EQ(paris->layer()->borderColor(), kGreen);
    EXPECT_EQ(paris->plusLabel->textColor(), kGreen);
    EXPECT_EQ(paris->plusLabel->text(), "+");
    EXPECT_EQ(paris->nameLabel->textColor(), pf::UIColor::darkGray());
    EXPECT_EQ(paris->nameLabel->text(), "Paris");

    // No title: an empty name label with the colours applied all the same.
    auto empty = cell(1);
    ASSERT_NE(empty, nullptr);
    // Passes for a label with no text and for one with an empty string; a nonempty text fails.
    EXPECT_FALSE(empty->nameLabel->text().has_value() && !empty->nameLabel->text()->empty());
    EXPECT_EQ(empty->nameLabel->textColor(), pf::UIColor::darkGray());
    EXPECT_EQ(empty->plusLabel->textColor(), kGreen);
}

TEST_F(TagCellTest, mainColourIsReadAtEachSetup) {
    tags->titles = {"Paris"};
    auto paris = cell(0);
    ASSERT_NE(paris, nullptr);
    const pf::UIColor orange{1, 0.5, 0, 1};
    NKUIDefaultAppearanceManager::shared()->setMainColor(orange);
    // The colour was changed after the cell was first set up in green, so orange on the border and
    // plus shows that this call reads it afresh.
    paris->setup("Lyon");
    EXPECT_EQ(paris->layer()->borderColor(), orange);
    EXPECT_EQ(paris->plusLabel->textColor(), orange);
    EXPECT_EQ(paris->nameLabel->text(), "Lyon");
}

TEST_F(TagCellTest, cellsTakeTheirWidthFromTheirTitle) {
    tags->titles = {"Rome", "Saint-Jean-de-Luz"};
    auto shortCell = cell(0);
    auto longCell = cell(1);
    ASSERT_NE(shortCell, nullptr);
    ASSERT_NE(longCell, nullptr);
    EXPECT_GT(longCell->frame().size.width, shortCell->frame().size.width);
    EXPECT_EQ(shortCell->frame().size.height, longCell->frame().size.height);
    // The labels sit inside the box, the plus first.
    const auto plus = shortCell->plusLabel->convert(shortCell->plusLabel->bounds(), shortCell.get());
    const auto name = shortCell->nameLabel->convert(shortCell->nameLabel->bounds(), shortCell.get());
    EXPECT_EQ(plus.origin.x, 8);
    EXPECT_LT(plus.maxX(), name.origin.x);
    // The name may reach the 8-point margin on the right; the small allowance absorbs rounding in
    // the width.
    EXPECT_LE(name.maxX(), shortCell->bounds().size.width - 8 + 1e-9);
}

TEST_F(TagCellTest, cornerRadiusIsTwoPointsWhateverTheHeight) {
    // A radius tied to the height, such as half of it, would give 10, 17 and 60 here instead of 2.
    for (pf::CGFloat height : {20.0, 34.0, 120.0}) {
        auto bare = pf::UIView::make<NFBTagCell>(pf::Rect{0, 0, 80, height});
        bare->layoutIfNeeded();
        EXPECT_EQ(bare->layer()->cornerRadius(), 2.0) << height;
    }
}

TEST_F(TagCellTest, cellWithoutOutletsStillTakesItsBoxAndSetupOnlyColoursTheBorder) {
    auto bare = pf::UIView::make<NFBTagCell>(pf::Rect{0, 0, 80, 30});
    // Called by hand because no file loads this cell. The setup() call after it has to cope with
    // null labels and still colour the border.
    bare->awakeFromNib();
    bare->setup("Paris");
    bare->layoutIfNeeded();
    EXPECT_EQ(bare->plusLabel, nullptr);
    EXPECT_EQ(bare->nameLabel, nullptr);
    EXPECT_EQ(bare->layer()->borderWidth(), 1.0);
    EXPECT_TRUE(bare->layer()->masksToBounds());
    EXPECT_EQ(bare->backgroundColor(), pf::UIColor::clear());
    EXPECT_EQ(bare->layer()->cornerRadius(), 2.0);
    EXPECT_EQ(bare->layer()->borderColor(), kGreen);
}

TEST_F(TagCellTest, highlightShrinksTheCellOnceAndReleaseGrowsItBack) {
    auto bare = pf::UIView::make<NFBTagCell>(pf::Rect{0, 0, 80, 30});
    auto& recorder = pf::AnimationRecorder::shared();
    recorder.clear();

    bare->setHighlighted(true);
    // Repeats the current state and so adds no record: one press gives one animation.
    bare->setHighlighted(true);
    ASSERT_EQ(recorder.records().size(), 1u);
    EXPECT_EQ(recorder.records()[0].duration, 0.1);
    EXPECT_EQ(recorder.records()[0].delay, 0.0);
    EXPECT_EQ(recorder.records()[0].options, 0u);
    EXPECT_EQ(bare->transform(), AffineTransform::scale(0.95, 0.95));
    EXPECT_TRUE(bare->isHighlighted());

    bare->setHighlighted(false);
    ASSERT_EQ(recorder.records().size(), 2u);
    EXPECT_EQ(recorder.records()[1].duration, 0.1);
    EXPECT_EQ(bare->transform(), AffineTransform::identity());
    EXPECT_FALSE(bare->isHighlighted());

    // Not highlighted already: nothing more.
    bare->setHighlighted(false);
    EXPECT_EQ(recorder.records().size(), 2u);
}

TEST_F(TagCellTest, tappingACellShrinksItThenGrowsItBack) {
    tags->titles = {"Paris"};
    auto paris = cell(0);
    ASSERT_NE(paris, nullptr);
    auto& recorder = pf::AnimationRecorder::shared();
    recorder.clear();
    // One tap both highlights and releases the item, hence two records: the first shrinks to 0.95,
    // the second returns to the identity.
    ASSERT_TRUE(collection->userTapItem(IndexPath{0, 0}));
    ASSERT_EQ(recorder.records().size(), 2u);
    // Casting to a void pointer gives the address of the whole object whatever base the pointer
    // has, and the recorded changes are looked up by that address.
    const void* object = dynamic_cast<const void*>(paris.get());
    auto shrink = recorder.records()[0].change(object, "transform");
    auto grow = recorder.records()[1].change(object, "transform");
    ASSERT_TRUE(shrink.has_value());
    ASSERT_TRUE(grow.has_value());
    EXPECT_EQ(shrink->to, pf::AnimatableValue(AffineTransform::scale(0.95, 0.95)));
    EXPECT_EQ(grow->to, pf::AnimatableValue(AffineTransform::identity()));
    EXPECT_EQ(paris->transform(), AffineTransform::identity());
}

TEST_F(TagCellTest, headerPrototypeConnectsItsTitleAndButton) {
    tags->titles = {"Paris"};
    collection->layoutIfNeeded();
    auto header = std::dynamic_pointer_cast<NFBTagPickerSectionHeaderView>(
        collection->supplementaryView(pf::UICollectionElementKindSectionHeader, IndexPath{0, 0}));
    ASSERT_NE(header, nullptr);
    ASSERT_NE(header->titleLabel, nullptr);
    ASSERT_NE(header->button, nullptr);
    // A vertical flow gives a header the whole width; its height is the reference height.
    EXPECT_EQ(header->frame().size, (pf::Size{320, 40}));
    EXPECT_EQ(header->titleLabel->text(), "Create");
    const auto dump = pf::ViewTreeDump::dump(*header);
    EXPECT_NE(dump.find("\"Create\""), std::string::npos) << dump;
    // Title on the left, button on the right, both centred.
    const auto title = header->titleLabel->frame();
    // The title starts 16 from the left, the button ends 16 from the right at x 304, and the
    // middle of the header is 40 / 2 = 20.
    EXPECT_EQ(title.origin.x, 16);
    EXPECT_NEAR(title.midY(), 20, 1e-9);
    EXPECT_NEAR(header->button->frame().maxX(), 320 - 16, 1e-9);
}

// The outlets are filled when a header comes from its prototype, so code that makes one directly
// must expect null for both.
TEST_F(TagCellTest, bareHeaderHasNoOutlets) {
    auto header = pf::UIView::make<NFBTagPickerSectionHeaderView>();
    EXPECT_EQ(header->titleLabel, nullptr);
    EXPECT_EQ(header->button, nullptr);
}

}  // namespace
