#include "platform/net/HttpClient.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "platform/net/CurlTransport.hpp"
#include "platform/runtime/ServiceContext.hpp"
#include "platform/values/Url.hpp"

namespace pf {

std::shared_ptr<HttpClient> HttpClient::shared() {
    return ServiceContext::current().get<HttpClient>();
}

HttpClient::HttpClient() = default;

HttpClient::HttpClient(std::shared_ptr<HttpTransport> transport) : m_transport(std::move(transport)) {}

void HttpClient::setTransport(std::shared_ptr<HttpTransport> transport) {
    {
        std::lock_guard lock(m_mutex);
        std::swap(m_transport, transport);
    }
    // `transport` now holds the one replaced, released here, outside the lock.
}

std::shared_ptr<HttpTransport> HttpClient::transport() const {
    std::lock_guard lock(m_mutex);
    return m_transport;
}

void HttpClient::setPolicy(HttpPolicy policy) {
    std::lock_guard lock(m_mutex);
    m_policy = policy;
}

HttpPolicy HttpClient::policy() const {
    std::lock_guard lock(m_mutex);
    return m_policy;
}

namespace {

int portOrDefault(const UrlParts& parts) {
    return parts.port > 0 ? parts.port : (parts.scheme == "https" ? 443 : 80);
}

// True when `url` is plain http that the policy lets through.
bool allowsPlainHttp(const HttpPolicy& policy, std::string_view url) {
    const auto parts = httpUrlParts(url);
    if (!parts || parts->scheme != "http" || !isLoopbackHost(parts->host)) {
        return false;
    }
    if (policy.allowInsecureLoopback) {
        return true;
    }
    return std::any_of(policy.insecureLoopbackOrigins.begin(), policy.insecureLoopbackOrigins.end(),
                       [&](const std::string& origin) {
                           const auto named = httpUrlParts(origin);
                           return named && named->scheme == "http" && named->host == parts->host &&
                                  portOrDefault(*named) == portOrDefault(*parts);
                       });
}

bool allowedBy(const HttpPolicy& policy, std::string_view url) {
    const auto parts = httpUrlParts(url);
    return parts && (parts->scheme == "https" || allowsPlainHttp(policy, url));
}

// `location` resolved against `base`, as a browser resolves a redirect's; none when it cannot be
// read as an address.
std::optional<std::string> resolvedAddress(const std::string& base, const std::string& location) {
    CURLU* url = curl_url();
    std::optional<std::string> resolved;
    char* text = nullptr;
    if (url && curl_url_set(url, CURLUPART_URL, base.c_str(), 0) == CURLUE_OK &&
        curl_url_set(url, CURLUPART_URL, location.c_str(),
                     CURLU_NON_SUPPORT_SCHEME | CURLU_URLENCODE | CURLU_ALLOW_SPACE) == CURLUE_OK &&
        curl_url_get(url, CURLUPART_URL, &text, 0) == CURLUE_OK) {
        resolved = text;
    }
    curl_free(text);
    curl_url_cleanup(url);
    return resolved;
}

// What follows "where" in the error of a hop after a redirect, from the hop's own error: the
// transport's sentence of an answer cut short or of a timeout, or "the request failed (…)".
std::string whereItFailed(const std::string& message) {
    if (message.starts_with("The answer (status ") || message.starts_with("The request timed out after ")) {
        return asClause(message);
    }
    return "the request failed (" + message + ")";
}

// One request on its way: each hop (its own address, then each redirect followed) is a request of
// its own through the transport, sent once the hop before has answered. The hops follow each
// other, so its state is touched by one thread at a time.
struct Journey : std::enable_shared_from_this<Journey> {
    // Held weakly: a transport replaced or released ends its requests, and the next hop is then
    // never sent.
    std::weak_ptr<HttpTransport> transport;
    std::shared_ptr<HttpCancellation> cancellation;
    // The origin of the request's own address, and whether plain http may be spoken to it.
    std::string origin;
    bool plainHttpAllowed = false;
    std::function<void(HttpOutcome)> deliver;
    // The redirects followed, and the status of the last one.
    int redirects = 0;
    int redirectStatus = 0;

    // Told each time a hop is sent, and each time a redirect is followed.
    std::function<void()> onSent;
    std::function<void()> onRedirected;

    // Hands a hop to the transport. Unless the transport tells when it sends a request, the hop
    // is told here, as it is handed over; taken out of the hop, so that it is told once even by
    // a transport that hands the request on to one that tells.
    void send(HttpTransport& carrier, HttpRequest hop) {
        hop.onSent = onSent;
        if (hop.onSent && !carrier.tellsWhenSent()) {
            std::exchange(hop.onSent, nullptr)();
        }
        HttpRequest sent = hop;
        carrier.send(hop, [self = shared_from_this(), sent = std::move(sent)](HttpOutcome outcome) mutable {
            self->answered(std::move(sent), std::move(outcome));
        });
    }

