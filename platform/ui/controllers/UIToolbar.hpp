// A bar of bar-button items along the bottom of a screen (the navigation controller has one,
// hidden by default). Translucent by default; 44 points high. Main thread.
//
// The bar shows its items as views of its own, from the leading edge on: a button per item
// (or the item's custom view), a fixed space taking its item's width, and the flexible spaces
// sharing the room the others leave, over a background in the bar tint (else the bar grey)
// with a hairline along its top, reaching down over the window's bottom safe area when the
// toolbar rests on it. Items are shared values that their owners may change
// directly, so the bar reads them again whenever it is laid out or touched.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gfx/UIColor.hpp"
#include "platform/ui/controllers/BarItemViews.hpp"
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

    // The views showing the items, in the items' order; none for a space (current after a
    // layout pass).
    const std::vector<std::shared_ptr<UIView>>& itemViews() const { return m_itemViews; }

    void layoutSubviews() override;
    std::shared_ptr<UIView> hitTest(Point point) override;

private:
    // Rebuilds the item views when what the items show has changed; true then.
    bool syncItemViews();

    std::vector<std::shared_ptr<UIBarButtonItem>> m_items;
    std::vector<std::shared_ptr<UIView>> m_itemViews;
    std::string m_signature;
    bool m_synced = false;
    bars::Background m_background;
    bool m_translucent = true;
};

}  // namespace pf
