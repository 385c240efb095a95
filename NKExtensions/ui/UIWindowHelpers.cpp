/*
 * Asks the shared application for its key window and leaves the walk along the presented
 * controllers to the platform's function, which needs a window.
 */
#include "NKExtensions/ui/UIWindowHelpers.hpp"

#include "platform/ui/core/UIApplication.hpp"
#include "platform/ui/core/UIWindow.hpp"

namespace nk {

std::shared_ptr<pf::UIViewController> topViewController() {
    auto window = pf::UIApplication::shared().keyWindow();
    if (!window) {
        return nullptr;
    }
    return pf::topViewController(*window);
}

}  // namespace nk
