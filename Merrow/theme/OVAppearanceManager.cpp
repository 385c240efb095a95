/*
 * Looks the holder up in the current context at each call.
 */
#include "Merrow/theme/OVAppearanceManager.hpp"

#include "platform/runtime/ServiceContext.hpp"

std::shared_ptr<OVAppearanceManager> OVAppearanceManager::shared() {
    return pf::ServiceContext::current().get<OVAppearanceManager>();
}
