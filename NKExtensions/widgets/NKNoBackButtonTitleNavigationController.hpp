// A navigation controller whose back buttons carry no text: from the moment its view loads it
// is its own delegate, and every controller it is about to show gets a back item titled with
// one blank, which the bar uses for the back button of the controller pushed above it.
// Setting another delegate ends the blanking for the controllers shown afterwards. The
// controller holds itself as delegate weakly. Main thread.
#pragma once

#include <memory>

#include "platform/ui/controllers/UINavigationController.hpp"
#include "platform/ui/controllers/UINavigationControllerDelegate.hpp"

class NKNoBackButtonTitleNavigationController : public pf::UINavigationController,
                                                public pf::UINavigationControllerDelegate {
public:
    using pf::UINavigationController::UINavigationController;

    void viewDidLoad() override;
    void navigationControllerWillShow(pf::UINavigationController& navigationController,
                                      const std::shared_ptr<pf::UIViewController>& viewController,
                                      bool animated) override;
};
