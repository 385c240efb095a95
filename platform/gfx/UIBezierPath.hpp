// A vector path made of segments: move, line, cubic curve and close. Paths are plain values;
// two paths are equal when their segment lists are. Drawing belongs to the renderer.
#pragma once

#include <vector>

#include "platform/geom/Geometry.hpp"

namespace pf {

class UIBezierPath {
public:
    struct Segment {
        enum class Kind { move, line, curve, close };
        Kind kind = Kind::move;
        Point to;        // end point (unused for close)
        Point control1;  // curve only
        Point control2;  // curve only
        friend bool operator==(const Segment&, const Segment&) = default;
    };

    void moveTo(Point point);
    void addLineTo(Point point);
    void addCurveTo(Point point, Point control1, Point control2);
    void close();

    const std::vector<Segment>& segments() const { return m_segments; }
    bool isEmpty() const { return m_segments.empty(); }
    // The point the next segment starts from (origin for an empty path).
    Point currentPoint() const { return m_current; }

    friend bool operator==(const UIBezierPath& a, const UIBezierPath& b) {
        return a.m_segments == b.m_segments;
    }

private:
    std::vector<Segment> m_segments;
    Point m_current;
    Point m_subpathStart;
};

}  // namespace pf
