/*
 * Drives a carousel controller through a storyboard, a window and a virtual clock, and checks its
 * page order, page dots, swipes and slideshow timing. The `show` helper registers the scenes,
 * configures the carousel, puts it in the fixture's window and lets the clock settle. From there a
 * test plays the user with `swipePage` or starts the slideshow, then moves the clock to absolute
 * times. The shown page is read from the embedded page controller, so it can be compared with the
 * dots. The last test skips the storyboard to reach the errors for missing parts.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "NKExtensions/screens/NKCarousselPageViewController.hpp"
#include "platform/runtime/Bundle.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/testkit/ui/ControllerDrivers.hpp"
#include "platform/ui/controllers/UIStoryboard.hpp"
#include "platform/ui/core/UIWindow.hpp"

namespace {

using pf::Rect;
using pf::UIPageViewControllerNavigationDirection;
using pf::UIViewController;
using PageList = std::vector<std::shared_ptr<UIViewController>>;

// The nib puts this tag on the container and the embed segue looks the container up by it, so both
// must use the same value.
constexpr long kContainerTag = 1;

// A carousel whose pages and first position the test chooses.
struct TestCarousel : NKCarousselPageViewController {
    using NKCarousselPageViewController::NKCarousselPageViewController;
    // Read again whenever the carousel asks for its pages. A test that changes this list
    // afterwards has to call `refreshData` for the change to arrive.
    PageList pages;
    long start = 0;
    int initDataCalls = 0;

    void initData() override { ++initDataCalls; }
    // Returns a copy, so editing `pages` later cannot alter the list the carousel already holds.
    PageList getViewControllers() override { return pages; }
    long initialPosition() override { return start; }
};

// The carousel's scene: a root view with a full-size container for the page controller and the
// page control at the bottom; the container embeds the page controller scene.
void registerCarouselStoryboard(std::function<void(TestCarousel&)> configure) {
    // The nib name has to equal the one given to the TestCarousel constructor below, or the
    // carousel would not get this view.
    UIViewController::registerNib("Host", "Carousel", [](UIViewController& owner) {
        auto root = pf::UIView::make(Rect{0, 0, 320, 568});
        auto container = pf::UIView::make(root->bounds());
        container->setTag(kContainerTag);
        root->addSubview(container);
        auto control = pf::UIView::make<pf::UIPageControl>(Rect{100, 520, 120, 37});
        root->addSubview(control);
        // The outlet is filled while the view is being built, because loading the carousel without
        // a page control throws. The reference cast throws `std::bad_cast` if the owner is not a
        // carousel.
        dynamic_cast<NKCarousselPageViewController&>(owner).pageControl = control;
        return root;
    });
    pf::UIStoryboard::Definition definition;
    definition.scenes["carousel"] = {
        [configure] {
            auto carousel = std::make_shared<TestCarousel>(std::string("Carousel"), pf::Bundle::main());
            // Pages and start are set before the carousel is handed out, so they are in place when
            // its view loads and it asks for them.
            configure(*carousel);
            return carousel;
        },
        {{"embedPages", "pages", pf::UIStoryboardSegue::Kind::embed,
          [](UIViewController& source) { return source.view()->viewWithTag(kContainerTag); }}},
        {}};
    // A plain page controller with no pages of its own. The carousel supplies the pages once the
    // segue embeds it.
    definition.scenes["pages"] = {[] { return std::make_shared<pf::UIPageViewController>(); }, {}, {}};
    definition.initialScene = "carousel";
    pf::UIStoryboard::registerStoryboard("Host", "Carousel", definition);
}

class CarousselTest : public pf::test::VirtualClockTest {
protected:
    CarousselTest() {
        // The main bundle carries the name "Host", the same one under which the nib, the
        // storyboard and its scenes are registered.
        pf::Bundle::setMain(pf::Bundle::inMemory("Host", "com.example.host"));
        for (int i = 0; i < 3; ++i) {
            pages.push_back(std::make_shared<UIViewController>());
        }
    }

    // The carousel on screen with `shown` as its pages.
    std::shared_ptr<TestCarousel> show(const PageList& shown, long start = 0) {
        // The list and start are captured by value, since the storyboard keeps this function after
        // `show` has returned. A reference to the parameters would dangle.
        registerCarouselStoryboard([shown, start](TestCarousel& carousel) {
            carousel.pages = shown;
            carousel.start = start;
        });
        auto carousel = std::dynamic_pointer_cast<TestCarousel>(
            pf::UIStoryboard::open("Carousel")->instantiateInitialViewController());
        // A second `show` in the same test replaces the earlier carousel as root of the one shared
        // window.
        window->setRootViewController(carousel);
        window->makeKeyAndVisible();
        clock.runUntilIdle();
        return carousel;
    }

    // The index of the page the page controller shows, -1 for none.
    long shownIndex(const std::shared_ptr<TestCarousel>& carousel) const {
        const auto& shown = carousel->pageController->viewControllers();
        if (shown.empty()) {
            return -1;
        }
        // Pages are matched by identity against the fixture's list, not against the carousel's
        // own, so the index keeps its meaning when a test shows fewer pages.
        for (std::size_t i = 0; i < pages.size(); ++i) {
            if (pages[i] == shown.front()) {
                return static_cast<long>(i);
            }
        }
        // A page is shown but is not one of the fixture's. The separate value keeps a test that
        // expects -1 from passing by accident.
        return -2;
    }

    // Moves the clock to the absolute time `seconds`.
    void at(double seconds) { clock.runUntil(seconds); }

    PageList pages;
    std::shared_ptr<pf::UIWindow> window = std::make_shared<pf::UIWindow>(Rect{0, 0, 320, 568});
};

// Starts at position 1 rather than 0, so a carousel that ignored `initialPosition` would fail on
// both the shown page and the dots.
TEST_F(CarousselTest, embedSegueGivesThePageControllerAndLoadsThePagesOnce) {
    auto carousel = show(pages, 1);
    ASSERT_NE(carousel, nullptr);
    ASSERT_NE(carousel->pageController, nullptr);
    EXPECT_EQ(carousel->pageController->parent(), carousel);
    EXPECT_EQ(carousel->pageController->delegate(),
              std::static_pointer_cast<pf::UIPageViewControllerDelegate>(carousel));
    EXPECT_EQ(carousel->pageController->dataSource(),
              std::static_pointer_cast<pf::UIPageViewControllerDataSource>(carousel));
    // One load must call `initData` exactly once, even though the embed segue and the view load
    // both take part in the set-up.
    EXPECT_EQ(carousel->initDataCalls, 1);
    EXPECT_EQ(carousel->viewControllers, pages);
    EXPECT_EQ(shownIndex(carousel), 1);
    EXPECT_EQ(pages[1]->appearanceState(), UIViewController::AppearanceState::appeared);
    EXPECT_TRUE(carousel->view()->isUserInteractionEnabled());

    const auto& control = *carousel->pageControl;
    EXPECT_EQ(control.numberOfPages(), 3);
    EXPECT_EQ(control.currentPage(), 1);
    EXPECT_TRUE(control.hidesForSinglePage);
    EXPECT_TRUE(control.showsIndicators());
    EXPECT_EQ(control.pageIndicatorTintColor, pf::UIColor::white().withAlphaComponent(0.3));
    EXPECT_EQ(control.currentPageIndicatorTintColor, pf::UIColor::white());
    // Showing the carousel does not start the slideshow: there is no timer until `animateSlider`
    // or `moveToNextSlide` is called.
    EXPECT_FALSE(carousel->isAnimationTurnOn());
    EXPECT_EQ(carousel->timer(), nullptr);
}

// Touches need at least one page and dots at least two, whatever the start position is. The start
// position decides just which page is shown first.
TEST_F(CarousselTest, pageCountDecidesTouchesDotsAndTheFirstPage) {
    struct Case {
        std::size_t count;
        long start;
        bool touches;
        bool dots;
        long shown;
    };
    // With three pages the valid positions are 0 to 2, so start 3 shows nothing (-1), as does
    // start 5 with two pages. Touches and dots stay on in both cases because they follow the
    // count.
    for (const Case& c : {Case{0, 0, false, false, -1}, Case{1, 0, true, false, 0}, Case{3, 2, true, true, 2},
                          Case{3, 3, true, true, -1}, Case{2, 5, true, true, -1}}) {
        // The count may not exceed the three pages of the fixture, or the range would run past its
        // end.
        PageList some(pages.begin(), pages.begin() + static_cast<long>(c.count));
        auto carousel = show(some, c.start);
        EXPECT_EQ(carousel->view()->isUserInteractionEnabled(), c.touches) << c.count << " " << c.start;
        EXPECT_EQ(carousel->pageControl->numberOfPages(), static_cast<long>(c.count));
        EXPECT_EQ(carousel->pageControl->showsIndicators(), c.dots) << c.count;
        EXPECT_EQ(shownIndex(carousel), c.shown) << c.count << " " << c.start;
    }
}

// The data source stops at both ends, which is what limits a user's swipe. Wrapping to the first
// page belongs to the slideshow alone.
TEST_F(CarousselTest, neighboursComeByIndexWithoutWrapping) {
    auto carousel = show(pages);
    auto& controller = *carousel->pageController;
    auto stranger = std::make_shared<UIViewController>();
    EXPECT_EQ(carousel->viewControllerBefore(controller, pages[0]), nullptr);
    EXPECT_EQ(carousel->viewControllerBefore(controller, pages[1]), pages[0]);
    EXPECT_EQ(carousel->viewControllerAfter(controller, pages[1]), pages[2]);
    EXPECT_EQ(carousel->viewControllerAfter(controller, pages[2]), nullptr);
    EXPECT_EQ(carousel->viewControllerBefore(controller, stranger), nullptr);
    EXPECT_EQ(carousel->viewControllerAfter(controller, stranger), nullptr);
    // A controller outside the list has the index NSNotFound. The neighbour lookups must test for
    // it before adding or subtracting one, and answer null.
    EXPECT_EQ(carousel->indexOfViewController(stranger), NKCarousselPageViewController::NSNotFound);
    EXPECT_EQ(carousel->indexOfViewController(pages[2]), 2);
}

TEST_F(CarousselTest, userSwipesMoveThePageControlAndStopAtTheEdges) {
    auto carousel = show(pages);
    // Page 0 has nothing before it, so the swipe cannot begin and the helper answers false.
    EXPECT_FALSE(
        pf::test::swipePage(carousel->pageController, UIPageViewControllerNavigationDirection::reverse));
    EXPECT_TRUE(
        pf::test::swipePage(carousel->pageController, UIPageViewControllerNavigationDirection::forward));
    EXPECT_EQ(shownIndex(carousel), 1);
    EXPECT_EQ(carousel->pageControl->currentPage(), 1);
    // The flag has to be cleared when a swipe ends, because slideshow moves are skipped while it
    // is set.
    EXPECT_FALSE(carousel->isTransitionning());

    // A swipe that springs back leaves the dots on the page still shown.
    EXPECT_TRUE(pf::test::swipePage(carousel->pageController,
                                    UIPageViewControllerNavigationDirection::forward, false));
    // The final `false` above makes the swipe spring back, so the helper still answers true for a
    // swipe that began, yet page 1 stays.
    EXPECT_EQ(shownIndex(carousel), 1);
    EXPECT_EQ(carousel->pageControl->currentPage(), 1);

    EXPECT_TRUE(
        pf::test::swipePage(carousel->pageController, UIPageViewControllerNavigationDirection::forward));
    // The swipe before this one reached page 2, the last, so there is nowhere further to go and
    // the dots stay at 2.
    EXPECT_FALSE(
        pf::test::swipePage(carousel->pageController, UIPageViewControllerNavigationDirection::forward));
    EXPECT_EQ(carousel->pageControl->currentPage(), 2);
    // Swiping never starts a slideshow.
    EXPECT_EQ(carousel->timer(), nullptr);
}

TEST_F(CarousselTest, slideshowMovesEveryPeriodAndWrapsToTheFirstPage) {
    auto carousel = show(pages);
    carousel->animateSlider(0, 3.0);
    // The first move is at once; the dots follow when its animation completes.
    EXPECT_EQ(shownIndex(carousel), 1);
    // The dots lag behind the page: the controller already shows page 1, while the control keeps 0
    // until the animation's completion runs.
    EXPECT_EQ(carousel->pageControl->currentPage(), 0);
    clock.runUntilIdle();
    EXPECT_EQ(carousel->pageControl->currentPage(), 1);
    EXPECT_TRUE(carousel->isAnimationTurnOn());

    struct Step {
        double time;
        long page;
    };
    // The first move was at time 0, so the next ones fall at 3.0, 6.0, 9.0 and 12.0. Going on from
    // page 1 gives 2, then 0 by wrapping, then 1 and 2. The samples at 2.99 and 5.99 prove that no
    // move comes early.
    for (const Step& step :
         {Step{2.99, 1}, Step{3.0, 2}, Step{5.99, 2}, Step{6.0, 0}, Step{9.0, 1}, Step{12.0, 2}}) {
        at(step.time);
        EXPECT_EQ(shownIndex(carousel), step.page) << step.time;
        EXPECT_EQ(carousel->pageControl->currentPage(), step.page) << step.time;
    }
}

TEST_F(CarousselTest, slideshowWithADelayMakesItsFirstMoveAfterTheDelay) {
    auto carousel = show(pages);
    carousel->animateSlider(2.0, 5.0);
    EXPECT_EQ(shownIndex(carousel), 0);
    ASSERT_NE(carousel->timer(), nullptr);
    // The delay is a one-shot timer of its own. Its firing makes the first move, and the period
    // counts from there.
    EXPECT_FALSE(carousel->timer()->repeats());
    // The remembered duration is the period of 5.0, not the delay of 2.0.
    EXPECT_EQ(carousel->animationDuration(), 5.0);
    struct Step {
        double time;
        long page;
    };
    // The first move comes at 2.0 and the following ones at 2.0 + 5.0 = 7.0 and 12.0, the last of
    // which wraps from page 2 to page 0.
    for (const Step& step : {Step{1.99, 0}, Step{2.0, 1}, Step{6.99, 1}, Step{7.0, 2}, Step{12.0, 0}}) {
        at(step.time);
        EXPECT_EQ(shownIndex(carousel), step.page) << step.time;
    }
}

TEST_F(CarousselTest, moveDuringASwipeIsSkippedAndTheSwipesEndPutsTheNextAFullPeriodLater) {
    auto carousel = show(pages);
    carousel->animateSlider(0, 3.0);
    clock.runUntilIdle();
    ASSERT_EQ(shownIndex(carousel), 1);

    at(2.0);
    // The finger lands and starts dragging towards the next page.
    carousel->willTransitionTo(*carousel->pageController, {pages[2]});
    // From here until the swipe ends the carousel counts as in transition, so the timer may fire
    // but must not change the page under the finger.
    EXPECT_TRUE(carousel->isTransitionning());
    at(3.5);
    EXPECT_EQ(shownIndex(carousel), 1);  // the move due at 3.0 was skipped
    EXPECT_TRUE(carousel->isAnimationTurnOn());

    // The swipe ends on the page it was going to: the next move comes 3.0 s later.
    EXPECT_TRUE(
        pf::test::swipePage(carousel->pageController, UIPageViewControllerNavigationDirection::forward));
    EXPECT_FALSE(carousel->isTransitionning());
    EXPECT_EQ(shownIndex(carousel), 2);
    EXPECT_EQ(carousel->pageControl->currentPage(), 2);
    // The swipe ended at 3.5, so the next move is due at 3.5 + 3.0 = 6.5. A timer left on the old
    // schedule would have moved at 6.0 and would be caught here.
    at(6.49);
    EXPECT_EQ(shownIndex(carousel), 2);
    at(6.5);
    EXPECT_EQ(shownIndex(carousel), 0);
    EXPECT_EQ(carousel->pageControl->currentPage(), 0);
}

TEST_F(CarousselTest, stopCancelsThePendingMoveAndAStepRestartsWithTheLastDuration) {
    auto carousel = show(pages);
    carousel->animateSlider(0, 4.0);
    clock.runUntilIdle();
    at(1.0);
    carousel->stopSliderAnimation();
    EXPECT_FALSE(carousel->isAnimationTurnOn());
    EXPECT_EQ(carousel->timer(), nullptr);
    // Without the stop, moves would have come from 4.0 onwards. Page 1 at 20.0 shows that the
    // pending one was cancelled.
    at(20.0);
    EXPECT_EQ(shownIndex(carousel), 1);

    // A single step turns the slideshow on again with the period last given, 4.0, so the next move
    // is due at 20.0 + 4.0 = 24.0.
    carousel->moveToNextSlide();
    EXPECT_TRUE(carousel->isAnimationTurnOn());
    EXPECT_EQ(shownIndex(carousel), 2);
    at(23.99);
    EXPECT_EQ(shownIndex(carousel), 2);
    at(24.0);
    EXPECT_EQ(shownIndex(carousel), 0);
}

// `moveToNextSlide` both moves at once and starts the timer, so it works without a prior
// `animateSlider` and falls back on the default period.
TEST_F(CarousselTest, stepWithoutAnyDurationGivenUsesThreeSeconds) {
    auto carousel = show(pages);
    EXPECT_EQ(carousel->animationDuration(), 3.0);
    carousel->moveToNextSlide();
    EXPECT_EQ(shownIndex(carousel), 1);
    at(2.99);
    EXPECT_EQ(shownIndex(carousel), 1);
    at(3.0);
    EXPECT_EQ(shownIndex(carousel), 2);
}

// A lone page has no next one, so the step wraps to the first page, which is the page already
// shown. Showing it again must not detach it from the page controller.
TEST_F(CarousselTest, singlePageSlideshowShowsTheSamePageAgain) {
    auto carousel = show({pages[0]});
    carousel->animateSlider(0, 1.0);
    clock.runUntilIdle();
    at(3.0);
    EXPECT_EQ(shownIndex(carousel), 0);
    EXPECT_EQ(carousel->pageControl->currentPage(), 0);
    EXPECT_FALSE(carousel->pageControl->showsIndicators());
    EXPECT_EQ(pages[0]->parent(), carousel->pageController);
}

TEST_F(CarousselTest, refreshThatDropsTheShownPageLeavesTheDotsAndStepsToTheNewFirstPage) {
    auto carousel = show(pages);
    // The new list no longer holds the page shown, and its initial position is out of range.
    carousel->pages = {};
    carousel->refreshData();
    // There is no page at the initial position to put in its place, so the page controller goes on
    // showing the old page although the list is empty.
    EXPECT_EQ(shownIndex(carousel), 0);
    EXPECT_EQ(carousel->pageControl->numberOfPages(), 0);
    EXPECT_FALSE(carousel->view()->isUserInteractionEnabled());
    // A slideshow step finds no next page and no first page: it shows nothing new.
    carousel->animateSlider(0, 1.0);
    clock.runUntilIdle();
    EXPECT_EQ(shownIndex(carousel), 0);
    // A step that finds nothing to show still keeps the slideshow running, which the second half
    // of the test relies on.
    ASSERT_NE(carousel->timer(), nullptr);

    auto fresh = std::make_shared<UIViewController>();
    carousel->pages = {fresh};
    carousel->start = 4;  // nothing shown by the refresh
    carousel->refreshData();
    // The timer fires at 1.0. The shown page is not in the new list, so it has no next page and
    // the step goes to the first one, `fresh`.
    at(1.0);
    // Compared directly, because `fresh` is not among the fixture's pages and `shownIndex` would
    // answer -2.
    EXPECT_EQ(carousel->pageController->viewControllers().front(), fresh);
    EXPECT_EQ(carousel->pageControl->currentPage(), 0);
}

TEST_F(CarousselTest, carouselThatGoesAwayEndsItsSlideshow) {
    std::weak_ptr<TestCarousel> weak;
    {
        auto carousel = show(pages);
        carousel->animateSlider(0, 1.0);
        clock.runUntilIdle();
        weak = carousel;
        // The window holds the other strong reference. Once it is dropped and the block ends, the
        // carousel must go, so neither its timer nor its animation may own it.
        window->setRootViewController(nullptr);
    }
    EXPECT_TRUE(weak.expired());
    at(5.0);
    // The timer must also leave the clock, instead of firing on with nothing to move.
    EXPECT_EQ(clock.pending(), 0u);
}

TEST_F(CarousselTest, missingPageControlIsAProgrammingError) {
    auto bare = std::make_shared<TestCarousel>();
    EXPECT_THROW(bare->loadViewIfNeeded(), pf::ProgrammingError);
    auto other = std::make_shared<TestCarousel>();
    // Giving the page control by hand gets this carousel past the first check, so the error that
    // follows comes from the absent page controller.
    other->pageControl = pf::UIView::make<pf::UIPageControl>();
    other->loadViewIfNeeded();
    // No page controller was embedded.
    EXPECT_THROW(other->moveToNextSlide(), pf::ProgrammingError);
}

}  // namespace
