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
// background colour move themselves. A layer that backs no view shows its model values: the
// property animations added to layers are descriptions only.
//
// A snapshot reads the recorder once, at its time: make one per picture. Main thread.
#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/geom/Geometry.hpp"
#include "platform/gfx/UIColor.hpp"
#include "platform/ui/core/AnimatableValue.hpp"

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
// rectangles, insets and transforms component by component, colours channel by channel);
// other pairs (paths among them) show `from` before the middle and `to` after.
AnimatableValue interpolate(const AnimatableValue& from, const AnimatableValue& to, double fraction);

}  // namespace pf
