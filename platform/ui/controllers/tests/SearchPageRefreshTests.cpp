/*
 * Exercises search, paging, page dots and pull to refresh, with an eye to telling what a user does
 * from what code sets. Listener objects implement the delegate interfaces and append one string
 * per callback, so a test can compare a whole sequence at once. Some tests call driver helpers
 * that act on the control directly, while others send taps and drags through the window and then
 * let the clock run until motion has settled. Event targets count or record what they receive,
 * which shows both that an event came and that none came when it should not.
 */
#include <gtest/gtest.h>

#include "platform/testkit/ui/ControllerDrivers.hpp"
#include "platform/testkit/ui/WindowDriver.hpp"
#include "platform/ui/controllers/UIPageControl.hpp"
#include "platform/ui/controllers/tests/ControllerTestSupport.hpp"
#include "platform/ui/core/UIScrollViewDelegate.hpp"

namespace pf::test {
namespace {

using Strings = std::vector<std::string>;

// One object plays all three roles, so calls from the updater, the search delegate and the bar
// delegate land in one log and their order can be compared.
struct SearchLog : UISearchResultsUpdating, UISearchControllerDelegate, UISearchBarDelegate {
    EventLog log;
    explicit SearchLog(EventLog l) : log(std::move(l)) {}
    void updateSearchResults(UISearchController& search) override {
        // The quotes keep an empty text visible in the log, and the active mark is read at the
        // moment of the call. Typing ab while searching gives: update "ab" active.
        log->push_back("update \"" + search.searchBar()->text() + "\"" +
                       (search.isActive() ? " active" : ""));
    }
    void willPresentSearchController(UISearchController&) override { log->push_back("willPresent"); }
    void didDismissSearchController(UISearchController&) override { log->push_back("didDismiss"); }
    void searchBarTextDidChange(UISearchBar&, const std::string& text) override {
        log->push_back("textDidChange " + text);
    }
    void searchBarCancelButtonClicked(UISearchBar&) override { log->push_back("cancel"); }
};

class SearchTest : public ControllerTest {};

TEST_F(SearchTest, updaterRunsOnUserTextActivationAndCancelButNotOnTextInCode) {
    auto search = std::make_shared<UISearchController>();
    auto listener = std::make_shared<SearchLog>(log);
    search->setSearchResultsUpdater(listener);
    search->setDelegate(listener);
    search->searchBar()->setDelegate(listener);
    search->searchBar()->accessibilityIdentifier = "search";

    activateSearch(search);
    typeSearchText(search, "ab");
    // This text leaves no trace in the expected list: setting it in code triggers neither
    // textDidChange nor an update.
    search->searchBar()->setText("in code");
    cancelSearch(search);
    // Cancelling ends with one more update, whose text is empty and which lacks the active mark. A
    // listener can use that call to restore its unfiltered results.
    EXPECT_EQ(takeLog(), (Strings{"willPresent", "update \"\" active", "textDidChange ab",
                                  "update \"ab\" active", "cancel", "didDismiss", "update \"\""}));
    EXPECT_FALSE(search->isActive());
    // Clearing with no value reads back as an empty string.
    search->searchBar()->setText(std::nullopt);
    EXPECT_EQ(search->searchBar()->text(), "");
}

// A data source over a fixed list of pages.
struct Pages : UIPageViewControllerDataSource, UIPageViewControllerDelegate, UIScrollViewDelegate {
    std::vector<std::shared_ptr<UIViewController>> pages;
    EventLog log;
    // A page that is not in the list gives pages.size(), which is one past the last valid index.
    std::size_t indexOf(const std::shared_ptr<UIViewController>& page) const {
        return static_cast<std::size_t>(std::find(pages.begin(), pages.end(), page) - pages.begin());
    }
    std::shared_ptr<UIViewController> viewControllerBefore(
        UIPageViewController&, const std::shared_ptr<UIViewController>& page) override {
        auto i = indexOf(page);
        // The index is unsigned, so the first page has to be caught before the subtraction or 0 -
        // 1 would wrap to a huge value. Null tells the pager there is no page on that side.
        return i == 0 ? nullptr : pages[i - 1];
    }
    std::shared_ptr<UIViewController> viewControllerAfter(
        UIPageViewController&, const std::shared_ptr<UIViewController>& page) override {
        auto i = indexOf(page);
        // Comparing i + 1 with the size, not i with size - 1, avoids unsigned wrap when the list
        // is empty.
        return i + 1 >= pages.size() ? nullptr : pages[i + 1];
    }
    void willTransitionTo(UIPageViewController&,
                          const std::vector<std::shared_ptr<UIViewController>>& pending) override {
        log->push_back("willTransitionTo " + std::to_string(indexOf(pending.at(0))));
    }
    void didFinishAnimating(UIPageViewController&, bool finished,
                            const std::vector<std::shared_ptr<UIViewController>>& previous,
                            bool completed) override {
        // The two flags differ: finished says the animation ran to its end, completed says the
        // page really turned. The index is that of the page shown before, so turning from 0 to 1
        // logs previous 0.
        log->push_back("didFinish " + std::string(finished ? "finished " : "") + "previous " +
                       std::to_string(indexOf(previous.at(0))) +
                       (completed ? " completed" : " not completed"));
    }
    void scrollViewDidScroll(UIScrollView& scrollView) override {
        log->push_back("offset " + std::to_string(static_cast<int>(scrollView.contentOffset().x)));
    }
};

class PageTest : public ControllerTest {
protected:
    PageTest() {
        // The fixture's log is shared with the source before any delegate is connected, since the
        // callbacks write through it.
        source->log = log;
        for (int i = 0; i < 3; ++i) {
            source->pages.push_back(std::make_shared<UIViewController>());
        }
        pager->setDataSource(source);
        pager->setDelegate(source);
        window->setRootViewController(pager);
        pager->setViewControllers({source->pages[0]}, UIPageViewControllerNavigationDirection::forward,
                                  false);
        // Connected last, so that offsets set while the first page is installed do not reach the
        // log.
        pager->scrollView()->setDelegate(source);
    }
    std::shared_ptr<Pages> source = std::make_shared<Pages>();
    std::shared_ptr<UIPageViewController> pager = std::make_shared<UIPageViewController>();
};

TEST_F(PageTest, restsOnePageIntoTheScrollView) {
    // The content is three slots of 320, 960 in all, and the current page sits in the middle one.
    // That holds for page 0 too, although nothing comes before it.
    EXPECT_EQ(pager->scrollView()->contentOffset().x, 320);
    EXPECT_EQ(pager->scrollView()->contentSize().width, 960);
    EXPECT_EQ(source->pages[0]->view()->frame(), (Rect{320, 0, 320, 568}));
}

TEST_F(PageTest, swipeTellsWillTransitionThenOffsetsThenDidFinish) {
    EXPECT_TRUE(swipePage(pager, UIPageViewControllerNavigationDirection::forward));
    // The swipe moves from 320 to 640 in four steps of 80. The jump back to 320 is the pager
    // putting the new page in the middle slot, and it is reported before didFinish, so a scroll
    // listener sees it as an ordinary offset change.
    EXPECT_EQ(takeLog(), (Strings{"willTransitionTo 1", "offset 400", "offset 480", "offset 560",
                                  "offset 640", "offset 320", "didFinish finished previous 0 completed"}));
    EXPECT_EQ(pager->viewControllers().at(0), source->pages[1]);
    EXPECT_EQ(source->pages[0]->parent(), nullptr);
    EXPECT_EQ(source->pages[1]->appearanceState(), UIViewController::AppearanceState::appeared);
}

TEST_F(PageTest, unfinishedSwipeSpringsBackAndEdgesRefuse) {
    // There is no page before the first, so the swipe is refused with no callbacks at all, not
    // even willTransitionTo.
    EXPECT_FALSE(swipePage(pager, UIPageViewControllerNavigationDirection::reverse));
    EXPECT_TRUE(log->empty());
    // The last argument makes the swipe stop short. It still returns true because a swipe did
    // begin, and the log then ends with finished but not completed.
    EXPECT_TRUE(swipePage(pager, UIPageViewControllerNavigationDirection::forward, false));
    EXPECT_EQ(takeLog().back(), "didFinish finished previous 0 not completed");
    EXPECT_EQ(pager->viewControllers().at(0), source->pages[0]);
    EXPECT_EQ(pager->scrollView()->contentOffset().x, 320);
    // The page that was about to come in is detached again, so a swipe that springs back leaves no
    // extra child in the pager.
    EXPECT_EQ(source->pages[1]->parent(), nullptr);
}

TEST_F(PageTest, setViewControllersCompletesOnTheMainLoop) {
    bool done = false;
    // The variable takes the value of finished, so the check after the clock runs requires both
    // that the callback came and that it reported success.
    pager->setViewControllers({source->pages[2]}, UIPageViewControllerNavigationDirection::forward, true,
                              [&](bool finished) { done = finished; });
    EXPECT_FALSE(done);
    clock.runUntilIdle();
    EXPECT_TRUE(done);
    EXPECT_EQ(source->pages[2]->parent(), pager);
}

TEST(PageControl, currentPageStaysWithinThePages) {
    UIPageControl control;
    control.setNumberOfPages(3);
    // With three pages the valid range is 0 to 2, so 5 becomes 2 and -1 becomes 0.
    control.setCurrentPage(5);
    EXPECT_EQ(control.currentPage(), 2);
    control.setCurrentPage(-1);
    EXPECT_EQ(control.currentPage(), 0);
    control.setCurrentPage(2);
    // Shrinking the count also pulls the current page back into range, here from 2 to 0.
    control.setNumberOfPages(1);
    EXPECT_EQ(control.currentPage(), 0);
    control.hidesForSinglePage = true;
    EXPECT_FALSE(control.showsIndicators());
}

// A person drags the pages at the window: let go past half a page, or flicked, the next page
// turns in; a short drag that stops springs back; nothing turns past the last page.
class PageDragTest : public ControllerTest {
protected:
    PageDragTest() {
        for (int i = 0; i < 3; ++i) {
            source->pages.push_back(std::make_shared<UIViewController>());
        }
        // Just the data source is connected in this fixture. The source's log is not set here, so
        // its logging callbacks must stay unconnected.
        pager->setDataSource(source);
        window->setRootViewController(pager);
        pager->setViewControllers({source->pages[0]}, UIPageViewControllerNavigationDirection::forward,
                                  false);
    }
    void drag(CGFloat dx, Point releaseVelocity = {}) {
        std::vector<Point> points;
        for (int i = 0; i <= 6; ++i) {
            // Seven evenly spaced points, starting at x 260 for a drag to the left and at x 60 for
            // one to the right. drag(-200) runs from 260 to 60 and drag(200) from 60 to 260, so
            // both stay inside a window 320 wide.
            points.push_back({260 + (dx < 0 ? 0 : -200) + dx * i / 6, 300});
        }
        dragThrough(*window, points, releaseVelocity);
        // Gives the turn or the spring back time to settle, so the checks and the next drag start
        // from a page at rest.
        clock.advance(1.0);
    }
    std::shared_ptr<Pages> source = std::make_shared<Pages>();
    std::shared_ptr<UIPageViewController> pager = std::make_shared<UIPageViewController>();
};

TEST_F(PageDragTest, aDragPastHalfAPageOrAFlickTurnsAndAShortOneSpringsBack) {
    // Half a page is 160, so 60 falls short and the 200 used next goes past it.
    drag(-60);
    EXPECT_EQ(pager->viewControllers().at(0), source->pages[0]) << "a short drag that stops";
    EXPECT_EQ(pager->scrollView()->contentOffset().x, 320);
    drag(-200);
    EXPECT_EQ(pager->viewControllers().at(0), source->pages[1]) << "past half a page";
    EXPECT_EQ(pager->scrollView()->contentOffset().x, 320);
    // The distance is the same 60 that sprang back above. The release velocity to the left is what
    // turns the page this time.
    drag(-60, {-1.0, 0});
    EXPECT_EQ(pager->viewControllers().at(0), source->pages[2]) << "a flick";
    drag(-200);
    EXPECT_EQ(pager->viewControllers().at(0), source->pages[2]) << "no page after the last";
    EXPECT_EQ(pager->scrollView()->contentOffset().x, 320);
    drag(200);
    EXPECT_EQ(pager->viewControllers().at(0), source->pages[1]) << "back by a drag the other way";
}

struct PageTarget : NSObject {
    std::vector<long> pages;
    std::shared_ptr<UIPageControl> control;
    // Reads the page from the control when the event arrives, so the recorded values also prove
    // that the page changes before the event is sent.
    void changed() { pages.push_back(control->currentPage()); }
};

class PageControlTest : public ControllerTest {};

TEST_F(PageControlTest, aTapOnEitherSideTurnsOnePageThatWay) {
    // The control covers x 100 to 220, with its middle at 160. The taps at 200 and 110 fall on
    // either side of it.
    auto control = UIView::make<UIPageControl>(Rect{100, 500, 120, 37});
    window->addSubview(control);
    control->setNumberOfPages(3);
    auto target = std::make_shared<PageTarget>();
    target->control = control;
    control->addTarget(target, PF_SELECTOR(PageTarget, changed), UIControlEvents::valueChanged);
    const Point right{200, 518};
    const Point left{110, 518};
    // From page 0 the six taps give 1, 2, nothing, 1, 0, nothing, so four events are expected.
    for (const Point at : {right, right, right, left, left, left}) {
        tapAt(*window, at);
    }
    EXPECT_EQ(target->pages, (std::vector<long>{1, 2, 1, 0})) << "no page past either end, no event there";
    // The control stood at page 0, so this is a real change and still sends no event.
    control->setCurrentPage(2);
    EXPECT_EQ(target->pages.size(), 4u) << "a page set in code sends nothing";
    // Without dots to show there is nothing to tap.
    control->setNumberOfPages(1);
    control->hidesForSinglePage = true;
    tapAt(*window, right);
    EXPECT_EQ(target->pages.size(), 4u);
    // The target holds the control strongly. Dropping that link here means the two cannot keep
    // each other alive after the test.
    target->control.reset();
}

struct RefreshTarget : NSObject {
    int pulls = 0;
    void refresh() { ++pulls; }
};

TEST(RefreshControl, onlyTheUsersPullSendsAnEvent) {
    auto control = std::make_shared<UIRefreshControl>();
    auto target = std::make_shared<RefreshTarget>();
    control->addTarget(target, PF_SELECTOR(RefreshTarget, refresh), UIControlEvents::valueChanged);
    // Starting in code changes the state but sends no event, so a caller that also wants the load
    // to happen has to start it separately.
    control->beginRefreshing();
    EXPECT_TRUE(control->isRefreshing());
    EXPECT_EQ(target->pulls, 0);
    // A pull is refused while a refresh is running, and it is accepted again after endRefreshing.
    EXPECT_FALSE(pullToRefresh(control));
    control->endRefreshing();
    EXPECT_TRUE(pullToRefresh(control));
    EXPECT_EQ(target->pulls, 1);
    // The control does not stop by itself after the event. It stays refreshing until endRefreshing
    // is called.
    EXPECT_TRUE(control->isRefreshing());
}

class RefreshControlTest : public ControllerTest {};

// A person pulls the list down with the pointer and lets go: past the control's height it starts
// refreshing and sends one event; a shorter pull, or one while refreshing, sends nothing.
TEST_F(RefreshControlTest, aPullPastTheControlsHeightAtTheWindowStartsRefreshingOnce) {
    auto list = UIView::make<UIScrollView>(Rect{0, 0, 320, 568});
    list->setContentSize({320, 2000});
    window->addSubview(list);
    // The control sits directly above the content, from y -60 to 0. Its height of 60 is the
    // distance to pass, so the pull of 30 falls short and the pull of 100 goes beyond it.
    auto control = UIView::make<UIRefreshControl>(Rect{0, -60, 320, 60});
    list->addSubview(control);
    auto target = std::make_shared<RefreshTarget>();
    control->addTarget(target, PF_SELECTOR(RefreshTarget, refresh), UIControlEvents::valueChanged);
    auto pull = [&](CGFloat distance) {
        std::vector<Point> points;
        for (int i = 0; i <= 6; ++i) {
            // Seven points straight down from y 200, so the list, resting at its top, is pulled
            // beyond its edge.
            points.push_back({160, 200 + distance * i / 6});
        }
        dragThrough(*window, points);
        // Lets the list come to rest before the next pull begins.
        clock.advance(2.0);
    };

    pull(30);
    EXPECT_EQ(target->pulls, 0) << "a pull shorter than the control";
    EXPECT_FALSE(control->isRefreshing());
    pull(100);
    EXPECT_EQ(target->pulls, 1);
    EXPECT_TRUE(control->isRefreshing());
    pull(100);
    EXPECT_EQ(target->pulls, 1) << "already refreshing";
    // Refreshing is ended first, so that the last pull can be stopped by the disabled state alone
    // and not by a refresh still running.
    control->endRefreshing();
    control->setEnabled(false);
    pull(100);
    EXPECT_EQ(target->pulls, 1) << "disabled";
}

}  // namespace
}  // namespace pf::test
