// A base screen that shows child screens one page at a time in an embedded page view
// controller, with a page control for the page shown. The user swipes between neighbouring
// pages without wrapping. On request it runs a slideshow: one page forward every
// `animationDuration` seconds, back to the first page after the last. A swipe in progress
// makes the slideshow skip its move, and the end of a swipe puts the next move a full period
// later.
//
// Subclasses give the pages (`getViewControllers`) and may override `initData` and
// `initialPosition`; the owner or a subclass starts the slideshow with `animateSlider`.
//
// The storyboard scene connects `pageControl` and embeds a UIPageViewController through an
// embed segue; `prepare` takes that controller, becomes its data source and delegate and loads
// the pages. Both are preconditions of the operations that use them.
//
// Owns its pages, the page controller and the pending one-shot slideshow timer; the timer and
// the completion of an animated page change hold the carousel weakly, so a carousel that goes
// away ends its slideshow. Main thread.
#pragma once

#include <climits>
#include <memory>
#include <vector>

#include "platform/runtime/Timer.hpp"
#include "platform/ui/controllers/UIPageControl.hpp"
#include "platform/ui/controllers/UIPageViewController.hpp"
#include "platform/ui/controllers/UIPageViewControllerDataSource.hpp"
#include "platform/ui/controllers/UIPageViewControllerDelegate.hpp"
#include "platform/ui/controllers/UIViewController.hpp"

class NKCarousselPageViewController : public pf::UIViewController,
                                      public pf::UIPageViewControllerDataSource,
                                      public pf::UIPageViewControllerDelegate {
public:
    // The index of a screen that is not among the pages.
    static constexpr long NSNotFound = LONG_MAX;

    // init(nibName:bundle:); init(coder:) is a storyboard's use of the same constructor.
    NKCarousselPageViewController();
    NKCarousselPageViewController(std::optional<std::string> nibName, std::shared_ptr<pf::Bundle> bundle);
    ~NKCarousselPageViewController() override;

    // --- outlet ---
    std::shared_ptr<pf::UIPageControl> pageControl;

    // The pages, in order.
    std::vector<std::shared_ptr<pf::UIViewController>> viewControllers;
    // The embedded page controller, taken from the embed segue.
    std::shared_ptr<pf::UIPageViewController> pageController;

    // Hook run once before the first load; does nothing here.
    virtual void initData() {}
    // Hook: the pages; none here.
    virtual std::vector<std::shared_ptr<pf::UIViewController>> getViewControllers() { return {}; }
    // Hook: the index of the first page shown; 0 here.
    virtual long initialPosition() { return 0; }

    // --- page view controller's delegate and data source ---
    void willTransitionTo(pf::UIPageViewController& pageViewController,
                          const std::vector<std::shared_ptr<pf::UIViewController>>& pending) override;
    virtual void pageControllerMoveToindex(long index);
    void didFinishAnimating(pf::UIPageViewController& pageViewController, bool finished,
                            const std::vector<std::shared_ptr<pf::UIViewController>>& previous,
                            bool transitionCompleted) override;
    std::shared_ptr<pf::UIViewController> viewControllerBefore(
        pf::UIPageViewController& pageViewController,
        const std::shared_ptr<pf::UIViewController>& viewController) override;
    // The position of the screen among the pages (the same object), or NSNotFound.
    virtual long indexOfViewController(const std::shared_ptr<pf::UIViewController>& viewController) const;
    std::shared_ptr<pf::UIViewController> viewControllerAfter(
        pf::UIPageViewController& pageViewController,
        const std::shared_ptr<pf::UIViewController>& viewController) override;

    // Takes the pages from getViewControllers and shows the initial one.
    virtual void loadData();
    virtual void refreshData();

    // --- slideshow ---
    // Starts the slideshow: the first move after `delay` seconds (at once when ≤ 0), then one
    // every `duration` seconds.
    virtual void animateSlider(double delay, double duration);
    // Shows `page` with a forward animation; the page control follows when it completes.
    virtual void moveToNextController(const std::shared_ptr<pf::UIViewController>& page);
    // One slideshow step: the next move is scheduled, then the next page (the first after
    // the last) is shown unless a swipe is under way.
    virtual void moveToNextSlide();
    virtual void stopSliderAnimation();

    bool isTransitionning() const { return m_isTransitionning; }
    bool isAnimationTurnOn() const { return m_isAnimationTurnOn; }
    double animationDuration() const { return m_animationDuration; }
    // The pending slideshow timer, if any.
    const std::shared_ptr<pf::Timer>& timer() const { return m_timer; }

    void viewDidLoad() override;
    void prepare(pf::UIStoryboardSegue& segue, const std::shared_ptr<pf::NSObject>& sender) override;

private:
    std::shared_ptr<NKCarousselPageViewController> self();
    void scheduleSlide(double seconds);

    bool m_isTransitionning = false;
    std::shared_ptr<pf::Timer> m_timer;
    double m_animationDuration = 3.0;
    bool m_isAnimationTurnOn = false;
};
