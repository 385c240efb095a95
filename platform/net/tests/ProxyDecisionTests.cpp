// A request to this machine goes through no proxy, whatever the environment names: the client
// decides it once for each hop (HttpRequest::noProxy) from the host it judged, and the transport
// honours it, the curl transport as much as a transport written as a host writes one from
// HttpTransport.hpp with libcurl's defaults. A listener stands as the proxy that http_proxy,
// https_proxy and ALL_PROXY name: it receives nothing for any form of this machine's addresses,
// and each request reaches its own server.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/net/HttpClient.hpp"
#include "platform/net/tests/Carriers.hpp"
#include "platform/testkit/EnvironmentVariable.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/testkit/net/EasyTransport.hpp"
#include "platform/testkit/net/LoopbackListener.hpp"
#include "platform/testkit/net/LoopbackServer.hpp"

namespace pf {
namespace {

using test::Carrier;
using test::carrierName;

class ProxyDecisionTest : public test::VirtualClockTest, public ::testing::WithParamInterface<Carrier> {
protected:
    ProxyDecisionTest() : client(test::clientCarriedBy(GetParam())) {
        client->setPolicy({.allowInsecureLoopback = true});
    }

    test::LoopbackListener proxy;
    // Every variable libcurl reads a proxy from names the listener; none exempts a host.
    std::vector<std::unique_ptr<test::EnvironmentVariable>> environment = [this] {
        std::vector<std::unique_ptr<test::EnvironmentVariable>> set;
        for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
            set.push_back(std::make_unique<test::EnvironmentVariable>(name, proxy.url("")));
        }
        for (const char* name : {"no_proxy", "NO_PROXY"}) {
            set.push_back(std::make_unique<test::EnvironmentVariable>(name, std::nullopt));
        }
        return set;
    }();
    // Outlives the client, so that it need not wait for the client's kept-alive connections.
    test::LoopbackServer server;
    std::shared_ptr<HttpClient> client;
};

INSTANTIATE_TEST_SUITE_P(Carriers, ProxyDecisionTest,
                         ::testing::Values(Carrier::curl, Carrier::hostTransport), carrierName);

// Over plain http to the forms the policy lets through, the answer comes from the server itself.
TEST_P(ProxyDecisionTest, aPlainHttpRequestToThisMachineReachesItsServerAndNeverTheProxy) {
    server.server().Get("/x", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("reached", "text/plain");
    });
    server.start();
    for (const std::string& host : {std::string("127.0.0.1"), std::string("localhost")}) {
        SCOPED_TRACE(host);
        std::optional<HttpOutcome> outcome;
        client->send({.url = "http://" + host + ":" + std::to_string(server.port()) + "/x",
                      .headers = {{"Authorization", "Bearer t0k"}},
                      .timeout = 2},
                     mainExecutor(), [&](HttpOutcome o) { outcome = std::move(o); });
        ASSERT_TRUE(clock.runUntil([&] { return outcome.has_value(); }));
        ASSERT_TRUE(outcome->ok()) << outcome->error().localizedDescription;
        EXPECT_EQ(outcome->value().body, "reached");
    }
    EXPECT_EQ(server.received().size(), 2u);
    EXPECT_FALSE(proxy.hasConnectionWaiting());
}

// Over https, every form libcurl connects to this machine reaches the listener that stands for its
// server (IPv4 or IPv6), and the proxy sees no CONNECT. Nothing answers there, so each request
// times out; they are all sent at once.
TEST_P(ProxyDecisionTest, anHttpsRequestToThisMachineInAnyFormGoesStraightToItsServer) {
    struct Form {
        std::string host;
        bool v6;
    } forms[] = {
        {"127.0.0.1", false},
        {"127.1", false},
        {"0x7f000001", false},
        {"2130706433", false},
        {"localhost", false},
        {"foo.localhost", false},
        {"0.0.0.0", false},
        {"[::ffff:127.0.0.1]", false},
        {"[::1]", true},
        {"[::1%25lo]", true},
        {"localhost.", false},
        {"app.localhost.", false},
        {"b\xC3\xBC"
         "cher.localhost",
         false},
        {"[::ffff:0:0]", false},
        {"[::ffff:0.0.0.0]", false},
        {"0", false},
        {"[::]", true},
    };
    std::vector<std::unique_ptr<test::LoopbackListener>> servers;
    std::vector<std::optional<HttpOutcome>> outcomes(std::size(forms));
    for (std::size_t i = 0; i < std::size(forms); ++i) {
        servers.push_back(std::make_unique<test::LoopbackListener>(64, forms[i].v6 ? "::1" : "127.0.0.1"));
        client->send(
            {.url = "https://" + forms[i].host + ":" + std::to_string(servers.back()->port()) + "/bot",
             .headers = {{"Authorization", "Bearer t0k"}},
             .timeout = 1},
            mainExecutor(), [&outcomes, i](HttpOutcome o) { outcomes[i] = std::move(o); });
    }
    ASSERT_TRUE(clock.runUntil([&] {
        return std::all_of(outcomes.begin(), outcomes.end(), [](const auto& o) { return o.has_value(); });
    }));
    for (std::size_t i = 0; i < std::size(forms); ++i) {
        EXPECT_TRUE(servers[i]->hasConnectionWaiting()) << forms[i].host;
    }
    EXPECT_FALSE(proxy.hasConnectionWaiting());
}

// A redirect to another form of this machine is decided again for its own hop.
TEST_P(ProxyDecisionTest, eachHopOfARedirectGoesStraightToThisMachine) {
    test::LoopbackListener target;
    const std::string to = "https://foo.localhost:" + std::to_string(target.port()) + "/b.json";
    server.server().Get("/bot", [to](const httplib::Request&, httplib::Response& res) {
        res.status = 302;
        res.set_header("Location", to);
    });
    server.start();
    std::optional<HttpOutcome> outcome;
    client->send({.url = server.baseUrl() + "/bot", .timeout = 1}, mainExecutor(),
                 [&](HttpOutcome o) { outcome = std::move(o); });
    ASSERT_TRUE(clock.runUntil([&] { return outcome.has_value(); }));
    EXPECT_EQ(server.received().size(), 1u);
    EXPECT_TRUE(target.hasConnectionWaiting());
    EXPECT_FALSE(proxy.hasConnectionWaiting());
}

}  // namespace
}  // namespace pf
