// What reaches this machine is connected here: a name of this machine ("app.localhost.",
// "localhost.", "bücher.localhost") and every address form of it connect to this machine's
// loopback address, for every hop, whatever a name server would answer for the name. The client
// says where (HttpRequest::connectTo); the curl transport asks no name server (none here knows
// such names), and a transport written as a host writes one, whose name server answers every
// name with another address (127.0.0.2, where a listener stands for the machine it would lead to),
// connects where the request says.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/net/HttpClient.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/testkit/net/EasyTransport.hpp"
#include "platform/testkit/net/LoopbackListener.hpp"
#include "platform/testkit/net/LoopbackServer.hpp"
#include "platform/testkit/net/ScriptedTransport.hpp"

namespace pf {
namespace {

// Each hop the client hands over says where it connects when it reaches this machine, a
// redirect's as much as the request's own, and goes through no proxy; any other hop says nothing.
class ConnectHereHopsTest : public test::VirtualClockTest {};

TEST_F(ConnectHereHopsTest, eachHopToThisMachineSaysWhereItConnects) {
    auto transport = std::make_shared<test::ScriptedTransport>();
    transport->on(
        {.path = "/a", .answer = HttpResponse{302, {{"Location", "https://[::ffff:0:0]:8443/b"}}, ""}});
    transport->on({.path = "/b", .answer = HttpResponse{302, {{"Location", "https://127.1/c"}}, ""}});
    transport->on({.path = "/c", .answer = HttpResponse{302, {{"Location", "https://example.com/d"}}, ""}});
    HttpClient client(transport);
    std::optional<HttpOutcome> outcome;
    client.send({.url = "https://B%C3%9Ccher.Localhost./a"}, mainExecutor(),
                [&](HttpOutcome o) { outcome = std::move(o); });
    clock.runUntilIdle();
    const auto hops = transport->requests();
    ASSERT_EQ(hops.size(), 4u);
    EXPECT_EQ(hops[0].url, "https://xn--bcher-kva.localhost./a");
    EXPECT_EQ(hops[0].connectTo, (std::vector<std::string>{"127.0.0.1", "::1"}));
    EXPECT_EQ(hops[1].connectTo, (std::vector<std::string>{"127.0.0.1"}));
    EXPECT_EQ(hops[2].connectTo, (std::vector<std::string>{"127.0.0.1"}));
    EXPECT_TRUE(hops[3].connectTo.empty());
    // The name and port a transport's name cache gives those addresses for, as the client read
    // them: none for a host written as an address, which is connected to as written.
    const std::vector<std::pair<std::string, int>> named = {
        {"xn--bcher-kva.localhost.", 443}, {"", 0}, {"", 0}, {"", 0}};
    for (std::size_t i = 0; i < hops.size(); ++i) {
        EXPECT_EQ(std::make_pair(hops[i].connectHost, hops[i].connectPort), named[i]) << hops[i].url;
    }
    for (std::size_t i = 0; i < hops.size(); ++i) {
        EXPECT_EQ(hops[i].noProxy, i < 3) << hops[i].url;
    }
}

// The bytes the first connection waiting at `listener` sent (a TLS handshake's first message,
// which names the server asked for in the clear).
std::string firstBytes(const test::LoopbackListener& listener) {
    const int connection = accept(listener.fd(), nullptr, nullptr);
    std::string bytes;
    char piece[4096];
    ssize_t got = 0;
    while (connection >= 0 && (got = recv(connection, piece, sizeof piece, MSG_DONTWAIT)) > 0) {
        bytes.append(piece, static_cast<std::size_t>(got));
    }
    if (connection >= 0) {
        close(connection);
    }
    return bytes;
}

enum class Resolving { curl, misledHostTransport };

std::string resolvingName(const ::testing::TestParamInfo<Resolving>& info) {
    return info.param == Resolving::curl ? "curl" : "misledHostTransport";
}

class ConnectHereTest : public test::VirtualClockTest, public ::testing::WithParamInterface<Resolving> {
protected:
    ConnectHereTest()
        : client(std::make_shared<HttpClient>(
              GetParam() == Resolving::curl ? nullptr : std::make_shared<test::EasyTransport>("127.0.0.2"))) {
        client->setPolicy({.allowInsecureLoopback = true});
    }

