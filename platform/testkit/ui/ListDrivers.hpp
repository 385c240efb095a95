// Lists for tests: the user taps a table row or a collection item, the test sets the viewport
// (the content offset, and the height when given) or drags the content. The drivers go
// through the same entry points as user events, so delegates hear what they would hear.
// Header-only, so that only the tests of the list layers and above link the lists. Main
// thread.
#pragma once

#include <optional>

#include "platform/ui/lists/UICollectionView.hpp"
#include "platform/ui/lists/UITableView.hpp"

namespace pf::test {

// Highlight, selection change and didSelectRowAt, as a tap gives them. False when the row is
// not on screen or the table does not select.
inline bool tapRow(UITableView& table, const IndexPath& indexPath) {
    return table.userTapRow(indexPath);
}

// Highlight on, highlight off, selection, then didSelectItemAt. False when the item does not
// exist or the delegate refuses.
inline bool tapItem(UICollectionView& collection, const IndexPath& indexPath) {
    return collection.userTapItem(indexPath);
}

// The collection view's simulateTap(indexPath): the same as tapItem.
inline bool simulateTap(UICollectionView& collection, const IndexPath& indexPath) {
    return tapItem(collection, indexPath);
}

// Moves the table's viewport to `offsetY` (and gives it `height`), tiling at once.
inline void setViewport(UITableView& table, CGFloat offsetY, std::optional<CGFloat> height = std::nullopt) {
    if (height) {
        Rect frame = table.frame();
        frame.size.height = *height;
        table.setFrame(frame);
    }
    table.setContentOffset({table.contentOffset().x, offsetY});
}

// The user drags the content by `translation` (finger movement; up is negative y) and lets go
// without velocity; a list shows the rows that come into view at every move.
inline void scroll(UIScrollView& view, Point translation, int steps = 1) {
    view.userDrag(translation, {}, steps);
}

}  // namespace pf::test
