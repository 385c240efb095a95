// The controller the user sees: a free function in `nk` standing for a type-level member
// added to UIWindow; no state. Main thread.
#pragma once

#include <memory>

#include "platform/ui/controllers/UIViewController.hpp"

namespace nk {

// Starts at the root controller of the application's key window and follows the presented
// controllers to the last one. Navigation and tab-bar containers are not entered. None
// without a key window or without a root controller.
std::shared_ptr<pf::UIViewController> topViewController();

}  // namespace nk
