/*
 * Computes the frames of a line-based layout once in prepare() and answers queries from the stored
 * result. prepare() walks the sections with one running position along the scrolling direction,
 * filling the item, supplementary and span maps and the content size. Queries return copies, so
 * callers may move frames without touching the stored ones. Pinning is not stored: placed() works
 * it out per query from the current bounds and the section's span, which is why a scroll with
 * pinning on asks for a new layout.
 */
#include "platform/ui/lists/UICollectionViewFlowLayout.hpp"

#include <algorithm>

#include "platform/ui/lists/UICollectionView.hpp"
#include "platform/ui/lists/UICollectionViewCell.hpp"
#include "platform/ui/lists/UICollectionViewDelegateFlowLayout.hpp"

namespace pf {

// Null when there is no collection view or its delegate is of another class; prepare() then uses
// the layout's own properties throughout.
std::shared_ptr<UICollectionViewDelegateFlowLayout> UICollectionViewFlowLayout::flowDelegate() const {
    auto view = collectionView();
    return view ? std::dynamic_pointer_cast<UICollectionViewDelegateFlowLayout>(view->delegate()) : nullptr;
}

void UICollectionViewFlowLayout::prepare() {
    // m_fittedSizes is deliberately not cleared here: it has to outlive a preparation so that
    // items without a cell keep their measured size. dataDidReload() empties it.
    m_items.clear();
    m_supplements.clear();
    m_spans.clear();
    m_contentSize = {};
    auto view = collectionView();
    if (!view) {
        return;
    }
    auto d = flowDelegate();
    const bool vertical = scrollDirection == UICollectionViewScrollDirection::vertical;
    // "cross" runs along a line, "main" along the scrolling direction.
    auto cross = [vertical](Size s) { return vertical ? s.width : s.height; };
    auto main = [vertical](Size s) { return vertical ? s.height : s.width; };
    auto rect = [vertical](CGFloat c, CGFloat m, CGFloat cLen, CGFloat mLen) {
        return vertical ? Rect(c, m, cLen, mLen) : Rect(m, c, mLen, cLen);
    };
    // Lines run across the bounds less the content inset on that axis.
    const Size bounds = view->bounds().size;
    const EdgeInsets contentInset = view->adjustedContentInset();
    // Clamped at zero, so insets larger than the bounds cannot give a negative line length.
    const CGFloat crossExtent =
        std::max<CGFloat>(0, cross(bounds) - (vertical ? contentInset.left + contentInset.right
                                                       : contentInset.top + contentInset.bottom));
    CGFloat position = 0;

    const long sections = view->numberOfSections();
    for (long s = 0; s < sections; ++s) {
        const IndexPath first = IndexPath::forItem(0, s);
        auto& span = m_spans[s];
        span.start = position;
        auto supplement = [&](const char* kind, std::optional<Size> asked, Size fallback) {
            const Size ref = asked ? *asked : fallback;
            // A supplementary view with no length along the scrolling direction gets no attributes
            // and takes no space. The cross length of the reference size is ignored, as the view
            // spans the whole line extent.
            if (main(ref) <= 0) {
                return;
            }
            auto attributes = UICollectionViewLayoutAttributes::forSupplementaryView(kind, first);
            attributes->frame = rect(0, position, crossExtent, main(ref));
            attributes->zIndex = 10;
            m_supplements[{kind, first}] = attributes;
            position += main(ref);
        };
        supplement(UICollectionElementKindSectionHeader,
                   d ? d->referenceSizeForHeaderInSection(*view, *this, s) : std::nullopt,
                   headerReferenceSize);
        span.headerEnd = position;

        const EdgeInsets inset =
            d ? d->insetForSectionAt(*view, *this, s).value_or(sectionInset) : sectionInset;
        const CGFloat lineSpacing =
            d ? d->minimumLineSpacingForSectionAt(*view, *this, s).value_or(minimumLineSpacing)
              : minimumLineSpacing;
        const CGFloat itemSpacing =
            d ? d->minimumInteritemSpacingForSectionAt(*view, *this, s).value_or(minimumInteritemSpacing)
              : minimumInteritemSpacing;
        const CGFloat crossStart = vertical ? inset.left : inset.top;
        const CGFloat crossEnd = crossExtent - (vertical ? inset.right : inset.bottom);
        position += vertical ? inset.top : inset.left;

        std::vector<std::shared_ptr<UICollectionViewLayoutAttributes>> line;
        CGFloat lineMain = 0;
        CGFloat at = crossStart;
        auto finishLine = [&] {
            for (auto& item : line) {
                // Centred across the line.
                const CGFloat offset = (lineMain - main(item->frame.size)) / 2;
                if (vertical) {
                    item->frame.origin.y = position + offset;
                } else {
                    item->frame.origin.x = position + offset;
                }
            }
            position += lineMain;
            line.clear();
            lineMain = 0;
            at = crossStart;
        };
        const long items = view->numberOfItems(s);
        for (long i = 0; i < items; ++i) {
            const IndexPath ip = IndexPath::forItem(i, s);
            auto attributes = UICollectionViewLayoutAttributes::forCell(ip);
            std::optional<Size> asked = d ? d->sizeForItemAt(*view, *this, ip) : std::nullopt;
            // The delegate's size wins over both properties, and an item it answers for is never
            // self-sized. A zero estimatedItemSize means self-sizing is off.
            Size size = asked ? *asked : (estimatedItemSize == Size{} ? itemSize : estimatedItemSize);
            attributes->frame = rect(0, 0, cross(size), main(size));
            if (!asked && !(estimatedItemSize == Size{})) {
                // The cell is measured from the estimate each time, not from its last fitted size.
                // The result is remembered for later preparations in which the item has no cell.
                if (auto cell = view->cellForItem(ip)) {
                    attributes = cell->preferredLayoutAttributesFitting(attributes);
                    size = attributes->frame.size;
                    m_fittedSizes[ip] = size;
                } else if (auto fitted = m_fittedSizes.find(ip); fitted != m_fittedSizes.end()) {
                    size = fitted->second;
                }
            }
            // With a line end of 320, items 100 wide and spacing 10, items start at 0, 110 and
            // 220; the third ends at exactly 320 and fits, the fourth would end at 430 and wraps.
            // The small tolerance keeps rounding errors from wrapping an exact fit. An item wider
            // than the line still gets placed, alone, because an empty line never wraps.
            if (!line.empty() && at + cross(size) > crossEnd + 1e-9) {
                finishLine();
                position += lineSpacing;
            }
            attributes->frame = rect(at, 0, cross(size), main(size));
            line.push_back(attributes);
            // The map and the line share the same object, so the position finishLine() sets later
            // reaches the stored attributes too.
            m_items[ip] = attributes;
            at += cross(size) + itemSpacing;
            lineMain = std::max(lineMain, main(size));
        }
        if (!line.empty()) {
            finishLine();
        }
        position += vertical ? inset.bottom : inset.right;
        // Taken after the trailing inset, so a pinned header may travel over that inset before the
        // section's end pushes it away.
        span.footerStart = position;
        supplement(UICollectionElementKindSectionFooter,
                   d ? d->referenceSizeForFooterInSection(*view, *this, s) : std::nullopt,
                   footerReferenceSize);
    }
    m_contentSize = vertical ? Size{crossExtent, position} : Size{position, crossExtent};
}

UICollectionViewLayout::AttributesList UICollectionViewFlowLayout::layoutAttributesForElements(
    const Rect& rect) const {
    AttributesList out;
    if (injectedBaseAnswer) {
        for (const auto& attributes : injectedBaseAnswer(rect)) {
            out.push_back(attributes->copy());
        }
        return out;
    }
    auto meets = [&rect](const Rect& frame) {
        // An empty frame is tested by its origin, so that a zero-sized item inside the rect is
        // still reported.
        return frame.intersects(rect) || (frame.isEmpty() && rect.contains(frame.origin));
    };
    auto supplements = [&](const char* kind) {
        for (const auto& [key, attributes] : m_supplements) {
            if (key.first != kind) {
                continue;
            }
            // Pinning is applied before the test, since a pinned header can be on screen while its
            // stored frame is far outside the rect.
            auto moved = placed(key.first, attributes);
            if (meets(moved->frame)) {
                out.push_back(moved);
            }
        }
    };
    supplements(UICollectionElementKindSectionHeader);
    for (const auto& [ip, attributes] : m_items) {
        if (meets(attributes->frame)) {
            out.push_back(attributes->copy());
        }
    }
    supplements(UICollectionElementKindSectionFooter);
    return out;
}

std::shared_ptr<UICollectionViewLayoutAttributes> UICollectionViewFlowLayout::placed(
    const std::string& kind, const std::shared_ptr<UICollectionViewLayoutAttributes>& attributes) const {
    auto out = attributes->copy();
    const bool header = kind == UICollectionElementKindSectionHeader;
    const bool pin = header ? sectionHeadersPinToVisibleBounds : sectionFootersPinToVisibleBounds;
    auto view = collectionView();
    auto span = m_spans.find(attributes->indexPath.section);
    if (!pin || !view || span == m_spans.end()) {
        return out;
    }
    const bool vertical = scrollDirection == UICollectionViewScrollDirection::vertical;
    const Rect visible = view->bounds();
    const EdgeInsets inset = view->adjustedContentInset();
    const CGFloat visibleStart = vertical ? visible.minY() + inset.top : visible.minX() + inset.left;
    const CGFloat visibleEnd = vertical ? visible.maxY() - inset.bottom : visible.maxX() - inset.right;
    const CGFloat length = vertical ? out->frame.height() : out->frame.width();
    CGFloat at = vertical ? out->frame.minY() : out->frame.minX();
    if (header) {
        // Not before the section's start, not past the end of its items.
        at = std::max(span->second.start,
                      std::min(std::max(visibleStart, at), span->second.footerStart - length));
    } else {
        // Not after its own place, not before the end of the header.
        at = std::min(at, std::max(visibleEnd - length, span->second.headerEnd));
    }
    if (vertical) {
        out->frame.origin.y = at;
    } else {
        out->frame.origin.x = at;
    }
    // Above the 10 given in prepare(), so views subject to pinning order in front of unpinned
    // ones, even when they have not moved.
    out->zIndex = 1024;
    return out;
}

bool UICollectionViewFlowLayout::shouldInvalidateLayout(const Rect& newBounds) const {
    const bool pinning = sectionHeadersPinToVisibleBounds || sectionFootersPinToVisibleBounds;
    // Only the origin is compared here; a change of size is left to the base class.
    if (pinning && !(newBounds.origin == preparedBounds().origin)) {
        return true;
    }
    return UICollectionViewLayout::shouldInvalidateLayout(newBounds);
}

std::shared_ptr<UICollectionViewLayoutAttributes> UICollectionViewFlowLayout::layoutAttributesForItem(
    const IndexPath& indexPath) const {
    auto it = m_items.find(indexPath);
    return it == m_items.end() ? nullptr : it->second->copy();
}

std::shared_ptr<UICollectionViewLayoutAttributes>
UICollectionViewFlowLayout::layoutAttributesForSupplementaryView(const std::string& kind,
                                                                 const IndexPath& indexPath) const {
    auto it = m_supplements.find({kind, indexPath});
    return it == m_supplements.end() ? nullptr : placed(kind, it->second);
}

}  // namespace pf
