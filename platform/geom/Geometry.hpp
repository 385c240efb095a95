// Plain geometry values shared by every layer: points, sizes, rectangles, insets, index paths
// and affine transforms, in points. Header-only and free of any state.
#pragma once

#include <algorithm>
#include <cmath>
#include <compare>
#include <limits>

namespace pf {

using CGFloat = double;

// The smallest positive normal CGFloat (used as "almost zero" heights by table views).
inline constexpr CGFloat leastNormalMagnitude = std::numeric_limits<CGFloat>::min();
inline constexpr CGFloat greatestFiniteMagnitude = std::numeric_limits<CGFloat>::max();
// A view without an intrinsic size along an axis reports this value for it.
inline constexpr CGFloat noIntrinsicMetric = -1;

struct Point {
    CGFloat x = 0;
    CGFloat y = 0;

    static constexpr Point zero() { return {}; }
    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    CGFloat width = 0;
    CGFloat height = 0;

    static constexpr Size zero() { return {}; }
    friend bool operator==(const Size&, const Size&) = default;
};

struct EdgeInsets {
    CGFloat top = 0;
    CGFloat left = 0;
    CGFloat bottom = 0;
    CGFloat right = 0;

    static constexpr EdgeInsets zero() { return {}; }
    friend bool operator==(const EdgeInsets&, const EdgeInsets&) = default;
};

// A position in a sectioned list: (section, row) for tables, (section, item) for collections.
struct IndexPath {
    long section = 0;
    long row = 0;

    static constexpr IndexPath forRow(long row, long section) { return {section, row}; }
    static constexpr IndexPath forItem(long item, long section) { return {section, item}; }
    constexpr long item() const { return row; }

    friend bool operator==(const IndexPath&, const IndexPath&) = default;
    // Orders by section, then by row.
    friend auto operator<=>(const IndexPath&, const IndexPath&) = default;
};

// An affine map of the plane: (x, y) ↦ (a·x + c·y + tx, b·x + d·y + ty).
//
// `t1.concatenating(t2)` applies t1 first, then t2. `scaledBy`, `translatedBy` and `rotatedBy`
// put the new step *before* this transform (the new step acts first, in the transform's own
// coordinate space), so `identity().translatedBy(10, 0).scaledBy(2, 2)` maps (1, 0) to (12, 0).
struct AffineTransform {
    CGFloat a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    // Tolerance of operator== (rotations by multiples of π/2 are not exact in floating point).
    static constexpr CGFloat epsilon = 1e-9;

    static constexpr AffineTransform identity() { return {}; }
    static constexpr AffineTransform scale(CGFloat sx, CGFloat sy) { return {sx, 0, 0, sy, 0, 0}; }
    static constexpr AffineTransform translation(CGFloat dx, CGFloat dy) { return {1, 0, 0, 1, dx, dy}; }
    static AffineTransform rotation(CGFloat radians) {
        const CGFloat cs = std::cos(radians), sn = std::sin(radians);
        return {cs, sn, -sn, cs, 0, 0};
    }

    // This transform followed by `t`.
    constexpr AffineTransform concatenating(const AffineTransform& t) const {
        return {a * t.a + b * t.c, a * t.b + b * t.d,          c * t.a + d * t.c,
                c * t.b + d * t.d, tx * t.a + ty * t.c + t.tx, tx * t.b + ty * t.d + t.ty};
    }
    constexpr AffineTransform scaledBy(CGFloat sx, CGFloat sy) const {
        return scale(sx, sy).concatenating(*this);
    }
    constexpr AffineTransform translatedBy(CGFloat dx, CGFloat dy) const {
        return translation(dx, dy).concatenating(*this);
    }
    AffineTransform rotatedBy(CGFloat radians) const { return rotation(radians).concatenating(*this); }

    // The inverse map; a singular transform comes back unchanged.
    constexpr AffineTransform inverted() const {
        const CGFloat det = a * d - b * c;
        if (det == 0) {
            return *this;
        }
        return {d / det, -b / det, -c / det, a / det, (c * ty - d * tx) / det, (b * tx - a * ty) / det};
    }

    constexpr Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // The size vector mapped without the translation.
    constexpr Size apply(Size s) const { return {a * s.width + c * s.height, b * s.width + d * s.height}; }

    bool isIdentity() const { return *this == identity(); }

