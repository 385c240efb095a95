// The line-based layout: items flow in greedy, left-packed lines (columns when scrolling
// horizontally) across the collection view's bounds less its content inset, inside the
// section insets, each line as tall as its tallest item with the
// items centred across it; a section's header comes before its items and its footer after.
// Sizes and spacings come from the delegate (UICollectionViewDelegateFlowLayout) when it
// answers, else from the properties. With an estimated item size the cells size themselves
// (preferredLayoutAttributesFitting): a cell on screen is measured at every preparation, an
// item without a cell keeps the size its cell last had, else the estimate, until the data is
// reloaded.
//
// With pinning on, a section's header stays at the top (leading) edge of the visible bounds
// (inside the content inset) while any of its section is on screen, pushed away by the
// section's end; a pinned footer likewise keeps to the bottom (trailing) edge. A scroll then
// needs a new layout (shouldInvalidateLayout).
//
// layoutAttributesForElements(in:) is the overridable answer; a subclass usually calls this
// class's answer and moves frames. Tests of such subclasses may inject the base answer.
// Owned by its collection view; main thread.
#pragma once

#include <functional>
#include <map>

#include "platform/ui/lists/UICollectionViewLayout.hpp"

namespace pf {

class UICollectionViewDelegateFlowLayout;

class UICollectionViewFlowLayout : public UICollectionViewLayout {
public:
    Size itemSize{50, 50};
    Size estimatedItemSize;
    CGFloat minimumLineSpacing = 10;
    CGFloat minimumInteritemSpacing = 10;
    UICollectionViewScrollDirection scrollDirection = UICollectionViewScrollDirection::vertical;
    Size headerReferenceSize;
    Size footerReferenceSize;
    EdgeInsets sectionInset;
    bool sectionHeadersPinToVisibleBounds = false;
    bool sectionFootersPinToVisibleBounds = false;

    // When set, this class's layoutAttributesForElements answers with copies of what it gives.
    std::function<AttributesList(const Rect&)> injectedBaseAnswer;

    void prepare() override;
    Size collectionViewContentSize() const override { return m_contentSize; }
    AttributesList layoutAttributesForElements(const Rect& rect) const override;
    std::shared_ptr<UICollectionViewLayoutAttributes> layoutAttributesForItem(
        const IndexPath& indexPath) const override;
    std::shared_ptr<UICollectionViewLayoutAttributes> layoutAttributesForSupplementaryView(
        const std::string& kind, const IndexPath& indexPath) const override;
    bool shouldInvalidateLayout(const Rect& newBounds) const override;

private:
    void dataDidReload() override { m_fittedSizes.clear(); }

    // A section's extent along the scrolling direction.
    struct SectionSpan {
        CGFloat start = 0;        // the header's leading edge
        CGFloat headerEnd = 0;    // the header's trailing edge
        CGFloat footerStart = 0;  // the footer's leading edge
    };
    // A copy of a supplementary view's attributes, moved where pinning keeps it.
    std::shared_ptr<UICollectionViewLayoutAttributes> placed(
        const std::string& kind, const std::shared_ptr<UICollectionViewLayoutAttributes>& attributes) const;

    std::shared_ptr<UICollectionViewDelegateFlowLayout> flowDelegate() const;

    Size m_contentSize;
    std::map<IndexPath, std::shared_ptr<UICollectionViewLayoutAttributes>> m_items;
    std::map<std::pair<std::string, IndexPath>, std::shared_ptr<UICollectionViewLayoutAttributes>>
        m_supplements;
    std::map<long, SectionSpan> m_spans;
    // The sizes self-sizing cells last asked for.
    std::map<IndexPath, Size> m_fittedSizes;
};

}  // namespace pf
