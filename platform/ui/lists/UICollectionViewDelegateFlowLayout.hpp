// The flow layout's questions to the collection view's delegate, per item or section; none
// means "not implemented", so the layout's own property applies. A delegate of this class
// set on the collection view is asked by its flow layout. Held weakly. Main thread.
#pragma once

#include <optional>

#include "platform/geom/Geometry.hpp"
#include "platform/ui/lists/UICollectionViewDelegate.hpp"

namespace pf {

class UICollectionViewLayout;

class UICollectionViewDelegateFlowLayout : public UICollectionViewDelegate {
public:
    virtual std::optional<Size> sizeForItemAt(UICollectionView&, UICollectionViewLayout&, const IndexPath&) {
        return std::nullopt;
    }
    virtual std::optional<EdgeInsets> insetForSectionAt(UICollectionView&, UICollectionViewLayout&, long) {
        return std::nullopt;
    }
    virtual std::optional<CGFloat> minimumLineSpacingForSectionAt(UICollectionView&, UICollectionViewLayout&,
                                                                  long) {
        return std::nullopt;
    }
    virtual std::optional<CGFloat> minimumInteritemSpacingForSectionAt(UICollectionView&,
                                                                       UICollectionViewLayout&, long) {
        return std::nullopt;
    }
    virtual std::optional<Size> referenceSizeForHeaderInSection(UICollectionView&, UICollectionViewLayout&,
                                                                long) {
        return std::nullopt;
    }
    virtual std::optional<Size> referenceSizeForFooterInSection(UICollectionView&, UICollectionViewLayout&,
                                                                long) {
        return std::nullopt;
    }
};

}  // namespace pf
