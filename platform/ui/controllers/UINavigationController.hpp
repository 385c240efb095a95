// A stack of controllers with a navigation bar on top and a toolbar (hidden by default) at
// the bottom. The top controller's view fills the navigation controller's view, under the
// bars; the bar shows its navigation item and the toolbar its toolbar items.
//
// Push and pop change the stack, the children and the views at once; while the navigation
// controller is on screen they also run the appearance callbacks (will, then did) of the two
// controllers involved and tell the delegate which controller will show. The pushed controller
// is moving to its parent during the push, the popped one moving from it during the pop. The
// animated flag of every push is recorded. Inside a tab bar controller, the tab bar is hidden
// while a pushed controller with hidesBottomBarWhenPushed is on the stack. `UINavigationController(root)`
// sets the stack without going through pushViewController. The delegate is weak; the navigation controller
// owns its stack, bar and toolbar. Main thread.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/controllers/UINavigationBar.hpp"
#include "platform/ui/controllers/UINavigationControllerDelegate.hpp"
#include "platform/ui/controllers/UIToolbar.hpp"
#include "platform/ui/controllers/UIViewController.hpp"

namespace pf {

class UINavigationController : public UIViewController {
public:
    // The container runs its children's appearance itself.
    bool shouldAutomaticallyForwardAppearanceMethods() const override { return false; }
    using NavigationBarFactory = std::function<std::shared_ptr<UINavigationBar>()>;
    using ToolbarFactory = std::function<std::shared_ptr<UIToolbar>()>;

    UINavigationController();
    // init(rootViewController:).
    explicit UINavigationController(const std::shared_ptr<UIViewController>& rootViewController);
    // init(nibName:bundle:): the stack starts empty; the nib, when given, makes the view.
    UINavigationController(std::optional<std::string> nibName, std::shared_ptr<Bundle> bundle);
    // init(navigationBarClass:toolbarClass:): the factories make the bar and the toolbar
    // (null: the platform's classes).
    UINavigationController(const NavigationBarFactory& navigationBarClass,
                           const ToolbarFactory& toolbarClass);
    ~UINavigationController() override;

    // Pushing a controller that is already on the stack is a programming error.
    virtual void pushViewController(const std::shared_ptr<UIViewController>& controller, bool animated);
    // The popped controller; none (nothing done) when only the root is left.
    virtual std::shared_ptr<UIViewController> popViewController(bool animated);
    // The popped controllers, bottom first.
    std::vector<std::shared_ptr<UIViewController>> popToRootViewController(bool animated);
    // Escape goes to the top controller first; when it has nothing on top, the navigation
    // controller goes back (pops, animated) while more than the root is on the stack.
    bool userPressEscape() override;
    const std::vector<std::shared_ptr<UIViewController>>& viewControllers() const { return m_stack; }
    void setViewControllers(std::vector<std::shared_ptr<UIViewController>> controllers, bool animated);
    std::shared_ptr<UIViewController> topViewController() const {
        return m_stack.empty() ? nullptr : m_stack.back();
    }
    // The controller presented by the top one, else the top one.
    std::shared_ptr<UIViewController> visibleViewController() const;

    struct PushRecord {
        std::weak_ptr<UIViewController> controller;
        bool animated = false;
    };
    const std::vector<PushRecord>& pushes() const { return m_pushes; }

    std::shared_ptr<UINavigationControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<UINavigationControllerDelegate>& delegate) {
        m_delegate = delegate;
    }

    const std::shared_ptr<UINavigationBar>& navigationBar() const { return m_navigationBar; }
    bool isNavigationBarHidden() const { return m_navigationBar->isHidden(); }
    void setNavigationBarHidden(bool hidden, bool animated = false);
    const std::shared_ptr<UIToolbar>& toolbar() const { return m_toolbar; }
    bool isToolbarHidden() const { return m_toolbar->isHidden(); }
    void setToolbarHidden(bool hidden, bool animated = false);

    void loadView() override;

protected:
    void containerWillAppear(bool animated) override;

private:
    friend class UILayoutContainerView;
    void layoutContents();
    void installTopView();
    void changeTop(const std::shared_ptr<UIViewController>& previous, bool animated,
                   const std::function<void()>& stackChange);
    void tellDelegate(const std::shared_ptr<UIViewController>& shown, bool animated);
    // Hides the tab bar of the enclosing tab bar controller while a pushed controller (not the
    // root) asks for it with hidesBottomBarWhenPushed; shows it again when the last such
    // controller leaves, if this controller hid it.
    void updateTabBarVisibility();

    std::vector<std::shared_ptr<UIViewController>> m_stack;
    std::vector<PushRecord> m_pushes;
    std::weak_ptr<UINavigationControllerDelegate> m_delegate;
    std::shared_ptr<UINavigationBar> m_navigationBar;
    std::shared_ptr<UIToolbar> m_toolbar;
    bool m_hidTabBar = false;
};

}  // namespace pf
