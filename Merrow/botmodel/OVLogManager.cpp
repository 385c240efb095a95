#include "Merrow/botmodel/OVLogManager.hpp"

#include <algorithm>
#include <atomic>

#include "platform/runtime/ConsoleLogSink.hpp"
#include "platform/runtime/ServiceContext.hpp"

namespace {

// Whether the console output was turned on in this process: the logger lives as long as the
// process, whatever service contexts come and go.
std::atomic<bool> consoleSinkAddedInProcess{false};

}  // namespace

std::shared_ptr<OVLogManager> OVLogManager::shared() {
    return pf::ServiceContext::current().get<OVLogManager>();
}

void OVLogManager::initialize() {
    if (consoleSinkAddedInProcess.exchange(true)) {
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
