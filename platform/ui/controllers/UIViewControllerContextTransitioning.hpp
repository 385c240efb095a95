// The context of one custom transition: the container view (window-sized, in the window) in
// which the animator moves the views, the two controllers and their views, and the calls that
// end it.
//
// The contract is enforced: completeTransition runs once; in an interactive transition,
// completeTransition(true) needs finishInteractiveTransition first and
// completeTransition(false) needs cancelInteractiveTransition first. Breaking it is a
// programming error. Completing hands the outcome to the presentation that made the context
// (which keeps the context alive until then). Main thread.
#pragma once

#include <functional>
#include <memory>

#include "platform/ui/controllers/ControllerEnums.hpp"
#include "platform/ui/core/UIView.hpp"

namespace pf {

class UIViewController;

class UIViewControllerContextTransitioning
    : public std::enable_shared_from_this<UIViewControllerContextTransitioning> {
public:
    using Completion = std::function<void(bool didComplete)>;

    UIViewControllerContextTransitioning(std::shared_ptr<UIView> containerView,
                                         const std::shared_ptr<UIViewController>& from,
                                         const std::shared_ptr<UIViewController>& to, bool animated,
                                         bool interactive, Completion completion);

    const std::shared_ptr<UIView>& containerView() const { return m_container; }
    std::shared_ptr<UIViewController> viewController(UITransitionContextKey key) const;
    // The controller's view (loaded if needed); none when the controller is gone.
    std::shared_ptr<UIView> view(UITransitionContextKey key) const;
    bool isAnimated() const { return m_animated; }
    bool isInteractive() const { return m_interactive; }

    void updateInteractiveTransition(double percentComplete);
    void finishInteractiveTransition();
    void cancelInteractiveTransition();
    double percentComplete() const { return m_percent; }
    bool transitionWasCancelled() const { return m_cancelled; }

    void completeTransition(bool didComplete);
    bool isCompleted() const { return m_completed; }

private:
    std::shared_ptr<UIView> m_container;
    std::weak_ptr<UIViewController> m_from;
    std::weak_ptr<UIViewController> m_to;
    bool m_animated;
    bool m_interactive;
    Completion m_completion;
    double m_percent = 0;
    bool m_finished = false;
    bool m_cancelled = false;
    bool m_completed = false;
};

}  // namespace pf
