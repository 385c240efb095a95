// One button of an alert: a title, a style (default, cancel, destructive), whether it is
// enabled and the handler run when the user taps it. The handler is owned by the action; it
// should hold the objects it uses weakly. Main thread.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/runtime/NSObject.hpp"
#include "platform/ui/controllers/ControllerEnums.hpp"

namespace pf {

class UIAlertAction : public NSObject {
public:
    using Handler = std::function<void(UIAlertAction&)>;

    UIAlertAction(std::optional<std::string> title, UIAlertActionStyle style, Handler handler = nullptr)
        : m_title(std::move(title)), m_style(style), m_handler(std::move(handler)) {}

    const std::optional<std::string>& title() const { return m_title; }
    UIAlertActionStyle style() const { return m_style; }
    const Handler& handler() const { return m_handler; }
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }

private:
    std::optional<std::string> m_title;
    UIAlertActionStyle m_style;
    Handler m_handler;
    bool m_enabled = true;
};

}  // namespace pf
