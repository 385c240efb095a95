// What a collection view tells and asks its delegate: display, highlight and selection. It is
// also the collection's scroll-view delegate. Optional questions answer none when not
// implemented. Held weakly. Main thread.
#pragma once

#include <optional>

#include "platform/geom/Geometry.hpp"
#include "platform/ui/core/UIScrollViewDelegate.hpp"

namespace pf {

class UICollectionView;
class UICollectionViewCell;
class UICollectionReusableView;

class UICollectionViewDelegate : public UIScrollViewDelegate {
public:
    virtual void willDisplay(UICollectionView&, UICollectionViewCell&, const IndexPath&) {}
    virtual void didEndDisplaying(UICollectionView&, UICollectionViewCell&, const IndexPath&) {}
    virtual void willDisplaySupplementaryView(UICollectionView&, UICollectionReusableView&,
                                              const std::string&, const IndexPath&) {}
    virtual std::optional<bool> shouldHighlightItemAt(UICollectionView&, const IndexPath&) {
        return std::nullopt;
    }
    virtual void didHighlightItemAt(UICollectionView&, const IndexPath&) {}
    virtual void didUnhighlightItemAt(UICollectionView&, const IndexPath&) {}
    virtual std::optional<bool> shouldSelectItemAt(UICollectionView&, const IndexPath&) {
        return std::nullopt;
    }
    virtual void didSelectItemAt(UICollectionView&, const IndexPath&) {}
    virtual void didDeselectItemAt(UICollectionView&, const IndexPath&) {}
};

}  // namespace pf
