// What a gesture recogniser asks its delegate. Optional methods answer std::nullopt when the
// delegate does not implement them.
#pragma once

#include <optional>

#include "platform/geom/Geometry.hpp"

namespace pf {

class UIGestureRecognizer;
class UIScrollView;

class UIGestureRecognizerDelegate {
public:
    virtual ~UIGestureRecognizerDelegate() = default;
    // Asked when the recogniser is about to begin (pan) or recognise (tap); false fails it.
    virtual std::optional<bool> gestureRecognizerShouldBegin(UIGestureRecognizer&) { return std::nullopt; }
    // Asked when `scrollView`, under the finger, is about to take over a drag that the
    // recogniser follows too (the finger has moved `translation`, in window points, since it
    // landed): true keeps the drag for the recogniser and the scroll view stays still, as a
    // scroll view's own pan does when it must wait for this recogniser to fail.
    virtual std::optional<bool> gestureRecognizerShouldPrecedeScrollView(UIGestureRecognizer&, UIScrollView&,
                                                                         Point /*translation*/) {
        return std::nullopt;
    }
};

}  // namespace pf
