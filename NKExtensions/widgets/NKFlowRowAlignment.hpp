// The row arithmetic of the centring flow layout, on the frames a flow layout produced.
//
// Elements are visited in order; section headers are passed over and keep their frames. An
// element opens a new line when its top is at or below the greatest bottom seen so far in
// the pass (the first element always opens one). Pass 1 packs each line from the left inset
// with `interItemSpacing` between neighbours; pass 2, when centring, moves each packed line
// to start at leftInset + (width − 2 × leftInset − lineWidth) / 2, where width is the
// collection view's frame width (no centring without one). Only x changes; running it again
// gives the same frames. Stateless; main thread like the layout.
#pragma once

#include <optional>
#include <vector>

#include "platform/geom/Geometry.hpp"

namespace nk {

struct NKFlowRowElement {
    pf::Rect* frame = nullptr;
    bool isSectionHeader = false;
};

void alignFlowRows(const std::vector<NKFlowRowElement>& elements, pf::CGFloat leftInset,
                   pf::CGFloat interItemSpacing, bool isCentered,
                   std::optional<pf::CGFloat> collectionViewWidth);

}  // namespace nk
