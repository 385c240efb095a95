// The bar at the top of a navigation controller: translucent by default, 44 points high, with
// a tint, a bar tint, a background image per bar metrics, a shadow image and title text
// attributes. It shows the navigation item of the top controller (`topItem`, set by its
// navigation controller). Also used on its own as a plain bar view. Main thread.
#pragma once

#include <map>
#include <memory>
#include <optional>

#include "platform/gfx/AppearanceRegistry.hpp"
#include "platform/gfx/TextAttributes.hpp"
#include "platform/gfx/UIColor.hpp"
#include "platform/gfx/UIImage.hpp"
#include "platform/ui/controllers/ControllerEnums.hpp"
#include "platform/ui/core/UIView.hpp"

namespace pf {

class UINavigationItem;

class UINavigationBar : public UIView {
public:
    static constexpr CGFloat kHeight = 44;
    // The room a navigation item's search field takes below the bar.
    static constexpr CGFloat kSearchFieldHeight = 52;

    // Takes the application-wide default tint of its kind.
    explicit UINavigationBar(const Rect& frame = Rect{0, 0, 375, kHeight}) : UIView(frame) {
        adoptAppearanceTint(AppearanceViewKind::navigationBar);
    }

    bool isTranslucent() const { return m_translucent; }
    void setTranslucent(bool translucent) { m_translucent = translucent; }
    std::optional<UIColor> barTintColor;
    UIStatusBarStyle barStyle = UIStatusBarStyle::default_;
    bool prefersLargeTitles = false;

    std::optional<UIImage> backgroundImage(UIBarMetrics metrics) const;
    void setBackgroundImage(std::optional<UIImage> image, UIBarMetrics metrics);
    std::optional<UIImage> shadowImage;
    TextAttributes titleTextAttributes;

    std::shared_ptr<UINavigationItem> topItem() const { return m_topItem.lock(); }
    void setTopItem(const std::shared_ptr<UINavigationItem>& item) { m_topItem = item; }

private:
    bool m_translucent = true;
    std::map<UIBarMetrics, UIImage> m_backgroundImages;
    std::weak_ptr<UINavigationItem> m_topItem;
};

}  // namespace pf
