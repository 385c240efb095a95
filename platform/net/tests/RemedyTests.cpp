// Every line that refuses an address says all that stands between it and a load, and following
// it loads: the escaped form, this machine in the form the policy takes, the origin to open, https.
// Followed here against real servers on 127.0.0.1 and [::1], through the curl transport and a
// transport written from HttpTransport.hpp alone (test::EasyTransport), which names where a hop
// to this machine connects as HttpRequest::connectHost says.
#include <gtest/gtest.h>
#include <httplib.h>

#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "platform/net/HttpClient.hpp"
#include "platform/net/HttpPolicy.hpp"
#include "platform/net/tests/Carriers.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/testkit/net/LoopbackServer.hpp"

namespace pf {
namespace {

using test::Carrier;
using test::carrierName;

// A plain-http server on [::1] that answers every GET with "reached".
class Ipv6LoopbackServer {
public:
    Ipv6LoopbackServer() {
        m_server.Get(R"(/.*)", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("reached", "text/plain");
        });
        m_port = m_server.bind_to_any_port("::1");
        if (m_port <= 0) {
            throw std::runtime_error("cannot bind a port on [::1]");
        }
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running()) {
            std::this_thread::yield();
        }
    }
    ~Ipv6LoopbackServer() {
        m_server.stop();
        m_thread.join();
    }
    Ipv6LoopbackServer(const Ipv6LoopbackServer&) = delete;
    Ipv6LoopbackServer& operator=(const Ipv6LoopbackServer&) = delete;

    int port() const { return m_port; }

private:
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
};

class RemedyTest : public test::VirtualClockTest, public ::testing::WithParamInterface<Carrier> {
protected:
    RemedyTest() : client(test::clientCarriedBy(GetParam())) {}

    void SetUp() override {
        server.server().Get(R"(/.*)", [](const httplib::Request& req, httplib::Response& res) {
            if (req.has_param("to")) {
                res.status = 302;
                res.set_header("Location", req.get_param_value("to"));
                return;
            }
            res.set_content("reached", "text/plain");
        });
        server.start();
        p = std::to_string(server.port());
        q = std::to_string(v6.port());
    }

    HttpOutcome get(const std::string& url, const HttpPolicy& policy) {
        client->setPolicy(policy);
        std::optional<HttpOutcome> outcome;
        client->send({.url = url, .timeout = 5}, mainExecutor(),
                     [&](HttpOutcome o) { outcome = std::move(o); });
        EXPECT_TRUE(clock.runUntil([&] { return outcome.has_value(); }));
        return outcome.value_or(HttpOutcome(Error{"test", 0, "no outcome"}));
    }

    test::LoopbackServer server;
    Ipv6LoopbackServer v6;
    std::string p;
    std::string q;
    std::shared_ptr<HttpClient> client;
};

INSTANTIATE_TEST_SUITE_P(Carriers, RemedyTest, ::testing::Values(Carrier::curl, Carrier::hostTransport),
                         carrierName);

