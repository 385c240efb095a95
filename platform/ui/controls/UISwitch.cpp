#include "platform/ui/controls/UISwitch.hpp"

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

}  // namespace pf
