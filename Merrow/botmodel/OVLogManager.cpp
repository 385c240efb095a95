#include "Merrow/botmodel/OVLogManager.hpp"

#include "platform/runtime/ConsoleLogSink.hpp"
#include "platform/runtime/ServiceContext.hpp"

std::shared_ptr<OVLogManager> OVLogManager::shared() {
    return pf::ServiceContext::current().get<OVLogManager>();
}

void OVLogManager::initialize() {
    log().setSinks({std::make_shared<pf::ConsoleLogSink>()});
}
