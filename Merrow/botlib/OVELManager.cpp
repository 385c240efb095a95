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
// What a line says first of an event whose post a redirect turned into a GET without it.
constexpr const char* kEventNotDelivered = "The analytics event was not delivered.";

void reportEventOutcome(const std::string& line) {
    pf::trace(line, pf::LogLevel::Warning);
}

// The post of an event to the event-log server at `base`, as the lines name it.
ov::ServerRequest eventPost(const std::string& base) {
    return {"The event-log server " + pf::addressExcerpt(base),
            std::string("the post of the event (") + OVELManager::kEventLogPath + ")",
            "an event-log server answers it with a status in 200…299 and a JSON body"};
}

// The status of the redirect that sent `post` on as a GET without its body, by the HTTP client's
// own rule (pf::redirectedRequest), along the redirects that led to `response`; none when every
// hop kept the post. Whatever the GET was answered with, the event never reached the server.
std::optional<int> statusThatDroppedTheEvent(const pf::HttpRequest& post, const pf::HttpResponse& response) {
    pf::HttpRequest hop = post;
    const auto own = pf::readHttpUrl(post.url).parts;
    for (const pf::HttpRedirect& redirect : response.redirects) {
        const auto target = pf::readHttpUrl(redirect.to).parts;
        if (!own || !target) {
            break;
        }
        hop = pf::redirectedRequest(hop, redirect.status, *target, *own);
        if (hop.method != pf::HttpMethod::Post) {
            return redirect.status;
        }
    }
    return std::nullopt;
}

// The line of an event lost to the redirect of `status`, and what an event-log server that moved
// answers instead.
std::string droppedEventLine(const std::string& base, int status, const pf::HttpResponse& response) {
    ov::ServerRequest post = eventPost(base);
    post.advice = "the redirect of status " + std::to_string(status) +
                  " sent the post on as a GET without its body, so the event never reached the event-log "
                  "server; an event-log server that moved answers the post with a redirect of status 307 "
                  "or 308, which keeps the post and its body";
    return ov::answeredText(post, ov::headOf(response), ov::bodyCame(response.body), kEventNotDelivered);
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
    // Judged as the client judges the post's address, and said as configured.
    const pf::HttpPolicy policy = client->policy();
    auto refusal = pf::refusalOf(base, policy);
    if (!refusal) {
        refusal = pf::refusalOf(request.url, policy);
    }
    if (refusal) {
        // The remedy names where the host set the address.
        const std::string setter = OVBotServerSettings::shared()->eventLogUrlFromEnvironment()
                                       ? std::string("the environment variable ") +
                                             OVBotServerSettings::kEventLogUrlEnvironmentVariable
                                       : std::string("OVBotServerSettings::shared()->setEventLogUrl()");
        reportEventOutcome(
            ov::notLoadedText("event-log server", base, "the analytics event", setter, *refusal));
        return;
    }
    ov::setApplicationJSONContentType(request);
    // What the hops carried is told from the post as it went, without its body.
    pf::HttpRequest sent = request;
    ov::setBody(request, event);
    client->send(
        std::move(request), pf::mainExecutor(), [base, sent = std::move(sent)](pf::HttpOutcome outcome) {
            const ov::ServerRequest post = eventPost(base);
            if (!outcome.ok()) {
                reportEventOutcome(std::string(kEventNotSent) + " " +
                                   ov::transferText(post, outcome.error()));
                return;
            }
            const pf::HttpResponse& response = outcome.value();
            if (const auto status = statusThatDroppedTheEvent(sent, response)) {
                reportEventOutcome(droppedEventLine(base, *status, response));
                return;
            }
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
