// The running application: its key window, its delegate's window, and the preferred text
// size. One instance per service context (UIApplication::shared()); main thread.
//
// The application knows its windows weakly except the delegate's window, which it keeps (as
// the platform's application delegate does).
#pragma once

#include <memory>
#include <vector>

#include "platform/runtime/ContentSizeCategory.hpp"

namespace pf {

class UIWindow;

class UIApplication {
public:
    static UIApplication& shared();

    // The window that last became key; none before any did (or after it went away).
    std::shared_ptr<UIWindow> keyWindow() const { return m_keyWindow.lock(); }
    void setKeyWindow(const std::shared_ptr<UIWindow>& window);
    // The application delegate's `window`.
    const std::shared_ptr<UIWindow>& delegateWindow() const { return m_delegateWindow; }
    void setDelegateWindow(std::shared_ptr<UIWindow> window) { m_delegateWindow = std::move(window); }
    // Windows that were made key or visible, in that order, still alive.
    std::vector<std::shared_ptr<UIWindow>> windows() const;

    // The user's preferred text size (the runtime's setting).
    ContentSizeCategory preferredContentSizeCategory() const;

private:
    std::weak_ptr<UIWindow> m_keyWindow;
    std::shared_ptr<UIWindow> m_delegateWindow;
    std::vector<std::weak_ptr<UIWindow>> m_windows;
};

}  // namespace pf
