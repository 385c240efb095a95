#include "apps/demo_host/LocalTransport.hpp"

#include "platform/net/CurlTransport.hpp"

namespace demo_host {

LocalTransport::LocalTransport() : m_curl(std::make_shared<pf::CurlTransport>()) {}

void LocalTransport::send(const pf::HttpRequest& request, std::function<void(pf::HttpOutcome)> done) {
    auto parts = pf::httpUrlParts(request.url);
    if (!parts || !pf::isLoopbackHost(parts->host)) {
        done(pf::Error{pf::kNetErrorDomain, -1009, "The demo reaches no network beyond its own bot server."});
        return;
    }
    m_inFlight->fetch_add(1);
    // The count drops only after the answer has been handed on (the client posts it to the
    // main loop), so that no answer is between the two when the count reads zero.
    m_curl->send(request, [done = std::move(done), count = m_inFlight](pf::HttpOutcome outcome) {
        done(std::move(outcome));
        count->fetch_sub(1);
    });
}

}  // namespace demo_host
