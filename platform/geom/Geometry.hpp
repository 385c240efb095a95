// Plain geometry values shared by every layer: points, sizes, rectangles and insets in points.
// Header-only and free of any state.
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

namespace pf {

using CGFloat = double;

struct Point {
    CGFloat x = 0;
    CGFloat y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    CGFloat width = 0;
    CGFloat height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

struct EdgeInsets {
    CGFloat top = 0;
    CGFloat left = 0;
    CGFloat bottom = 0;
    CGFloat right = 0;
    friend bool operator==(const EdgeInsets&, const EdgeInsets&) = default;
};

struct Rect {
    Point origin;
    Size size;

    Rect() = default;
    Rect(Point o, Size s) : origin(o), size(s) {}
    Rect(CGFloat x, CGFloat y, CGFloat w, CGFloat h) : origin{x, y}, size{w, h} {}

    static Rect zero() { return {}; }
    CGFloat minX() const { return std::min(origin.x, origin.x + size.width); }
    CGFloat minY() const { return std::min(origin.y, origin.y + size.height); }
    CGFloat maxX() const { return std::max(origin.x, origin.x + size.width); }
    CGFloat maxY() const { return std::max(origin.y, origin.y + size.height); }
    CGFloat midX() const { return (minX() + maxX()) / 2; }
    CGFloat midY() const { return (minY() + maxY()) / 2; }
    CGFloat width() const { return std::abs(size.width); }
    CGFloat height() const { return std::abs(size.height); }
    bool isEmpty() const { return size.width == 0 || size.height == 0; }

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
    friend bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace pf
