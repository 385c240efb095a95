// A collection view that reports its content size as its intrinsic size (`adjustHeight`), so
// that constraints size it to its items, and that, when it wakes from an interface file,
// installs a centring flow layout made from the file's flow layout with `isCentered`, with
// self-sizing cells (estimated 200 × 20) or a fixed item size (120 × 34) as
// `adjustCellSizeAutomatically` says. `isCentered` and `adjustCellSizeAutomatically` are read
// only then; a view made in code keeps its layout. An interface file whose layout is not a
// flow layout is a programming error. Main thread.
#pragma once

#include <memory>

#include "platform/ui/lists/UICollectionView.hpp"

class NKCollectionView : public pf::UICollectionView {
public:
    using pf::UICollectionView::UICollectionView;

    bool adjustHeight = true;
    bool isCentered = true;
    bool adjustCellSizeAutomatically = true;

    void awakeFromNib() override;
    void layoutSubviews() override;
    pf::Size intrinsicContentSize() const override;
};
