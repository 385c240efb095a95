// Where a layout puts one element of a collection view: a cell (no kind) or a supplementary
// view of a kind (section header or footer), with its frame and look. Layouts hand out copies
// that their callers may change. Owned through std::shared_ptr; main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/geom/Geometry.hpp"
#include "platform/ui/lists/ListTypes.hpp"

namespace pf {

class UICollectionViewLayoutAttributes {
public:
    static std::shared_ptr<UICollectionViewLayoutAttributes> forCell(const IndexPath& indexPath);
    static std::shared_ptr<UICollectionViewLayoutAttributes> forSupplementaryView(std::string kind,
                                                                                  const IndexPath& indexPath);
    virtual ~UICollectionViewLayoutAttributes() = default;

    // A copy that may be changed without touching this one.
    virtual std::shared_ptr<UICollectionViewLayoutAttributes> copy() const;

    Rect frame;
    IndexPath indexPath;
    // None for cells.
    std::optional<std::string> representedElementKind;
    UICollectionElementCategory representedElementCategory = UICollectionElementCategory::cell;
    CGFloat alpha = 1;
    bool isHidden = false;
    long zIndex = 0;
    AffineTransform transform;

    Size size() const { return frame.size; }
    Point center() const { return frame.mid(); }
};

}  // namespace pf
