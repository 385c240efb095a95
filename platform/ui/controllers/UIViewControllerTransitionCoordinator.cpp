/*
 * Gathers closures in two lists until run() hands them to one UIView::animate call.
 */
#include "platform/ui/controllers/UIViewControllerTransitionCoordinator.hpp"

#include "platform/ui/core/UIView.hpp"

namespace pf {

void UIViewControllerTransitionCoordinator::animateAlongsideTransition(std::function<void()> animation,
                                                                       std::function<void()> completion) {
    if (animation) {
        m_animations.push_back(std::move(animation));
    }
    if (completion) {
        m_completions.push_back(std::move(completion));
    }
}

void UIViewControllerTransitionCoordinator::run() {
    // The lists are emptied before animating, so a later run() works only with closures added
    // since this one.
    auto animations = std::move(m_animations);
    auto completions = std::move(m_completions);
    m_animations.clear();
    m_completions.clear();
    // Both lambdas own copies of the lists, because the completions run after run() has returned.
    UIView::animate(
        m_duration,
        [animations] {
            for (const auto& animation : animations) {
                animation();
            }
        },
        [completions](bool) {
            for (const auto& completion : completions) {
                completion();
            }
        });
}

}  // namespace pf
