/*
 * Keeps a list of child controllers and shows the view of the selected one beneath the tab bar.
 * Changes of the list or the index end in installSelectedView, which takes the other views out and
 * puts the chosen one in; layoutContents places the bar and refreshes the layout guides whenever
 * the container view lays out. Both do nothing until the view has loaded, so the list may be set
 * earlier and loadView installs what is selected by then.
 */
#include "platform/ui/controllers/UITabBarController.hpp"

#include <algorithm>

#include "platform/ui/controllers/OwnerLayoutView.hpp"
#include "platform/ui/core/UIScreen.hpp"
#include "platform/ui/core/UIWindow.hpp"

namespace pf {

// The tab bar controller's own view: it places the bar and the selected controller's view.
class UITabBarContainerView final : public OwnerLayoutView<UITabBarController> {
public:
    using OwnerLayoutView::OwnerLayoutView;

private:
    void layoutOwner(UITabBarController& owner) override { owner.layoutContents(); }
};

UITabBarController::UITabBarController() : m_tabBar(std::make_shared<UITabBar>()) {}

// An empty list leaves m_selected at 0, so the bounds check is what turns "nothing selected" into
// null.
std::shared_ptr<UIViewController> UITabBarController::selectedViewController() const {
    return m_selected < m_controllers.size() ? m_controllers[m_selected] : nullptr;
}

void UITabBarController::loadView() {
    setView(std::make_shared<UITabBarContainerView>(
        UIScreen::main().bounds(), std::static_pointer_cast<UITabBarController>(shared_from_this())));
    view()->addSubview(m_tabBar);
    installSelectedView();
    layoutContents();
}

void UITabBarController::layoutContents() {
    auto container = viewIfLoaded();
    if (!container) {
        return;
    }
    const Rect bounds = container->bounds();
    auto window = container->window();
    const CGFloat safeBottom = window ? window->windowSafeAreaInsets().bottom : 0;
    const CGFloat height = m_tabBar->bounds().size.height;
    // The bar stands on top of the safe area: in a container 812 high with a bottom inset of 34
    // and a bar of 49, its top is at 812 - 34 - 49 = 729.
    m_tabBar->setFrame(Rect{0, bounds.size.height - safeBottom - height, bounds.size.width, height});
    if (auto selected = selectedViewController()) {
        if (auto view = selected->viewIfLoaded(); view && view->superview() == container) {
            view->setFrame(bounds);
        }
        selected->updateLayoutGuides();
    }
}

void UITabBarController::installSelectedView() {
    auto container = viewIfLoaded();
    if (!container) {
        return;
    }
    auto selected = selectedViewController();
    for (const auto& controller : m_controllers) {
        if (controller != selected) {
            if (auto view = controller->viewIfLoaded(); view && view->superview() == container) {
                view->removeFromSuperview();
            }
        }
    }
    if (selected) {
        auto view = selected->view();
        if (view->superview() != container) {
            view->setFrame(container->bounds());
            view->setAutoresizingMask(UIViewAutoresizing::flexibleWidth | UIViewAutoresizing::flexibleHeight);
            // Index 0 puts the view at the back, beneath the bar that loadView added first.
            container->insertSubview(view, 0);
        }
        selected->updateLayoutGuides();
    }
}

void UITabBarController::setViewControllers(std::vector<std::shared_ptr<UIViewController>> controllers,
                                            bool) {
    auto self = std::static_pointer_cast<UIViewController>(shared_from_this());
    const bool onScreen =
        appearanceState() == AppearanceState::appeared || appearanceState() == AppearanceState::appearing;
    auto previous = selectedViewController();
    for (const auto& old : m_controllers) {
        // A controller that is in both lists keeps its parent and gets neither willMove nor
        // didMove.
        if (std::find(controllers.begin(), controllers.end(), old) == controllers.end()) {
            old->willMove(nullptr);
            if (onScreen && old == previous) {
                old->beginAppearanceTransition(false, false);
            }
            if (auto view = old->viewIfLoaded()) {
                view->removeFromSuperview();
            }
            if (onScreen && old == previous) {
                old->endAppearanceTransition();
            }
            // This sends the didMove(nullptr) that completes the willMove(nullptr) above.
            old->removeFromParent();
        }
    }
    for (const auto& controller : controllers) {
        if (controller->parent() != self) {
            addChild(controller);
            controller->didMove(self);
        }
    }
    m_controllers = std::move(controllers);
    m_selected = 0;
    auto next = selectedViewController();
    // A controller that stays selected is already on screen, so it gets no second appearance.
    if (onScreen && next && next != previous) {
        next->beginAppearanceTransition(true, false);
        installSelectedView();
        next->endAppearanceTransition();
    } else {
        installSelectedView();
    }
}

void UITabBarController::setSelectedIndex(std::size_t index) {
    if (index >= m_controllers.size() || index == m_selected) {
        return;
    }
    const bool onScreen =
        appearanceState() == AppearanceState::appeared || appearanceState() == AppearanceState::appearing;
    auto previous = selectedViewController();
    m_selected = index;
    auto next = selectedViewController();
    if (onScreen && isViewLoaded()) {
        // Both transitions begin before the views are swapped and end after it, so the will
        // methods run with the old view still in place. Neither pointer is null here: the new
        // index was checked, and with a list that is not empty the old one lies inside it.
        previous->beginAppearanceTransition(false, false);
        next->beginAppearanceTransition(true, false);
        installSelectedView();
        previous->endAppearanceTransition();
        next->endAppearanceTransition();
    } else {
        installSelectedView();
    }
}

}  // namespace pf
