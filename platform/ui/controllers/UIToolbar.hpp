// A bar of bar-button items along the bottom of a screen (the navigation controller has one,
// hidden by default). Translucent by default; 44 points high. Main thread.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/gfx/UIColor.hpp"
#include "platform/ui/core/UIView.hpp"

namespace pf {

class UIBarButtonItem;

class UIToolbar : public UIView {
public:
    static constexpr CGFloat kHeight = 44;

    explicit UIToolbar(const Rect& frame = Rect{0, 0, 300, kHeight}) : UIView(frame) {}

    const std::vector<std::shared_ptr<UIBarButtonItem>>& items() const { return m_items; }
    void setItems(std::vector<std::shared_ptr<UIBarButtonItem>> items, bool animated = false);
    bool isTranslucent() const { return m_translucent; }
    void setTranslucent(bool translucent) { m_translucent = translucent; }
    std::optional<UIColor> barTintColor;

private:
    std::vector<std::shared_ptr<UIBarButtonItem>> m_items;
    bool m_translucent = true;
};

}  // namespace pf
