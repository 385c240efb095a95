// Delivers one finger's touch sequence to a view tree, as the platform's event system does:
// the view under the first point (hitTest) is the touched view; the gesture recognisers of
// that view and its ancestors see the touch first; the touched view gets the touch callbacks
// unless a recogniser that cancels touches in its view begins or recognises, in which case
// it gets touchesCancelled. The window's event entry feeds a Sequence step by step as events
// arrive; `deliver` runs a whole sequence at once for the test drivers. Main thread.
#pragma once

#include <memory>
#include <vector>

#include "platform/geom/Geometry.hpp"
#include "platform/ui/core/UITouch.hpp"

namespace pf {

class UIView;
class UIGestureRecognizer;
class UIScrollView;

class TouchDelivery {
public:
    enum class End { ended, cancelled };

    // One finger's sequence under way. Points are in the coordinates of the root it began on.
    class Sequence {
    public:
        // Hit-tests `root` at `point`; none when no view is under it (nothing is delivered).
        static std::unique_ptr<Sequence> begin(const std::shared_ptr<UIView>& root, Point point, double time);
        void move(Point point, double time);
        void end(End end, Point point, double time);
        // Something outside the tree took the touch over (a scroll view's drag): the
        // recognisers and the touched view hear that it was cancelled; nothing more follows.
        void takeOver(double time);
        // Whether one of the live recognisers keeps a drag of `translation` (root points since
        // the finger landed) that `scrollView` would take over: its delegate says so. Once a
        // recogniser has kept the drag, it keeps it to the end of the sequence.
        bool recognizerPrecedes(UIScrollView& scrollView, Point translation);

        const std::shared_ptr<UIView>& view() const { return m_hit; }
        const std::shared_ptr<UITouch>& touch() const { return m_touch; }

    private:
        Sequence() = default;
        bool recognizerTakesOver() const;
        void finish();

        std::shared_ptr<UIView> m_hit;
        std::vector<std::shared_ptr<UIGestureRecognizer>> m_recognizers;
        std::shared_ptr<UITouch> m_touch;
        bool m_viewActive = true;
        bool m_finished = false;
        bool m_kept = false;
    };

    // `points` are in the coordinates of `root` (the top of the tree); the first is where the
    // finger lands, the last where it lifts. Touch times start at the main loop's now and
    // advance by `step` seconds per point. Returns the touched view, or none when no view is
    // under the first point (nothing is delivered then).
    static std::shared_ptr<UIView> deliver(const std::shared_ptr<UIView>& root,
                                           const std::vector<Point>& points, End end,
                                           double step = 1.0 / 60.0);
};

}  // namespace pf
