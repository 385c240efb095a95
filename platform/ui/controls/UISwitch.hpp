// An on/off switch. Setting `isOn` in code sends no event. A person's tap on it flips it; a
// drag across it (further than kDragSlop sideways) leaves it on the side where the finger
// lifts. Either sends valueChanged when the value changed (before the touch-up event), and
// does nothing while the switch is disabled. Its size is the platform's fixed 51 × 31 points.
// Main thread.
#pragma once

#include <optional>

#include "platform/ui/core/UIControl.hpp"

namespace pf {

class UISwitch : public UIControl {
public:
    static constexpr Size kSize{51, 31};
    // How far sideways a finger moves before its touch counts as a drag across the switch.
    static constexpr CGFloat kDragSlop = 4;

    explicit UISwitch(const Rect& frame = Rect::zero());

    bool isOn() const { return m_on; }
    void setOn(bool on, bool animated = false);

    const std::optional<UIColor>& onTintColor() const { return m_onTintColor; }
    void setOnTintColor(std::optional<UIColor> color);
    const std::optional<UIColor>& thumbTintColor() const { return m_thumbTintColor; }
    void setThumbTintColor(std::optional<UIColor> color);

    Size intrinsicContentSize() const override { return kSize; }
    Size sizeThatFits(Size) const override { return kSize; }

protected:
    bool beginTracking(const UITouch& touch) override;
    bool continueTracking(const UITouch& touch) override;
    void endTracking(const UITouch* touch) override;

private:
    bool m_on = false;
    CGFloat m_touchStartX = 0;
    bool m_dragged = false;
    std::optional<UIColor> m_onTintColor;
    std::optional<UIColor> m_thumbTintColor;
};

}  // namespace pf
