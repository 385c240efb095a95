/*
 * Runs a stack of child controllers under a navigation bar and a toolbar. Push, pop and
 * setViewControllers mark the controllers that move, then hand their edit of m_stack to changeTop,
 * which runs the appearance callbacks, swaps the views through installTopView and refreshes both
 * bars and the tab bar. Parent links are settled around that call: new children are added before
 * it and old ones removed after it. loadView installs whatever is on top by then, so the stack can
 * be filled before there is a view.
 */
#include "platform/ui/controllers/UINavigationController.hpp"

#include <algorithm>

#include "platform/runtime/Error.hpp"
#include "platform/ui/controllers/OwnerLayoutView.hpp"
#include "platform/ui/controllers/UINavigationItem.hpp"
#include "platform/ui/controllers/UITabBarController.hpp"
#include "platform/ui/core/UIScreen.hpp"
#include "platform/ui/core/UIWindow.hpp"

namespace pf {

// The navigation controller's own view: it places the bars and the top controller's view.
class UILayoutContainerView final : public OwnerLayoutView<UINavigationController> {
public:
    using OwnerLayoutView::OwnerLayoutView;

private:
    void layoutOwner(UINavigationController& owner) override { owner.layoutContents(); }
};

UINavigationController::UINavigationController()
    : UINavigationController(NavigationBarFactory{}, ToolbarFactory{}) {}

// shared_from_this cannot be used while the object is still being constructed, so the root goes
// through adoptChildDuringConstruction instead of addChild. The bars are filled by hand because
// changeTop does not run here; the root's view follows in loadView.
UINavigationController::UINavigationController(const std::shared_ptr<UIViewController>& rootViewController)
    : UINavigationController() {
    precondition(rootViewController != nullptr, "a navigation controller with no root controller");
    adoptChildDuringConstruction(rootViewController);
    m_stack.push_back(rootViewController);
    m_navigationBar->setTopItem(rootViewController->navigationItem());
    m_toolbar->setItems(rootViewController->toolbarItems());
}

UINavigationController::UINavigationController(std::optional<std::string> nibName,
                                               std::shared_ptr<Bundle> bundle)
    : UIViewController(std::move(nibName), std::move(bundle)),
      m_navigationBar(std::make_shared<UINavigationBar>()),
      m_toolbar(std::make_shared<UIToolbar>()) {
    m_toolbar->setHidden(true);
}

UINavigationController::UINavigationController(const NavigationBarFactory& navigationBarClass,
                                               const ToolbarFactory& toolbarClass)
    : m_navigationBar(navigationBarClass ? navigationBarClass() : std::make_shared<UINavigationBar>()),
      m_toolbar(toolbarClass ? toolbarClass() : std::make_shared<UIToolbar>()) {
    // An empty factory has been replaced by the platform's class above, but one that returns null
    // stops here, since later code uses both bars without checking them.
    precondition(m_navigationBar && m_toolbar, "a navigation bar or toolbar factory made nothing");
    m_toolbar->setHidden(true);
}

UINavigationController::~UINavigationController() = default;

// Looks one presentation deep: what the presented controller itself presents is not followed. Null
// with an empty stack.
std::shared_ptr<UIViewController> UINavigationController::visibleViewController() const {
    auto top = topViewController();
    if (top && top->presentedViewController()) {
        return top->presentedViewController();
    }
    return top;
}

void UINavigationController::loadView() {
    if (nibName()) {
        UIViewController::loadView();
    } else {
        setView(std::make_shared<UILayoutContainerView>(
            UIScreen::main().bounds(), std::static_pointer_cast<UINavigationController>(shared_from_this())));
    }
    view()->addSubview(m_navigationBar);
    // This controller owns the bar and the bar keeps the closure, so a strong pointer here would
    // form a cycle and neither would be freed.
    std::weak_ptr<UIResponder> weakSelf = weak_from_this();
    m_navigationBar->backAction = [weakSelf] {
        if (auto navigation = std::static_pointer_cast<UINavigationController>(weakSelf.lock())) {
            navigation->popViewController(true);
        }
    };
    view()->addSubview(m_toolbar);
    installTopView();
    layoutContents();
}

// Brings the container's subviews in line with the stack. Before the view is loaded it does
// nothing, which is why loadView calls it once the view is set.
void UINavigationController::installTopView() {
    auto container = viewIfLoaded();
    if (!container) {
        return;
    }
    auto top = m_stack.empty() ? nullptr : m_stack.back();
    // A copy, as removing a subview changes the container's own list during the loop.
    const auto subviews = container->subviews();
    for (const auto& subview : subviews) {
        if (subview == m_navigationBar || subview == m_toolbar || (top && subview == top->viewIfLoaded())) {
            continue;
        }
        auto owner = std::dynamic_pointer_cast<UIViewController>(subview->viewController());
        // A popped controller is still a child at this point, because popViewController calls
        // removeFromParent after changeTop, so its view is caught by this test.
        if (owner && owner->parent().get() == this) {
            subview->removeFromSuperview();
        } else if (owner && std::find(m_stack.begin(), m_stack.end(), owner) == m_stack.end()) {
            subview->removeFromSuperview();
        }
    }
    if (top) {
        auto topView = top->view();
        // A top view already in the container keeps its place; a new one goes in at index 0,
        // beneath the bars.
        if (topView->superview() != container) {
            topView->setFrame(container->bounds());
            topView->setAutoresizingMask(UIViewAutoresizing::flexibleWidth |
                                         UIViewAutoresizing::flexibleHeight);
            container->insertSubview(topView, 0);
        }
        top->updateLayoutGuides();
    }
}

// Places the bars and the top view without forcing a load. Bar heights are taken from their
// present bounds, so a bar from a factory keeps its own height, and hidden bars are placed too.
void UINavigationController::layoutContents() {
    auto container = viewIfLoaded();
    if (!container) {
        return;
    }
    const Rect bounds = container->bounds();
    auto window = container->window();
    const EdgeInsets safe = window ? window->windowSafeAreaInsets() : EdgeInsets{};
    // With the status bar showing, the top is at least 20: an inset of 0 gives 20, one of 47 gives
    // 47. With it hidden the inset alone counts, so 0 puts the bar at the very top.
    const CGFloat statusTop = prefersStatusBarHidden() ? safe.top : std::max<CGFloat>(20, safe.top);
    const CGFloat barHeight = m_navigationBar->bounds().size.height;
    m_navigationBar->setFrame(Rect{0, statusTop, bounds.size.width, barHeight});
    const CGFloat toolbarHeight = m_toolbar->bounds().size.height;
    // In a container 800 high, with a bottom inset of 34 and a toolbar of 44, the toolbar starts
    // at 722.
    m_toolbar->setFrame(
        Rect{0, bounds.size.height - safe.bottom - toolbarHeight, bounds.size.width, toolbarHeight});
    if (auto top = m_stack.empty() ? nullptr : m_stack.back()) {
        if (auto topView = top->viewIfLoaded(); topView && topView->superview() == container) {
            topView->setFrame(bounds);
        }
        top->updateLayoutGuides();
    }
}

void UINavigationController::tellDelegate(const std::shared_ptr<UIViewController>& shown, bool animated) {
    if (!shown) {
        return;
    }
    if (auto delegate = m_delegate.lock()) {
        delegate->navigationControllerWillShow(*this, shown, animated);
    }
}

// Covers the container itself coming on screen; changeTop tells the delegate when the top changes
// while it is showing.
void UINavigationController::containerWillAppear(bool animated) {
    tellDelegate(topViewController(), animated);
}

// The caller passes the old top, read before the edit. stackChange runs first so that the steps
// after it see the new stack. Parent links are left to the caller.
void UINavigationController::changeTop(const std::shared_ptr<UIViewController>& previous, bool animated,
                                       const std::function<void()>& stackChange) {
    stackChange();
    auto next = m_stack.empty() ? nullptr : m_stack.back();
    const bool onScreen =
        appearanceState() == AppearanceState::appeared || appearanceState() == AppearanceState::appearing;
    // No callbacks run when the top stays the same, as when controllers below it are replaced, or
    // when the container is off screen; the views and bars are still brought up to date.
    if (next != previous && isViewLoaded() && onScreen) {
        // Both controllers begin their transitions and the delegate is told while the old view is
        // still in place; the transitions end after the swap, the old controller's first.
        if (previous) {
            previous->beginAppearanceTransition(false, animated);
        }
        if (next) {
            next->beginAppearanceTransition(true, animated);
        }
        tellDelegate(next, animated);
        installTopView();
        if (previous) {
            previous->endAppearanceTransition();
        }
        if (next) {
            next->endAppearanceTransition();
        }
    } else {
        installTopView();
    }
    m_navigationBar->setTopItem(next ? next->navigationItem() : nullptr);
    m_toolbar->setItems(next ? next->toolbarItems() : std::vector<std::shared_ptr<UIBarButtonItem>>{},
                        animated);
    // With A, B and C on the stack this is B's item; with the root alone there is none.
    m_navigationBar->setBackItem(m_stack.size() > 1 ? m_stack[m_stack.size() - 2]->navigationItem()
                                                    : nullptr);
    updateTabBarVisibility();
}

void UINavigationController::updateTabBarVisibility() {
    auto tabs = tabBarController();
    if (!tabs) {
        return;
    }
    // The size test comes first because begin() + 1 is not valid on an empty stack.
    const bool hide =
        m_stack.size() > 1 && std::any_of(m_stack.begin() + 1, m_stack.end(),
                                          [](const auto& c) { return c->hidesBottomBarWhenPushed; });
    const auto& bar = tabs->tabBar();
    // If the bar is already hidden, m_hidTabBar stays false, so a bar that other code hid is not
    // shown again from here.
    if (hide && !bar->isHidden()) {
        bar->setHidden(true);
        m_hidTabBar = true;
    } else if (!hide && m_hidTabBar) {
        bar->setHidden(false);
        m_hidTabBar = false;
    } else {
        return;
    }
    if (auto top = topViewController()) {
        top->updateLayoutGuides();
    }
}

void UINavigationController::pushViewController(const std::shared_ptr<UIViewController>& controller,
                                                bool animated) {
    precondition(controller != nullptr, "pushViewController of no controller");
    precondition(std::find(m_stack.begin(), m_stack.end(), controller) == m_stack.end(),
                 "Pushing the same view controller instance more than once is not supported");
    precondition(controller.get() != this, "a navigation controller cannot push itself");
    // setViewControllers and the root constructor add no record, so this list can differ from the
    // stack, and its weak pointers do not keep popped controllers alive.
    m_pushes.push_back(PushRecord{controller, animated});
    auto previous = topViewController();
    // Set before addChild and cleared after didMove, so code that runs during the push can see
    // that the controller is moving in.
    setMovingToParent(*controller, true);
    addChild(controller);
    changeTop(previous, animated, [&] { m_stack.push_back(controller); });
    controller->didMove(std::static_pointer_cast<UIViewController>(shared_from_this()));
    setMovingToParent(*controller, false);
}

std::shared_ptr<UIViewController> UINavigationController::popViewController(bool animated) {
    if (m_stack.size() <= 1) {
        return nullptr;
    }
    // A strong reference, so the controller survives leaving the stack and its parent and can be
    // returned.
    auto popped = m_stack.back();
    setMovingFromParent(*popped, true);
    popped->willMove(nullptr);
    changeTop(popped, animated, [&] { m_stack.pop_back(); });
    popped->removeFromParent();
    setMovingFromParent(*popped, false);
    return popped;
}

bool UINavigationController::userPressEscape() {
    if (auto top = topViewController(); top && top->userPressEscape()) {
        return true;
    }
    // popViewController is virtual, so its result is checked: an override that returns null leaves
    // the key unhandled.
    return m_stack.size() > 1 && popViewController(true) != nullptr;
}

std::vector<std::shared_ptr<UIViewController>> UINavigationController::popToRootViewController(
    bool animated) {
    std::vector<std::shared_ptr<UIViewController>> popped;
    if (m_stack.size() <= 1) {
        return popped;
    }
    // Copied before setViewControllers replaces the stack: from A, B, C this returns B, C.
    popped.assign(m_stack.begin() + 1, m_stack.end());
    std::vector<std::shared_ptr<UIViewController>> rest{m_stack.front()};
    setViewControllers(rest, animated);
    return popped;
}

// Replaces the stack in one step. Going from A, B, C to A, D removes B and C and adds D, with a
// single change of top from C to D; B gets its parent calls but no appearance transition here.
void UINavigationController::setViewControllers(std::vector<std::shared_ptr<UIViewController>> controllers,
                                                bool animated) {
    auto self = std::static_pointer_cast<UIViewController>(shared_from_this());
    std::vector<std::shared_ptr<UIViewController>> removed;
    std::vector<std::shared_ptr<UIViewController>> added;
    for (const auto& old : m_stack) {
        if (std::find(controllers.begin(), controllers.end(), old) == controllers.end()) {
            removed.push_back(old);
        }
    }
    // The checks run over the whole list before any controller is marked, added or removed.
    for (const auto& controller : controllers) {
        precondition(controller != nullptr, "setViewControllers with no controller");
        precondition(std::count(controllers.begin(), controllers.end(), controller) == 1,
                     "a controller appears twice in setViewControllers");
        if (std::find(m_stack.begin(), m_stack.end(), controller) == m_stack.end()) {
            added.push_back(controller);
        }
    }
    auto previous = m_stack.empty() ? nullptr : m_stack.back();
    for (const auto& controller : removed) {
        setMovingFromParent(*controller, true);
        controller->willMove(nullptr);
    }
    for (const auto& controller : added) {
        setMovingToParent(*controller, true);
        addChild(controller);
    }
    changeTop(previous, animated, [&] { m_stack = controllers; });
    for (const auto& controller : removed) {
        if (auto view = controller->viewIfLoaded(); view && view->superview() == viewIfLoaded()) {
            view->removeFromSuperview();
        }
        controller->removeFromParent();
        setMovingFromParent(*controller, false);
    }
    for (const auto& controller : added) {
        controller->didMove(self);
        setMovingToParent(*controller, false);
    }
}

// The animated flag is ignored. Hiding leaves the bar's frame alone; what is refreshed is the top
// controller's layout guides.
void UINavigationController::setNavigationBarHidden(bool hidden, bool) {
    m_navigationBar->setHidden(hidden);
    if (auto top = m_stack.empty() ? nullptr : m_stack.back()) {
        top->updateLayoutGuides();
    }
}

void UINavigationController::setToolbarHidden(bool hidden, bool) {
    m_toolbar->setHidden(hidden);
    if (auto top = m_stack.empty() ? nullptr : m_stack.back()) {
        top->updateLayoutGuides();
    }
}

}  // namespace pf
