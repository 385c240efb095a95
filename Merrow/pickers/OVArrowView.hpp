// The gripper drawn at the top of the drawer pickers: a rounded bar, filled in `arrowColor`,
// whose two centre points can be bent up or down so that it reads as a flat handle (`middle`)
// or as an arrow pointing up or down. The view knows nothing of the drawer.
//
// The bar is the path of a shape layer added over the view's own layer when the view is made,
// at the bounds of that moment. Its vertical placement and height always come from those first
// bounds (`arrowFrame`), its horizontal positions from the view's width at each update; the view
// does not redraw itself when its size changes. An animated update records a basic animation of
// the layer's "path" from the old outline to the new one. Made in code or by an interface file
// (which may set the colour and the duration through their accessors). Main thread.
#pragma once

#include <array>
#include <memory>
#include <optional>

#include "platform/gfx/UIBezierPath.hpp"
#include "platform/gfx/UIColor.hpp"
#include "platform/ui/core/CAShapeLayer.hpp"
#include "platform/ui/core/UIView.hpp"

class OVArrowView : public pf::UIView {
public:
    // The fraction of the arrow frame's height by which the two centre points are moved down
    // (negative: up).
    enum class Position { up, down, middle };
    static constexpr std::array<Position, 3> allPositions{Position::up, Position::down, Position::middle};
    static pf::CGFloat rawValue(Position position);
    // The position of exactly that raw value; none for any other.
    static std::optional<Position> positionFromRawValue(pf::CGFloat rawValue);

    // The flat bar in black on a clear background, drawn without animation.
    explicit OVArrowView(const pf::Rect& frame = pf::Rect::zero());

    // The position last applied by update(); assigning it changes nothing on screen.
    Position arrowPosition = Position::middle;

    const pf::UIColor& arrowColor() const { return m_arrowColor; }
    // Fills the bar in the new colour at once.
    void setArrowColor(const pf::UIColor& colour);
    // Seconds; 0.3 by default. Applies from the next animated update.
    double arrowAnimationDuration() const { return m_arrowAnimationDuration; }
    void setArrowAnimationDuration(double seconds) { m_arrowAnimationDuration = seconds; }

    // The layer that fills the bar, made on first use at the view's bounds of that moment.
    const std::shared_ptr<pf::CAShapeLayer>& arrowLayer();
    // The bounds taken by the first outline; none before it.
    const std::optional<pf::Rect>& arrowFrame() const { return m_arrowFrame; }

    // Replaces the bar's outline by that of `position`, animated from the current outline (ease
    // out, over arrowAnimationDuration) when asked, and records the position.
    virtual void update(Position position, bool animated);

private:
    void commonInit();
    pf::UIBezierPath arrowPath(pf::CGFloat value);

    pf::UIColor m_arrowColor = pf::UIColor::black();
    double m_arrowAnimationDuration = 0.3;
    std::shared_ptr<pf::CAShapeLayer> m_arrowLayer;
    std::optional<pf::Rect> m_arrowFrame;
};
