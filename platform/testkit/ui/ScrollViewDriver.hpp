// Scrolling for tests: the user drags a scroll view's content and lets go.
#pragma once

#include "platform/ui/core/UIScrollView.hpp"

namespace pf::test {

// The finger moves by `translation` (points; up is negative y, which scrolls the content
// down) in `steps` moves and lifts with `velocity` (points per millisecond, in the direction
// the offset grows). Runs the whole drag and any deceleration before returning.
void dragContent(UIScrollView& scrollView, Point translation, Point velocity = {}, int steps = 1);

}  // namespace pf::test
