// Touches for tests: a finger lands, moves and lifts over a view, through the same delivery
// the event system uses (hit testing, gesture recognisers, touch callbacks). Points are in
// the given view's coordinates; the view under the first point receives the touches, which
// may be another view in front. Main thread.
#pragma once

#include <memory>
#include <vector>

#include "platform/geom/Geometry.hpp"
#include "platform/ui/core/TouchDelivery.hpp"
#include "platform/ui/core/UIView.hpp"

namespace pf::test {

enum class TouchEnd { ended, cancelled };

// The whole sequence: down at points[0], moves through the rest, up (or cancelled) at the
// last. Returns the touched view (none when nothing is under the first point).
std::shared_ptr<UIView> simulateTouch(const std::shared_ptr<UIView>& view, const std::vector<Point>& points,
                                      TouchEnd end = TouchEnd::ended);
// A tap at `point` (view coordinates), or at the centre of the view's bounds.
std::shared_ptr<UIView> tap(const std::shared_ptr<UIView>& view, Point point);
std::shared_ptr<UIView> tap(const std::shared_ptr<UIView>& view);
// Two taps at the centre, in quick succession.
void doubleTap(const std::shared_ptr<UIView>& view);
// A drag from `from` by `translation` in `steps` moves (view coordinates).
std::shared_ptr<UIView> drag(const std::shared_ptr<UIView>& view, Point from, Point translation,
                             int steps = 5);

}  // namespace pf::test
