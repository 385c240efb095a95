/*
 * Turns a touch into an on or off change: a tap flips the switch, while a drag sets it by the half
 * where the finger lifts. beginTracking resets the start position and the drag flag, and
 * endTracking decides from them, sending valueChanged only on a change.
 */
#include "platform/ui/controls/UISwitch.hpp"

#include <cmath>

#include "platform/ui/core/UITouch.hpp"

namespace pf {

UISwitch::UISwitch(const Rect& frame) : UIControl(Rect{frame.origin, kSize}) {
    setOpaque(false);
}

void UISwitch::setOn(bool on, bool /*animated*/) {
    m_on = on;
    setNeedsDisplay();
}

void UISwitch::setOnTintColor(std::optional<UIColor> color) {
    m_onTintColor = std::move(color);
    setNeedsDisplay();
}

void UISwitch::setThumbTintColor(std::optional<UIColor> color) {
    m_thumbTintColor = std::move(color);
    setNeedsDisplay();
}

bool UISwitch::beginTracking(const UITouch& touch) {
    m_touchStartX = touch.location(this).x;
    m_dragged = false;
    return true;
}

bool UISwitch::continueTracking(const UITouch& touch) {
    if (std::abs(touch.location(this).x - m_touchStartX) > kDragSlop) {
        // Stays set if the finger returns to its start, so sliding out and back is no tap.
        m_dragged = true;
    }
    return true;
}

void UISwitch::endTracking(const UITouch* touch) {
    if (!touch) {
        return;
    }
    const Point at = touch->location(this);
    bool next = m_on;
    if (m_dragged || std::abs(at.x - m_touchStartX) > kDragSlop) {
        next = at.x >= bounds().midX();
    } else if (pointInside(at)) {
        next = !m_on;
    }
    if (next != m_on) {
        setOn(next, true);
        sendActions(UIControlEvents::valueChanged);
    }
}

}  // namespace pf
