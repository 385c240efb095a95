#include "platform/net/HttpClient.hpp"

#include "platform/net/CurlTransport.hpp"
#include "platform/runtime/ServiceContext.hpp"

namespace pf {

std::shared_ptr<HttpClient> HttpClient::shared() {
    return ServiceContext::current().get<HttpClient>();
}

HttpClient::HttpClient() = default;

HttpClient::HttpClient(std::shared_ptr<HttpTransport> transport) : m_transport(std::move(transport)) {}

void HttpClient::setTransport(std::shared_ptr<HttpTransport> transport) {
    std::lock_guard lock(m_mutex);
    m_transport = std::move(transport);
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

bool HttpClient::allows(std::string_view url) const {
    const auto parts = httpUrlParts(url);
    if (!parts) {
        return false;
    }
    return parts->scheme == "https" || (policy().allowInsecureLoopback && isLoopbackHost(parts->host));
}

void HttpClient::send(HttpRequest request, Executor executor, std::function<void(HttpOutcome)> completion) {
    auto deliver = [executor, completion = std::move(completion)](HttpOutcome outcome) {
        executor([completion, outcome = std::move(outcome)]() { completion(outcome); });
    };
    if (!allows(request.url)) {
        deliver(Error{kNetErrorDomain, 1, "Only https addresses are loaded."});
        return;
    }
    std::shared_ptr<HttpTransport> transport;
    {
        std::lock_guard lock(m_mutex);
        if (!m_transport) {
            m_transport = std::make_shared<CurlTransport>();
        }
        transport = m_transport;
        request.allowInsecureLoopback = m_policy.allowInsecureLoopback;
        request.maxBodyBytes = m_policy.maxBodyBytes;
    }
    transport->send(request, std::move(deliver));
}

}  // namespace pf
