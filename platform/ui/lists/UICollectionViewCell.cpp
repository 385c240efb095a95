/*
 * Keeps a cell's content view and two optional backgrounds at the size of its bounds, and shows
 * the selected background while the cell is highlighted or selected. The content view exists from
 * construction but joins the subviews later, through contentView() or the first layout pass. For
 * self-sizing, the content view's fitting size replaces the layout's estimate.
 */
#include "platform/ui/lists/UICollectionViewCell.hpp"

#include "platform/ui/core/LayoutSolver.hpp"
#include "platform/ui/lists/ListViewParts.hpp"

namespace pf {

UICollectionViewCell::UICollectionViewCell(const Rect& frame)
    : UICollectionReusableView(frame), m_contentView(UIView::make(Rect({}, frame.size))) {
    m_contentView->setBackgroundColor(std::nullopt);
}

UICollectionViewCell::~UICollectionViewCell() = default;

bool UICollectionViewCell::attachContentView() {
    return listparts::attachContentView(*this, m_contentView, m_backgroundView, m_selectedBackgroundView);
}

const std::shared_ptr<UIView>& UICollectionViewCell::contentView() {
    attachContentView();
    return m_contentView;
}

void UICollectionViewCell::setBackgroundView(std::shared_ptr<UIView> view) {
    listparts::replaceBackgroundView(*this, m_backgroundView, std::move(view), Rect({}, bounds().size));
}

void UICollectionViewCell::setSelectedBackgroundView(std::shared_ptr<UIView> view) {
    if (m_selectedBackgroundView) {
        m_selectedBackgroundView->removeFromSuperview();
    }
    m_selectedBackgroundView = std::move(view);
    if (m_selectedBackgroundView) {
        // Index 1 places it just above the plain background, index 0 at the very back when there
        // is none. It starts in the current state, so a cell that is already selected shows it at
        // once.
        insertSubview(m_selectedBackgroundView, m_backgroundView ? 1 : 0);
        m_selectedBackgroundView->setFrame(Rect({}, bounds().size));
        m_selectedBackgroundView->setHidden(!(m_selected || m_highlighted));
    }
}

void UICollectionViewCell::setHighlighted(bool highlighted) {
    m_highlighted = highlighted;
    if (m_selectedBackgroundView) {
        m_selectedBackgroundView->setHidden(!(m_selected || m_highlighted));
    }
}

void UICollectionViewCell::setSelected(bool selected) {
    m_selected = selected;
    if (m_selectedBackgroundView) {
        m_selectedBackgroundView->setHidden(!(m_selected || m_highlighted));
    }
}

std::shared_ptr<UICollectionViewLayoutAttributes> UICollectionViewCell::preferredLayoutAttributesFitting(
    const std::shared_ptr<UICollectionViewLayoutAttributes>& attributes) {
    auto fitted = attributes->copy();
    const Size fit = m_contentView->systemLayoutSizeFitting(
        attributes->frame.size, LayoutPriority::fittingSizeLevel, LayoutPriority::fittingSizeLevel);
    // Each axis falls back on its own: an estimate of 100 x 50 with a fit of 0 x 30 gives 100 x
    // 30. The attributes passed in stay unchanged, since the result is a copy.
    fitted->frame.size = {fit.width > 0 ? fit.width : attributes->frame.width(),
                          fit.height > 0 ? fit.height : attributes->frame.height()};
    return fitted;
}

void UICollectionViewCell::layoutSubviews() {
    attachContentView();
    const Rect b({}, bounds().size);
    layout::place(*m_contentView, b);
    if (m_backgroundView) {
        m_backgroundView->setFrame(b);
    }
    if (m_selectedBackgroundView) {
        m_selectedBackgroundView->setFrame(b);
    }
    UIView::layoutSubviews();
}

}  // namespace pf
