// Supplies the pages around the current one. None means there is no page on that side. Held
// weakly. Main thread.
#pragma once

#include <memory>

namespace pf {

class UIPageViewController;
class UIViewController;

class UIPageViewControllerDataSource {
public:
    virtual ~UIPageViewControllerDataSource() = default;
    virtual std::shared_ptr<UIViewController> viewControllerBefore(
        UIPageViewController& pageViewController,
        const std::shared_ptr<UIViewController>& viewController) = 0;
    virtual std::shared_ptr<UIViewController> viewControllerAfter(
        UIPageViewController& pageViewController,
        const std::shared_ptr<UIViewController>& viewController) = 0;
};

}  // namespace pf
