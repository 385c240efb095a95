/*
 * Keeps a layout valid across scrolls, since sizes alone are compared, and asks the collection
 * view, while it lives, for a layout pass after invalidation.
 */
#include "platform/ui/lists/UICollectionViewLayout.hpp"

#include "platform/ui/lists/UICollectionView.hpp"

namespace pf {

bool UICollectionViewLayout::shouldInvalidateLayout(const Rect& newBounds) const {
    return !(m_preparedBounds.size == newBounds.size);
}

void UICollectionViewLayout::invalidateLayout() {
    ++m_invalidateCount;
    m_invalid = true;
    if (auto view = collectionView()) {
        view->setNeedsLayout();
    }
}

}  // namespace pf
