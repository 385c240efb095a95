#include "platform/ui/core/AnimationCurve.hpp"

#include <algorithm>
#include <cmath>

#include "platform/geom/UIEnums.hpp"

namespace pf {

namespace {

// One coordinate of the cubic from 0 to 1 with control values p1 and p2, at parameter t.
double bezier(double p1, double p2, double t) {
    const double u = 1 - t;
    return 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t;
}

double bezierSlope(double p1, double p2, double t) {
    const double u = 1 - t;
    return 3 * u * u * p1 + 6 * u * t * (p2 - p1) + 3 * t * t * (1 - p2);
}

// The spring's envelope falls to a thousandth of the distance by the end of the duration.
constexpr double kSettledEnvelope = 6.9;  // ln 1000
constexpr double kMinimumDamping = 0.01;

}  // namespace

AnimationCurve AnimationCurve::cubic(double x1, double y1, double x2, double y2) {
    AnimationCurve curve;
    curve.m_x1 = std::clamp(x1, 0.0, 1.0);
    curve.m_y1 = y1;
    curve.m_x2 = std::clamp(x2, 0.0, 1.0);
    curve.m_y2 = y2;
    return curve;
}

AnimationCurve AnimationCurve::spring(double dampingRatio, double initialVelocity, double duration) {
    AnimationCurve curve;
    curve.m_kind = Kind::spring;
    curve.m_damping = std::isfinite(dampingRatio) ? std::clamp(dampingRatio, kMinimumDamping, 1.0) : 1.0;
    curve.m_velocity = std::isfinite(initialVelocity) ? initialVelocity : 0;
    curve.m_duration = std::isfinite(duration) ? std::max(duration, 0.0) : 0;
    return curve;
}

AnimationCurve AnimationCurve::forViewOptions(std::uint64_t options) {
    const std::uint64_t curveBits = options & rawValue(UIViewAnimationOptions::curveLinear);
    if (curveBits == rawValue(UIViewAnimationOptions::curveEaseIn)) {
        return easeIn();
    }
    if (curveBits == rawValue(UIViewAnimationOptions::curveEaseOut)) {
        return easeOut();
    }
    if (curveBits == rawValue(UIViewAnimationOptions::curveLinear)) {
        return linear();
    }
    return easeInEaseOut();
}

double AnimationCurve::operator()(double progress) const {
    const double x = std::isfinite(progress) ? std::clamp(progress, 0.0, 1.0) : 0;
    if (x <= 0 || x >= 1) {
        return x;
    }
    if (m_kind == Kind::spring) {
        if (m_duration <= 0) {
            return 1;
        }
        // A damped oscillator released at distance 1 from its rest point with the given speed
        // towards it, fast enough to settle by the end of the duration.
        const double zeta = m_damping;
        const double omega = kSettledEnvelope / (zeta * m_duration);
        const double t = x * m_duration;
        if (zeta >= 1) {
            return 1 - std::exp(-omega * t) * (1 + (omega - m_velocity) * t);
        }
        const double omegaD = omega * std::sqrt(1 - zeta * zeta);
        const double envelope = std::exp(-zeta * omega * t);
        return 1 - envelope *
                       (std::cos(omegaD * t) + (zeta * omega - m_velocity) / omegaD * std::sin(omegaD * t));
    }
    // Find the parameter whose x is `x` (Newton steps, then halving when they stray), and
    // return its y.
    double t = x;
    for (int i = 0; i < 8; ++i) {
        const double error = bezier(m_x1, m_x2, t) - x;
        const double slope = bezierSlope(m_x1, m_x2, t);
        if (std::abs(error) < 1e-9) {
            return bezier(m_y1, m_y2, t);
        }
        if (std::abs(slope) < 1e-9) {
            break;
        }
        t -= error / slope;
        if (t < 0 || t > 1) {
            break;
        }
    }
    double lo = 0, hi = 1;
    t = x;
    for (int i = 0; i < 60; ++i) {
        const double value = bezier(m_x1, m_x2, t);
        if (std::abs(value - x) < 1e-9) {
            break;
        }
        (value < x ? lo : hi) = t;
        t = (lo + hi) / 2;
    }
    return bezier(m_y1, m_y2, t);
}

}  // namespace pf
