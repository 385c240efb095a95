// The top of a view tree on screen: holds the root view controller, the first responder of
// its tree, the safe-area insets of the device, and runs layout passes that views ask for.
//
// The window owns its root controller (strongly) and knows its first responder weakly.
// Putting the root controller's view into the window belongs to the controller layer, which
// registers how (setRootViewControllerInstaller). Main thread.
#pragma once

#include <functional>
#include <memory>

#include "platform/runtime/MainLoop.hpp"
#include "platform/ui/core/UIView.hpp"

namespace pf {

class UIViewController;

class UIWindow : public UIView {
public:
    explicit UIWindow(const Rect& frame = Rect::zero());
    ~UIWindow() override;

    const std::shared_ptr<UIViewController>& rootViewController() const { return m_rootViewController; }
    void setRootViewController(std::shared_ptr<UIViewController> controller);
    // How the controller layer installs a root controller's view (set once at start-up).
    using RootInstaller = std::function<void(UIWindow&, const std::shared_ptr<UIViewController>& previous,
                                             const std::shared_ptr<UIViewController>& next)>;
    static void setRootViewControllerInstaller(RootInstaller installer);

    // The safe-area insets of the device (set by tests and hosts).
    const EdgeInsets& windowSafeAreaInsets() const { return m_safeAreaInsets; }
    void setSafeAreaInsets(const EdgeInsets& insets);

    // Makes this the application's key window and shows it.
    void makeKeyAndVisible();
    bool isKeyWindow() const;

    std::shared_ptr<UIResponder> firstResponder() const { return m_firstResponder.lock(); }

    // Asks for a layout pass of the whole tree on a later main-loop turn (once per turn).
    void scheduleLayout();

private:
    friend class UIResponder;
    void setFirstResponder(const std::shared_ptr<UIResponder>& responder) { m_firstResponder = responder; }

    std::shared_ptr<UIViewController> m_rootViewController;
    EdgeInsets m_safeAreaInsets;
    std::weak_ptr<UIResponder> m_firstResponder;
    Cancellable m_layoutWork;
};

}  // namespace pf
