/*
 * Finds the application and the main screen in the current service context, and keeps the
 * application's list of windows. The list holds weak references, so dead windows are passed over
 * when it is read.
 */
#include "platform/ui/core/UIApplication.hpp"

#include <algorithm>

#include "platform/runtime/ServiceContext.hpp"
#include "platform/ui/core/UIScreen.hpp"
#include "platform/ui/core/UIWindow.hpp"

namespace pf {

UIApplication& UIApplication::shared() {
    return *ServiceContext::current().get<UIApplication>();
}

UIScreen& UIScreen::main() {
    return *ServiceContext::current().get<UIScreen>();
}

// Passing null clears the key window but leaves the list alone. A window that becomes key again
// keeps its first place in it.
void UIApplication::setKeyWindow(const std::shared_ptr<UIWindow>& window) {
    m_keyWindow = window;
    if (!window) {
        return;
    }
    const bool known = std::any_of(m_windows.begin(), m_windows.end(),
                                   [&](const auto& w) { return w.lock().get() == window.get(); });
    if (!known) {
        m_windows.push_back(window);
    }
}

std::vector<std::shared_ptr<UIWindow>> UIApplication::windows() const {
    std::vector<std::shared_ptr<UIWindow>> alive;
    for (const auto& w : m_windows) {
        if (auto window = w.lock()) {
            alive.push_back(window);
        }
    }
    return alive;
}

ContentSizeCategory UIApplication::preferredContentSizeCategory() const {
    return pf::preferredContentSizeCategory();
}

}  // namespace pf
