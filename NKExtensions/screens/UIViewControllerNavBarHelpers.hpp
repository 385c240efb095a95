// How a screen reaches the bar of the fake-bar container that holds it: free functions in `nk`
// standing for members added to UIViewController. Only the direct parent is looked at, so they
// also work for screens outside any container. No state; main thread.
#pragma once

#include <memory>

#include "NKExtensions/screens/NKAdjustableCustomNavBarContainerController.hpp"
#include "NKExtensions/ui/UIViewControllerHelpers.hpp"
#include "platform/ui/controllers/UINavigationItem.hpp"

namespace nk {

// The parent when it is a fake-bar container; else none.
std::shared_ptr<NKAdjustableCustomNavBarContainerController> nkAdjustableCustomNavBar(
    const pf::UIViewController& controller);
// The container parent's navigation item, else the screen's own; never none.
std::shared_ptr<pf::UINavigationItem> nkNavigationItem(pf::UIViewController& controller);

// nkNavigationController (the container parent's navigation controller when it has one, else
// the screen's own) comes with the view-controller helpers included above.

}  // namespace nk
