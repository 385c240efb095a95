// The process's HTTP client: checks every request against the client policy, hands it to the
// transport (libcurl by default, a fake in tests) and delivers the outcome on the caller's
// executor. Usable from any thread; `shared()` lives in the ServiceContext.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/net/HttpTransport.hpp"
#include "platform/net/Task.hpp"

namespace pf {

// Everything is loaded over https unless the policy makes an exception for plain http to this
// machine. Redirects are followed over https only, and a request to a loopback address never
// goes through a proxy.
struct HttpPolicy {
    // Plain http is accepted for every loopback address (127.0.0.0/8, ::1, localhost) and port,
    // whoever names the address: a bot file's picture as much as the host's own server. Meant for
    // tests that serve everything from one local server.
    bool allowInsecureLoopback = false;
    // The loopback origins ("http://127.0.0.1:8080") of the host's own servers, its bot server
    // and its event log: plain http is accepted for addresses at these alone. An origin that is
    // not plain http to a loopback address opens nothing.
    std::vector<std::string> insecureLoopbackOrigins;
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
