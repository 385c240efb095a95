/*
 * Holds the state of one transition and turns its end into a single call of the completion
 * closure. An interactive driver reports progress, then finishes or cancels; that only records the
 * decision, and completeTransition must follow with the matching outcome. A transition that is not
 * interactive goes straight to completeTransition. Both controllers are held weakly, so lookups
 * can return null.
 */
#include "platform/ui/controllers/UIViewControllerContextTransitioning.hpp"

#include <algorithm>
#include <cmath>

#include "platform/runtime/Error.hpp"
#include "platform/ui/controllers/UIViewController.hpp"

namespace pf {

UIViewControllerContextTransitioning::UIViewControllerContextTransitioning(
    std::shared_ptr<UIView> containerView, const std::shared_ptr<UIViewController>& from,
    const std::shared_ptr<UIViewController>& to, bool animated, bool interactive, Completion completion)
    : m_container(std::move(containerView)),
      m_from(from),
      m_to(to),
      m_animated(animated),
      m_interactive(interactive),
      m_completion(std::move(completion)) {}

std::shared_ptr<UIViewController> UIViewControllerContextTransitioning::viewController(
    UITransitionContextKey key) const {
    return key == UITransitionContextKey::from ? m_from.lock() : m_to.lock();
}

std::shared_ptr<UIView> UIViewControllerContextTransitioning::view(UITransitionContextKey key) const {
    // The local strong reference keeps the controller alive through the view() call.
    auto controller = viewController(key);
    return controller ? controller->view() : nullptr;
}

void UIViewControllerContextTransitioning::updateInteractiveTransition(double percentComplete) {
    precondition(m_interactive, "updateInteractiveTransition in a transition that is not interactive");
    // std::clamp lets a NaN through, so it is refused here; finite values are limited, 1.3
    // becoming 1.
    precondition(std::isfinite(percentComplete), "updateInteractiveTransition with a non-finite percentage");
    m_percent = std::clamp(percentComplete, 0.0, 1.0);
}

void UIViewControllerContextTransitioning::finishInteractiveTransition() {
    precondition(m_interactive, "finishInteractiveTransition in a transition that is not interactive");
    precondition(!m_cancelled && !m_completed, "finishInteractiveTransition after the transition ended");
    m_finished = true;
    m_percent = 1;
}

void UIViewControllerContextTransitioning::cancelInteractiveTransition() {
    precondition(m_interactive, "cancelInteractiveTransition in a transition that is not interactive");
    precondition(!m_finished && !m_completed, "cancelInteractiveTransition after the transition ended");
    // The percentage stays where the last update left it, while finishing sets it to 1.
    m_cancelled = true;
}

void UIViewControllerContextTransitioning::completeTransition(bool didComplete) {
    precondition(!m_completed, "completeTransition called twice");
    if (m_interactive) {
        precondition(
            !didComplete || m_finished,
            "completeTransition(true) of an interactive transition before finishInteractiveTransition");
        precondition(
            didComplete || m_cancelled,
            "completeTransition(false) of an interactive transition before cancelInteractiveTransition");
    }
    // Set before the closure runs, so a nested completeTransition trips the precondition above.
    m_completed = true;
    // With the closure in a local, it may drop the last reference to this context: no member is
    // touched after the call.
    auto completion = std::move(m_completion);
    m_completion = nullptr;
    if (completion) {
        completion(didComplete);
    }
}

}  // namespace pf
