// What a page view controller tells its delegate about a swipe: the pages it moves to, then
// whether the move completed. Every call is optional. Held weakly. Main thread.
#pragma once

#include <memory>
#include <vector>

namespace pf {

class UIPageViewController;
class UIViewController;

class UIPageViewControllerDelegate {
public:
    virtual ~UIPageViewControllerDelegate() = default;
    virtual void willTransitionTo(
        UIPageViewController&,
        const std::vector<std::shared_ptr<UIViewController>>& /*pendingViewControllers*/) {}
    virtual void didFinishAnimating(
        UIPageViewController&, bool /*finished*/,
        const std::vector<std::shared_ptr<UIViewController>>& /*previousViewControllers*/,
        bool /*transitionCompleted*/) {}
};

}  // namespace pf
