/*
 * Animates a choice cell's scale as it is pressed and released.
 */
#include "Merrow/pickers/OVCollectionViewCell.hpp"

void OVCollectionViewCell::setHighlighted(bool highlighted) {
    // Read before the base call, which stores the new value; repeated calls with the same value
    // start no animation.
    const bool changed = highlighted != isHighlighted();
    pf::UICollectionViewCell::setHighlighted(highlighted);
    if (!changed) {
        return;
    }
    const pf::CGFloat scale = highlighted ? 0.95 : 1.0;
    std::weak_ptr<pf::UIView> weakSelf = std::static_pointer_cast<pf::UIView>(shared_from_this());
    pf::UIView::animate(0.1, [weakSelf, scale] {
        if (auto self = weakSelf.lock()) {
            self->setTransform(pf::AffineTransform::scale(scale, scale));
        }
    });
}
