/*
 * Stores the blur effect for drawing and makes the content view on first request, joining it to
 * the view there or at the next layout.
 */
#include "platform/ui/controls/UIVisualEffectView.hpp"

namespace pf {

UIVisualEffectView::UIVisualEffectView(std::optional<UIBlurEffect> effect) : m_effect(effect) {
    setOpaque(false);
}

void UIVisualEffectView::setEffect(std::optional<UIBlurEffect> effect) {
    m_effect = effect;
    setNeedsDisplay();
}

std::shared_ptr<UIView> UIVisualEffectView::contentView() {
    if (!m_contentView) {
        m_contentView = std::make_shared<UIView>(bounds());
        m_contentView->setOpaque(false);
    }
    attachContentView();
    return m_contentView;
}

// Does nothing once the content view is attached; one that was removed or moved elsewhere goes
// back in at index 0, behind the other subviews.
void UIVisualEffectView::attachContentView() {
    // Not while under construction (no owner yet); the next layout attaches it then.
    if (m_contentView && m_contentView->superview().get() != this && !weak_from_this().expired()) {
        insertSubview(m_contentView, 0);
    }
}

void UIVisualEffectView::layoutSubviews() {
    attachContentView();
    if (m_contentView) {
        m_contentView->setFrame(bounds());
    }
    UIView::layoutSubviews();
}

}  // namespace pf
