/*
 * Checks how a carousel pages: the size and place of its pages, the page it takes an offset for,
 * where a drag comes to rest, and what the page control and the cells are told. Pages supplies a
 * count that a test can change, along with helpers that read cells and places. A release ends by
 * deceleration, by an animated scroll or already at rest, and the tests tell these apart by the
 * scroll requests and by when the page is recorded. Each test shows a carousel before it reads any
 * places.
 */
#include <gtest/gtest.h>

#include <vector>

#include "NKExtensions/screens/NKCarousselCollectionViewController.hpp"
#include "NKExtensions/screens/tests/CarouselTestSupport.hpp"
#include "platform/testkit/ui/ScrollViewDriver.hpp"
#include "platform/ui/core/ViewTreeDump.hpp"

namespace {

using carousel_test::kPage;
using carousel_test::kScreenHeight;
using carousel_test::kScreenWidth;
using carousel_test::PageCell;
using pf::CGFloat;
using pf::IndexPath;
using pf::Point;
using pf::Rect;

// A carousel of `count` pages; item 0 may be a plain platform cell instead of a page cell.
class Pages : public NKCarousselCollectionViewController {
public:
    Pages() : NKCarousselCollectionViewController(carousel_test::horizontalLayout()) {}

    // A test that changes this on a shown carousel must call reloadData to pass it on.
    long count = 5;
    bool plainFirstCell = false;

    void viewDidLoad() override {
        auto collection = collectionView();
        collection->registerClass<PageCell>("Page");
        collection->registerClass<pf::UICollectionViewCell>("Plain");
        NKCarousselCollectionViewController::viewDidLoad();
    }
    long numberOfItemsInSection(pf::UICollectionView&, long) override { return count; }
    std::shared_ptr<pf::UICollectionViewCell> cellForItemAt(pf::UICollectionView& collection,
                                                            const IndexPath& indexPath) override {
        if (plainFirstCell && indexPath.row == 0) {
            return collection.dequeueReusableCell("Plain", indexPath);
        }
        auto cell = collection.dequeueReusableCell<PageCell>("Page", indexPath);
        cell->show("page " + std::to_string(indexPath.row));
        return cell;
    }

    // The cell of `item`; only items in view have one.
    std::shared_ptr<PageCell> page(long item) {
        // The cast lets null stand for two things: the item is out of view, or it has a plain
        // cell.
        return std::dynamic_pointer_cast<PageCell>(
            collectionView()->cellForItem(IndexPath::forItem(item, 0)));
    }
    // Where `item` is: its cell's frame while it is in view (it must have a cell then), else
    // the place the layout gives it.
    Rect placeOf(long item) {
        const auto ip = IndexPath::forItem(item, 0);
        const Rect placed = collectionView()->layoutAttributesForItem(ip)->frame;
        auto cell = collectionView()->cellForItem(ip);
        // Ties both sources together: an item has a cell exactly when its layout frame meets the
        // visible bounds. A missing or leftover cell fails here even if the frame is right.
        EXPECT_EQ(cell != nullptr, placed.intersects(collectionView()->bounds())) << "item " << item;
        return cell ? cell->frame() : placed;
    }
    // The items in view that show a page cell.
    std::vector<long> pagesInView() {
        std::vector<long> out;
        for (const auto& ip : collectionView()->indexPathsForVisibleItems()) {
            if (page(ip.item())) {
                out.push_back(ip.item());
            }
        }
        return out;
    }
};

class PagingCarouselTest : public carousel_test::CarouselTest {
protected:
    // The body runs after the members below are initialised, so both pointers are already set.
    PagingCarouselTest() { carousel->pageControl = pageControl; }

    // Puts the carousel at rest on `page`, as the end of an earlier movement leaves it.
    void restOn(long page) {
        carousel->collectionView()->setContentOffset({static_cast<CGFloat>(page) * kPage, 0});
        // The drag cases compare the page control with their start page, so the page is recorded
        // along with the offset.
        carousel->didPageChange(page);
    }

