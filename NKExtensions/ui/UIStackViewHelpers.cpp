/*
 * Empties a stack view in three passes over one snapshot of its arranged views.
 */
#include "NKExtensions/ui/UIStackViewHelpers.hpp"

#include <vector>

namespace nk {

void removeAllArrangedSubviews(pf::UIStackView& stack) {
    // Copied because the first loop changes the stack's own list; the shared pointers also keep
    // each view alive until it is detached.
    const std::vector<std::shared_ptr<pf::UIView>> removed = stack.arrangedSubviews();
    for (const auto& view : removed) {
        stack.removeArrangedSubview(view);
    }
    pf::NSLayoutConstraint::List owned;
    for (const auto& view : removed) {
        owned.insert(owned.end(), view->constraints().begin(), view->constraints().end());
    }
    pf::NSLayoutConstraint::deactivate(owned);
    for (const auto& view : removed) {
        view->removeFromSuperview();
    }
}

}  // namespace nk
