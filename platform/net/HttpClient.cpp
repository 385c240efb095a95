#include "platform/net/HttpClient.hpp"

#include <algorithm>
#include <utility>

#include "platform/net/CurlTransport.hpp"
#include "platform/runtime/ServiceContext.hpp"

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
    if (request.onSent && !transport->tellsWhenSent()) {
        // Taken out of the request, so that it is told once, even by a transport that hands the
        // request on to one that tells.
        std::exchange(request.onSent, nullptr)();
    }
    transport->send(request, std::move(deliver));
    return cancellation;
}

}  // namespace pf
