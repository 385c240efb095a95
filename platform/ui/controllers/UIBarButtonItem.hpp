// A button of a navigation bar or toolbar: a system item (cancel, save, edit, done, add, stop,
// flexible or fixed space), a title in plain or done style, or an image.
//
// The target is weak; the action is a Selector performed on the target with the item as
// sender, or, without a target, a callable closure. Only the tap driver (standing for the
// user) sends the action, and only while the item is enabled. Items are shared objects;
// main thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/geom/Geometry.hpp"
#include "platform/gfx/UIColor.hpp"
#include "platform/gfx/UIImage.hpp"
#include "platform/runtime/NSObject.hpp"
#include "platform/ui/controllers/ControllerEnums.hpp"
#include "platform/ui/core/Selector.hpp"

namespace pf {

class UIView;

class UIBarButtonItem : public NSObject, public std::enable_shared_from_this<UIBarButtonItem> {
public:
    // init(barButtonSystemItem:target:action:).
    UIBarButtonItem(UIBarButtonSystemItem systemItem, const std::shared_ptr<NSObject>& target,
                    std::optional<Selector> action);
    // init(title:style:target:action:).
    UIBarButtonItem(std::optional<std::string> title, UIBarButtonItemStyle style,
                    const std::shared_ptr<NSObject>& target, std::optional<Selector> action);
    // init(image:style:target:action:).
    UIBarButtonItem(std::optional<UIImage> image, UIBarButtonItemStyle style,
                    const std::shared_ptr<NSObject>& target, std::optional<Selector> action);
    // init(customView:).
    explicit UIBarButtonItem(std::shared_ptr<UIView> customView);

    const std::optional<std::string>& title() const { return m_title; }
    void setTitle(std::optional<std::string> title) { m_title = std::move(title); }
    UIBarButtonItemStyle style() const { return m_style; }
    void setStyle(UIBarButtonItemStyle style) { m_style = style; }
    // The system item the button was made with; none for title, image and custom items.
    const std::optional<UIBarButtonSystemItem>& systemItem() const { return m_systemItem; }
    const std::optional<UIImage>& image() const { return m_image; }
    void setImage(std::optional<UIImage> image) { m_image = std::move(image); }
    const std::shared_ptr<UIView>& customView() const { return m_customView; }

    std::shared_ptr<NSObject> target() const { return m_target.lock(); }
    void setTarget(const std::shared_ptr<NSObject>& target) { m_target = target; }
    const std::optional<Selector>& action() const { return m_action; }
    void setAction(std::optional<Selector> action) { m_action = std::move(action); }
    // The action closure used when the item has no target.
    std::function<void(UIBarButtonItem&)> primaryAction;

    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    std::string accessibilityIdentifier;
    std::optional<UIColor> tintColor;
    CGFloat width = 0;

    // What a tap does: the action on the live target, else the closure. False (nothing done)
    // while disabled or when there is nothing to call.
    bool sendAction();

private:
    std::optional<std::string> m_title;
    UIBarButtonItemStyle m_style = UIBarButtonItemStyle::plain;
    std::optional<UIBarButtonSystemItem> m_systemItem;
    std::optional<UIImage> m_image;
    std::shared_ptr<UIView> m_customView;
    std::weak_ptr<NSObject> m_target;
    std::optional<Selector> m_action;
    bool m_enabled = true;
};

}  // namespace pf
