/*
 * Keeps one optional tint per view kind in an array indexed by the enum's value, inside the
 * instance held by the current service context.
 */
#include "platform/gfx/AppearanceRegistry.hpp"

#include "platform/runtime/Error.hpp"
#include "platform/runtime/ServiceContext.hpp"

namespace pf {

AppearanceRegistry& AppearanceRegistry::shared() {
    return *ServiceContext::current().get<AppearanceRegistry>();
}

void AppearanceRegistry::setTintColor(AppearanceViewKind kind, std::optional<UIColor> colour) {
    auto index = static_cast<std::size_t>(kind);
    // kKinds is a separate constant, so adding a kind means raising it too.
    precondition(index < kKinds, "AppearanceRegistry: unknown view kind");
    m_tints[index] = std::move(colour);
}

std::optional<UIColor> AppearanceRegistry::tintColor(AppearanceViewKind kind) const {
    auto index = static_cast<std::size_t>(kind);
    precondition(index < kKinds, "AppearanceRegistry: unknown view kind");
    return m_tints[index];
}

}  // namespace pf
