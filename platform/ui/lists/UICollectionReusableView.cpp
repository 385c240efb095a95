/*
 * Gives reusable views their default behaviour for subclasses to override: reuse is just counted,
 * the layout's attributes are accepted as they stand, and applying them adds nothing.
 */
#include "platform/ui/lists/UICollectionReusableView.hpp"

namespace pf {

UICollectionReusableView::UICollectionReusableView(const Rect& frame) : UIView(frame) {}

UICollectionReusableView::~UICollectionReusableView() = default;

void UICollectionReusableView::prepareForReuse() {
    ++m_prepareForReuseCount;
}

std::shared_ptr<UICollectionViewLayoutAttributes> UICollectionReusableView::preferredLayoutAttributesFitting(
    const std::shared_ptr<UICollectionViewLayoutAttributes>& attributes) {
    return attributes;
}

void UICollectionReusableView::apply(const UICollectionViewLayoutAttributes&) {}

}  // namespace pf
