/*
 * Replaces the nib's flow layout at wake-up and afterwards compares the view's size with its
 * content at each layout pass, asking for a new measurement when they differ.
 */
#include "NKExtensions/widgets/NKCollectionView.hpp"

#include "NKExtensions/widgets/NKCenterAlignedCollectionViewFlowLayout.hpp"
#include "platform/runtime/Error.hpp"

void NKCollectionView::awakeFromNib() {
    pf::UICollectionView::awakeFromNib();
    auto flow = flowLayout();
    if (!flow) {
        pf::fatal("NKCollectionView: the layout of the interface file is not a flow layout");
    }
    setCollectionViewLayout(std::make_shared<NKCenterAlignedCollectionViewFlowLayout>(*flow, isCentered));
    // Fetched again because the sizes must go on the installed layout, not on the nib's one still
    // held in `flow`.
    if (auto installed = flowLayout()) {
        if (adjustCellSizeAutomatically) {
            installed->estimatedItemSize = pf::Size{200, 20};
        } else {
            installed->itemSize = pf::Size{120, 34};
        }
    }
}

void NKCollectionView::layoutSubviews() {
    pf::UICollectionView::layoutSubviews();
    if (!adjustHeight) {
        return;
    }
    // With bounds and content both 320 × 90 nothing is invalidated, so the passes settle once
    // constraints have applied the content size.
    if (bounds().size != intrinsicContentSize()) {
        invalidateIntrinsicContentSize();
    }
}

pf::Size NKCollectionView::intrinsicContentSize() const {
    if (adjustHeight) {
        return contentSize();
    }
    return pf::UICollectionView::intrinsicContentSize();
}
