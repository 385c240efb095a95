// Delivers one finger's touch sequence to a view tree, as the platform's event system does:
// the view under the first point (hitTest) is the touched view; the gesture recognisers of
// that view and its ancestors see the touch first; the touched view gets the touch callbacks
// unless a recogniser that cancels touches in its view begins or recognises, in which case
// it gets touchesCancelled. Used by the test drivers. Main thread; no state.
#pragma once

#include <memory>
#include <vector>

#include "platform/geom/Geometry.hpp"

namespace pf {

class UIView;

class TouchDelivery {
public:
    enum class End { ended, cancelled };

    // `points` are in the coordinates of `root` (the top of the tree); the first is where the
    // finger lands, the last where it lifts. Touch times start at the main loop's now and
    // advance by `step` seconds per point. Returns the touched view, or none when no view is
    // under the first point (nothing is delivered then).
    static std::shared_ptr<UIView> deliver(const std::shared_ptr<UIView>& root,
                                           const std::vector<Point>& points, End end,
                                           double step = 1.0 / 60.0);
};

}  // namespace pf
