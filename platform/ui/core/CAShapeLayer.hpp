// A layer that fills (and optionally strokes) a path; used for drawn arrows and as masks.
// Main thread; the path is a value held by the layer.
#pragma once

#include <optional>

#include "platform/gfx/UIBezierPath.hpp"
#include "platform/ui/core/CALayer.hpp"

namespace pf {

class CAShapeLayer : public CALayer {
public:
    const std::optional<UIBezierPath>& path() const { return m_path; }
    void setPath(std::optional<UIBezierPath> path) { m_path = std::move(path); }
    // Opaque black by default; none fills nothing.
    const std::optional<UIColor>& fillColor() const { return m_fillColor; }
    void setFillColor(std::optional<UIColor> c) { m_fillColor = std::move(c); }
    // None by default: nothing is stroked.
    const std::optional<UIColor>& strokeColor() const { return m_strokeColor; }
    void setStrokeColor(std::optional<UIColor> c) { m_strokeColor = std::move(c); }
    CGFloat lineWidth() const { return m_lineWidth; }
    void setLineWidth(CGFloat w) { m_lineWidth = w; }

private:
    std::optional<UIBezierPath> m_path;
    std::optional<UIColor> m_fillColor = UIColor::black();
    std::optional<UIColor> m_strokeColor;
    CGFloat m_lineWidth = 1;
};

}  // namespace pf
