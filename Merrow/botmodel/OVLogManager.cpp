#include "Merrow/botmodel/OVLogManager.hpp"

#include <algorithm>

#include "platform/runtime/ConsoleLogSink.hpp"
#include "platform/runtime/ServiceContext.hpp"

std::shared_ptr<OVLogManager> OVLogManager::shared() {
    return pf::ServiceContext::current().get<OVLogManager>();
}

void OVLogManager::initialize() {
    if (std::exchange(m_consoleTurnedOn, true)) {
        return;
    }
    const auto sinks = log().sinks();
    const bool hasConsole = std::any_of(sinks.begin(), sinks.end(), [](const auto& sink) {
        return std::dynamic_pointer_cast<pf::ConsoleLogSink>(sink) != nullptr;
    });
    if (!hasConsole) {
        log().addSink(std::make_shared<pf::ConsoleLogSink>());
    }
}
