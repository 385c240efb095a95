/*
 * Hands out, by reference, the PlatformInfo held by the current service context.
 */
#include "platform/runtime/PlatformInfo.hpp"

#include "platform/runtime/ServiceContext.hpp"

namespace pf {

PlatformInfo& PlatformInfo::current() {
    return *ServiceContext::current().get<PlatformInfo>();
}

}  // namespace pf
