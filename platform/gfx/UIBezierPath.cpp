/*
 * Appends segments while tracking the current point. moveTo also records where the subpath starts,
 * because close stores no point and has to bring the current point back there.
 */
#include "platform/gfx/UIBezierPath.hpp"

namespace pf {

void UIBezierPath::moveTo(Point point) {
    m_segments.push_back({Segment::Kind::move, point, {}, {}});
    m_current = point;
    m_subpathStart = point;
}

void UIBezierPath::addLineTo(Point point) {
    m_segments.push_back({Segment::Kind::line, point, {}, {}});
    m_current = point;
}

void UIBezierPath::addCurveTo(Point point, Point control1, Point control2) {
    m_segments.push_back({Segment::Kind::curve, point, control1, control2});
    m_current = point;
}

void UIBezierPath::close() {
    m_segments.push_back({Segment::Kind::close, {}, {}, {}});
    m_current = m_subpathStart;
}

}  // namespace pf
