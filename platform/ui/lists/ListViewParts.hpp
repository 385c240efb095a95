// Helpers shared by the list views and their cells for the views they hold: a content view
// kept above the background views, and a background view swapped in at the back. Main thread.
#pragma once

#include <memory>

#include "platform/ui/core/UITouch.hpp"
#include "platform/ui/core/UIView.hpp"

namespace pf::listparts {

// Puts `content` into `owner` just above `background` and `selectedBackground` (either may be
// none), unless it is already in a view. A view not yet held by a shared pointer cannot take
// subviews: false then, and nothing changes; true once `content` is in place.
bool attachContentView(UIView& owner, const std::shared_ptr<UIView>& content,
                       const std::shared_ptr<UIView>& background,
                       const std::shared_ptr<UIView>& selectedBackground);

// Takes the view in `slot` out of its superview and puts `view` in its place, at the back of
// `owner` with the frame `frame`; none leaves the slot empty.
void replaceBackgroundView(UIView& owner, std::shared_ptr<UIView>& slot, std::shared_ptr<UIView> view,
                           const Rect& frame);

// The cell of `list` that a touch ending in the list tapped: the cell holding the touched view,
// when the finger lifts inside it. None otherwise.
template <typename Cell>
std::shared_ptr<Cell> tappedCell(const UIView& list, const TouchSet& touches) {
    if (touches.empty()) {
        return nullptr;
    }
    const auto& touch = *touches.front();
    for (auto v = touch.view(); v && v.get() != &list; v = v->superview()) {
        if (auto cell = std::dynamic_pointer_cast<Cell>(v)) {
            if (!cell->isDescendant(&list)) {
                return nullptr;
            }
            return cell->pointInside(touch.location(cell.get())) ? cell : nullptr;
        }
    }
    return nullptr;
}

}  // namespace pf::listparts
