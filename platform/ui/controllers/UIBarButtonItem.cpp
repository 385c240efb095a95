/*
 * Makes bar button items in several forms and decides what a tap calls: sendAction tries the
 * selector on a target that is still alive, then the closure, and reports whether either ran.
 */
#include "platform/ui/controllers/UIBarButtonItem.hpp"

#include "platform/ui/core/UIView.hpp"

namespace pf {

UIBarButtonItem::UIBarButtonItem(UIBarButtonSystemItem systemItem, const std::shared_ptr<NSObject>& target,
                                 std::optional<Selector> action)
    : m_systemItem(systemItem), m_target(target), m_action(std::move(action)) {
    // For example, save gets the done style, while cancel keeps the default, plain.
    if (systemItem == UIBarButtonSystemItem::done || systemItem == UIBarButtonSystemItem::save) {
        m_style = UIBarButtonItemStyle::done;
    }
}

UIBarButtonItem::UIBarButtonItem(std::optional<std::string> title, UIBarButtonItemStyle style,
                                 const std::shared_ptr<NSObject>& target, std::optional<Selector> action)
    : m_title(std::move(title)), m_style(style), m_target(target), m_action(std::move(action)) {}

UIBarButtonItem::UIBarButtonItem(std::optional<UIImage> image, UIBarButtonItemStyle style,
                                 const std::shared_ptr<NSObject>& target, std::optional<Selector> action)
    : m_style(style), m_image(std::move(image)), m_target(target), m_action(std::move(action)) {}

UIBarButtonItem::UIBarButtonItem(std::shared_ptr<UIView> customView) : m_customView(std::move(customView)) {}

bool UIBarButtonItem::sendAction() {
    if (!m_enabled) {
        return false;
    }
    // The locked pointer keeps the target alive while the selector runs; a target that is gone, or
    // a missing selector, falls through to the closure.
    if (auto target = m_target.lock(); target && m_action) {
        m_action->perform(*target, *this);
        return true;
    }
    if (primaryAction) {
        // Runs a copy, so the closure may replace or clear primaryAction meanwhile.
        auto action = primaryAction;
        action(*this);
        return true;
    }
    return false;
}

}  // namespace pf
