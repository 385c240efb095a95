// The bar of a tab bar controller, along the bottom: translucent by default, 49 points high.
// Main thread.
#pragma once

#include <optional>

#include "platform/gfx/UIColor.hpp"
#include "platform/ui/core/UIView.hpp"

namespace pf {

class UITabBar : public UIView {
public:
    static constexpr CGFloat kHeight = 49;

    explicit UITabBar(const Rect& frame = Rect{0, 0, 375, kHeight}) : UIView(frame) {}

    bool isTranslucent() const { return m_translucent; }
    void setTranslucent(bool translucent) { m_translucent = translucent; }
    std::optional<UIColor> barTintColor;

private:
    bool m_translucent = true;
};

}  // namespace pf
