/*
 * Covers a flow layout that packs and centres its lines, a collection view that installs this
 * layout when it wakes from an interface file, and a navigation controller that blanks back button
 * titles. The layout tests inject the base layout's answer, so the expected positions depend on
 * hand-written frames and not on real cells. The collection view tests go through a nib, because
 * the layout swap happens during waking. The navigation tests let the virtual clock run out after
 * each change before they look at the controllers.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "NKExtensions/widgets/NKCenterAlignedCollectionViewFlowLayout.hpp"
#include "NKExtensions/widgets/NKCollectionView.hpp"
#include "NKExtensions/widgets/NKNoBackButtonTitleNavigationController.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/ui/controllers/UIBarButtonItem.hpp"
#include "platform/ui/controllers/UINavigationItem.hpp"
#include "platform/ui/core/UIWindow.hpp"
#include "platform/ui/lists/UINib.hpp"

namespace {

using Attributes = pf::UICollectionViewLayout::AttributesList;

std::shared_ptr<pf::UICollectionViewLayoutAttributes> cell(pf::Rect frame) {
    auto a = pf::UICollectionViewLayoutAttributes::forCell(pf::IndexPath{0, 0});
    a->frame = frame;
    return a;
}

// The kind decides how the layout treats the element: headers keep their frame, while footers are
// aligned like cells.
std::shared_ptr<pf::UICollectionViewLayoutAttributes> supplement(const char* kind, pf::Rect frame) {
    auto a = pf::UICollectionViewLayoutAttributes::forSupplementaryView(kind, pf::IndexPath{0, 0});
    a->frame = frame;
    return a;
}

std::vector<double> xs(const Attributes& list) {
    std::vector<double> out;
    for (const auto& a : list) {
        out.push_back(a->frame.origin.x);
    }
    return out;
}

class CentringLayoutTest : public pf::test::VirtualClockTest {};

// The values in the source differ from one another, so a setting copied into the wrong field would
// be noticed. The spacing between items becomes the gap used for packing.
TEST_F(CentringLayoutTest, madeFromAFlowLayoutItTakesItsSettingsAndSpacesByItsInterItemSpacing) {
    pf::UICollectionViewFlowLayout source;
    source.itemSize = {30, 20};
    source.minimumLineSpacing = 7;
    source.minimumInteritemSpacing = 10;
    source.estimatedItemSize = {1, 2};
    source.scrollDirection = pf::UICollectionViewScrollDirection::horizontal;
    source.headerReferenceSize = {3, 4};
    source.footerReferenceSize = {5, 6};
    source.sectionInset = pf::EdgeInsets{1, 12, 3, 40};
    source.sectionHeadersPinToVisibleBounds = true;
    source.sectionFootersPinToVisibleBounds = true;

    NKCenterAlignedCollectionViewFlowLayout layout(source, false);
    EXPECT_EQ(layout.interItemSpacing, 10);
    EXPECT_EQ(layout.itemSize, (pf::Size{30, 20}));
    EXPECT_EQ(layout.minimumLineSpacing, 7);
    EXPECT_EQ(layout.estimatedItemSize, (pf::Size{1, 2}));
    EXPECT_EQ(layout.scrollDirection, pf::UICollectionViewScrollDirection::horizontal);
    EXPECT_EQ(layout.headerReferenceSize, (pf::Size{3, 4}));
    EXPECT_EQ(layout.footerReferenceSize, (pf::Size{5, 6}));
    EXPECT_EQ(layout.sectionInset, (pf::EdgeInsets{1, 12, 3, 40}));
    EXPECT_TRUE(layout.sectionHeadersPinToVisibleBounds);
    EXPECT_FALSE(layout.sectionFootersPinToVisibleBounds) << "footer pinning is not taken over";
    EXPECT_FALSE(layout.isCentered);

    // Stands in for the base layout's result. New attributes are made at each call, so frames
    // moved by one query cannot leak into the next. With left inset 12 and spacing 10 the second
    // cell lands at 12 + 40 + 10 = 62.
    layout.injectedBaseAnswer = [](const pf::Rect&) {
        return Attributes{cell({12, 0, 40, 20}), cell({70, 0, 30, 20})};
    };
    EXPECT_EQ(xs(layout.layoutAttributesForElements({0, 0, 320, 100})), (std::vector<double>{12, 62}));

    // A layout made without a source starts with spacing 5, centring on and no inset, so the same
    // cells pack to 0 and 0 + 40 + 5 = 45.
    NKCenterAlignedCollectionViewFlowLayout plain;
    EXPECT_EQ(plain.interItemSpacing, 5);
    EXPECT_TRUE(plain.isCentered);
    plain.isCentered = false;
    plain.injectedBaseAnswer = layout.injectedBaseAnswer;
    EXPECT_EQ(xs(plain.layoutAttributesForElements({0, 0, 320, 100})), (std::vector<double>{0, 45}));
}

TEST_F(CentringLayoutTest, centresLinesInTheCollectionViewFrameAndLeavesHeadersAlone) {
    auto layout = std::make_shared<NKCenterAlignedCollectionViewFlowLayout>();
    // The left inset of 10 is taken off twice when centring, which leaves 300 - 20 = 280. Counting
    // the right inset of 50 instead would give 240 and shift each line.
    layout->sectionInset = pf::EdgeInsets{0, 10, 0, 50};  // the right inset plays no part
    layout->injectedBaseAnswer = [](const pf::Rect&) {
        return Attributes{supplement(pf::UICollectionElementKindSectionHeader, {3, 0, 300, 10}),
                          cell({10, 10, 40, 20}), cell({60, 10, 60, 20}),
                          supplement(pf::UICollectionElementKindSectionFooter, {7, 30, 300, 10})};
    };
    auto view = std::make_shared<pf::UICollectionView>(pf::Rect{0, 0, 300, 400}, layout);
    EXPECT_EQ(xs(layout->layoutAttributesForElements({0, 0, 300, 400})), (std::vector<double>{3, 10, 55, 10}))
        << "not attached yet: lines are only packed";
    view->reloadData();
    const auto answer = layout->layoutAttributesForElements({0, 0, 300, 400});
    const double line = 40 + 5 + 60;
    // The cells' line is 105 wide and starts at 10 + 175 / 2 = 97.5, with its second cell at
    // 142.5. The footer starts where the cells end, at y 30, so it forms a line of its own: 10 +
    // (280 - 300) / 2 = 0.
    EXPECT_EQ(xs(answer), (std::vector<double>{3, 10 + (300 - 20 - line) / 2, 10 + (300 - 20 - line) / 2 + 45,
                                               10 + (300 - 20 - 300) / 2.0}));
    // The layout must not cache the width: at 200 the first cell moves to 10 + (180 - 105) / 2 =
    // 47.5 with no reload in between. Index 1 is that cell, as the header comes first.
    view->setFrame({0, 0, 200, 400});
    EXPECT_EQ(layout->layoutAttributesForElements({0, 0, 300, 400})[1]->frame.origin.x,
              10 + (200 - 20 - line) / 2)
        << "the width is read at every query";
}

class Items : public pf::UICollectionViewDataSource {
public:
    // The view does not watch this value, so a test sets it first and calls reloadData afterwards.
    long count = 0;
    long numberOfItemsInSection(pf::UICollectionView&, long) override { return count; }
    std::shared_ptr<pf::UICollectionViewCell> cellForItemAt(pf::UICollectionView& view,
                                                            const pf::IndexPath& indexPath) override {
        // The "cell" identifier has to be registered on the view before it loads its items.
        return view.dequeueReusableCell("cell", indexPath);
    }
};

class CollectionViewTest : public pf::test::VirtualClockTest {
protected:
    // A collection view as an interface file makes it: a flow layout of its own settings,
    // then the file's values, then awakeFromNib.
    std::shared_ptr<NKCollectionView> fromNib(bool centred, bool automaticCells) {
        // The flags are captured by value, and the factory runs inside instantiate(), which also
        // wakes the view it returns.
        pf::UINib nib("TagCollection", [=](const std::shared_ptr<pf::UIResponder>&) {
            auto flow = std::make_shared<pf::UICollectionViewFlowLayout>();
            flow->itemSize = {80, 30};
            flow->estimatedItemSize = {11, 12};
            flow->minimumInteritemSpacing = 8;
            auto view = std::make_shared<NKCollectionView>(pf::Rect{0, 0, 300, 200}, flow);
            // The flags must be set before the factory returns, because waking copies them into
            // the new layout and later changes do not reach it.
            view->isCentered = centred;
            view->adjustCellSizeAutomatically = automaticCells;
            return std::vector<std::shared_ptr<pf::UIView>>{view};
        });
        return std::dynamic_pointer_cast<NKCollectionView>(nib.instantiate().front());
    }
};

TEST_F(CollectionViewTest, wakingFromAFileInstallsTheCentringLayoutWithTheFileFlags) {
    // With automatic sizing the item size comes from the file's layout and the estimate becomes
    // 200 by 20. Without it the roles swap: the item size becomes 120 by 34 and the file's
    // estimate of 11 by 12 is kept.
    struct Case {
        bool centred;
        bool automatic;
        pf::Size itemSize;
        pf::Size estimated;
    };
    const Case cases[] = {
        {true, true, {80, 30}, {200, 20}},
        {false, false, {120, 34}, {11, 12}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "centred " << c.centred << " automatic " << c.automatic);
        auto view = fromNib(c.centred, c.automatic);
        auto layout =
            std::dynamic_pointer_cast<NKCenterAlignedCollectionViewFlowLayout>(view->collectionViewLayout());
        ASSERT_NE(layout, nullptr);
        EXPECT_EQ(layout->isCentered, c.centred);
        EXPECT_EQ(layout->interItemSpacing, 8);
        EXPECT_EQ(layout->itemSize, c.itemSize);
        EXPECT_EQ(layout->estimatedItemSize, c.estimated);
        view->isCentered = !c.centred;
        EXPECT_EQ(layout->isCentered, c.centred) << "a later change does not reach the installed layout";
    }
}

// The layout is replaced during waking and not in the constructor, so a view made in code keeps
// the object it was given. Waking needs a flow layout to copy from; a plain layout has none of
// those settings and raises an error.
TEST_F(CollectionViewTest, madeInCodeItKeepsItsLayoutAndAFileWithAnotherLayoutKindIsAnError) {
    auto flow = std::make_shared<pf::UICollectionViewFlowLayout>();
    NKCollectionView inCode(pf::Rect{0, 0, 100, 100}, flow);
    EXPECT_EQ(inCode.collectionViewLayout(), flow);
    auto other = std::make_shared<NKCollectionView>(pf::Rect{0, 0, 100, 100},
                                                    std::make_shared<pf::UICollectionViewLayout>());
    EXPECT_THROW(other->awakeFromNib(), pf::ProgrammingError);
}

// The view reports its content size as its intrinsic size, and each layout pass asks for a new
// measurement while its bounds differ from the content. That stops once the sizes agree; without
// that end the view would ask again on each pass.
TEST_F(CollectionViewTest, intrinsicSizeFollowsTheContentAndLayoutPassesInvalidateUntilTheyMatch) {
    auto view = fromNib(true, false);
    auto items = std::make_shared<Items>();
    view->registerClass<pf::UICollectionViewCell>("cell");
    view->setDataSource(items);
    // Count, then reload, then layout: the content size is worked out from the items known at that
    // point.
    items->count = 5;
    view->reloadData();
    view->layoutIfNeeded();
    const auto content = view->contentSize();
    EXPECT_GT(content.height, 0);
    EXPECT_EQ(view->intrinsicContentSize(), content);
    EXPECT_NE(view->bounds().size, content);

    const int before = view->layoutCounters().invalidateIntrinsicContentSize;
    view->setNeedsLayout();
    view->layoutIfNeeded();
    EXPECT_EQ(view->layoutCounters().invalidateIntrinsicContentSize, before + 1);

    view->setFrame(pf::Rect{{0, 0}, content});
    view->setNeedsLayout();
    view->layoutIfNeeded();
    // Read after a full pass at the new size, so an invalidation caused by the resize itself is
    // not counted against the next pass.
    const int settled = view->layoutCounters().invalidateIntrinsicContentSize;
    view->setNeedsLayout();
    view->layoutIfNeeded();
    EXPECT_EQ(view->layoutCounters().invalidateIntrinsicContentSize, settled)
        << "sizes match: no more invalidation";

    // With this off, the 10 by 10 frame differs from the content and still triggers nothing, and
    // the intrinsic size falls back to what an ordinary collection view reports.
    view->adjustHeight = false;
    view->setFrame({0, 0, 10, 10});
    view->setNeedsLayout();
    view->layoutIfNeeded();
    EXPECT_EQ(view->layoutCounters().invalidateIntrinsicContentSize, settled);
    EXPECT_EQ(view->intrinsicContentSize(), pf::UICollectionView(pf::Rect{}).intrinsicContentSize());
}

class BackTitleTest : public pf::test::VirtualClockTest {};

// In UIKit the back button takes its title from the controller underneath, so the blank item is
// set on each controller as it is shown and takes effect once another is pushed over it. The first
// controller needs one as much as the second.
TEST_F(BackTitleTest, everyShownControllerGetsABlankBackItemOnceTheViewHasLoaded) {
    auto window = std::make_shared<pf::UIWindow>(pf::Rect{0, 0, 320, 568});
    window->makeKeyAndVisible();
    auto first = std::make_shared<pf::UIViewController>();
    auto navigation = std::make_shared<NKNoBackButtonTitleNavigationController>(first);
    EXPECT_EQ(navigation->delegate(), nullptr) << "the delegate is set when the view loads";
    // Becoming the root makes the view load, and only then does the controller become its own
    // delegate.
    window->setRootViewController(navigation);
    clock.runAll();
    EXPECT_EQ(navigation->delegate().get(), navigation.get());

    auto second = std::make_shared<pf::UIViewController>();
    navigation->pushViewController(second, true);
    clock.runAll();
    for (const auto& shown : {first, second}) {
        auto back = shown->navigationItem()->backBarButtonItem;
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->title(), " ");
        EXPECT_EQ(back->style(), pf::UIBarButtonItemStyle::plain);
        EXPECT_EQ(back->target(), nullptr);
        EXPECT_FALSE(back->action());
    }

    // Another delegate ends the blanking for what is shown afterwards.
    struct Other : pf::UINavigationControllerDelegate {
        void navigationControllerWillShow(pf::UINavigationController&,
                                          const std::shared_ptr<pf::UIViewController>&, bool) override {}
    };
    // The blanking runs in the delegate callback, so replacing the delegate switches it off. Items
    // already set are not looked at again; the third controller simply gets none.
    auto other = std::make_shared<Other>();
    navigation->setDelegate(other);
    auto third = std::make_shared<pf::UIViewController>();
    navigation->pushViewController(third, false);
    clock.runAll();
    EXPECT_EQ(third->navigationItem()->backBarButtonItem, nullptr);
}

}  // namespace