    // Sends each request at once and waits for every outcome. Nothing answers over https at the
    // listeners, so each times out.
    void sendAll(const std::vector<std::string>& urls) {
        std::vector<std::optional<HttpOutcome>> outcomes(urls.size());
        for (std::size_t i = 0; i < urls.size(); ++i) {
            client->send({.url = urls[i], .timeout = 1}, mainExecutor(),
                         [&outcomes, i](HttpOutcome o) { outcomes[i] = std::move(o); });
        }
        ASSERT_TRUE(clock.runUntil([&] {
            return std::all_of(outcomes.begin(), outcomes.end(), [](const auto& o) { return o.has_value(); });
        }));
    }

    std::shared_ptr<HttpClient> client;
};

INSTANTIATE_TEST_SUITE_P(Resolvers, ConnectHereTest,
                         ::testing::Values(Resolving::curl, Resolving::misledHostTransport), resolvingName);

// Each name and form of this machine reaches the listener on 127.0.0.1, never the one on 127.0.0.2
// at the same port, where the name server would send it.
TEST_P(ConnectHereTest, everyNameOfThisMachineConnectsHereWhateverANameServerAnswers) {
    struct Form {
        std::string host;
        // The name the TLS handshake asks the server for (none for an address): the IDNA ASCII
        // form of a name in Unicode, in German, in Japanese, with capitals or escaped.
        std::string serverName;
    } forms[] = {
        {"app.localhost.", "app.localhost"},
        {"localhost.", "localhost"},
        {"x.app.localhost", "x.app.localhost"},
        {"b\xC3\xBC"
         "cher.localhost",
         "xn--bcher-kva.localhost"},
        {"B%C3%9C"
         "cher.Localhost.",
         "xn--bcher-kva.localhost"},
        {"\xE6\x97\xA5\xE6\x9C\xAC.localhost", "xn--wgv71a.localhost"},
        // Symbols and emoji, as browsers take them.
        {"\xF0\x9F\x98\x80.localhost", "xn--e28h.localhost"},
        {"i\xE2\x9D\xA4.localhost", "xn--i-7iq.localhost"},
        {"[::ffff:0:0]", ""},
        {"[::ffff:0.0.0.0]", ""},
    };
    std::vector<std::unique_ptr<test::LoopbackListener>> here;
    std::vector<std::unique_ptr<test::LoopbackListener>> elsewhere;
    std::vector<std::string> urls;
    for (const Form& form : forms) {
        here.push_back(std::make_unique<test::LoopbackListener>());
        elsewhere.push_back(std::make_unique<test::LoopbackListener>(64, "127.0.0.2", here.back()->port()));
        urls.push_back("https://" + form.host + ":" + std::to_string(here.back()->port()) + "/bot");
    }
    sendAll(urls);
    for (std::size_t i = 0; i < std::size(forms); ++i) {
        SCOPED_TRACE(forms[i].host);
        EXPECT_TRUE(here[i]->hasConnectionWaiting());
        EXPECT_FALSE(elsewhere[i]->hasConnectionWaiting());
        if (!forms[i].serverName.empty()) {
            EXPECT_NE(firstBytes(*here[i]).find(forms[i].serverName), std::string::npos);
        }
    }
}

// A redirect to a name of this machine connects here too.
TEST_P(ConnectHereTest, aRedirectToANameOfThisMachineConnectsHere) {
    test::LoopbackListener here;
    test::LoopbackListener elsewhere(64, "127.0.0.2", here.port());
    test::LoopbackServer server;
    const std::string to =
        "https://b\xC3\xBC"
        "cher.localhost.:" +
        std::to_string(here.port()) + "/b.json";
    server.server().Get("/bot", [to](const httplib::Request&, httplib::Response& res) {
        res.status = 302;
        res.set_header("Location", to);
    });
    server.start();
    sendAll({server.baseUrl() + "/bot"});
    EXPECT_EQ(server.received().size(), 1u);
    EXPECT_TRUE(here.hasConnectionWaiting());
    EXPECT_FALSE(elsewhere.hasConnectionWaiting());
}

}  // namespace
}  // namespace pf
