// Supplies the objects of a controller's custom presentation and dismissal. Every question is
// optional: none means the platform's own transition (or no interaction). Held weakly by the
// presented controller. Main thread.
#pragma once

#include <memory>

namespace pf {

class UIViewController;
class UIViewControllerAnimatedTransitioning;
class UIViewControllerInteractiveTransitioning;

class UIViewControllerTransitioningDelegate {
public:
    virtual ~UIViewControllerTransitioningDelegate() = default;

    virtual std::shared_ptr<UIViewControllerAnimatedTransitioning> animationControllerForPresented(
        const std::shared_ptr<UIViewController>& /*presented*/,
        const std::shared_ptr<UIViewController>& /*presenting*/,
        const std::shared_ptr<UIViewController>& /*source*/) {
        return nullptr;
    }
    virtual std::shared_ptr<UIViewControllerAnimatedTransitioning> animationControllerForDismissed(
        const std::shared_ptr<UIViewController>& /*dismissed*/) {
        return nullptr;
    }
    virtual std::shared_ptr<UIViewControllerInteractiveTransitioning> interactionControllerForDismissal(
        const std::shared_ptr<UIViewControllerAnimatedTransitioning>& /*animator*/) {
        return nullptr;
    }
};

}  // namespace pf
