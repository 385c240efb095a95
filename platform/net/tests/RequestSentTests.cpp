// Every request the client lets through is told when it is sent, whatever the transport: a
// transport that queues requests tells them itself when their turn comes; for any other, the
// client tells each as it hands it over. A request the policy refuses is never told.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/net/CurlTransport.hpp"
#include "platform/net/HttpClient.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/testkit/net/LoopbackServer.hpp"

namespace pf {
namespace {

// A host's own transport: it hands each request on to a CurlTransport, and notes, as it gets each
// one, how often that request had been told it was sent, and whether it still carries onSent.
class HostTransport : public HttpTransport {
public:
    struct Seen {
        int toldBefore = 0;
        bool carriesOnSent = false;
    };

    HostTransport(bool tells, std::shared_ptr<std::atomic<int>> told)
        : m_tells(tells), m_told(std::move(told)) {}

    void send(const HttpRequest& request, std::function<void(HttpOutcome)> done) override {
        {
            std::lock_guard lock(m_mutex);
            m_seen.push_back({*m_told, static_cast<bool>(request.onSent)});
        }
        m_inner->send(request, std::move(done));
    }
    bool tellsWhenSent() const override { return m_tells; }

    std::vector<Seen> seen() const {
        std::lock_guard lock(m_mutex);
        return m_seen;
    }

private:
    const bool m_tells;
    const std::shared_ptr<std::atomic<int>> m_told;
    std::shared_ptr<CurlTransport> m_inner = std::make_shared<CurlTransport>();
    mutable std::mutex m_mutex;
    std::vector<Seen> m_seen;
};

class RequestSentTest : public test::VirtualClockTest {
protected:
    void SetUp() override {
        server.server().Get("/a", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("answer", "text/plain");
        });
        server.start();
    }

    test::LoopbackServer server;
};

TEST_F(RequestSentTest, aHostsOwnTransportsRequestsAreToldTheyWereSentExactlyOnce) {
    struct Case {
        bool transportTells;
        // How often the request had been told it was sent when the transport got it.
        int toldBeforeTheTransport;
    };
    // A transport that does not tell gets each request already told, and without onSent, so that
    // the transport it hands it on to does not tell it again; one that tells gets it untold, and
    // tells it itself (here through the CurlTransport it forwards to).
    for (const Case& c : {Case{false, 1}, Case{true, 0}}) {
        SCOPED_TRACE(c.transportTells);
        auto told = std::make_shared<std::atomic<int>>(0);
        auto transport = std::make_shared<HostTransport>(c.transportTells, told);
        auto client = std::make_shared<HttpClient>(transport);
        client->setPolicy({.allowInsecureLoopback = true});
        HttpRequest request{.url = server.baseUrl() + "/a"};
        request.onSent = [told] { ++*told; };
        std::optional<HttpOutcome> outcome;
        client->send(request, mainExecutor(), [&](HttpOutcome o) { outcome = std::move(o); });
        ASSERT_TRUE(clock.runUntil([&] { return outcome.has_value(); }));
        ASSERT_TRUE(outcome->ok()) << outcome->error().localizedDescription;
        EXPECT_EQ(outcome->value().body, "answer");
        EXPECT_EQ(*told, 1);
        const auto seen = transport->seen();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].toldBefore, c.toldBeforeTheTransport);
        EXPECT_EQ(seen[0].carriesOnSent, c.transportTells);
        client.reset();
    }
}

TEST_F(RequestSentTest, aRequestThePolicyRefusesIsNeverToldItWasSent) {
    for (const bool transportTells : {false, true}) {
        SCOPED_TRACE(transportTells);
        auto told = std::make_shared<std::atomic<int>>(0);
        auto transport = std::make_shared<HostTransport>(transportTells, told);
        auto client = std::make_shared<HttpClient>(transport);
        // Plain http to this machine is not let through by default, nor to any other host.
        for (const std::string& url : {server.baseUrl() + "/a", std::string("http://images.example/a.png")}) {
            SCOPED_TRACE(url);
            HttpRequest request{.url = url};
            request.onSent = [told] { ++*told; };
            std::optional<HttpOutcome> outcome;
            client->send(request, mainExecutor(), [&](HttpOutcome o) { outcome = std::move(o); });
            ASSERT_TRUE(clock.runUntil([&] { return outcome.has_value(); }));
            ASSERT_FALSE(outcome->ok());
            EXPECT_TRUE(outcome->error().localizedDescription.starts_with(
                "Only https addresses are loaded. The address " + url + " is plain http to "))
                << outcome->error().localizedDescription;
        }
        EXPECT_EQ(*told, 0);
        EXPECT_TRUE(transport->seen().empty());
        client.reset();
    }
}

}  // namespace
}  // namespace pf
