#include "Merrow/botlib/OVELManager.hpp"

#include "Merrow/botlib/OVELEvent.hpp"
#include "Merrow/botlib/URLRequestJSON.hpp"
#include "Merrow/botmodel/OVBotServerSettings.hpp"
#include "platform/net/HttpClient.hpp"
#include "platform/runtime/Excerpt.hpp"
#include "platform/runtime/Json.hpp"
#include "platform/runtime/Trace.hpp"

namespace {

void reportFailure(const std::string& reason) {
    pf::trace("The analytics event was not sent: " + reason, pf::LogLevel::Warning);
}

}  // namespace

void OVELManager::sendObject(const OVELEvent& event) {
    std::string base = OVBotServerSettings::shared()->eventLogUrl();
    while (!base.empty() && base.back() == '/') {
        base.pop_back();
    }
    if (base.empty()) {
        reportFailure("no event-log server is configured.");
        return;
    }
    pf::HttpRequest request;
    request.method = pf::HttpMethod::Post;
    request.url = base + kEventLogPath;
    ov::setApplicationJSONContentType(request);
    ov::setBody(request, event);
    pf::HttpClient::shared()->send(std::move(request), pf::mainExecutor(), [](pf::HttpOutcome outcome) {
        if (!outcome.ok()) {
            reportFailure(outcome.error().localizedDescription);
            return;
        }
        const pf::HttpResponse& response = outcome.value();
        if (!response.isSuccess()) {
            reportFailure(response.body.empty()
                              ? "the server answered with status " + std::to_string(response.status) + "."
                              : pf::excerpt(response.body));
            return;
        }
        pf::JsonLimits limits;
        limits.allowFragments = true;
        if (!pf::parseJson(response.body, limits).ok()) {
            reportFailure("the answer is not JSON.");
        }
    });
}
