/*
 * Opens a storyboard by name and instantiates one of its scenes. Both loaders get an initial scene
 * through the same private function, so a missing one ends in the same fatal error. They differ in
 * the bundle: controller() tests it and may fall back, firstController() passes it on as given.
 */
#include "NKExtensions/ui/UIStoryboardHelpers.hpp"

#include "platform/runtime/Error.hpp"
#include "platform/runtime/ResourceRegistry.hpp"
#include "platform/ui/controllers/UIStoryboard.hpp"

namespace nk {

namespace {

std::shared_ptr<pf::UIViewController> initialController(pf::UIStoryboard& storyboard) {
    auto made = storyboard.instantiateInitialViewController();
    if (!made) {
        pf::fatal("The storyboard '" + storyboard.name() + "' has no initial view controller");
    }
    return made;
}

}  // namespace

bool existsInBundleFor(const std::string& storyboardName, const std::shared_ptr<pf::Bundle>& bundle) {
    return bundle != nullptr && bundle->has(storyboardName, pf::kStoryboardKind);
}

std::shared_ptr<pf::UIViewController> controller(const std::string& name,
                                                 const std::optional<std::string>& controllerId,
                                                 const std::shared_ptr<pf::Bundle>& bundle) {
    // A null bundle fails the test too, so the default argument leads to the main bundle. That one
    // is used untested.
    auto chosen = existsInBundleFor(name, bundle) ? bundle : pf::Bundle::main();
    auto storyboard = pf::UIStoryboard::open(name, chosen);
    if (controllerId) {
        return storyboard->instantiateViewController(*controllerId);
    }
    return initialController(*storyboard);
}

std::shared_ptr<pf::UIViewController> firstController(const std::string& name,
                                                      const std::shared_ptr<pf::Bundle>& bundle) {
    auto storyboard = pf::UIStoryboard::open(name, bundle);
    return initialController(*storyboard);
}

}  // namespace nk
