#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>

#include "platform/net/HttpClient.hpp"
#include "platform/net/TargetProvider.hpp"
#include "platform/net/URLSession.hpp"
#include "platform/runtime/Json.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/testkit/net/LoopbackServer.hpp"
#include "platform/testkit/net/ScriptedTransport.hpp"

namespace pf {
namespace {

class LoopbackHttpTest : public test::VirtualClockTest {
protected:
    void SetUp() override {
        server.server().Get("/bot", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content("{\"echo\":\"" + req.get_param_value("botUuid") + "\"}", "application/json");
        });
        server.server().Get("/big", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(4096, 'x'), "text/plain");
        });
        server.server().Post("/event", [](const httplib::Request& req, httplib::Response& res) {
            if (req.body.find("\"fail\"") != std::string::npos) {
                res.status = 500;
                res.set_content(std::string(3000, 'e'), "text/plain");
                return;
            }
            res.set_content("true", "application/json");
        });
        server.start();
        client = std::make_shared<HttpClient>();
        client->setPolicy({.allowInsecureLoopback = true});
    }

    test::LoopbackServer server;
    std::shared_ptr<HttpClient> client;
};

TEST_F(LoopbackHttpTest, typedTargetSendsPathQueryAndHeadersAndAnswersOnMain) {
    TargetProvider provider(server.baseUrl(), client);
    std::optional<HttpOutcome> outcome;
    bool onMain = false;
    provider.request({"/bot",
                      HttpMethod::Get,
                      {{"botUuid", "a b&c"}, {"apiVersion", "3"}},
                      {{"Authorization", "Bearer t0k"}, {"Content-type", "application/json"}}},
                     [&](HttpOutcome o) {
                         onMain = MainLoop::shared().isMainThread();
                         outcome = o;
                     });
    ASSERT_TRUE(clock.runUntil([&] { return outcome.has_value(); }));
    EXPECT_TRUE(onMain);
    ASSERT_TRUE(outcome->ok());
    EXPECT_EQ(outcome->value().status, 200);
    EXPECT_EQ(outcome->value().body, R"({"echo":"a b&c"})");
    auto received = server.received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].path, "/bot");
    EXPECT_EQ(received[0].params.find("apiVersion")->second, "3");
    EXPECT_EQ(received[0].headers.find("Authorization")->second, "Bearer t0k");
}

TEST_F(LoopbackHttpTest, plainHttpNeedsTheLoopbackPolicyAndOtherSchemesAreRefused) {
    struct Case {
        std::string url;
        bool loopbackAllowed;
        bool allowed;
    } cases[] = {
        {server.baseUrl() + "/bot", true, true}, {server.baseUrl() + "/bot", false, false},
        {"http://localhost:1/x", true, true},    {"http://example.com/x", true, false},
        {"https://example.com/x", false, true},  {"file:///etc/passwd", true, false},
        {"ftp://127.0.0.1/x", true, false},      {"not a url", true, false},
    };
    for (const auto& c : cases) {
        HttpClient probe;
        probe.setPolicy({.allowInsecureLoopback = c.loopbackAllowed});
        EXPECT_EQ(probe.allows(c.url), c.allowed) << c.url;
    }

    client->setPolicy({.allowInsecureLoopback = false});
    std::optional<HttpOutcome> outcome;
    client->send({.url = server.baseUrl() + "/bot"}, mainExecutor(), [&](HttpOutcome o) { outcome = o; });
    ASSERT_TRUE(clock.runUntil([&] { return outcome.has_value(); }));
    EXPECT_FALSE(outcome->ok());
    EXPECT_TRUE(server.received().empty());
}

TEST_F(LoopbackHttpTest, anAnswerOverTheSizeCapFails) {
    client->setPolicy({.allowInsecureLoopback = true, .maxBodyBytes = 1024});
    std::optional<HttpOutcome> outcome;
    client->send({.url = server.baseUrl() + "/big"}, mainExecutor(), [&](HttpOutcome o) { outcome = o; });
    ASSERT_TRUE(clock.runUntil([&] { return outcome.has_value(); }));
    EXPECT_FALSE(outcome->ok());
}

