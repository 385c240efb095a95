/*
 * Works out what a layer draws at one moment by adding the unfinished part of each running view
 * animation to the layer's model values. The constructor reads the recorder once, turns each
 * running record into one eased fraction and files the record's changes under the object they
 * belong to. present() then copies a layer's model values, looks up the changes of the view that
 * owns it and applies them in the order they were filed. interpolate() is the stand-alone blend of
 * two values; here it serves background colours, while geometry and alpha go through offsets that
 * can add up.
 */
#include "platform/ui/core/PresentationSnapshot.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <type_traits>

#include "platform/ui/core/AnimationCurve.hpp"
#include "platform/ui/core/AnimationRecorder.hpp"
#include "platform/ui/core/CALayer.hpp"
#include "platform/ui/core/UIView.hpp"

namespace pf {

namespace {

// The values that interpolate component by component, as arrays of their components.
template <class T>
constexpr bool kHasParts =
    std::is_same_v<T, double> || std::is_same_v<T, Point> || std::is_same_v<T, Size> ||
    std::is_same_v<T, Rect> || std::is_same_v<T, EdgeInsets> || std::is_same_v<T, AffineTransform>;

std::array<double, 1> parts(double v) {
    return {v};
}
std::array<double, 2> parts(const Point& p) {
    return {p.x, p.y};
}
std::array<double, 2> parts(const Size& s) {
    return {s.width, s.height};
}
std::array<double, 4> parts(const Rect& r) {
    return {r.origin.x, r.origin.y, r.size.width, r.size.height};
}
std::array<double, 4> parts(const EdgeInsets& e) {
    return {e.top, e.left, e.bottom, e.right};
}
std::array<double, 6> parts(const AffineTransform& t) {
    return {t.a, t.b, t.c, t.d, t.tx, t.ty};
}

// Rebuilds a value from the array parts() made, so both must list the components in the same
// order. The last branch takes whatever type the others did not name: a type added to kHasParts
// needs a branch here as well as a parts() overload.
template <class T, std::size_t N>
T fromParts(const std::array<double, N>& p) {
    if constexpr (std::is_same_v<T, double>) {
        return p[0];
    } else if constexpr (std::is_same_v<T, Point>) {
        return Point{p[0], p[1]};
    } else if constexpr (std::is_same_v<T, Size>) {
        return Size{p[0], p[1]};
    } else if constexpr (std::is_same_v<T, Rect>) {
        return Rect{p[0], p[1], p[2], p[3]};
    } else if constexpr (std::is_same_v<T, EdgeInsets>) {
        return EdgeInsets{p[0], p[1], p[2], p[3]};
    } else {
        return AffineTransform{p[0], p[1], p[2], p[3], p[4], p[5]};
    }
}

// model + (from − to)·(1 − fraction), component by component.
template <class T>
T offsetBy(const T& model, const T& from, const T& to, double fraction) {
    auto m = parts(model);
    const auto f = parts(from);
    const auto t = parts(to);
    for (std::size_t i = 0; i < m.size(); ++i) {
        // With a model of 100 and a change from 0 to 100, a fraction of 0.25 gives 100 + (0 − 100)
        // · 0.75 = 25. At fraction 1 the offset is zero and the model value remains.
        m[i] += (f[i] - t[i]) * (1 - fraction);
    }
    return fromParts<T>(m);
}

// Nothing here clamps: a fraction above 1, as an overshooting spring gives, carries the channels
// past `to`.
UIColor mix(const UIColor& from, const UIColor& to, double f) {
    return {from.r() + (to.r() - from.r()) * f, from.g() + (to.g() - from.g()) * f,
            from.b() + (to.b() - from.b()) * f, from.a() + (to.a() - from.a()) * f};
}

// How far an animation of `duration` that moves from `begin` is at `time`, eased on `curve`;
// none when it is over (or never moves).
std::optional<double> easedFraction(double begin, double duration, double time, const AnimationCurve& curve) {
    // During the delay the fraction is 0, not none. Dropping the animation here would show the
    // model value, which is already final, and then jump back to `from` when the delay ends.
    if (time < begin) {
        return 0.0;
    }
    // The end is exclusive: an animation from 10 lasting 0.5 gives curve(0.4) at 10.2 and is over
    // at exactly 10.5. The negated test also turns away a NaN duration and keeps the division
    // below from dividing by zero.
    if (!(duration > 0) || time >= begin + duration) {
        return std::nullopt;
    }
    return curve((time - begin) / duration);
}

AnimationCurve curveOf(const AnimationRecord& record) {
    if (record.kind == AnimationRecord::Kind::spring) {
        return AnimationCurve::spring(record.damping, record.velocity, record.duration);
    }
    return AnimationCurve::forViewOptions(record.options);
}

// The size a frame of `size` gives the bounds under `transform` (as CALayer::setFrame).
Size boundsSizeForFrame(Size size, const AffineTransform& t) {
    // Undoes a pure scale, so a frame width of 100 under a scale of 2 is 50 in bounds. std::abs
    // lets a mirrored view keep the sign of its size, and the zero tests protect the division.
    // Under rotation or skew the size passes through unchanged.
    if (!t.isIdentity() && t.b == 0 && t.c == 0 && t.a != 0 && t.d != 0) {
        return {size.width / std::abs(t.a), size.height / std::abs(t.d)};
    }
    return size;
}

}  // namespace

AnimatableValue interpolate(const AnimatableValue& from, const AnimatableValue& to, double fraction) {
    // For pairs that cannot be blended; at exactly 0.5 it is already `to`.
    const AnimatableValue& nearer = fraction < 0.5 ? from : to;
    // A colour from or to nothing fades from or to its own clear form.
    if (const auto* colour = std::get_if<UIColor>(&to);
        colour && std::holds_alternative<std::monostate>(from)) {
        return mix(colour->withAlphaComponent(0), *colour, fraction);
    }
    if (const auto* colour = std::get_if<UIColor>(&from);
        colour && std::holds_alternative<std::monostate>(to)) {
        return mix(*colour, colour->withAlphaComponent(0), fraction);
    }
    // Must stay ahead of the visit, where std::get<T>(to) throws if the two sides hold different
    // types.
    if (from.index() != to.index()) {
        return nearer;
    }
    return std::visit(
        [&](const auto& a) -> AnimatableValue {
            using T = std::decay_t<decltype(a)>;
            const T& b = std::get<T>(to);
            if constexpr (kHasParts<T>) {
                // With `to` as the model, the offset form is plain interpolation: 10 to 20 at 0.25
                // is 20 + (10 − 20) · 0.75 = 12.5.
                return offsetBy(b, a, b, fraction);
            } else if constexpr (std::is_same_v<T, UIColor>) {
                if (!a.hasRGB() || !b.hasRGB()) {
                    return nearer;
                }
                return mix(a, b, fraction);
            } else {
                return nearer;
            }
        },
        from);
}

PresentationSnapshot::PresentationSnapshot()
    : PresentationSnapshot(AnimationRecorder::shared(), CACurrentMediaTime()) {}

PresentationSnapshot::PresentationSnapshot(const AnimationRecorder& recorder, double time) : m_time(time) {
    for (const auto& record : recorder.records()) {
        if (record.state != AnimationRecord::State::running || record.changes.empty()) {
            continue;
        }
        const auto fraction =
            easedFraction(record.startTime + record.delay, record.duration, time, curveOf(record));
        // A finished animation adds nothing because the model already holds its final value.
        // Leaving it out also lets hasRunningAnimations() turn false.
        if (!fraction) {
            continue;
        }
        for (const auto& change : record.changes) {
            // Changes of one object stay in record order, which matters for colours, where a later
            // change replaces an earlier one. Delayed animations are filed too, with the fraction
            // the curve starts from.
            m_changes[change.object].push_back({change.property, change.from, change.to, *fraction});
        }
    }
}

void PresentationSnapshot::applyViewChange(LayerPresentation& shown, const Change& change) const {
    const double f = change.fraction;
    auto numeric = [&](auto& target) {
        using T = std::decay_t<decltype(target)>;
        // The change counts if both ends hold exactly the target's type; otherwise the shown value
        // stays as it was.
        const T* from = std::get_if<T>(&change.from);
        const T* to = std::get_if<T>(&change.to);
        if (from && to) {
            target = offsetBy(target, *from, *to, f);
        }
    };
    if (change.property == "frame") {
        // The centre moves with the frame's middle and the size with its size (through a
        // scaling transform, as setting the frame does).
        const Rect* from = std::get_if<Rect>(&change.from);
        const Rect* to = std::get_if<Rect>(&change.to);
        if (from && to) {
            // Going from x 0, width 100 to x 100, width 200, the middles are 50 and 200. At
            // fraction 0.5 the centre moves by −75 and the width by −50, so a model centre of 200
            // shows at 125 and a width of 200 at 150, under no transform.
            const Rect a = from->standardized(), b = to->standardized();
            shown.position.x += (a.midX() - b.midX()) * (1 - f);
            shown.position.y += (a.midY() - b.midY()) * (1 - f);
            // Takes the transform as shown so far, so a transform change applied earlier in the
            // list already affects this size. The size passed in is a difference and may be
            // negative.
            const Size grown = boundsSizeForFrame(
                {(a.size.width - b.size.width) * (1 - f), (a.size.height - b.size.height) * (1 - f)},
                shown.transform);
            shown.bounds.size.width += grown.width;
            shown.bounds.size.height += grown.height;
        }
    } else if (change.property == "bounds") {
        numeric(shown.bounds);
    } else if (change.property == "center") {
        numeric(shown.position);
    } else if (change.property == "transform") {
        numeric(shown.transform);
    } else if (change.property == "alpha") {
        numeric(shown.opacity);
        // Overlapping or overshooting animations can leave the range: from 0 to 1 at fraction 1.1
        // gives 1.1. The clamp runs after each change, so the next offset starts from a value
        // within 0 to 1.
        shown.opacity = std::clamp(shown.opacity, 0.0, 1.0);
    } else if (change.property == "backgroundColor") {
        // Replaces the colour instead of offsetting it, so with several colour changes the last
        // one in the list is what shows.
        const AnimatableValue value = interpolate(change.from, change.to, f);
        if (const auto* colour = std::get_if<UIColor>(&value)) {
            shown.backgroundColor = *colour;
        } else {
            shown.backgroundColor.reset();
        }
    }
}

LayerPresentation PresentationSnapshot::present(const CALayer& layer) const {
    LayerPresentation shown;
    shown.position = layer.position();
    shown.bounds = layer.bounds();
    shown.transform = layer.affineTransform();
    shown.backgroundColor = layer.backgroundColor();
    if (const UIView* view = layer.owningView()) {
        shown.opacity = view->alpha();
        if (!m_changes.empty()) {
            // dynamic_cast to const void* yields the address of the complete object, which can
            // differ from the UIView pointer under multiple inheritance. Recorded changes are
            // found here if they were keyed by that same address.
            if (auto it = m_changes.find(dynamic_cast<const void*>(view)); it != m_changes.end()) {
                for (const auto& change : it->second) {
                    applyViewChange(shown, change);
                }
            }
        }
    } else {
        shown.opacity = layer.opacity();
    }
    return shown;
}

}  // namespace pf
