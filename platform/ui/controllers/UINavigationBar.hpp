// The bar at the top of a navigation controller: translucent by default, 44 points high, with
// a tint, a bar tint, a background image per bar metrics, a shadow image and title text
// attributes. It shows the navigation item of the top controller (`topItem`, set by its
// navigation controller). Also used on its own as a plain bar view.
//
// The bar shows what its items hold as views of its own: the back button (titled with the back
// item's back-button title, else its title, else "Back") at the leading edge unless the top
// item has left buttons, the left buttons after it, the right buttons from the trailing edge
// in, and the title (or title view) in the middle, in bold over the bar's background (its
// background image, else its bar tint or the bar grey, reaching up under the status bar) with a
// hairline under it unless a shadow image is set. Items are plain values that controllers
// change directly, so the bar reads them again whenever it is laid out or touched. Main
// thread.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gfx/AppearanceRegistry.hpp"
#include "platform/gfx/TextAttributes.hpp"
#include "platform/gfx/UIColor.hpp"
#include "platform/gfx/UIImage.hpp"
#include "platform/ui/controllers/BarItemViews.hpp"
#include "platform/ui/controllers/ControllerEnums.hpp"
#include "platform/ui/core/UIView.hpp"

namespace pf {

class UINavigationItem;
class UIBarButtonItem;
class UIButton;
class UILabel;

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
    void setTopItem(const std::shared_ptr<UINavigationItem>& item);
    // The item under the top one, whose back button the bar shows; none hides it.
    std::shared_ptr<UINavigationItem> backItem() const { return m_backItem.lock(); }
    void setBackItem(const std::shared_ptr<UINavigationItem>& item);
    // What the back button does (the navigation controller pops).
    std::function<void()> backAction;

    // The views showing the items (current after a layout pass; none without a top item).
    std::shared_ptr<UIButton> backButton() const { return m_backButton; }
    std::shared_ptr<UILabel> titleLabel() const { return m_titleLabel; }
    const std::vector<std::shared_ptr<UIView>>& leftItemViews() const { return m_leftViews; }
    const std::vector<std::shared_ptr<UIView>>& rightItemViews() const { return m_rightViews; }

    void layoutSubviews() override;
    std::shared_ptr<UIView> hitTest(Point point) override;

    // The view a bar button item shows as (its custom view, else a button sending its action).
    static std::shared_ptr<UIView> makeItemView(const std::shared_ptr<UIBarButtonItem>& item);

private:
    // Rebuilds the item views when what the items show has changed; true then.
    bool syncItemViews();
    // Writes what the bar shows of its items over `signature`.
    void itemSignature(std::string& signature) const;

    bars::Background m_background;
    std::weak_ptr<UINavigationItem> m_backItem;
    std::string m_signature;
    bool m_synced = false;
    std::shared_ptr<UIButton> m_backButton;
    std::shared_ptr<UILabel> m_titleLabel;
    std::shared_ptr<UIView> m_titleView;
    std::vector<std::shared_ptr<UIView>> m_leftViews;
    std::vector<std::shared_ptr<UIView>> m_rightViews;

    bool m_translucent = true;
    std::map<UIBarMetrics, UIImage> m_backgroundImages;
    std::weak_ptr<UINavigationItem> m_topItem;
};

}  // namespace pf