TEST_F(LoopbackHttpTest, postJsonChecksTheStatusAndCutsErrorBodies) {
    URLSession session(client);
    Value ok;
    ok["kind"] = "start";
    Value bad;
    bad["kind"] = "fail";
    std::optional<Result<Value>> first, second;
    session.postJson(server.baseUrl() + "/event", ok, [&](Result<Value> r) { first = r; });
    session.postJson(server.baseUrl() + "/event", bad, [&](Result<Value> r) { second = r; });
    ASSERT_TRUE(clock.runUntil([&] { return first && second; }));
    ASSERT_TRUE(first->ok());
    EXPECT_EQ(first->value(), Value(true));
    ASSERT_FALSE(second->ok());
    EXPECT_EQ(second->error().code, 500);
    EXPECT_EQ(second->error().localizedDescription, std::string(39, 'e') + "…");
    // The two posts travel side by side, so the server may take either first.
    auto received = server.received();
    ASSERT_EQ(received.size(), 2u);
    std::vector<std::string> bodies;
    for (const auto& request : received) {
        EXPECT_EQ(request.headers.find("Content-Type")->second, "application/json; charset=UTF-8");
        bodies.push_back(request.body);
    }
    std::sort(bodies.begin(), bodies.end());
    EXPECT_EQ(bodies, (std::vector<std::string>{R"({"kind":"fail"})", R"({"kind":"start"})"}));
}

TEST_F(LoopbackHttpTest, dataTaskCompletesOffTheMainThread) {
    URLSession session(client);
    std::atomic<bool> done{false};
    std::atomic<bool> offMain{false};
    std::string body;
    session.dataTask({.url = server.baseUrl() + "/bot?botUuid=z"}, [&](auto data, auto response, auto error) {
        offMain = !MainLoop::shared().isMainThread();
        body = data.value_or("");
        EXPECT_TRUE(response.has_value());
        EXPECT_FALSE(error.has_value());
        MainLoop::shared().post([&] { done = true; });
    });
    ASSERT_TRUE(clock.runUntil([&] { return done.load(); }));
    EXPECT_TRUE(offMain);
    EXPECT_EQ(body, R"({"echo":"z"})");
}

TEST_F(LoopbackHttpTest, targetsRefuseAPathThatWouldLeaveTheBaseUrl) {
    TargetProvider provider(server.baseUrl(), client);
    for (const char* path : {"//evil.example/x", "/x?y=1", "/@evil", "relative"}) {
        std::optional<HttpOutcome> outcome;
        provider.request({path}, [&](HttpOutcome o) { outcome = o; });
        clock.runUntilIdle();
        ASSERT_TRUE(outcome.has_value()) << path;
        EXPECT_FALSE(outcome->ok()) << path;
    }
    EXPECT_TRUE(server.received().empty());
}

TEST(HttpTypes, encodingAndUrlParts) {
    EXPECT_EQ(formEncode({{"a b", "x/y?z"}, {"é", "~-._"}}), "a%20b=x%2Fy%3Fz&%C3%A9=~-._");
    HttpRequest request{.url = "https://h/p", .query = {{"k", "v"}}};
    EXPECT_EQ(request.fullUrl(), "https://h/p?k=v");
    auto parts = httpUrlParts("HTTPS://User@Example.COM:9002/bot");
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->scheme, "https");
    EXPECT_EQ(parts->host, "example.com");
    EXPECT_EQ(parts->port, 9002);
    EXPECT_FALSE(httpUrlParts("https://h:99999/"));
    EXPECT_TRUE(isLoopbackHost(httpUrlParts("http://[::1]:80/")->host));
}

class ScriptedTransportTest : public test::VirtualClockTest {};

TEST_F(ScriptedTransportTest, matchesMethodPathAndQueryAndAnswersAfterItsDelay) {
    auto transport = std::make_shared<test::ScriptedTransport>();
    transport->on({HttpMethod::Get, "/bot", {{"botUuid", "b1"}}, HttpResponse{200, {}, "one"}, 2.0});
    transport->answer(HttpMethod::Get, "/bot", 404, "other");
    HttpClient scripted(transport);
    std::vector<std::string> bodies;
    auto record = [&](HttpOutcome o) {
        bodies.push_back(o.ok() ? o.value().body : o.error().localizedDescription);
    };
    scripted.send({.url = "https://h/bot", .query = {{"botUuid", "b1"}}}, mainExecutor(), record);
    scripted.send({.url = "https://h/bot", .query = {{"botUuid", "b2"}}}, mainExecutor(), record);
    clock.runUntilIdle();
    EXPECT_EQ(bodies, std::vector<std::string>{"other"});
    clock.advance(2);
    EXPECT_EQ(bodies, (std::vector<std::string>{"other", "one"}));
    EXPECT_EQ(transport->requests().size(), 2u);
}

}  // namespace
}  // namespace pf