    friend bool operator==(const AffineTransform& l, const AffineTransform& r) {
        auto near = [](CGFloat x, CGFloat y) { return std::abs(x - y) <= epsilon; };
        return near(l.a, r.a) && near(l.b, r.b) && near(l.c, r.c) && near(l.d, r.d) && near(l.tx, r.tx) &&
               near(l.ty, r.ty);
    }
};

struct Rect {
    Point origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(Point o, Size s) : origin(o), size(s) {}
    constexpr Rect(CGFloat x, CGFloat y, CGFloat w, CGFloat h) : origin{x, y}, size{w, h} {}

    static constexpr Rect zero() { return {}; }
    CGFloat minX() const { return std::min(origin.x, origin.x + size.width); }
    CGFloat minY() const { return std::min(origin.y, origin.y + size.height); }
    CGFloat maxX() const { return std::max(origin.x, origin.x + size.width); }
    CGFloat maxY() const { return std::max(origin.y, origin.y + size.height); }
    CGFloat midX() const { return (minX() + maxX()) / 2; }
    CGFloat midY() const { return (minY() + maxY()) / 2; }
    CGFloat width() const { return std::abs(size.width); }
    CGFloat height() const { return std::abs(size.height); }
    Point mid() const { return {midX(), midY()}; }
    bool isEmpty() const { return size.width == 0 || size.height == 0; }

    // The same rectangle with a non-negative width and height.
    Rect standardized() const { return {minX(), minY(), width(), height()}; }

    bool contains(Point p) const { return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY(); }
    bool intersects(const Rect& o) const {
        if (isEmpty() || o.isEmpty()) {
            return false;
        }
        return minX() < o.maxX() && o.minX() < maxX() && minY() < o.maxY() && o.minY() < maxY();
    }
    Rect insetBy(const EdgeInsets& i) const {
        return {origin.x + i.left, origin.y + i.top, size.width - i.left - i.right,
                size.height - i.top - i.bottom};
    }
    Rect insetBy(CGFloat dx, CGFloat dy) const {
        return {origin.x + dx, origin.y + dy, size.width - 2 * dx, size.height - 2 * dy};
    }
    Rect offsetBy(CGFloat dx, CGFloat dy) const {
        return {origin.x + dx, origin.y + dy, size.width, size.height};
    }

    // The smallest rectangle holding both; an empty operand does not count.
    Rect unionWith(const Rect& o) const {
        if (isEmpty()) {
            return o.standardized();
        }
        if (o.isEmpty()) {
            return standardized();
        }
        const CGFloat x0 = std::min(minX(), o.minX()), y0 = std::min(minY(), o.minY());
        return {x0, y0, std::max(maxX(), o.maxX()) - x0, std::max(maxY(), o.maxY()) - y0};
    }

    // The bounding box of the four mapped corners.
    Rect applying(const AffineTransform& t) const {
        const Point corners[4] = {t.apply(Point{minX(), minY()}), t.apply(Point{maxX(), minY()}),
                                  t.apply(Point{minX(), maxY()}), t.apply(Point{maxX(), maxY()})};
        CGFloat x0 = corners[0].x, x1 = corners[0].x, y0 = corners[0].y, y1 = corners[0].y;
        for (const Point& p : corners) {
            x0 = std::min(x0, p.x);
            x1 = std::max(x1, p.x);
            y0 = std::min(y0, p.y);
            y1 = std::max(y1, p.y);
        }
        return {x0, y0, x1 - x0, y1 - y0};
    }

    friend bool operator==(const Rect&, const Rect&) = default;
};

// --- aspect helpers ---------------------------------------------------------------------

// The largest size with `content`'s aspect ratio that fits inside `bounds`. A content size
// with a zero side has no aspect ratio and gives a zero size.
inline Size aspectFitSize(Size content, Size bounds) {
    if (content.width <= 0 || content.height <= 0) {
        return {};
    }
    const CGFloat s = std::min(bounds.width / content.width, bounds.height / content.height);
    return {content.width * s, content.height * s};
}

// The smallest size with `content`'s aspect ratio that covers `bounds`.
inline Size aspectFillSize(Size content, Size bounds) {
    if (content.width <= 0 || content.height <= 0) {
        return {};
    }
    const CGFloat s = std::max(bounds.width / content.width, bounds.height / content.height);
    return {content.width * s, content.height * s};
}

// The largest rectangle with `aspectRatio`'s proportions inside `bounding`, centred in it.
// A ratio with a zero side gives an empty rectangle at the centre.
inline Rect makeRectWithAspectRatioInside(Size aspectRatio, const Rect& bounding) {
    const Rect r = bounding.standardized();
    const Size s = aspectFitSize(aspectRatio, r.size);
    return {r.midX() - s.width / 2, r.midY() - s.height / 2, s.width, s.height};
}

}  // namespace pf
