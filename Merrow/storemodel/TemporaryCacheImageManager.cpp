/*
 * Looks the picture cache up in whichever service context is current at the call.
 */
#include "Merrow/storemodel/TemporaryCacheImageManager.hpp"

#include "platform/runtime/ServiceContext.hpp"

std::shared_ptr<TemporaryCacheImageManager> TemporaryCacheImageManager::shared() {
    return pf::ServiceContext::current().get<TemporaryCacheImageManager>();
}