// Each refused address's line names the address to write and the origin to open; written so,
// with that origin opened, it loads from the server it names.
TEST_P(RemedyTest, eachRefusedAddressLoadsOnceItsLineIsFollowed) {
    const HttpPolicy none;
    const HttpPolicy named{.insecureLoopbackOrigins = {"http://127.0.0.1:" + p}};
    const HttpPolicy namedOtherwise{.insecureLoopbackOrigins = {"http://127.1:" + p}};
    const struct Case {
        std::string url;
        HttpPolicy policy;
        // What the line says to write, and the origin it says to open (none: none).
        std::string write;
        std::optional<std::string> origin;
    } cases[] = {
        // A space in the path, at an origin the policy opens, and at one it does not.
        {"http://127.0.0.1:" + p + "/my pics/a.png", named, "http://127.0.0.1:" + p + "/my%20pics/a.png", {}},
        {"http://127.0.0.1:" + p + "/my pics/a.png", none, "http://127.0.0.1:" + p + "/my%20pics/a.png",
         "http://127.0.0.1:" + p},
        // A space, and this machine in a form the policy does not take.
        {"http://0.0.0.0:" + p + "/my pics/a.png", none, "http://127.0.0.1:" + p + "/my%20pics/a.png",
         "http://127.0.0.1:" + p},
        {"http://app.localhost:" + p + "/a.png?q=a b", none, "http://localhost:" + p + "/a.png",
         "http://localhost:" + p},
        // This machine in other forms, an emoji name under localhost among them.
        {"http://\xF0\x9F\x98\x80.localhost:" + p + "/a.png", none, "http://localhost:" + p + "/a.png",
         "http://localhost:" + p},
        {"http://127.1:" + p + "/b", namedOtherwise, "http://127.0.0.1:" + p + "/b", "http://127.0.0.1:" + p},
        {"http://127.0.0.1:" + p + "/b", namedOtherwise, "", "http://127.0.0.1:" + p},
        {"http://127.0.0.1:" + p + "/my pics/a.png", namedOtherwise,
         "http://127.0.0.1:" + p + "/my%20pics/a.png", "http://127.0.0.1:" + p},
        // IPv6 loopback: the unspecified address, and the loopback one at an origin not opened.
        {"http://[::]:" + q + "/b", none, "http://[::1]:" + q + "/b", "http://[::1]:" + q},
        {"http://[::1%25lo]:" + q + "/b", none, "http://[::1]:" + q + "/b", "http://[::1]:" + q},
        {"http://[::1]:" + q + "/b", none, "", "http://[::1]:" + q},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const HttpOutcome refused = get(c.url, c.policy);
        ASSERT_FALSE(refused.ok());
        const std::string line = refused.error().localizedDescription;
        const auto refusal = refusalOf(c.url, c.policy);
        ASSERT_TRUE(refusal.has_value());
        if (!c.write.empty()) {
            EXPECT_NE(line.find("rite it " + c.write), std::string::npos) << line;
        }
        EXPECT_EQ(refusal->originToAllow, c.origin) << line;
        if (c.origin) {
            EXPECT_NE(line.find(*c.origin), std::string::npos) << line;
        }
        // Followed: the address written as the line says (its query as the refusal keeps it), the
        // origin named in the policy.
        HttpPolicy followed = c.policy;
        if (refusal->originToAllow) {
            followed.insecureLoopbackOrigins.push_back(*refusal->originToAllow);
        }
        const HttpOutcome loaded = get(refusal->writeInstead.value_or(c.url), followed);
        ASSERT_TRUE(loaded.ok()) << loaded.error().localizedDescription;
        EXPECT_EQ(loaded->body, "reached");
    }
}

// Plain http to another machine is written with https, the escapes included: the line says so,
// and the address it names is one the client loads.
TEST_P(RemedyTest, plainHttpToAnotherMachineWithASpaceIsToldTheHttpsForm) {
    const HttpOutcome refused = get("http://bots.example.com/my bots/b.json", {});
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(
        refused.error().localizedDescription,
        "The address http://bots.example.com/my bots/b.json is not loaded: its path holds a space or a "
        "control character (a tab, a line break), which some readers drop and others keep. Write it "
        "https://bots.example.com/my%20bots/b.json, with https (plain http is loaded only from a server "
        "on this machine whose origin the policy names).");
    EXPECT_FALSE(refusalOf("https://bots.example.com/my%20bots/b.json", {}).has_value());
}

// A redirect refused for a space in its Location names the redirect that is followed; a server
// that redirects so is followed to the same place.
TEST_P(RemedyTest, aRedirectWithASpaceNamesTheLocationToWriteAndThatOneIsFollowed) {
    const HttpPolicy named{.insecureLoopbackOrigins = {"http://127.0.0.1:" + p}};
    const std::string hop = "http://127.0.0.1:" + p + "/hop?to=";
    const HttpOutcome refused = get(hop + percentEncode("/my pics/a.png"), named);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().localizedDescription,
              "The answer (status 302) redirects to /my pics/a.png, and that redirect is not followed: its "
              "address holds a space or a control character (a tab, a line break), which some readers drop "
              "and others keep: a redirect to http://127.0.0.1:" +
                  p + "/my%20pics/a.png, the same place written as the client takes it, is followed.");
    const HttpOutcome followed = get(hop + percentEncode("/my%20pics/a.png"), named);
    ASSERT_TRUE(followed.ok()) << followed.error().localizedDescription;
    EXPECT_EQ(followed->body, "reached");
    // To this machine in another form and with a space: both are mended.
    const HttpOutcome otherForm = get(hop + percentEncode("http://0.0.0.0:" + p + "/my pics/a.png"), named);
    ASSERT_FALSE(otherForm.ok());
    EXPECT_NE(otherForm.error().localizedDescription.find(
                  ": a redirect to http://127.0.0.1:" + p +
                  "/my%20pics/a.png, the same place written as the client takes it, is followed."),
              std::string::npos)
        << otherForm.error().localizedDescription;
    // To plain http on another machine with a space: the https form.
    const HttpOutcome elsewhere = get(hop + percentEncode("http://bots.example.com/my pics/a.png"), named);
    ASSERT_FALSE(elsewhere.ok());
    EXPECT_NE(elsewhere.error().localizedDescription.find(
                  ": a redirect to https://bots.example.com/my%20pics/a.png, written with https"),
              std::string::npos)
        << elsewhere.error().localizedDescription;
}

}  // namespace
}  // namespace pf
