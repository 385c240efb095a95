// An on/off switch. Setting `isOn` in code sends no event; the user's toggle (the test
// driver) flips it and sends valueChanged, and does nothing while the switch is disabled.
// Its size is the platform's fixed 51 × 31 points. Main thread.
#pragma once

#include <optional>

#include "platform/ui/core/UIControl.hpp"

namespace pf {

class UISwitch : public UIControl {
public:
    static constexpr Size kSize{51, 31};

    explicit UISwitch(const Rect& frame = Rect::zero());

    bool isOn() const { return m_on; }
    void setOn(bool on, bool animated = false);

    const std::optional<UIColor>& onTintColor() const { return m_onTintColor; }
    void setOnTintColor(std::optional<UIColor> color);
    const std::optional<UIColor>& thumbTintColor() const { return m_thumbTintColor; }
    void setThumbTintColor(std::optional<UIColor> color);

    Size intrinsicContentSize() const override { return kSize; }
    Size sizeThatFits(Size) const override { return kSize; }

private:
    bool m_on = false;
    std::optional<UIColor> m_onTintColor;
    std::optional<UIColor> m_thumbTintColor;
};

}  // namespace pf
