// Loading screens from storyboards that live either in a library's own bundle or in the host
// application's main bundle. Free functions in `nk` standing for class members added to
// UIStoryboard; no state. Main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/runtime/Bundle.hpp"
#include "platform/ui/controllers/UIViewController.hpp"

namespace nk {

// True exactly when `bundle` holds a compiled storyboard named `storyboardName`; false
// without a bundle.
bool existsInBundleFor(const std::string& storyboardName, const std::shared_ptr<pf::Bundle>& bundle);

// The scene `controllerId` (without one, the initial scene) of the storyboard `name`, taken
// from `bundle` when it holds that storyboard, else from the main bundle. A storyboard or
// scene that the chosen bundle lacks, or a storyboard without an initial scene when no
// identifier is given, is a programming error. The controller's view is not loaded.
std::shared_ptr<pf::UIViewController> controller(
    const std::string& name, const std::optional<std::string>& controllerId = std::nullopt,
    const std::shared_ptr<pf::Bundle>& bundle = nullptr);

// The initial scene of the storyboard `name` of `bundle` (the main bundle when none), without
// an existence test. A storyboard without an initial scene is a programming error.
std::shared_ptr<pf::UIViewController> firstController(const std::string& name,
                                                      const std::shared_ptr<pf::Bundle>& bundle = nullptr);

}  // namespace nk
