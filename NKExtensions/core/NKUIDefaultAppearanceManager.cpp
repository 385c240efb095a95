/*
 * Keeps one process-wide function that can name a tint colour, lets each new manager ask it once
 * while being built, and spreads a chosen colour to the platform's default appearance. The
 * function must be in place before a context's first `shared()` call, because a manager that
 * already exists does not ask again. `nk::main()` goes through the shared instance, so it follows
 * later colour changes.
 */
#include "NKExtensions/core/NKUIDefaultAppearanceManager.hpp"

#include <mutex>

#include "platform/gfx/AppearanceRegistry.hpp"
#include "platform/runtime/ServiceContext.hpp"

namespace {

std::mutex& providerMutex() {
    static std::mutex mutex;
    return mutex;
}

NKUIDefaultAppearanceManager::KeyWindowTintProvider& provider() {
    static NKUIDefaultAppearanceManager::KeyWindowTintProvider instance;
    return instance;
}

}  // namespace

void NKUIDefaultAppearanceManager::setKeyWindowTintProvider(KeyWindowTintProvider newProvider) {
    std::lock_guard lock(providerMutex());
    provider() = std::move(newProvider);
}

NKUIDefaultAppearanceManager::NKUIDefaultAppearanceManager() : m_mainColor(pf::UIColor::blue()) {
    KeyWindowTintProvider current;
    {
        // The function is copied under the lock and called after its release: one that itself
        // replaced the provider or built another manager would otherwise lock this non-recursive
        // mutex twice.
        std::lock_guard lock(providerMutex());
        current = provider();
    }
    if (current) {
        if (auto tint = current()) {
            m_mainColor = *tint;
        }
    }
}

std::shared_ptr<NKUIDefaultAppearanceManager> NKUIDefaultAppearanceManager::shared() {
    return pf::ServiceContext::current().get<NKUIDefaultAppearanceManager>();
}

void NKUIDefaultAppearanceManager::setupAppearance(const pf::UIColor& mainColor, bool darkTheme) {
    setMainColor(mainColor);
    setDarkTheme(darkTheme);
    auto& registry = pf::AppearanceRegistry::shared();
    for (auto kind : {pf::AppearanceViewKind::tabBar, pf::AppearanceViewKind::navigationBar,
                      pf::AppearanceViewKind::searchBar, pf::AppearanceViewKind::textField,
                      pf::AppearanceViewKind::button, pf::AppearanceViewKind::textView}) {
        registry.setTintColor(kind, mainColor);
    }
}

namespace nk {

pf::UIColor main() {
    return NKUIDefaultAppearanceManager::shared()->mainColor();
}

}  // namespace nk
