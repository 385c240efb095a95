/*
 * Finds a screen's fake-bar container by casting its direct parent; a missing parent or one of
 * another class gives null, and the item lookup then uses the screen's own.
 */
#include "NKExtensions/screens/UIViewControllerNavBarHelpers.hpp"

namespace nk {

std::shared_ptr<NKAdjustableCustomNavBarContainerController> nkAdjustableCustomNavBar(
    const pf::UIViewController& controller) {
    return std::dynamic_pointer_cast<NKAdjustableCustomNavBarContainerController>(controller.parent());
}

std::shared_ptr<pf::UINavigationItem> nkNavigationItem(pf::UIViewController& controller) {
    if (auto container = nkAdjustableCustomNavBar(controller)) {
        return container->navigationItem();
    }
    return controller.navigationItem();
}

}  // namespace nk
