// The process's HTTP client: checks every request against the client policy, hands it to the
// transport (libcurl by default, a fake in tests) and delivers the outcome on the caller's
// executor. Usable from any thread; `shared()` lives in the ServiceContext.
#pragma once

#include <functional>
#include <memory>

#include "platform/net/HttpTransport.hpp"
#include "platform/net/Task.hpp"

namespace pf {

struct HttpPolicy {
    // Plain http is accepted for 127.0.0.0/8, ::1 and localhost only when this is set (tests and
    // example hosts that talk to a local server); everything else must be https.
    bool allowInsecureLoopback = false;
    std::size_t maxBodyBytes = 16u << 20;
};

class HttpClient {
public:
    static std::shared_ptr<HttpClient> shared();

    HttpClient();
    explicit HttpClient(std::shared_ptr<HttpTransport> transport);

    void setTransport(std::shared_ptr<HttpTransport> transport);
    std::shared_ptr<HttpTransport> transport() const;
    void setPolicy(HttpPolicy policy);
    HttpPolicy policy() const;

    // True when the policy lets the client load `url`.
    bool allows(std::string_view url) const;

    // Sends the request; the completion runs once, through `executor`.
    void send(HttpRequest request, Executor executor, std::function<void(HttpOutcome)> completion);

private:
    mutable std::mutex m_mutex;
    std::shared_ptr<HttpTransport> m_transport;
    HttpPolicy m_policy;
};

}  // namespace pf
