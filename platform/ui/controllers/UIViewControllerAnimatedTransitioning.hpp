// The animator of a custom transition: how long it takes and how it moves the views. It must
// end by calling completeTransition on the context it was given. Owned by whoever returns it
// (a transitioning delegate); the presentation keeps it until the transition completes.
// Main thread.
#pragma once

#include <memory>

namespace pf {

class UIViewControllerContextTransitioning;

class UIViewControllerAnimatedTransitioning {
public:
    virtual ~UIViewControllerAnimatedTransitioning() = default;
    virtual double transitionDuration(
        const std::shared_ptr<UIViewControllerContextTransitioning>& context) = 0;
    virtual void animateTransition(const std::shared_ptr<UIViewControllerContextTransitioning>& context) = 0;
};

}  // namespace pf
