#include "Merrow/botlib/OVELManager.hpp"

#include "Merrow/botlib/OVELEvent.hpp"
#include "Merrow/botlib/ServerRequestText.hpp"
#include "Merrow/botlib/URLRequestJSON.hpp"
#include "Merrow/botmodel/OVBotServerSettings.hpp"
#include "platform/net/HttpClient.hpp"
#include "platform/runtime/Json.hpp"
#include "platform/runtime/Trace.hpp"
#include "platform/values/Url.hpp"

namespace {

// What a line says first of an event the server did not take (or that never left), and of one
// it took with an answer that is not what an event-log server answers.
constexpr const char* kEventNotSent = "The analytics event was not sent.";
constexpr const char* kEventTakenWithoutJson =
    "The analytics event was taken, but its answer had no JSON to read.";

void reportEventOutcome(const std::string& line) {
    pf::trace(line, pf::LogLevel::Warning);
}

// The post of an event to the event-log server at `base`, as the lines name it.
ov::ServerRequest eventPost(const std::string& base) {
    return {"The event-log server " + pf::addressExcerpt(base),
            std::string("the post of the event (") + OVELManager::kEventLogPath + ")",
            "an event-log server answers it with a status in 200…299 and a JSON body"};
}

}  // namespace

void OVELManager::sendObject(const OVELEvent& event) {
    std::string base = OVBotServerSettings::shared()->eventLogUrl();
    while (!base.empty() && base.back() == '/') {
        base.pop_back();
    }
    if (base.empty()) {
        reportEventOutcome("The analytics event was not sent: no event-log server is configured.");
        return;
    }
    const std::shared_ptr<pf::HttpClient> client = pf::HttpClient::shared();
    pf::HttpRequest request;
    request.method = pf::HttpMethod::Post;
    request.url = base + kEventLogPath;
    if (!client->allows(request.url)) {
        reportEventOutcome(ov::notLoadedText("event-log server", base, "the analytics event",
                                             "OVBotServerSettings::shared()->setEventLogUrl()"));
        return;
    }
    ov::setApplicationJSONContentType(request);
    ov::setBody(request, event);
    client->send(std::move(request), pf::mainExecutor(), [post = eventPost(base)](pf::HttpOutcome outcome) {
        if (!outcome.ok()) {
            reportEventOutcome(std::string(kEventNotSent) + " " + ov::transferText(post, outcome.error()));
            return;
        }
        const pf::HttpResponse& response = outcome.value();
        if (!response.isSuccess()) {
            reportEventOutcome(
                ov::answeredText(post, ov::headOf(response), ov::bodyCame(response.body), kEventNotSent));
            return;
        }
        // A status in 200…299 says the server took the event; its answer is still read, and one
        // that is not what an event-log server answers is told as such.
        pf::JsonLimits limits;
        limits.allowFragments = true;
        if (!pf::parseJson(response.body, limits).ok()) {
            reportEventOutcome(ov::answeredText(post, ov::headOf(response), ov::bodyCame(response.body),
                                                kEventTakenWithoutJson));
        }
    });
}