    // The one rule for where a redirect may lead: an https address anywhere; a plain-http one
    // only at the request's own origin, when the policy let the request through to it (so that
    // origin is plain http to a server on this machine).
    bool mayGo(const std::string& url) const {
        const auto parts = httpUrlParts(url);
        return parts && (parts->scheme == "https" || (plainHttpAllowed && httpOrigin(url) == origin));
    }

    void refuse(CURLcode code, int status, const std::string& text) {
        deliver(
            Error{kNetErrorDomain, code, "The answer (status " + std::to_string(status) + ") " + text + "."});
    }

    void answered(HttpRequest sent, HttpOutcome outcome) {
        if (!outcome) {
            Error error = outcome.error();
            if (redirects > 0 && error.localizedDescription != kHttpCancelledMessage &&
                error.code != kHttpErrorAnswerTooLarge) {
                error.localizedDescription = "The answer (status " + std::to_string(redirectStatus) +
                                             ") redirects to " + addressExcerpt(sent.fullUrl()) + ", where " +
                                             whereItFailed(error.localizedDescription) + ".";
            }
            deliver(std::move(error));
            return;
        }
        const auto location = followedRedirect(outcome->status, outcome->headers);
        if (!location) {
            if (redirects > 0) {
                outcome->redirectedTo = sent.fullUrl();
            }
            deliver(std::move(outcome));
            return;
        }
        const int status = outcome->status;
        const auto target = resolvedAddress(sent.fullUrl(), *location);
        if (!target) {
            refuse(CURLE_URL_MALFORMAT, status,
                   "redirects to " + addressExcerpt(*location) +
                       ", and that redirect is not followed: its address cannot be read");
            return;
        }
        if (redirects == kMostRedirects) {
            refuse(CURLE_TOO_MANY_REDIRECTS, status,
                   "of " + addressExcerpt(sent.fullUrl()) + " redirects to " + addressExcerpt(*target) +
                       ", and that redirect is not followed: a request follows at most " +
                       std::to_string(kMostRedirects) + " redirects");
            return;
        }
        if (!mayGo(*target)) {
            refuse(CURLE_UNSUPPORTED_PROTOCOL, status,
                   "redirects to " + addressExcerpt(*target) +
                       ", and that redirect is not followed: a redirect is followed to an https address "
                       "only, or, from a plain-http server on this machine that the client allows, to "
                       "that same server");
            return;
        }
        const auto carrier = transport.lock();
        if (!carrier || cancellation->isCancelled()) {
            deliver(httpCancelledError());
            return;
        }
        ++redirects;
        redirectStatus = status;
        if (onRedirected) {
            onRedirected();
        }
        send(*carrier, redirectedRequest(sent, status, *target, origin));
    }
};

}  // namespace

bool HttpClient::allows(std::string_view url) const {
    return allowedBy(policy(), url);
}

std::shared_ptr<HttpCancellation> HttpClient::send(HttpRequest request, Executor executor,
                                                   std::function<void(HttpOutcome)> completion) {
    if (!request.cancellation) {
        request.cancellation = std::make_shared<HttpCancellation>();
    }
    auto cancellation = request.cancellation;
    // Called once: the completion and the outcome are moved along, so the body is never copied.
    auto deliver = [executor, completion = std::move(completion)](HttpOutcome outcome) mutable {
        executor([completion = std::move(completion), outcome = std::move(outcome)]() mutable {
            completion(std::move(outcome));
        });
    };
    const HttpPolicy current = policy();
    if (!allowedBy(current, request.url)) {
        deliver(Error{kNetErrorDomain, 1, "Only https addresses are loaded."});
        return cancellation;
    }
    request.allowInsecureLoopback = allowsPlainHttp(current, request.url);
    request.maxBodyBytes = request.bodyLimit.value_or(current.maxBodyBytes);
    std::shared_ptr<HttpTransport> transport;
    {
        std::lock_guard lock(m_mutex);
        if (!m_transport) {
            m_transport = std::make_shared<CurlTransport>();
        }
        transport = m_transport;
    }
    auto journey = std::make_shared<Journey>();
    journey->onSent = std::move(request.onSent);
    journey->onRedirected = std::move(request.onRedirected);
    journey->transport = transport;
    journey->cancellation = cancellation;
    journey->origin = httpOrigin(request.url).value_or(std::string());
    journey->plainHttpAllowed = request.allowInsecureLoopback;
    journey->deliver = std::move(deliver);
    journey->send(*transport, std::move(request));
    return cancellation;
}

}  // namespace pf
