// What layers show on screen at one moment: their model values, moved by the animations that
// run at that moment. The renderer reads it; nothing here changes a model value.
//
// View animations are recorded with their model values final at once (AnimationRecorder).
// While one runs, a property it changed shows model + (from − to)·(1 − f), where f is the eased
// fraction of the animation at that moment on its curve (0 during its delay, overshooting with
// an underdamped spring). Overlapping animations of one property so add up, and the property
// lands on its model value when the last of them ends; a property set again without animation
// moves at once by the difference. Colours, which do not add, show the colour between from and
// to. A frame change moves the centre and the size; bounds, centre, transform, alpha and the
// background colour move themselves.
//
// A layer's own property animations (opacity, position, bounds, transform, backgroundColor and
// a shape layer's path) show from → to on their timing function between their begin time and
// end; before it, the from value when they fill backwards; after it, the to value when they fill
// forwards and are kept on completion; else the model value. A missing from or to value is the
// model value.
//
// A snapshot reads the recorder once, at its time: make one per picture. Main thread.
#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/geom/Geometry.hpp"
#include "platform/gfx/UIBezierPath.hpp"
#include "platform/gfx/UIColor.hpp"
#include "platform/ui/core/AnimatableValue.hpp"
#include "platform/ui/core/AnimationCurve.hpp"

namespace pf {

class AnimationRecorder;
class CALayer;

// The drawn values of one layer.
struct LayerPresentation {
    Point position;
    Rect bounds;
    AffineTransform transform;
    // A view's alpha, kept exact, or the layer's opacity.
    double opacity = 1;
    std::optional<UIColor> backgroundColor;
    // A shape layer's path.
    std::optional<UIBezierPath> path;
};

class PresentationSnapshot {
public:
    // The running animations of the current recorder, at the main loop's time.
    PresentationSnapshot();
    PresentationSnapshot(const AnimationRecorder& recorder, double time);

    double time() const { return m_time; }
    // True when a view animation moves something (or waits out its delay) at this time.
    bool hasRunningAnimations() const { return !m_changes.empty(); }

    LayerPresentation present(const CALayer& layer) const;

private:
    struct Change {
        std::string property;
        AnimatableValue from;
        AnimatableValue to;
        double fraction;  // eased, at the snapshot's time
    };
    void applyViewChange(LayerPresentation& shown, const Change& change) const;

    double m_time = 0;
    std::unordered_map<const void*, std::vector<Change>> m_changes;
};

// `from` + (`to` − `from`)·`fraction` for values that interpolate (numbers, points, sizes,
// rectangles, insets, transforms component by component, colours channel by channel, paths
// of the same shape point by point); other pairs show `from` before the middle and `to` after.
AnimatableValue interpolate(const AnimatableValue& from, const AnimatableValue& to, double fraction);

}  // namespace pf
