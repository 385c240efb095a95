// The timing curves animations move on: a fraction of the duration in, the fraction of the way
// from the start value to the end value out.
//
// A cubic Bézier curve from (0, 0) to (1, 1) with two control points gives the platform's named
// curves (linear, ease in, ease out, ease in-out); a spring with a damping ratio and an initial
// velocity settles on 1 by the end of its duration, overshooting on the way when it is damped
// below 1. Plain values; any thread.
#pragma once

#include <cstdint>

namespace pf {

class AnimationCurve {
public:
    // The straight line.
    AnimationCurve() = default;
    static AnimationCurve cubic(double x1, double y1, double x2, double y2);
    // `dampingRatio` at or above 1 settles without overshooting; the velocity is in whole
    // distances per second, as a view's spring animation takes it.
    static AnimationCurve spring(double dampingRatio, double initialVelocity, double duration);

    static AnimationCurve linear() { return {}; }
    static AnimationCurve easeIn() { return cubic(0.42, 0, 1, 1); }
    static AnimationCurve easeOut() { return cubic(0, 0, 0.58, 1); }
    static AnimationCurve easeInEaseOut() { return cubic(0.42, 0, 0.58, 1); }

    // The curve a view animation's options choose (ease in-out unless they say otherwise).
    static AnimationCurve forViewOptions(std::uint64_t options);

    // The eased fraction at `progress` (clamped to [0, 1]); 0 at 0 and 1 at 1.
    double operator()(double progress) const;

private:
    enum class Kind { cubic, spring };
    Kind m_kind = Kind::cubic;
    // Control points of the cubic; damping, velocity and duration of the spring.
    double m_x1 = 0, m_y1 = 0, m_x2 = 1, m_y2 = 1;
    double m_damping = 1, m_velocity = 0, m_duration = 0;
};

}  // namespace pf
