/*
 * Draws a tag as a bordered box and animates its size with the highlight. Values that stay fixed
 * are set once when the cell leaves its prototype, while colours and title are set again by each
 * setup call, so a reused cell keeps nothing of its former tag.
 */
#include "DORavuZuzodad/suggest/NFBTagCell.hpp"

#include "NKExtensions/core/NKUIDefaultAppearanceManager.hpp"

NFBTagCell::NFBTagCell(const pf::Rect& frame) : pf::UICollectionViewCell(frame) {}

void NFBTagCell::setup(const std::optional<std::string>& title) {
    layer()->setBorderColor(nk::main());
    if (plusLabel) {
        plusLabel->setTextColor(nk::main());
    }
    if (nameLabel) {
        nameLabel->setTextColor(pf::UIColor::darkGray());
        nameLabel->setText(title);
    }
}

void NFBTagCell::awakeFromNib() {
    pf::UICollectionViewCell::awakeFromNib();
    layer()->setBorderWidth(1.0);
    layer()->setMasksToBounds(true);
    setBackgroundColor(pf::UIColor::clear());
}

void NFBTagCell::layoutSubviews() {
    pf::UICollectionViewCell::layoutSubviews();
    // A fixed radius, whatever the cell's height.
    layer()->setCornerRadius(2.0);
}

void NFBTagCell::setHighlighted(bool highlighted) {
    // Must be read before the base call, which overwrites the state that highlightDidChange
    // compares with.
    const bool previous = isHighlighted();
    pf::UICollectionViewCell::setHighlighted(highlighted);
    highlightDidChange(previous);
}

void NFBTagCell::highlightDidChange(bool previous) {
    const bool now = isHighlighted();
    // Setting the same state again starts no second animation.
    if (previous == now) {
        return;
    }
    const pf::CGFloat scale = now ? 0.95 : 1.0;
    pf::UIView::animate(0.1, [this, scale] { setTransform(pf::AffineTransform::scale(scale, scale)); });
}
