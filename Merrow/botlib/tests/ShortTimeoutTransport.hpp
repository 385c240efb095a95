// A transport for the bot library's tests: passes requests on to libcurl, with a short timeout
// for those to one port, so that a request to a server that never answers times out within the
// test.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "Merrow/botlib/OVRegisteredBots.hpp"
#include "platform/net/CurlTransport.hpp"
#include "platform/net/HttpClient.hpp"
#include "platform/net/HttpTransport.hpp"
#include "platform/testkit/net/LoopbackServer.hpp"

namespace botlib_test {

class ShortTimeoutTransport : public pf::HttpTransport {
public:
    static constexpr double kTimeout = 0.3;

    explicit ShortTimeoutTransport(int slowPort) : m_slowPort(":" + std::to_string(slowPort) + "/") {}
    void send(const pf::HttpRequest& request, std::function<void(pf::HttpOutcome)> done) override {
        pf::HttpRequest sent = request;
        if (sent.url.find(m_slowPort) != std::string::npos) {
            sent.timeout = kTimeout;
        }
        m_curl->send(sent, std::move(done));
    }

private:
    std::string m_slowPort;
    std::shared_ptr<pf::CurlTransport> m_curl = std::make_shared<pf::CurlTransport>();
};

// Sets the shared client up for a bot server on this machine: plain http to 127.0.0.1 allowed,
// requests to `quietPort` (a listener that never answers) timed out quickly, one request a
// connection to `server`, and the uuid "u" registered.
inline void useLoopbackBotServer(int quietPort, pf::test::LoopbackServer& server) {
    pf::HttpClient::shared()->setPolicy({.allowInsecureLoopback = true});
    pf::HttpClient::shared()->setTransport(std::make_shared<ShortTimeoutTransport>(quietPort));
    server.server().set_keep_alive_max_count(1);
    OVRegisteredBots::setQuery([](const std::string& uuid) { return uuid == "u"; });
}

}  // namespace botlib_test
