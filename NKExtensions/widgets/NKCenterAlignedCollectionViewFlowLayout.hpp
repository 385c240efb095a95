// A flow layout for lines of items of varying width (tags): it keeps the flow layout's lines
// and every element's vertical position and size, packs each line from the left section inset
// with `interItemSpacing` between neighbours and, when `isCentered`, moves each packed line
// to the middle of the collection view (see alignFlowRows). Section headers keep the flow
// layout's frames. Nothing is cached between calls; changing a property takes effect at the
// next query. Without a collection view to measure, lines are only packed. Main thread.
#pragma once

#include <memory>

#include "platform/ui/lists/UICollectionViewFlowLayout.hpp"

class NKCenterAlignedCollectionViewFlowLayout : public pf::UICollectionViewFlowLayout {
public:
    NKCenterAlignedCollectionViewFlowLayout() = default;
    // init(from:isCentered:): takes over the given layout's item size, spacings (the
    // inter-item one also as interItemSpacing), estimated item size, scroll direction, header
    // and footer sizes, section inset and header pinning.
    NKCenterAlignedCollectionViewFlowLayout(const pf::UICollectionViewFlowLayout& from,
                                            bool isCentered = true);

    pf::CGFloat interItemSpacing = 5.0;
    bool isCentered = true;

    AttributesList layoutAttributesForElements(const pf::Rect& rect) const override;
};
