// The bar of a tab bar controller, along the bottom: translucent by default, 49 points high.
// Main thread.
#pragma once

#include <optional>

#include "platform/gfx/AppearanceRegistry.hpp"
#include "platform/gfx/UIColor.hpp"
#include "platform/ui/core/UIView.hpp"

namespace pf {

class UITabBar : public UIView {
public:
    static constexpr CGFloat kHeight = 49;

    // Takes the application-wide default tint of its kind.
    explicit UITabBar(const Rect& frame = Rect{0, 0, 375, kHeight}) : UIView(frame) {
        adoptAppearanceTint(AppearanceViewKind::tabBar);
    }

    bool isTranslucent() const { return m_translucent; }
    void setTranslucent(bool translucent) { m_translucent = translucent; }
    std::optional<UIColor> barTintColor;

private:
    bool m_translucent = true;
};

}  // namespace pf
