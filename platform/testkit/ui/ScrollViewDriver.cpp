/*
 * Passes the drag unchanged to the scroll view, whose userDrag does the scrolling.
 */
#include "platform/testkit/ui/ScrollViewDriver.hpp"

namespace pf::test {

void dragContent(UIScrollView& scrollView, Point translation, Point velocity, int steps) {
    scrollView.userDrag(translation, velocity, steps);
}

}  // namespace pf::test
