// The driver of an interactive transition (a dismissal that follows the user's finger). It
// reports progress with update/finish/cancelInteractiveTransition and ends with
// completeTransition on the context. Main thread.
#pragma once

#include <memory>

namespace pf {

class UIViewControllerContextTransitioning;

class UIViewControllerInteractiveTransitioning {
public:
    virtual ~UIViewControllerInteractiveTransitioning() = default;
    virtual void startInteractiveTransition(
        const std::shared_ptr<UIViewControllerContextTransitioning>& context) = 0;
};

}  // namespace pf
