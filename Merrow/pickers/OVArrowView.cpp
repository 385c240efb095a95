/*
 * Draws a bar as one closed path in a shape layer and bends it by shifting the two centre points
 * of that path. Construction and later position changes both run through update(), which gets the
 * layer from arrowLayer() and the outline from arrowPath(). The first call fixes the reference
 * frame that later outlines reuse.
 */
#include "Merrow/pickers/OVArrowView.hpp"

#include "platform/ui/core/CABasicAnimation.hpp"

namespace {

constexpr pf::CGFloat kBend = 0.15625;

}  // namespace

pf::CGFloat OVArrowView::rawValue(Position position) {
    switch (position) {
        case Position::up:
            return -kBend;
        case Position::down:
            return kBend;
        case Position::middle:
            return 0;
    }
    return 0;
}

// Exact comparison works for values that came from rawValue(), as the same constants are compared;
// a value that was rounded or recomputed may find no match.
std::optional<OVArrowView::Position> OVArrowView::positionFromRawValue(pf::CGFloat value) {
    for (const auto position : allPositions) {
        if (rawValue(position) == value) {
            return position;
        }
    }
    return std::nullopt;
}

OVArrowView::OVArrowView(const pf::Rect& frame) : pf::UIView(frame) {
    commonInit();
}

void OVArrowView::commonInit() {
    setBackgroundColor(pf::UIColor::clear());
    // Not through the virtual call: a subclass is not made yet.
    OVArrowView::update(arrowPosition, false);
}

void OVArrowView::setArrowColor(const pf::UIColor& colour) {
    m_arrowColor = colour;
    arrowLayer()->setFillColor(colour);
}

const std::shared_ptr<pf::CAShapeLayer>& OVArrowView::arrowLayer() {
    if (!m_arrowLayer) {
        m_arrowLayer = std::make_shared<pf::CAShapeLayer>();
        m_arrowLayer->setFillColor(m_arrowColor);
        m_arrowLayer->setFrame(bounds());
        layer()->addSublayer(m_arrowLayer);
    }
    return m_arrowLayer;
}

void OVArrowView::update(Position position, bool animated) {
    const auto& shape = arrowLayer();
    // Read before setPath() below replaces it; otherwise the animation would start and end at the
    // same outline.
    const auto previous = shape->path();
    auto path = arrowPath(rawValue(position));
    if (animated) {
        pf::CABasicAnimation animation("path");
        animation.fromValue = previous ? pf::AnimatableValue(*previous) : pf::AnimatableValue();
        animation.toValue = path;
        animation.duration = m_arrowAnimationDuration;
        animation.beginTime = pf::CACurrentMediaTime();
        animation.fillMode = pf::CAMediaTimingFillMode::forwards;
        animation.timingFunction = pf::CAMediaTimingFunctionName::easeOut;
        shape->add(animation, animation.keyPath);
    }
    // The layer's own path must change too, because an animation affects only what is displayed
    // and not the stored value. The path is moved here, after the animation has taken its copy.
    shape->setPath(std::move(path));
    arrowPosition = position;
}

// `value` shifts only the two points at a = 0.5, so every position gives the same sequence of
// segments, which a path animation needs to blend cleanly. With -0.15625 the upper centre point
// goes from 0.43631 to 0.28006 of the height.
pf::UIBezierPath OVArrowView::arrowPath(pf::CGFloat value) {
    if (!m_arrowFrame) {
        m_arrowFrame = bounds();
    }
    const pf::Rect& f = *m_arrowFrame;
    const pf::CGFloat width = frame().size.width;
    const pf::CGFloat height = f.size.height;
    auto at = [&](pf::CGFloat a, pf::CGFloat b) {
        return pf::Point{f.minX() + a * width, f.minY() + b * height};
    };

    pf::UIBezierPath path;
    path.moveTo(at(0.833, 0.43631));
    path.addLineTo(at(0.5, 0.43631 + value));
    path.addLineTo(at(0.16702, 0.43631));
    path.addCurveTo(at(0.14545, 0.51972), at(0.14754, 0.45044), at(0.13788, 0.48781));
    path.addCurveTo(at(0.16696, 0.56781), at(0.15302, 0.55169), at(0.16696, 0.56781));
    path.addLineTo(at(0.5, 0.56791 + value));
    path.addLineTo(at(0.83304, 0.56781));
    path.addCurveTo(at(0.85457, 0.51972), at(0.83304, 0.56781), at(0.84698, 0.55166));
    path.addCurveTo(at(0.833, 0.43631), at(0.86212, 0.48781), at(0.85246, 0.45044));
    path.close();
    return path;
}
