/*
 * Keeps a touch's last two points in root coordinates and converts them to a view's coordinates
 * when asked.
 */
#include "platform/ui/core/UITouch.hpp"

#include "platform/ui/core/UIView.hpp"

namespace pf {

void UITouch::update(Phase phase, Point point, double timestamp) {
    // The first update has no earlier point, so both locations start equal.
    m_previousLocation = m_hasLocation ? m_location : point;
    m_hasLocation = true;
    m_location = point;
    m_phase = phase;
    m_timestamp = timestamp;
}

Point UITouch::convertFromRoot(Point p, const UIView* view) const {
    if (view == nullptr) {
        return p;
    }
    return view->convertFrom(p, nullptr);
}

Point UITouch::location(const UIView* view) const {
    return convertFromRoot(m_location, view);
}

Point UITouch::previousLocation(const UIView* view) const {
    return convertFromRoot(m_previousLocation, view);
}

}  // namespace pf
