// Controllers side by side, one shown at a time, with a tab bar along the bottom. The selected
// controller's view fills the tab bar controller's view, under the bar. Owns its controllers
// and its bar. Main thread.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/ui/controllers/UITabBar.hpp"
#include "platform/ui/controllers/UIViewController.hpp"

namespace pf {

class UITabBarController : public UIViewController {
public:
    // The container runs its children's appearance itself.
    bool shouldAutomaticallyForwardAppearanceMethods() const override { return false; }
    UITabBarController();

    const std::shared_ptr<UITabBar>& tabBar() const { return m_tabBar; }
    const std::vector<std::shared_ptr<UIViewController>>& viewControllers() const { return m_controllers; }
    // Selects the first controller (none for an empty list).
    void setViewControllers(std::vector<std::shared_ptr<UIViewController>> controllers,
                            bool animated = false);
    std::size_t selectedIndex() const { return m_selected; }
    // An index outside the list is ignored.
    void setSelectedIndex(std::size_t index);
    std::shared_ptr<UIViewController> selectedViewController() const;

    void loadView() override;

private:
    friend class UITabBarContainerView;
    void layoutContents();
    void installSelectedView();

    std::shared_ptr<UITabBar> m_tabBar;
    std::vector<std::shared_ptr<UIViewController>> m_controllers;
    std::size_t m_selected = 0;
};

}  // namespace pf
