/*
 * Checks on a virtual clock how a looping carousel turns its own pages: when its timer ticks, how
 * the loop passes over a temporary copy of the first slide, and what drags, leaving the screen and
 * background calls do to the timer. Slides supplies the data and cells and compares the items with
 * the cells really in view. The fixture holds the page control that the carousels report to. A
 * test sets a carousel up, shows it, then moves the clock by periods and scroll durations and
 * reads the state in between.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <string>
#include <vector>

#include "NKExtensions/screens/NKCarousselCollectionViewControllerAnimated.hpp"
#include "NKExtensions/screens/tests/CarouselTestSupport.hpp"
#include "platform/testkit/CaptureSinks.hpp"
#include "platform/testkit/ui/ScrollViewDriver.hpp"
#include "platform/ui/core/ViewTreeDump.hpp"

namespace {

using carousel_test::kPage;
using carousel_test::PageCell;
using pf::CGFloat;
using pf::IndexPath;
using pf::Point;

constexpr double kPeriod = NKCarousselCollectionViewControllerAnimated::kDefaultAnimationDuration;
constexpr double kScroll = pf::UIScrollView::kScrollAnimationDuration;

// A looping carousel of named slides, each shown by a page cell with the slide's name.
class Slides : public NKCarousselCollectionViewControllerAnimated {
public:
    explicit Slides(std::vector<std::string> names)
        : NKCarousselCollectionViewControllerAnimated(carousel_test::horizontalLayout()),
          names(std::move(names)) {}

    std::vector<std::string> names;
    // Whether a timer ran while each drag was being released.
    std::vector<bool> timerWhileReleasing;

    // Built afresh from `names` at each call, so a change to `names` counts from the next call on.
    // Each element holds a std::string, and an any_cast on it must name exactly that type or it
    // throws.
    std::vector<std::any> dataContent() override { return std::vector<std::any>(names.begin(), names.end()); }
    void viewDidLoad() override {
        collectionView()->registerClass<PageCell>("Page");
        NKCarousselCollectionViewControllerAnimated::viewDidLoad();
    }
    std::shared_ptr<pf::UICollectionViewCell> cellForItemAt(pf::UICollectionView& collection,
                                                            const IndexPath& indexPath) override {
        auto cell = collection.dequeueReusableCell<PageCell>("Page", indexPath);
        // The text comes through objectAtIndexPath, not from `names` by row, so item 3 of three
        // slides, the copy, gets the first slide's name.
        cell->show(std::any_cast<std::string>(objectAtIndexPath(indexPath)));
        return cell;
    }
    void scrollViewWillEndDragging(pf::UIScrollView& scrollView, Point velocity, Point& target) override {
        // Read before the base class handles the release, since that call may itself start a timer
        // again.
        timerWhileReleasing.push_back(timerAutoChangePage != nullptr);
        NKCarousselCollectionViewControllerAnimated::scrollViewWillEndDragging(scrollView, velocity, target);
    }

    // While an animated scroll runs this is already its destination, so the offset alone can't
    // tell a scroll just begun from one that has ended; the page control can.
    CGFloat offset() { return collectionView()->contentOffset().x; }
    long items() { return collectionView()->numberOfItems(0); }
    // The names the items stand for, in item order; the cell of every item in view must show
    // its item's name.
    std::vector<std::string> shown() {
        std::vector<std::string> out;
        for (long item = 0; item < items(); ++item) {
            out.push_back(std::any_cast<std::string>(objectAtIndexPath(IndexPath::forItem(item, 0))));
        }
        const auto inView = collectionView()->indexPathsForVisibleItems();
        // Without an item in view the loop below would check nothing and pass.
        EXPECT_FALSE(inView.empty());
        for (const auto& ip : inView) {
            auto cell = std::static_pointer_cast<PageCell>(collectionView()->cellForItem(ip));
            EXPECT_EQ(cell->text(), out.at(static_cast<std::size_t>(ip.item()))) << "item " << ip.item();
        }
        return out;
    }
};

class LoopingCarouselTest : public carousel_test::CarouselTest {
protected:
    std::shared_ptr<Slides> make(std::vector<std::string> names) {
        auto slides = std::make_shared<Slides>(std::move(names));
        // Attached before the carousel is shown, because showing it fills in the number of pages.
        slides->pageControl = pageControl;
        return slides;
    }

    std::shared_ptr<pf::UIPageControl> pageControl = std::make_shared<pf::UIPageControl>();
};

TEST_F(LoopingCarouselTest, advancesEveryPeriodAndLoopsThroughACopyOfTheFirstSlide) {
    auto slides = make({"A", "B", "C"});
    show(slides);
    EXPECT_EQ(pageControl->numberOfPages(), 3);
    ASSERT_NE(slides->timerAutoChangePage, nullptr);
    EXPECT_EQ(slides->timerAutoChangePage->interval(), kPeriod);
    EXPECT_TRUE(slides->controllerIsVisible);

    clock.advance(kPeriod - 0.01);
    EXPECT_EQ(slides->offset(), 0);
    clock.advance(0.01);
    EXPECT_EQ(slides->offset(), kPage);  // the scroll has begun
    EXPECT_EQ(pageControl->currentPage(), 0);
    clock.advance(kScroll);
    EXPECT_EQ(pageControl->currentPage(), 1);

    // A full period from here ends kScroll after the second tick, so that scroll is over and the
    // page control has followed.
    clock.advance(kPeriod);
    EXPECT_EQ(slides->offset(), 2 * kPage);
    EXPECT_EQ(pageControl->currentPage(), 2);

    // The tick on the last slide adds a copy of the first one and scrolls onto it...
    clock.advance(kPeriod - kScroll);
    EXPECT_TRUE(slides->isDummyMode);
    EXPECT_EQ(slides->items(), 4);
    // The loop goes on forwards: the fourth item rests at 3 × 335 = 1005, and with the left inset
    // of 20 its cell starts at 1025.
    EXPECT_EQ(slides->offset(), 3 * kPage);
    EXPECT_EQ(slides->shown(), (std::vector<std::string>{"A", "B", "C", "A"}));
    auto copy = slides->collectionView()->cellForItem(IndexPath::forItem(3, 0));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(pf::ViewTreeDump::line(*copy), "PageCell (1025 0 335 667)");
    // ...then, once there, drops the copy and stands on the real first slide.
    clock.advance(kScroll);
    EXPECT_FALSE(slides->isDummyMode);
    EXPECT_EQ(slides->items(), 3);
    EXPECT_EQ(slides->offset(), 0);
    EXPECT_EQ(slides->currentPage, 0);
    EXPECT_EQ(pageControl->currentPage(), 0);
    EXPECT_EQ(slides->shown(), (std::vector<std::string>{"A", "B", "C"}));

    // And so on without end.
    std::vector<long> dots;
    std::vector<CGFloat> offsets;
    // Each reading falls kScroll after a tick, when the copy has already been swapped for the
    // first slide. So the third and sixth offsets are 0, not 3 × kPage.
    for (int tick = 0; tick < 6; ++tick) {
        clock.advance(kPeriod);
        dots.push_back(pageControl->currentPage());
        offsets.push_back(slides->offset());
    }
    EXPECT_EQ(dots, (std::vector<long>{1, 2, 0, 1, 2, 0}));
    EXPECT_EQ(offsets, (std::vector<CGFloat>{kPage, 2 * kPage, 0, kPage, 2 * kPage, 0}));
}

TEST_F(LoopingCarouselTest, aSingleSlideScrollsOntoItsCopyAndJumpsBackEveryPeriod) {
    // With one slide the first is also the last, so each tick goes straight into dummy mode: two
    // items, a scroll from 0 to 335, then the jump back.
    auto slides = make({"Only"});
    show(slides);
    for (int tick = 0; tick < 3; ++tick) {
        clock.advance(kPeriod);
        EXPECT_TRUE(slides->isDummyMode);
        EXPECT_EQ(slides->offset(), kPage);
        EXPECT_EQ(slides->shown(), (std::vector<std::string>{"Only", "Only"}));
        clock.advance(kScroll);
        EXPECT_FALSE(slides->isDummyMode);
        EXPECT_EQ(slides->offset(), 0);
        EXPECT_EQ(slides->items(), 1);
        EXPECT_EQ(pageControl->currentPage(), 0);
        // Fills the round up to a multiple of kPeriod, so the next advance(kPeriod) again stops
        // right at a tick, with the scroll just begun.
        clock.advance(kPeriod - kScroll);
    }
}

TEST_F(LoopingCarouselTest, aDragPausesTheTimerUntilAFullPeriodAfterItsPageSettled) {
    struct Case {
        CGFloat finger;
        CGFloat velocity;
        double settled;  // when the dragged page comes to rest
    };
    // Dragged at 13 s, 5 s after the first tick: a flick settles at once, a slow release after
    // its animated scroll, a release right on the next page at once.
    const Case cases[] = {{-40, 3.0, 13.0}, {-40, 0.5, 13.0 + kScroll}, {-kPage, 0.0, 13.0}};
    for (const Case& c : cases) {
        auto slides = make({"A", "B", "C"});
        show(slides);
        // Each case has its own carousel but the clock runs on, so times count from here.
        const double start = clock.now();
        clock.advance(kPeriod + kScroll);
        ASSERT_EQ(slides->offset(), kPage);
        // Moves on to 13 s after `start`; kPeriod and kScroll together must not exceed 13 for this
        // to be a step forwards.
        clock.advance(13.0 - kPeriod - kScroll);
        pf::test::dragContent(*slides->collectionView(), {c.finger, 0}, {c.velocity, 0});
        // One release, and no timer at that moment, so no tick can move the page while the finger
        // holds it.
        EXPECT_EQ(slides->timerWhileReleasing, (std::vector<bool>{false})) << c.velocity;
        // From page 1 at 335 all three drags lead to page 2 at 670. That is the last slide, so the
        // next tick must enter dummy mode.
        EXPECT_EQ(slides->offset(), 2 * kPage);
        clock.advance(c.settled - 13.0);
        EXPECT_EQ(pageControl->currentPage(), 2) << c.velocity;
        ASSERT_NE(slides->timerAutoChangePage, nullptr) << c.velocity;
        // No tick at 16 s: the next advance comes a full period after the page settled.
        clock.advance(kPeriod - 0.01);
        EXPECT_EQ(slides->offset(), 2 * kPage) << c.velocity;
        EXPECT_FALSE(slides->isDummyMode) << c.velocity;
        clock.advance(0.01);
        EXPECT_TRUE(slides->isDummyMode) << c.velocity;
        EXPECT_EQ(slides->offset(), 3 * kPage) << c.velocity;
        EXPECT_NEAR(clock.now() - start, c.settled + kPeriod, 1e-6) << c.velocity;
        // Takes the window from this carousel, so that it and its timer can go at the end of the
        // round instead of ticking on through the next case.
        showSomethingElse();
    }
}

TEST_F(LoopingCarouselTest, aDragNeverReachesTheCopyOfTheFirstSlide) {
    auto slides = make({"A", "B", "C"});
    show(slides);
    auto collection = slides->collectionView();
    // The first two swipes reach pages 1 and 2, and the other two must stay on page 2. The clock
    // stands still, so no tick can add the copy meanwhile.
    for (int swipe = 0; swipe < 4; ++swipe) {
        pf::test::dragContent(*collection, {-60, 0}, {3, 0});
    }
    EXPECT_EQ(slides->offset(), 2 * kPage);
    EXPECT_EQ(slides->items(), 3);
    EXPECT_EQ(pageControl->currentPage(), 2);
}

TEST_F(LoopingCarouselTest, itemsCountTheCopyInDummyModeAndShowTheirElementModuloTheCount) {
    auto slides = make({"A", "B", "C"});
    show(slides);
    auto& collection = *slides->collectionView();
    EXPECT_EQ(slides->numberOfItemsInSection(collection, 0), 3);
    EXPECT_EQ(slides->numberOfItemsInSection(collection, 7), 3);
    slides->isDummyMode = true;
    EXPECT_EQ(slides->numberOfItemsInSection(collection, 0), 4);
    EXPECT_EQ(slides->numberOfItemsInSection(collection, 7), 4);
    // Switched off before the lookups, which shows that they wrap without dummy mode too.
    slides->isDummyMode = false;

    struct Case {
        long row;
        std::string name;
    };
    // Row modulo 3: 3 gives 0 and so A, 4 gives 1 and so B, 8 gives 2 and so C.
    const Case cases[] = {{0, "A"}, {2, "C"}, {3, "A"}, {4, "B"}, {8, "C"}};
    for (const Case& c : cases) {
        EXPECT_EQ(std::any_cast<std::string>(slides->objectAtIndexPath(IndexPath::forItem(c.row, 0))), c.name)
            << c.row;
    }
    // With no elements there is no count to divide by, so the lookup must answer with an empty
    // value instead of taking a modulo of zero.
    slides->names.clear();
    EXPECT_FALSE(slides->objectAtIndexPath(IndexPath::forItem(4, 0)).has_value());
}

TEST_F(LoopingCarouselTest, withoutASubclassItSaysSoAtEachCallAndShowsNothing) {
    // Set up before the carousel is made, so the lines printed while it loads are captured too.
    pf::test::TraceCapture out;
    auto bare =
        std::make_shared<NKCarousselCollectionViewControllerAnimated>(carousel_test::horizontalLayout());
    bare->pageControl = pageControl;
    show(bare);
    EXPECT_EQ(bare->collectionView()->numberOfItems(0), 0);
    EXPECT_EQ(pageControl->numberOfPages(), 0);
    const auto before = out.lines().size();
    EXPECT_GT(before, 0u);
    EXPECT_TRUE(bare->dataContent().empty());
    EXPECT_TRUE(bare->dataContent().empty());
    ASSERT_EQ(out.lines().size(), before + 2);
    const auto lines = out.lines();
    EXPECT_TRUE(
        std::all_of(lines.begin(), lines.end(), [](const std::string& l) { return l == "to be subclass"; }));
    // Ticks find nothing to scroll to; a drag comes back to the start.
    clock.advance(3 * kPeriod);
    pf::test::dragContent(*bare->collectionView(), {-100, 0}, {3, 0});
    EXPECT_EQ(bare->collectionView()->contentOffset(), (Point{0, 0}));
    EXPECT_EQ(pageControl->currentPage(), 0);
}

TEST_F(LoopingCarouselTest, automaticAnimationAdvancesOnAppearingAndStopsOnLeaving) {
    auto slides = make({"A", "B", "C"});
    slides->automaticAnimation = true;
    show(slides);
    EXPECT_EQ(slides->offset(), kPage);  // advanced at once
    clock.advance(kScroll);
    EXPECT_EQ(pageControl->currentPage(), 1);

    // Going to the background while shown stops the timer; coming back advances and, once
    // that movement ends, starts the timer again.
    slides->applicationDidEnterInBackground();
    EXPECT_EQ(slides->timerAutoChangePage, nullptr);
    clock.advance(3 * kPeriod);
    EXPECT_EQ(slides->offset(), kPage);
    slides->applicationWillEnterInForeground();
    EXPECT_EQ(slides->offset(), 2 * kPage);
    EXPECT_EQ(slides->timerAutoChangePage, nullptr);
    clock.advance(kScroll);
    ASSERT_NE(slides->timerAutoChangePage, nullptr);
    clock.advance(kPeriod);
    EXPECT_TRUE(slides->isDummyMode);
    // Lets the scroll onto the copy end and jump back, so the carousel leaves the screen standing
    // on its first slide at offset 0.
    clock.advance(kScroll);

    // Leaving the screen stops the timer; the application calls then do nothing.
    showSomethingElse();
    EXPECT_FALSE(slides->controllerIsVisible);
    EXPECT_EQ(slides->timerAutoChangePage, nullptr);
    slides->applicationWillEnterInForeground();
    clock.advance(3 * kPeriod);
    EXPECT_EQ(slides->offset(), 0);
}

TEST_F(LoopingCarouselTest, withoutAutomaticAnimationLeavingKeepsTheTimerRunning) {
    auto slides = make({"A", "B", "C"});
    show(slides);
    EXPECT_EQ(slides->offset(), 0);  // no advance on appearing
    // Holding this pointer keeps a new timer from taking the same address, so equality below
    // proves that it is still the same timer.
    auto timer = slides->timerAutoChangePage;
    slides->applicationDidEnterInBackground();
    slides->applicationWillEnterInForeground();
    EXPECT_EQ(slides->timerAutoChangePage, timer);
    EXPECT_EQ(slides->offset(), 0);
    showSomethingElse();
    EXPECT_FALSE(slides->controllerIsVisible);
    EXPECT_EQ(slides->timerAutoChangePage, timer);
    clock.advance(kPeriod);
    EXPECT_EQ(slides->offset(), kPage);
}

TEST_F(LoopingCarouselTest, theTimerStopsWhenTheCarouselGoes) {
    auto slides = make({"A", "B", "C"});
    show(slides);
    clock.advance(kPeriod + kScroll);
    std::weak_ptr<pf::Timer> timer = slides->timerAutoChangePage;
    std::weak_ptr<Slides> weakSlides = slides;
    // Both holders must let go, the window and then the local pointer. The carousel is destroyed
    // here only if its timer doesn't keep it alive.
    showSomethingElse();
    slides.reset();
    EXPECT_TRUE(weakSlides.expired());
    // Either outcome will do: the timer object is gone, or something still holds it but it has
    // been invalidated.
    EXPECT_TRUE(timer.expired() || !timer.lock()->isValid());
    clock.advance(3 * kPeriod);
    EXPECT_EQ(pageControl->currentPage(), 1);
}

}  // namespace
