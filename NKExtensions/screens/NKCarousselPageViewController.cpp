/*
 * Feeds an embedded page controller from an ordered list of screens and can step through that list
 * on a timer. The embed segue starts everything: prepare stores the page controller and loads the
 * pages, after which swipes ask for neighbours by position in the list. Swipes and slideshow steps
 * meet in two flags: one makes a step skip its move during a swipe, the other makes the end of a
 * swipe restart the timer.
 */
#include "NKExtensions/screens/NKCarousselPageViewController.hpp"

#include <utility>

#include "platform/runtime/Error.hpp"
#include "platform/ui/controllers/UIStoryboardSegue.hpp"

using pf::UIPageViewControllerNavigationDirection;
using pf::UIViewController;

namespace {

// Makes an unconnected outlet fail with a named precondition where it is used, rather than as a
// null dereference.
pf::UIPageControl& requirePageControl(const std::shared_ptr<pf::UIPageControl>& control) {
    pf::precondition(control != nullptr,
                     "NKCarousselPageViewController: the pageControl outlet is not connected");
    return *control;
}

pf::UIPageViewController& requirePageController(const std::shared_ptr<pf::UIPageViewController>& controller) {
    pf::precondition(controller != nullptr,
                     "NKCarousselPageViewController: no page view controller was embedded by a segue");
    return *controller;
}

}  // namespace

NKCarousselPageViewController::NKCarousselPageViewController() = default;

NKCarousselPageViewController::NKCarousselPageViewController(std::optional<std::string> nibName,
                                                             std::shared_ptr<pf::Bundle> bundle)
    : UIViewController(std::move(nibName), std::move(bundle)) {}

NKCarousselPageViewController::~NKCarousselPageViewController() {
    if (m_timer) {
        m_timer->invalidate();
    }
}

std::shared_ptr<NKCarousselPageViewController> NKCarousselPageViewController::self() {
    return std::dynamic_pointer_cast<NKCarousselPageViewController>(shared_from_this());
}

void NKCarousselPageViewController::prepare(pf::UIStoryboardSegue& segue,
                                            const std::shared_ptr<pf::NSObject>&) {
    auto pages = std::dynamic_pointer_cast<pf::UIPageViewController>(segue.destination());
    if (!pages) {
        return;
    }
    pageController = pages;
    pages->setDelegate(self());
    pages->setDataSource(self());
    // pageController must be set by now because loadData shows the initial page through it, and
    // initData comes first so that getViewControllers can rely on what it prepared. loadData also
    // needs the pageControl outlet to be connected already.
    initData();
    loadData();
}

void NKCarousselPageViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    auto& control = requirePageControl(pageControl);
    control.hidesForSinglePage = true;
    control.pageIndicatorTintColor = pf::UIColor::white().withAlphaComponent(0.3);
    control.currentPageIndicatorTintColor = pf::UIColor::white();
}

// --- pages -----------------------------------------------------------------------------------

void NKCarousselPageViewController::loadData() {
    viewControllers = getViewControllers();
    const long count = static_cast<long>(viewControllers.size());
    view()->setUserInteractionEnabled(count > 0);
    requirePageControl(pageControl).setNumberOfPages(count);
    const long start = initialPosition();
    // A start outside the list shows no new page: with 3 pages, start 3 fails the test 3 > 3, and
    // the page controller keeps what it had.
    if (start >= 0 && count > start) {
        requirePageController(pageController)
            .setViewControllers({viewControllers[static_cast<std::size_t>(start)]},
                                UIPageViewControllerNavigationDirection::forward, false);
        pageControllerMoveToindex(start);
        view()->setUserInteractionEnabled(true);
    }
}

void NKCarousselPageViewController::refreshData() {
    loadData();
}

long NKCarousselPageViewController::indexOfViewController(
    const std::shared_ptr<UIViewController>& viewController) const {
    // Pages match by object identity, so a screen built anew for the same content is not found.
    for (std::size_t i = 0; i < viewControllers.size(); ++i) {
        if (viewControllers[i] == viewController) {
            return static_cast<long>(i);
        }
    }
    return NSNotFound;
}

std::shared_ptr<UIViewController> NKCarousselPageViewController::viewControllerBefore(
    pf::UIPageViewController&, const std::shared_ptr<UIViewController>& viewController) {
    const long index = indexOfViewController(viewController);
    if (index == 0 || index == NSNotFound) {
        return nullptr;
    }
    return viewControllers[static_cast<std::size_t>(index - 1)];
}

