/*
 * Blanks back buttons from the delegate callback that runs before a controller is shown, once
 * loading the view has set the delegate.
 */
#include "NKExtensions/widgets/NKNoBackButtonTitleNavigationController.hpp"

#include "platform/ui/controllers/UIBarButtonItem.hpp"
#include "platform/ui/controllers/UINavigationItem.hpp"

void NKNoBackButtonTitleNavigationController::viewDidLoad() {
    pf::UINavigationController::viewDidLoad();
    // shared_from_this needs a shared owner, and the cast turns its result into this class, which
    // implements the delegate interface.
    setDelegate(std::dynamic_pointer_cast<NKNoBackButtonTitleNavigationController>(shared_from_this()));
}

void NKNoBackButtonTitleNavigationController::navigationControllerWillShow(
    pf::UINavigationController&, const std::shared_ptr<pf::UIViewController>& viewController, bool) {
    if (!viewController) {
        return;
    }
    viewController->navigationItem()->backBarButtonItem = std::make_shared<pf::UIBarButtonItem>(
        std::optional<std::string>(" "), pf::UIBarButtonItemStyle::plain, nullptr, std::nullopt);
}
