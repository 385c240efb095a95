/*
 * Hands the appearance manager a callback that looks up the key window on each call, not at
 * installation, so a window that becomes key later still counts.
 */
#include "NKExtensions/ui/KeyWindowTint.hpp"

#include "NKExtensions/core/NKUIDefaultAppearanceManager.hpp"
#include "platform/ui/core/UIApplication.hpp"
#include "platform/ui/core/UIWindow.hpp"

namespace nk {

void installKeyWindowTintProvider() {
    NKUIDefaultAppearanceManager::setKeyWindowTintProvider([]() -> std::optional<pf::UIColor> {
        auto window = pf::UIApplication::shared().keyWindow();
        if (!window) {
            return std::nullopt;
        }
        return window->ownTintColor();
    });
}

}  // namespace nk