std::shared_ptr<UIViewController> NKCarousselPageViewController::viewControllerAfter(
    pf::UIPageViewController&, const std::shared_ptr<UIViewController>& viewController) {
    const long index = indexOfViewController(viewController);
    // NSNotFound is LONG_MAX, so it must be tested before index + 1, which would overflow. With 3
    // pages, index 2 gives 3 >= 3 and has no successor.
    if (index == NSNotFound || index + 1 >= static_cast<long>(viewControllers.size())) {
        return nullptr;
    }
    return viewControllers[static_cast<std::size_t>(index + 1)];
}

void NKCarousselPageViewController::pageControllerMoveToindex(long index) {
    // A page shown that is no longer among the pages (after a refresh) leaves the dots as
    // they are.
    if (index == NSNotFound) {
        return;
    }
    requirePageControl(pageControl).setCurrentPage(index);
}

void NKCarousselPageViewController::willTransitionTo(pf::UIPageViewController&,
                                                     const std::vector<std::shared_ptr<UIViewController>>&) {
    m_isTransitionning = true;
}

void NKCarousselPageViewController::didFinishAnimating(pf::UIPageViewController&, bool,
                                                       const std::vector<std::shared_ptr<UIViewController>>&,
                                                       bool) {
    m_isTransitionning = false;
    if (m_isAnimationTurnOn) {
        // animateSlider drops the pending timer, which was counted from the last step, and counts
        // a full period from now.
        animateSlider(m_animationDuration, m_animationDuration);
    }
    // The dot follows the page actually shown, so a swipe that fell back to its old page is
    // handled without looking at the completed flag.
    const auto& shown = requirePageController(pageController).viewControllers();
    if (!shown.empty()) {
        pageControllerMoveToindex(indexOfViewController(shown.front()));
    }
}

// --- slideshow -------------------------------------------------------------------------------

void NKCarousselPageViewController::scheduleSlide(double seconds) {
    m_timer = pf::Timer::scheduled<NKCarousselPageViewController>(
        seconds, false, std::weak_ptr<NKCarousselPageViewController>(self()),
        [](NKCarousselPageViewController& carousel, pf::Timer&) { carousel.moveToNextSlide(); });
}

void NKCarousselPageViewController::animateSlider(double delay, double duration) {
    // stopSliderAnimation also clears m_isAnimationTurnOn, so the flag is set after it. The
    // duration is stored before moveToNextSlide, which schedules with it: animateSlider(0, 5)
    // moves now and again after 5 seconds, while animateSlider(2, 5) makes its first move after 2.
    stopSliderAnimation();
    m_isAnimationTurnOn = true;
    m_animationDuration = duration;
    if (delay > 0) {
        scheduleSlide(delay);
    } else {
        moveToNextSlide();
    }
}

void NKCarousselPageViewController::moveToNextSlide() {
    stopSliderAnimation();
    m_isAnimationTurnOn = true;
    // Scheduling comes before the early returns, so a step skipped for a swipe, or for want of a
    // page, is still followed by another.
    scheduleSlide(m_animationDuration);
    if (m_isTransitionning) {
        return;
    }
    auto& pages = requirePageController(pageController);
    if (pages.viewControllers().empty()) {
        return;
    }
    // With 3 pages, index 2 has no successor, so the step wraps to index 0; a single page is
    // followed by itself.
    auto next = viewControllerAfter(pages, pages.viewControllers().front());
    if (!next) {
        // After the last page, or from a page no longer in the list: the first page, when
        // there is one.
        if (viewControllers.empty()) {
            return;
        }
        next = viewControllers.front();
    }
    moveToNextController(next);
}

void NKCarousselPageViewController::moveToNextController(const std::shared_ptr<UIViewController>& page) {
    std::weak_ptr<NKCarousselPageViewController> weak = self();
    requirePageController(pageController)
        .setViewControllers(
            {page}, UIPageViewControllerNavigationDirection::forward, true, [weak, page](bool) {
                // The index is looked up when the animation ends, so a list reloaded meanwhile
                // gives the page's new position, or NSNotFound, which leaves the dots alone.
                if (auto carousel = weak.lock()) {
                    carousel->pageControllerMoveToindex(carousel->indexOfViewController(page));
                }
            });
}

void NKCarousselPageViewController::stopSliderAnimation() {
    // Invalidating the timer is not enough: with the flag still set, didFinishAnimating would
    // restart the slideshow after the next swipe.
    m_isAnimationTurnOn = false;
    if (m_timer) {
        m_timer->invalidate();
        m_timer = nullptr;
    }
}
