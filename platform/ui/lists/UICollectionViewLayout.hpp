// The base of collection-view layouts: it answers where each element goes and how large the
// content is. A subclass overrides prepare, the content size and the attribute queries.
// invalidateLayout marks the layout for preparing again on the collection view's next layout
// (counted for tests). The layout knows its collection view weakly; the collection view owns
// its layout. Main thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/lists/UICollectionViewLayoutAttributes.hpp"

namespace pf {

class UICollectionView;

class UICollectionViewLayout : public std::enable_shared_from_this<UICollectionViewLayout> {
public:
    using AttributesList = std::vector<std::shared_ptr<UICollectionViewLayoutAttributes>>;

    virtual ~UICollectionViewLayout() = default;

    std::shared_ptr<UICollectionView> collectionView() const { return m_collectionView.lock(); }

    virtual void prepare() {}
    virtual Size collectionViewContentSize() const { return {}; }
    virtual AttributesList layoutAttributesForElements(const Rect&) const { return {}; }
    virtual std::shared_ptr<UICollectionViewLayoutAttributes> layoutAttributesForItem(
        const IndexPath&) const {
        return nullptr;
    }
    virtual std::shared_ptr<UICollectionViewLayoutAttributes> layoutAttributesForSupplementaryView(
        const std::string&, const IndexPath&) const {
        return nullptr;
    }
    // True when the collection view's bounds changing from those the layout was prepared for
    // to `newBounds` needs a new layout; a change of size always gets one, so the base answers
    // false for a scroll.
    virtual bool shouldInvalidateLayout(const Rect& newBounds) const;

    virtual void invalidateLayout();
    int invalidateLayoutCount() const { return m_invalidateCount; }
    bool isInvalid() const { return m_invalid; }

protected:
    // The collection view's bounds when the layout was last prepared.
    const Rect& preparedBounds() const { return m_preparedBounds; }

private:
    friend class UICollectionView;
    // The collection view reloads its data: what the layout learnt from cells no longer holds.
    virtual void dataDidReload() {}

    std::weak_ptr<UICollectionView> m_collectionView;
    Rect m_preparedBounds;
    int m_invalidateCount = 0;
    bool m_invalid = true;
};

}  // namespace pf