    std::shared_ptr<Pages> carousel = std::make_shared<Pages>();
    std::shared_ptr<pf::UIPageControl> pageControl = std::make_shared<pf::UIPageControl>();
};

TEST_F(PagingCarouselTest, pagesAreTheViewLessPaddingWithBothNeighboursPeeking) {
    show(carousel);
    auto collection = carousel->collectionView();
    auto flow = collection->flowLayout();
    EXPECT_EQ(flow->itemSize, (pf::Size{kPage, kScreenHeight}));
    EXPECT_EQ(flow->sectionInset, (pf::EdgeInsets{0, 20, 0, 20}));
    EXPECT_EQ(flow->minimumLineSpacing, 0);
    EXPECT_EQ(flow->minimumInteritemSpacing, 0);
    EXPECT_EQ(flow->scrollDirection, pf::UICollectionViewScrollDirection::horizontal);
    EXPECT_FALSE(collection->showsHorizontalScrollIndicator);
    EXPECT_FALSE(collection->showsVerticalScrollIndicator);
    for (long i = 0; i < 5; ++i) {
        // A page is 375 - 2 × 20 = 335 wide and they follow without gaps: page 0 starts at 20,
        // page 4 at 20 + 4 × 335 = 1360.
        EXPECT_EQ(carousel->placeOf(i),
                  (Rect{20 + kPage * static_cast<CGFloat>(i), 0, kPage, kScreenHeight}));
    }
    // 40 + 1675 = 1715, which leaves 1715 - 375 = 1340 as the last resting offset, that of page 4.
    EXPECT_EQ(collection->contentSize().width, 40 + 5 * kPage);

    // Two swipes bring page 2 to the middle, with 20 points of pages 1 and 3 on either side.
    pf::test::dragContent(*collection, {-60, 0}, {2, 0});
    pf::test::dragContent(*collection, {-60, 0}, {2, 0});
    EXPECT_EQ(collection->contentOffset(), (Point{670, 0}));
    // Converting to the window takes off the scroll offset: page 1 ends at 20 + 2 × 335 - 670 =
    // 20, and page 3 starts at 20 + 3 × 335 - 670 = 355.
    EXPECT_EQ(carousel->page(1)->convert(carousel->page(1)->bounds(), window).maxX(), 20);
    EXPECT_EQ(carousel->page(2)->convert(carousel->page(2)->bounds(), window),
              (Rect{20, 0, kPage, kScreenHeight}));
    EXPECT_EQ(carousel->page(3)->convert(carousel->page(3)->bounds(), window).minX(), kScreenWidth - 20);
    EXPECT_EQ(pf::ViewTreeDump::line(*carousel->page(2)->nkTitleLabel()), "UILabel (0 0 100 20) \"page 2\"");
    EXPECT_EQ(pageControl->numberOfPages(), 5);
    EXPECT_EQ(pageControl->currentPage(), 2);
    EXPECT_EQ(carousel->currentPage, 2);
}

TEST_F(PagingCarouselTest, pageSizeFollowsTheViewAndTheMargins) {
    struct Case {
        Rect frame;
        CGFloat padding;
        CGFloat topBottomMargin;
        Rect firstItem;
    };
    // Width loses the padding twice and height the margin twice: 320 - 2 × 30 = 260, 200 - 2 × 10
    // = 180. Padding and margin are also the first item's left and top.
    const Case cases[] = {
        {{0, 0, 375, 667}, 20, 0, {20, 0, 335, 667}},
        {{0, 0, 375, 200}, 20, 10, {20, 10, 335, 180}},
        {{0, 0, 320, 480}, 30, 0, {30, 0, 260, 480}},
        {{0, 0, 667, 375}, 0, 25, {0, 25, 667, 325}},
    };
    show(carousel);
    for (const Case& c : cases) {
        carousel->padding = c.padding;
        carousel->topBottomMargin = c.topBottomMargin;
        carousel->view()->setFrame(c.frame);
        carousel->view()->layoutIfNeeded();
        EXPECT_EQ(carousel->placeOf(0), c.firstItem) << c.frame.width() << "x" << c.frame.height();
        EXPECT_EQ(carousel->placeOf(1).minX(), c.firstItem.maxX()) << c.frame.width();
    }
}

TEST_F(PagingCarouselTest, pageShownRoundsTheOffsetHalfUp) {
    show(carousel);
    struct Case {
        CGFloat offset;
        long page;
    };
    // The halfway point is measured from the padding, not from 0: page 2 begins at 20 + 1.5 × 335
    // = 522.5, and the same sum puts the start of page 1 at 187.5, between the samples 180 and
    // 190. Plain 180 / 335 = 0.54 would round to 1. Offsets before the start and past the last
    // page, -15 and 1500, still give pages 0 and 4.
    const Case cases[] = {
        {0, 0}, {-15, 0}, {180, 0}, {190, 1}, {522.4, 1}, {522.5, 2}, {670, 2}, {1340, 4}, {1500, 4},
    };
    for (const Case& c : cases) {
        carousel->collectionView()->setContentOffset({c.offset, 0});
        EXPECT_EQ(carousel->myPage(), c.page) << c.offset;
    }
    // Pages without width give no page number: the carousel counts page 0.
    carousel->padding = kScreenWidth / 2;
    // The offset is still 1500 from the last case, so the 0 comes from the page width, 375 - 2 ×
    // 187.5 = 0, and not from the position.
    EXPECT_EQ(carousel->myPage(), 0);
}

TEST_F(PagingCarouselTest, aDragRestsOnePageAwayAtMostWhateverItsSpeed) {
    struct Case {
        long start;
        CGFloat finger;  // horizontal finger movement; leftwards shows the next pages
        CGFloat velocity;
        long page;
        bool decelerates;  // else an animated scroll finishes the drag
    };
    // A velocity other than zero decides by its own sign, not the finger's: from page 2, a finger
    // moved back by 30 with velocity 0.5 still leads on to page 3. At zero velocity the offset
    // decides: 190 gives page 1, 180 page 0. Distance adds no pages, so 600 points with a flick
    // end on page 1, and pages 0 and 4 hold at the ends. At 0.99 an animated scroll finishes the
    // drag; at 1.0 it decelerates.
    const Case cases[] = {
        {0, -100, 3.0, 1, true}, {0, -600, 3.0, 1, true},  {0, -190, 0.0, 1, false}, {0, -180, 0.0, 0, false},
        {0, -50, 0.5, 1, false}, {0, -50, 0.99, 1, false}, {0, -50, 1.0, 1, true},   {2, 50, -3.0, 1, true},
        {2, -30, -1.5, 1, true}, {2, 30, 0.5, 3, false},   {2, -30, -0.5, 1, false}, {4, -50, 3.0, 4, true},
        {4, -50, 0.5, 4, false}, {0, 50, -3.0, 0, true},   {0, 50, 0.0, 0, false},
    };
    show(carousel);
    auto collection = carousel->collectionView();
    for (const Case& c : cases) {
        restOn(c.start);
        // The list of requests grows over all the cases, so each one compares with the number
        // before its drag.
        const std::size_t requests = collection->scrollRectToVisibleRequests().size();
        pf::test::dragContent(*collection, {c.finger, 0}, {c.velocity, 0});
        const CGFloat x = static_cast<CGFloat>(c.page) * kPage;
        EXPECT_EQ(collection->contentOffset(), (Point{x, 0}))
            << c.start << " " << c.finger << " " << c.velocity;
        if (c.decelerates) {
            EXPECT_EQ(collection->scrollRectToVisibleRequests().size(), requests) << c.velocity;
            EXPECT_EQ(pageControl->currentPage(), c.page) << c.velocity;
        } else {
            // One request is made even when the scroll leads back to the page the drag began on,
            // as for 180 points without speed.
            ASSERT_EQ(collection->scrollRectToVisibleRequests().size(), requests + 1) << c.velocity;
            EXPECT_EQ(collection->scrollRectToVisibleRequests().back(),
                      (Rect{x, 0, kScreenWidth, kScreenHeight}));
            // The page control follows when the scrolling animation ends.
            EXPECT_EQ(pageControl->currentPage(), c.start) << c.finger << " " << c.velocity;
            clock.advance(pf::UIScrollView::kScrollAnimationDuration);
            EXPECT_EQ(pageControl->currentPage(), c.page) << c.finger << " " << c.velocity;
        }
        EXPECT_EQ(carousel->currentPage, c.page);
    }
}

TEST_F(PagingCarouselTest, aDragReleasedRightOnAPageRecordsThatPage) {
    show(carousel);
    auto collection = carousel->collectionView();
    // Dragged exactly onto page 1 and released without speed: nothing is left to animate.
    pf::test::dragContent(*collection, {-kPage, 0}, {0, 0});
    EXPECT_EQ(collection->contentOffset(), (Point{kPage, 0}));
    // No movement follows that could report its end, so the page must be recorded by the release
    // itself; the clock isn't moved here.
    EXPECT_EQ(pageControl->currentPage(), 1);
    EXPECT_EQ(carousel->currentPage, 1);
    // Flicked onward from exactly where the next page rests: nothing is left to decelerate.
    pf::test::dragContent(*collection, {-kPage, 0}, {3, 0});
    EXPECT_EQ(collection->contentOffset(), (Point{2 * kPage, 0}));
    // The target counts from the page the drag began on: 1 + 1 = 2, at 670. Counted from where the
    // finger let go, the flick would lead to page 3.
    EXPECT_EQ(pageControl->currentPage(), 2);
    EXPECT_EQ(carousel->currentPage, 2);
}

TEST_F(PagingCarouselTest, reloadCountsThePagesAsTheSubclassAnswers) {
    show(carousel);
    EXPECT_EQ(pageControl->numberOfPages(), 5);
    carousel->count = 3;
    carousel->reloadData();
    EXPECT_EQ(carousel->collectionView()->numberOfItems(0), 3);
    EXPECT_EQ(pageControl->numberOfPages(), 3);

    // Without a page control only the collection reloads.
    carousel->pageControl = nullptr;
    carousel->count = 2;
    carousel->reloadData();
    EXPECT_EQ(carousel->collectionView()->numberOfItems(0), 2);
    // The detached control keeps the 3 from the reload before.
    EXPECT_EQ(pageControl->numberOfPages(), 3);
}

TEST_F(PagingCarouselTest, pageCellsHearTheyShowOnALaterTurnAndTheyGoAtOnce) {
    carousel->plainFirstCell = true;
    show(carousel);
    // Page 0 covers 20 to 355 of the 375 points, so the start of page 1 is in view and has a cell.
    auto first = carousel->page(1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(carousel->page(0), nullptr);  // a plain cell, told nothing
    EXPECT_EQ(first->willDisplayCount, 0);
    clock.runUntilIdle();
    const std::vector<long> inView = carousel->pagesInView();
    EXPECT_EQ(inView, (std::vector<long>{1}));  // page 0 at the start, 20 points of page 1 beside it
    for (long i : inView) {
        EXPECT_EQ(carousel->page(i)->willDisplayCount, 1) << i;
        EXPECT_EQ(carousel->page(i)->didDisappearCount, 0) << i;
    }
    carousel->reloadData();
    // Read before the clock runs on, since this call comes within reloadData itself.
    EXPECT_EQ(first->didDisappearCount, 1);
    clock.runUntilIdle();
    EXPECT_EQ(carousel->pagesInView(), inView);
    for (long i : inView) {
        // The count adds up over one cell object's life, 1 + 1; a newly made cell would have only
        // 1.
        EXPECT_EQ(carousel->page(i)->willDisplayCount, 2) << i;  // reused cells, shown again
    }
}

TEST_F(PagingCarouselTest, anEmptyCarouselRestsAtItsStart) {
    // Without pages the last index, count - 1, would be -1, so holding a target within the pages
    // must still end at 0 and not at a negative offset.
    carousel->count = 0;
    show(carousel);
    auto collection = carousel->collectionView();
    EXPECT_EQ(pageControl->numberOfPages(), 0);
    pf::test::dragContent(*collection, {-100, 0}, {3, 0});
    EXPECT_EQ(collection->contentOffset(), (Point{0, 0}));
    // Released without speed, this drag may end in an animated scroll, so the clock runs on before
    // the second check.
    pf::test::dragContent(*collection, {-100, 0}, {0, 0});
    clock.advance(pf::UIScrollView::kScrollAnimationDuration);
    EXPECT_EQ(collection->contentOffset(), (Point{0, 0}));
    EXPECT_EQ(carousel->currentPage, 0);
    EXPECT_EQ(pageControl->currentPage(), 0);
}

TEST_F(PagingCarouselTest, anotherLayoutIsLeftAsItIsButLosesItsScrollIndicators) {
    auto layout = std::make_shared<pf::UICollectionViewLayout>();
    // The carousel class is used directly, with a layout that isn't a flow layout and so offers no
    // item size or insets to set.
    auto grid = std::make_shared<NKCarousselCollectionViewController>(layout);
    show(grid);
    EXPECT_EQ(grid->collectionView()->collectionViewLayout(), layout);
    EXPECT_FALSE(grid->collectionView()->showsHorizontalScrollIndicator);
    EXPECT_FALSE(grid->collectionView()->showsVerticalScrollIndicator);
    EXPECT_EQ(layout->invalidateLayoutCount(), 0);
}

}  // namespace
