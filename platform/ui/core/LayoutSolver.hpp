// The small constraint solver behind UIView::layoutSubviews and systemLayoutSizeFitting.
//
// It is no general linear solver: it propagates equalities (highest priority first), then
// fills what is still open with intrinsic sizes (or the size a view's own constrained
// content asks for), then with inequalities taken as equalities, then with the current
// frames. That covers the patterns the framework builds: edges pinned with insets, centring,
// fixed sizes, aspect ratios, chains of siblings, guides, and containers whose size follows
// their content. Violated inequalities are not repaired. Main thread; holds no state.
#pragma once

#include <optional>

#include "platform/geom/Geometry.hpp"

namespace pf {

class UIView;

namespace layout {

struct ContainerExtent {
    std::optional<CGFloat> width;
    std::optional<CGFloat> height;
};

// Places the subviews of `container` that use constraints and that the container does not
// arrange itself. With `contentArea` (scroll views), the container's edges are those of its
// content and its far edges are open; the extent the content reaches is returned.
ContainerExtent layoutSubviews(UIView& container, bool contentArea = false);

// The size `view`'s own constraints and content give it, with the width and/or height fixed
// when given. An axis nothing decides stays empty.
ContainerExtent fittingSize(const UIView& view, std::optional<CGFloat> width, std::optional<CGFloat> height);

// The size a view asks for by itself: its own constant size constraints, else its intrinsic
// size (at `width` when the width is known), else its constrained content's fitting size.
// Empty members when none decides.
ContainerExtent naturalSize(const UIView& view, std::optional<CGFloat> width);

// Gives `view` the frame `frame` by setting its bounds size and centre (not the frame hook),
// touching only what changes.
void place(UIView& view, const Rect& frame);

}  // namespace layout
}  // namespace pf
