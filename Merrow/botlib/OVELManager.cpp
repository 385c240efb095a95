#include "Merrow/botlib/OVELManager.hpp"

#include "Merrow/botlib/OVELEvent.hpp"
#include "Merrow/botmodel/OVBotServerSettings.hpp"
#include "platform/net/URLSession.hpp"
#include "platform/runtime/StandardOutput.hpp"

void OVELManager::sendObject(const OVELEvent& event) {
    std::string base = OVBotServerSettings::shared()->eventLogUrl();
    while (!base.empty() && base.back() == '/') {
        base.pop_back();
    }
    if (base.empty()) {
        pf::stdoutLine("The analytics event was not sent: no event-log server is configured.");
        return;
    }
    pf::URLSession::shared()->postJson(
        base + kEventLogPath, event.encode(), [](pf::Result<pf::Value> answer) {
            if (!answer.ok()) {
                pf::stdoutLine("The analytics event was not sent: " + answer.error().localizedDescription);
            }
        });
}
