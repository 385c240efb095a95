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
        insertSubview(m_contentView, 0);
    }
    return m_contentView;
}

void UIVisualEffectView::layoutSubviews() {
    if (m_contentView) {
        m_contentView->setFrame(bounds());
    }
    UIView::layoutSubviews();
}

}  // namespace pf
