// What a collection view asks of its data source: the counts, each item's cell and the
// supplementary views (section headers and footers). Held weakly. Main thread.
#pragma once

#include <memory>
#include <string>

#include "platform/geom/Geometry.hpp"

namespace pf {

class UICollectionView;
class UICollectionViewCell;
class UICollectionReusableView;

class UICollectionViewDataSource {
public:
    virtual ~UICollectionViewDataSource() = default;
    virtual long numberOfSections(UICollectionView&) { return 1; }
    virtual long numberOfItemsInSection(UICollectionView& collectionView, long section) = 0;
    virtual std::shared_ptr<UICollectionViewCell> cellForItemAt(UICollectionView& collectionView,
                                                                const IndexPath& indexPath) = 0;
    // Asked for each header or footer the layout places; none leaves the place empty.
    virtual std::shared_ptr<UICollectionReusableView> viewForSupplementaryElementOfKind(UICollectionView&,
                                                                                        const std::string&,
                                                                                        const IndexPath&) {
        return nullptr;
    }
};

}  // namespace pf
