/*
 * Lets the base flow layout compute the lines, then moves the resulting frames sideways in place.
 * Elements are handed to alignFlowRows as pointers to their frames, so its changes show up in the
 * attributes that are returned. It sees just the elements the base layout reported for the queried
 * rectangle.
 */
#include "NKExtensions/widgets/NKCenterAlignedCollectionViewFlowLayout.hpp"

#include <optional>
#include <vector>

#include "NKExtensions/widgets/NKFlowRowAlignment.hpp"
#include "platform/ui/lists/UICollectionView.hpp"

NKCenterAlignedCollectionViewFlowLayout::NKCenterAlignedCollectionViewFlowLayout(
    const pf::UICollectionViewFlowLayout& from, bool centred) {
    // The settings are copied once; later changes to the source layout do not reach this one.
    interItemSpacing = from.minimumInteritemSpacing;
    itemSize = from.itemSize;
    minimumLineSpacing = from.minimumLineSpacing;
    minimumInteritemSpacing = from.minimumInteritemSpacing;
    estimatedItemSize = from.estimatedItemSize;
    scrollDirection = from.scrollDirection;
    headerReferenceSize = from.headerReferenceSize;
    footerReferenceSize = from.footerReferenceSize;
    sectionInset = from.sectionInset;
    sectionHeadersPinToVisibleBounds = from.sectionHeadersPinToVisibleBounds;
    isCentered = centred;
}

NKCenterAlignedCollectionViewFlowLayout::AttributesList
NKCenterAlignedCollectionViewFlowLayout::layoutAttributesForElements(const pf::Rect& rect) const {
    auto attributes = pf::UICollectionViewFlowLayout::layoutAttributesForElements(rect);
    std::vector<nk::NKFlowRowElement> elements;
    elements.reserve(attributes.size());
    for (const auto& element : attributes) {
        // The pointer leads into the attributes object, not into this vector, so attributes must
        // stay alive and unchanged as a list until alignFlowRows has finished.
        elements.push_back(
            {&element->frame, element->representedElementKind == pf::UICollectionElementKindSectionHeader});
    }
    std::optional<pf::CGFloat> width;
    if (auto view = collectionView()) {
        width = view->frame().size.width;
    }
    nk::alignFlowRows(elements, sectionInset.left, interItemSpacing, isCentered, width);
    return attributes;
}
