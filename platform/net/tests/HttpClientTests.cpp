/*
 * Checks which addresses the HTTP client loads, how it treats redirects, proxies, size caps and
 * cut-off answers, and how the layers built on it and the scripted transport behave. Most tests
 * send a request with a callback that stores the outcome in a local optional, turn the main loop
 * through the virtual clock until it is filled, and then compare it with what the server recorded.
 * A request that must not go out is proved by that record being empty, not just by the error. The
 * policy has to be set before the send it is meant to govern. The tables of look-alike addresses
 * are shared, so that direct requests and redirects are held to the same list.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "platform/net/HttpClient.hpp"
#include "platform/net/TargetProvider.hpp"
#include "platform/net/URLSession.hpp"
#include "platform/runtime/Json.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/testkit/net/LoopbackServer.hpp"
#include "platform/testkit/net/OneAnswerServer.hpp"
#include "platform/testkit/net/ScriptedTransport.hpp"

namespace pf {
namespace {

class LoopbackHttpTest : public test::VirtualClockTest {
protected:
    // Routes are registered before the server starts, so no request can meet it half set up.
    void SetUp() override {
        // The value goes into the JSON text unescaped, so tests should pass only ids without
        // quotes or backslashes. Without a botUuid the echo is an empty string.
        server.server().Get("/bot", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content("{\"echo\":\"" + req.get_param_value("botUuid") + "\"}", "application/json");
        });
        // Redirects to the address in its "to" parameter.
        server.server().Get("/hop", [](const httplib::Request& req, httplib::Response& res) {
            res.set_redirect(req.get_param_value("to"));
        });
        // Larger than the 1024-byte cap that the size test sets, and plain enough that nothing but
        // its length can make it fail.
        server.server().Get("/big", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(4096, 'x'), "text/plain");
        });
        server.server().Post("/event", [](const httplib::Request& req, httplib::Response& res) {
            // The search includes the quotes, so it matches the JSON string value and not a longer
            // word that contains it. The error body is made far longer than the part an error
            // description keeps.
            if (req.body.find("\"fail\"") != std::string::npos) {
                res.status = 500;
                res.set_content(std::string(3000, 'e'), "text/plain");
                return;
            }
            res.set_content("true", "application/json");
        });
        server.start();
        client = std::make_shared<HttpClient>();
        // The server speaks plain http, which is refused without this. A test that calls setPolicy
        // again replaces the whole policy, so it must repeat each setting it still needs.
        client->setPolicy({.allowInsecureLoopback = true});
    }

    // Declared before the client, so it is destroyed after it: the fixture lets go of its client
    // first, and a connection the client keeps open need not hold up the server's end.
    test::LoopbackServer server;
    std::shared_ptr<HttpClient> client;
};

TEST_F(LoopbackHttpTest, typedTargetSendsPathQueryAndHeadersAndAnswersOnMain) {
    TargetProvider provider(server.baseUrl(), client);
    std::optional<HttpOutcome> outcome;
    bool onMain = false;
    // The space and the ampersand must be encoded on the way out. Sent raw, "a b&c" would be split
    // at the ampersand and the server would echo only the part before it.
    provider.request({"/bot",
                      HttpMethod::Get,
                      {{"botUuid", "a b&c"}, {"apiVersion", "3"}},
                      {{"Authorization", "Bearer t0k"}, {"Content-type", "application/json"}}},
                     [&](HttpOutcome o) {
                         // Recorded inside the callback, because the test itself runs on the main
                         // thread and a check made after the wait would prove nothing.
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

// A request whose address the client refuses is told why and what to write; written so, with the
// policy changed as the error says where it says so, it loads.
TEST_F(LoopbackHttpTest, aRefusedAddressIsToldWhatToWriteAndLoadsWrittenSo) {
    const std::string port = std::to_string(server.port());
    const struct {
        std::string url;
        std::vector<std::string> origins;
        std::string writeIt;  // the address the error says to write
        bool nameOrigin;      // whether it also says to name the origin in the policy
    } cases[] = {
        {"http://0.0.0.0:" + port + "/bot",
         {"http://127.0.0.1:" + port},
         "http://127.0.0.1:" + port + "/bot",
         false},
        {"http://127.1:" + port + "/bot", {}, "http://127.0.0.1:" + port + "/bot", true},
        {"http://app.localhost:" + port + "/bot",
         {"http://localhost:" + port},
         "http://localhost:" + port + "/bot",
         false},
        {"http://127.0.0.1:" + port + "/b\\ot",
         {"http://127.0.0.1:" + port},
         "http://127.0.0.1:" + port + "/b%5Cot",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        client->setPolicy({.insecureLoopbackOrigins = c.origins});
        // Waits before it returns, since the callback writes to a local of this lambda. It uses
        // EXPECT because the ASSERT macros return without a value and cannot stand in a lambda
        // that returns one.
        const auto fetch = [&](const std::string& url) {
            std::optional<HttpOutcome> outcome;
            client->send({.url = url}, mainExecutor(), [&](HttpOutcome o) { outcome = std::move(o); });
            EXPECT_TRUE(clock.runUntil([&] { return outcome.has_value(); }));
            return std::move(*outcome);
        };
        const HttpOutcome refused = fetch(c.url);
        ASSERT_FALSE(refused.ok());
        const std::string& text = refused.error().localizedDescription;
        // The first letter is left out so that the advice is found whether it begins a sentence or
        // stands within one.
        EXPECT_NE(text.find("rite it " + c.writeIt), std::string::npos) << text;
        const std::string origin = "name its origin http://127.0.0.1:" + port;
        // Compared as two booleans, so needless advice to name the origin fails the test just as
        // missing advice does.
        EXPECT_EQ(text.find(origin) != std::string::npos, c.nameOrigin) << text;
        // Follows the error to the letter: the policy gains an origin only where the text said to
        // name one, which shows that the advice is enough by itself.
        auto followed = c.origins;
        if (c.nameOrigin) {
            followed.push_back("http://127.0.0.1:" + port);
        }
        client->setPolicy({.insecureLoopbackOrigins = followed});
        const HttpOutcome loaded = fetch(c.writeIt);
        ASSERT_TRUE(loaded.ok()) << loaded.error().localizedDescription;
        // Whatever status came will do. The path /b%5Cot has no route and is answered 404, yet
        // that is still an answer that was loaded.
        EXPECT_NE(loaded->status, 0);
    }
}

TEST_F(LoopbackHttpTest, plainHttpNeedsTheLoopbackPolicyAndOtherSchemesAreRefused) {
    // The flag is varied apart from the address: the same server URL passes with it and fails
    // without it, https passes without it, and file and ftp fail even with it. Port 1 on localhost
    // needs no listener, because allows() judges the address and sends nothing.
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

    // The table asks allows() alone. This part checks that send() obeys the same verdict and that
    // the refusal comes before anything reaches the server.
    client->setPolicy({.allowInsecureLoopback = false});
    std::optional<HttpOutcome> outcome;
    client->send({.url = server.baseUrl() + "/bot"}, mainExecutor(), [&](HttpOutcome o) { outcome = o; });
    ASSERT_TRUE(clock.runUntil([&] { return outcome.has_value(); }));
    EXPECT_FALSE(outcome->ok());
    EXPECT_TRUE(server.received().empty());
}

TEST_F(LoopbackHttpTest, anAnswerOverTheSizeCapFails) {
    // The loopback permission is repeated because this policy replaces the one from SetUp. Left
    // out, the request would fail for its address and the test would pass without touching the
    // cap. The answer of 4096 bytes is four times the 1024 allowed.
    client->setPolicy({.allowInsecureLoopback = true, .maxBodyBytes = 1024});
    std::optional<HttpOutcome> outcome;
    client->send({.url = server.baseUrl() + "/big"}, mainExecutor(), [&](HttpOutcome o) { outcome = o; });
    ASSERT_TRUE(clock.runUntil([&] { return outcome.has_value(); }));
    EXPECT_FALSE(outcome->ok());
}

// An answer that breaks off after its head came is named with the status it came with.
TEST_F(LoopbackHttpTest, anAnswerCutShortSaysTheStatusItCameWith) {
    // Both a success and an error status are tried, because a broken transfer must be reported as
    // cut short whichever one its head carried.
    for (const int status : {200, 404}) {
        SCOPED_TRACE(status);
        // The head announces 400 bytes and 25 follow before the end, so 400 - 25 = 375 are
        // missing, the number expected in the message below.
        test::OneAnswerServer raw("HTTP/1.1 " + std::to_string(status) +
                                  " Any\r\nContent-Length: 400\r\n\r\n" + std::string(25, 'b'));
        std::optional<HttpOutcome> outcome;
        client->send({.url = raw.url("/a")}, mainExecutor(), [&](HttpOutcome o) { outcome = std::move(o); });
        ASSERT_TRUE(clock.runUntil([&] { return outcome.has_value(); }));
        ASSERT_FALSE(outcome->ok());
        EXPECT_EQ(outcome->error().code, kHttpErrorAnswerCutShort);
        EXPECT_EQ(outcome->error().localizedDescription,
                  "The answer (status " + std::to_string(status) +
                      ") was cut short (transfer closed with 375 bytes remaining to read).");
    }
}

TEST_F(LoopbackHttpTest, postJsonChecksTheStatusAndCutsErrorBodies) {
    URLSession session(client);
    Value ok;
    ok["kind"] = "start";
    Value bad;
    bad["kind"] = "fail";
    std::optional<Result<Value>> first, second;
    // Both posts are started before either is waited for, so they overlap and each result must
    // find its own callback.
    session.postJson(server.baseUrl() + "/event", ok, [&](Result<Value> r) { first = r; });
    session.postJson(server.baseUrl() + "/event", bad, [&](Result<Value> r) { second = r; });
    ASSERT_TRUE(clock.runUntil([&] { return first && second; }));
    ASSERT_TRUE(first->ok());
    // The body is the bare JSON text true, so the result is a boolean value and not a string or an
    // object.
    EXPECT_EQ(first->value(), Value(true));
    ASSERT_FALSE(second->ok());
    EXPECT_EQ(second->error().code, 500);
    // Of the 3000 bytes sent, 39 are kept and an ellipsis is added, which makes 40 characters in
    // all. The status becomes the error's code.
    EXPECT_EQ(second->error().localizedDescription, std::string(39, 'e') + "…");
    // The two posts travel side by side, so the server may take either first.
    auto received = server.received();
    ASSERT_EQ(received.size(), 2u);
    std::vector<std::string> bodies;
    for (const auto& request : received) {
        EXPECT_EQ(request.headers.find("Content-Type")->second, "application/json; charset=UTF-8");
        bodies.push_back(request.body);
    }
    // Sorting removes the order of arrival: "fail" sorts before "start", so the expected list is
    // fixed.
    std::sort(bodies.begin(), bodies.end());
    EXPECT_EQ(bodies, (std::vector<std::string>{R"({"kind":"fail"})", R"({"kind":"start"})"}));
}

TEST_F(LoopbackHttpTest, dataTaskCompletesOffTheMainThread) {
    URLSession session(client);
    // The callback runs on another thread, so the flags are atomic. The plain string body needs no
    // lock, as it is written before done is set and read only after done is seen.
    std::atomic<bool> done{false};
    std::atomic<bool> offMain{false};
    std::string body;
    session.dataTask({.url = server.baseUrl() + "/bot?botUuid=z"}, [&](auto data, auto response, auto error) {
        offMain = !MainLoop::shared().isMainThread();
        body = data.value_or("");
        EXPECT_TRUE(response.has_value());
        EXPECT_EQ(response->status, 200);
        EXPECT_TRUE(response->body.empty());  // handed over once, as `data`
        EXPECT_FALSE(error.has_value());
        // Posted to the main loop as the last step, so that the waiting loop has work to wake for
        // and finds every result already written.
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
        // Running until idle is enough here, because a refusal waits for no network. The callback
        // must still be called, once per path, rather than the request being dropped in silence.
        clock.runUntilIdle();
        ASSERT_TRUE(outcome.has_value()) << path;
        EXPECT_FALSE(outcome->ok()) << path;
    }
    EXPECT_TRUE(server.received().empty());
}

// Addresses whose host only looks like this machine: a name (looked up, so it leads wherever its
// holder says), a host behind userinfo, or a shorthand the transport might read otherwise.
const char* const kLoopbackLookAlikes[] = {
    "http://127.0.0.1.example.com/x",
    "http://127.attacker.invalid/x",
    "http://127.0.0.1@example.com/x",
    "http://localhost:80@example.com/x",
    "http://user:pw@127.0.0.1.example.com/x",
    "http://localhost.example.com/x",
    "http://evil.localhost/x",
    "http://0127.0.0.1/x",
    "http://127.1/x",
    "http://0x7f.0.0.1/x",
    "http://2130706433/x",
    "http://[::ffff:127.0.0.1]/x",
    "http://[::1%25lo]/x",
};

// Addresses that readers would take to different hosts (a name that ends in a number, which the
// URL Standard reads as an address; a percent sign in the host, which some decode): refused over
// https as much as over plain http, with a line that says why.
const char* const kReadOtherwise[] = {
    "http://a.127.0.0.1/x",
    "http://127.0.0.1./x",
    "http://127.0.0.1%2eexample.com/x",
};

// Has no server of its own. The tests on it give their client a scripted transport, so addresses
// on other hosts can be tried without any traffic.
class HttpPolicyTest : public test::VirtualClockTest {};

// The two ways a host opens plain http to local servers: every loopback port, or the origins
// it names.
std::vector<HttpPolicy> plainHttpPolicies(std::vector<std::string> origins) {
    // The tests run once under each policy. The caller must pass every local origin it means to
    // reach, or the second policy refuses what the first lets through.
    return {{.allowInsecureLoopback = true}, {.insecureLoopbackOrigins = std::move(origins)}};
}

TEST_F(HttpPolicyTest, onlyRealLoopbackAddressesAreLoadedOverPlainHttp) {
    HttpClient client(std::make_shared<test::ScriptedTransport>());
    client.setPolicy({.allowInsecureLoopback = true});
    for (const char* url : kLoopbackLookAlikes) {
        // These are refused although the broad loopback permission is on, so it must go by the
        // host as parsed and not by how the address begins.
        EXPECT_FALSE(client.allows(url)) << url;
        // Over https the same address is loaded as any other.
        EXPECT_TRUE(client.allows("https://" + std::string(url).substr(7))) << url;
    }
    for (const char* url : kReadOtherwise) {
        EXPECT_FALSE(client.allows(url)) << url;
        // Unlike the list above, https does not help here: the trouble is that the host can be
        // read in two ways, whatever the scheme.
        EXPECT_FALSE(client.allows("https://" + std::string(url).substr(7))) << url;
    }
    // Forms that must pass: the whole 127 block, any letter case, short and long IPv6 loopback,
    // and a foreign name that is only userinfo. In the last two the host ends at the question mark
    // or the hash, so the @ after it belongs to the query or the fragment and example.com is not
    // the host.
    for (const char* url :
         {"http://127.0.0.1:8080/x", "http://127.1.2.3/x", "http://127.255.255.254/x", "http://localhost/x",
          "HTTP://LOCALHOST:1/x", "http://[::1]:80/x", "http://[0:0:0:0:0:0:0:1]/x",
          "http://user@127.0.0.1/x", "http://example.com@127.0.0.1/x", "http://127.0.0.1?@example.com",
          "http://127.0.0.1#@example.com"}) {
        EXPECT_TRUE(client.allows(url)) << url;
    }
}

TEST_F(HttpPolicyTest, aRefusedAddressNeverReachesTheTransport) {
    auto transport = std::make_shared<test::ScriptedTransport>();
    HttpClient client(transport);
    client.setPolicy({.allowInsecureLoopback = true});
    std::vector<HttpOutcome> outcomes;
    for (const char* url : kLoopbackLookAlikes) {
        client.send({.url = url}, mainExecutor(), [&](HttpOutcome o) { outcomes.push_back(std::move(o)); });
    }
    clock.runUntilIdle();
    // Checked before the loop, which pairs outcome i with address i and so relies on one outcome
    // for each request, in the order sent.
    ASSERT_EQ(outcomes.size(), std::size(kLoopbackLookAlikes));
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        ASSERT_FALSE(outcomes[i].ok());
        // Each is told where it goes: another machine, or this one written otherwise.
        const std::string& text = outcomes[i].error().localizedDescription;
        EXPECT_TRUE(text.starts_with("Only https addresses are loaded. The address ")) << text;
        EXPECT_TRUE(text.find("another machine") != std::string::npos ||
                    text.find("this machine in a form") != std::string::npos)
            << kLoopbackLookAlikes[i] << ": " << text;
    }
    for (const char* url : kReadOtherwise) {
        for (const std::string scheme : {"http", "https"}) {
            const std::string address = scheme + std::string(url).substr(4);
            std::optional<HttpOutcome> outcome;
            client.send({.url = address}, mainExecutor(), [&](HttpOutcome o) { outcome = std::move(o); });
            clock.runUntilIdle();
            ASSERT_TRUE(outcome && !outcome->ok()) << address;
            // The message repeats the address as it was sent, scheme included, and does not claim
            // that only https is loaded, since changing the scheme would not help.
            EXPECT_TRUE(outcome->error().localizedDescription.starts_with("The address " + address +
                                                                          " is not loaded: it holds "))
                << outcome->error().localizedDescription;
        }
    }
    // Asked once at the end, so it covers the requests of both loops.
    EXPECT_TRUE(transport->requests().empty());
}

TEST_F(HttpPolicyTest, namedOriginsOpenPlainHttpToThemAlone) {
    HttpClient client(std::make_shared<test::ScriptedTransport>());
    // Only the first three entries open anything. A trailing slash is accepted, and an origin
    // without a port means port 80. The other three name a foreign host, an https origin and a
    // look-alike name, and must neither take effect nor spoil the valid ones.
    client.setPolicy(
        {.insecureLoopbackOrigins = {"http://127.0.0.1:8080", "http://localhost", "http://[::1]:9000/",
                                     "http://example.com", "https://127.0.0.1:7000",
                                     "http://127.0.0.1.example.com:8081"}});
    struct Case {
        const char* url;
        bool allowed;
    } cases[] = {
        {"http://127.0.0.1:8080/bot?x=1", true},
        {"http://127.0.0.1:8080", true},
        {"http://127.0.0.1:8081/bot", false},  // another local service
        {"http://127.0.0.1/bot", false},
        {"http://127.0.0.2:8080/bot", false},
        {"http://localhost:8080/bot", false},  // same machine, yet not the origin named
        {"http://localhost/bot", true},
        {"http://localhost:80/bot", true},
        {"http://[::1]:9000/e", true},
        {"http://example.com/x", false},  // a named origin away from the machine opens nothing
        {"http://127.0.0.1:7000/x", false},
        {"http://127.0.0.1.example.com:8081/x", false},
        {"https://127.0.0.1:8081/x", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(client.allows(c.url), c.allowed) << c.url;
    }
}

TEST_F(LoopbackHttpTest, aHostsNamedServerIsReachedButNoOtherLocalPort) {
    // A second server on this machine, so the two base URLs differ only in their port.
    test::LoopbackServer other;
    other.start();
    client->setPolicy({.insecureLoopbackOrigins = {server.baseUrl()}});
    std::optional<HttpOutcome> named, elsewhere;
    client->send({.url = server.baseUrl() + "/bot?botUuid=a"}, mainExecutor(),
                 [&](HttpOutcome o) { named = o; });
    client->send({.url = other.baseUrl() + "/anything"}, mainExecutor(),
                 [&](HttpOutcome o) { elsewhere = o; });
    ASSERT_TRUE(clock.runUntil([&] { return named && elsewhere; }));
    ASSERT_TRUE(named->ok());
    EXPECT_EQ(named->value().body, R"({"echo":"a"})");
    // An answer of status 404 would count as ok, so a failure here means that the request was
    // refused and not that the route was missing.
    EXPECT_FALSE(elsewhere->ok());
    EXPECT_TRUE(other.received().empty());
}

TEST_F(LoopbackHttpTest, aRedirectToPlainHttpIsNeverFollowed) {
    test::LoopbackServer other;
    other.server().Get("/anything", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("reached", "text/plain");
    });
    other.start();
    std::vector<std::string> targets(std::begin(kLoopbackLookAlikes), std::end(kLoopbackLookAlikes));
    // This address may be loaded directly under both policies, since its origin is named too. As a
    // redirect target it must still be refused, because it leaves the server that sent the
    // redirect.
    targets.push_back(other.baseUrl() + "/anything");
    for (const auto& policy : plainHttpPolicies({server.baseUrl(), other.baseUrl()})) {
        client->setPolicy(policy);
        for (const auto& target : targets) {
            std::optional<HttpOutcome> outcome;
            client->send({.url = server.baseUrl() + "/hop", .query = {{"to", target}}}, mainExecutor(),
                         [&](HttpOutcome o) { outcome = o; });
            ASSERT_TRUE(clock.runUntil([&] { return outcome.has_value(); })) << target;
            ASSERT_FALSE(outcome->ok()) << target;
            // The error says that the answer was a redirect, where it led and why it stays unfollowed.
            EXPECT_TRUE(
                outcome->error().localizedDescription.starts_with("The answer (status 302) redirects to "))
                << outcome->error().localizedDescription;
            EXPECT_NE(outcome->error().localizedDescription.find("that redirect is not followed"),
                      std::string::npos);
        }
    }
    // The error text alone could hide a request already made, so both records are checked: the
    // other server saw nothing, and the first one saw only the /hop requests.
    EXPECT_TRUE(other.received().empty());
    for (const auto& request : server.received()) {
        EXPECT_EQ(request.path, "/hop");
    }
}

// A plain-http server on this machine that the client may reach may move its answers within
// itself (its scheme, host and port), by an absolute or a relative address: such a redirect is
// followed, with the request's headers, as one over https is.
TEST_F(LoopbackHttpTest, aRedirectWithinAnAllowedPlainHttpServerIsFollowed) {
    for (const auto& policy : plainHttpPolicies({server.baseUrl()})) {
        client->setPolicy(policy);
        // The same target is written once in full and once relative to the server, which the
        // client must resolve against the address that redirected.
        for (const std::string& target :
             {server.baseUrl() + "/bot?botUuid=moved", std::string("/bot?botUuid=moved")}) {
            std::optional<HttpOutcome> outcome;
            client->send({.url = server.baseUrl() + "/hop",
                          .headers = {{"Authorization", "Bearer t0k"}},
                          .query = {{"to", target}}},
                         mainExecutor(), [&](HttpOutcome o) { outcome = o; });
            ASSERT_TRUE(clock.runUntil([&] { return outcome.has_value(); })) << target;
            ASSERT_TRUE(outcome->ok()) << outcome->error().localizedDescription;
            EXPECT_EQ(outcome->value().body, R"({"echo":"moved"})");
        }
    }
    auto received = server.received();
    // Two policies, two targets and two requests each, /hop and then /bot, make 2 x 2 x 2 = 8.
    // Each outcome is awaited before the next send, so entry 1 is the followed half of the first
    // pair.
    ASSERT_EQ(received.size(), 8u);
    EXPECT_EQ(received[1].path, "/bot");
    EXPECT_EQ(received[1].headers.find("Authorization")->second, "Bearer t0k");
}

// Sets the proxy variables of the process's environment for the test's length.
class ProxyEnvironment {
public:
    explicit ProxyEnvironment(const std::string& proxy) {
        for (const char* name : kSet) {
            setenv(name, proxy.c_str(), 1);
        }
        // An inherited exemption that lists this machine would bypass the proxy by itself, and the
        // proxy tests would then pass whatever the client did.
        for (const char* name : kCleared) {
            unsetenv(name);
        }
    }
    ~ProxyEnvironment() {
        for (const char* name : kSet) {
            unsetenv(name);
        }
    }
    // A copy would unset the variables when it is destroyed, while the original still counts on
    // them.
    ProxyEnvironment(const ProxyEnvironment&) = delete;
    ProxyEnvironment& operator=(const ProxyEnvironment&) = delete;

private:
    static constexpr const char* kSet[] = {"http_proxy",  "HTTP_PROXY", "https_proxy",
                                           "HTTPS_PROXY", "all_proxy",  "ALL_PROXY"};
    static constexpr const char* kCleared[] = {"no_proxy", "NO_PROXY"};
};

TEST_F(LoopbackHttpTest, loopbackRequestsNeverGoThroughAProxy) {
    // A listener that would answer anything sent to it as a proxy; it must see nothing.
    test::LoopbackServer proxy;
    proxy.start();
    // Must come after the proxy has started, since its address is needed, and before the first
    // send, so that the transfers run with the variables set.
    ProxyEnvironment environment(proxy.baseUrl());
    for (const auto& policy : plainHttpPolicies({server.baseUrl()})) {
        client->setPolicy(policy);
        std::optional<HttpOutcome> outcome;
        client->send(
            {.url = server.baseUrl() + "/bot?botUuid=p", .headers = {{"Authorization", "Bearer t0k"}}},
            mainExecutor(), [&](HttpOutcome o) { outcome = o; });
        ASSERT_TRUE(clock.runUntil([&] { return outcome.has_value(); }));
        ASSERT_TRUE(outcome->ok());
        EXPECT_EQ(outcome->value().body, R"({"echo":"p"})");
    }
    // Checked from both sides: the proxy saw nothing, and the real server got one request for each
    // of the two policies.
    EXPECT_TRUE(proxy.received().empty());
    EXPECT_EQ(server.received().size(), 2u);
}

// Behind a tunnelling proxy the status of an https answer is the server's own: a proxy that opens
// the tunnel (its status 200) and then carries no TLS fails the request in libcurl's words, never
// as an answer of status 200 cut short.
TEST_F(LoopbackHttpTest, behindATunnellingProxyAFailureNamesNoStatusOfTheProxys) {
    test::OneAnswerServer proxy("HTTP/1.1 200 Connection established\r\n\r\nno TLS spoken here\r\n");
    ProxyEnvironment environment(proxy.url(""));
    std::optional<HttpOutcome> outcome;
    // The name need not resolve on this machine, because a tunnelling proxy is handed the host
    // name and connects in the client's place.
    client->send({.url = "https://bots.example.com:9002/bot", .timeout = 5}, mainExecutor(),
                 [&](HttpOutcome o) { outcome = std::move(o); });
    ASSERT_TRUE(clock.runUntil([&] { return outcome.has_value(); }));
    // Shows that the failure did come by way of the proxy. Without this, a request that failed
    // earlier would also satisfy the checks below.
    EXPECT_TRUE(proxy.reached());
    ASSERT_FALSE(outcome->ok());
    EXPECT_EQ(outcome->error().localizedDescription.find("status"), std::string::npos)
        << outcome->error().localizedDescription;
}

// An https address that names this machine in any form libcurl reads goes straight to it, never
// through the proxy the environment names.
TEST_F(LoopbackHttpTest, everyFormOfALoopbackAddressGoesThroughNoProxy) {
    test::OneAnswerServer proxy("HTTP/1.1 403 Forbidden\r\n\r\n");
    ProxyEnvironment environment(proxy.url(""));
    // All of these stand for 127.0.0.1. For example, 127 x 16777216 + 1 = 2130706433, which is
    // 0x7f000001 in hexadecimal, and 0177 is 127 in octal.
    for (const std::string host : {"127.1", "0x7f000001", "2130706433", "0177.0.0.1", "[::ffff:127.0.0.1]"}) {
        SCOPED_TRACE(host);
        // Reached, it waits for a head that TLS never sends, until the request is cancelled.
        test::OneAnswerServer target("");
        // Cuts from the last colon on and keeps the colon, so a URL ending in :4321 gives ":4321",
        // ready to be put after each host.
        const std::string port = target.url("").substr(target.url("").rfind(':'));
        std::optional<HttpOutcome> outcome;
        auto cancellation = client->send({.url = "https://" + host + port + "/bot", .timeout = 5},
                                         mainExecutor(), [&](HttpOutcome o) { outcome = std::move(o); });
        // Waits for any of three events, so that a request sent the wrong way ends the wait at
        // once and the check below tells which way it went.
        ASSERT_TRUE(
            clock.runUntil([&] { return target.reached() || proxy.reached() || outcome.has_value(); }));
        EXPECT_TRUE(target.reached());
        cancellation->cancel();
        // The outcome belongs to this pass of the loop and the callback refers to it, so the
        // request must be settled before the pass ends.
        ASSERT_TRUE(clock.runUntil([&] { return outcome.has_value(); }));
    }
    EXPECT_FALSE(proxy.reached());
}

// Header values come without the spaces and tabs around them, as HTTP allows them to be sent:
// a length that ends in a tab is the length announced.
TEST_F(LoopbackHttpTest, headerValuesAreTakenWithoutTheSpacesAndTabsAroundThem) {
    test::OneAnswerServer raw("HTTP/1.1 200 OK\r\nContent-Length: 5\t\r\nX-Note: \t a b \t\r\n\r\nhello");
    // Shared with the arrival handler, which may run off the main thread, so both the list and its
    // mutex are kept alive by the handler and guarded on either side.
    auto lengths = std::make_shared<std::vector<std::optional<std::uint64_t>>>();
    auto mutex = std::make_shared<std::mutex>();
    HttpRequest request{.url = raw.url("/a")};
    request.arrival =
        std::make_shared<HttpArrival>([lengths, mutex](std::uint64_t, std::string_view,
                                                       std::optional<std::uint64_t> length, std::uint64_t) {
            std::lock_guard lock(*mutex);
            lengths->push_back(length);
            // Returning true takes the piece and lets the transfer go on; returning false would
            // hold it.
            return true;
        });
    std::optional<HttpOutcome> outcome;
    client->send(request, mainExecutor(), [&](HttpOutcome o) { outcome = std::move(o); });
    ASSERT_TRUE(clock.runUntil([&] { return outcome.has_value(); }));
    ASSERT_TRUE(outcome->ok()) << outcome->error().localizedDescription;
    EXPECT_EQ(outcome->value().body, "hello");
    // Only the outer spaces and tabs go; the one between a and b is part of the value.
    EXPECT_EQ(outcome->value().header("X-Note"), "a b");
    EXPECT_EQ(outcome->value().header("Content-Length"), "5");
    std::lock_guard lock(*mutex);
    // One piece arrived and it was told the length 5. Had the trailing tab spoiled the number, the
    // length would be missing here although the body still came whole.
    EXPECT_EQ(*lengths, (std::vector<std::optional<std::uint64_t>>{5}));
}

TEST(HttpTypes, encodingAndUrlParts) {
    // A space becomes %20 and not a plus sign, the letter é is encoded as its two UTF-8 bytes C3
    // A9, and the four marks ~-._ stay as they are.
    EXPECT_EQ(formEncode({{"a b", "x/y?z"}, {"é", "~-._"}}), "a%20b=x%2Fy%3Fz&%C3%A9=~-._");
    HttpRequest request{.url = "https://h/p", .query = {{"k", "v"}}};
    EXPECT_EQ(request.fullUrl(), "https://h/p?k=v");
    // Scheme and host come back in lower case, and the userinfo is left out of the host.
    auto parts = httpUrlParts("HTTPS://User@Example.COM:9002/bot");
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->scheme, "https");
    EXPECT_EQ(parts->host, "example.com");
    EXPECT_EQ(parts->port, 9002);
    // Port numbers end at 65535, so 99999 makes the whole address unreadable rather than being cut
    // to fit.
    EXPECT_FALSE(httpUrlParts("https://h:99999/"));
    EXPECT_TRUE(isLoopbackHost(httpUrlParts("http://[::1]:80/")->host));
    // The host follows the last '@' of the authority, which ends at the first '/', '?' or '#'.
    for (const auto& [url, host] :
         std::vector<std::pair<std::string, std::string>>{{"http://127.0.0.1@example.com/x", "example.com"},
                                                          {"http://example.com/@127.0.0.1", "example.com"},
                                                          {"http://example.com?@127.0.0.1", "example.com"},
                                                          {"http://example.com#@127.0.0.1", "example.com"},
                                                          {"http://u@[::1]:8/x", "::1"}}) {
        auto got = httpUrlParts(url);
        ASSERT_TRUE(got) << url;
        EXPECT_EQ(got->host, host) << url;
    }
}

// A transport may clear the handler it set with an empty one, whether or not the request was
// cancelled, or resumed, before.
TEST(HttpTypes, anEmptyHandlerIsAcceptedWhateverCameBefore) {
    // Stays zero: each handler that counts is replaced by an empty one before the event that would
    // have called it.
    int calls = 0;
    HttpCancellation cancelled;
    cancelled.cancel();
    // The request is already cancelled when the handler is set, the case in which a handler may be
    // due at once. Calling an empty std::function throws, so it has to be checked before the call.
    EXPECT_NO_THROW(cancelled.onCancel(nullptr));
    HttpCancellation live;
    live.onCancel([&] { ++calls; });
    live.onCancel(nullptr);
    live.cancel();

    // The same two orders again for resuming: the event before the empty handler, then a real
    // handler cleared before the event.
    HttpArrival resumedBefore(nullptr);
    resumedBefore.resume();
    EXPECT_NO_THROW(resumedBefore.onResume(nullptr));
    HttpArrival held(nullptr);
    held.onResume([&] { ++calls; });
    held.onResume(nullptr);
    held.resume();
    EXPECT_EQ(calls, 0);
}

class ScriptedTransportTest : public test::VirtualClockTest {};

TEST_F(ScriptedTransportTest, matchesMethodPathAndQueryAndAnswersAfterItsDelay) {
    auto transport = std::make_shared<test::ScriptedTransport>();
    // The b1 request fits this entry and, by its path, the general one below, and must get this
    // answer. The b2 request fits only the general one. The delay of 2 runs on the virtual clock,
    // so the test does not really wait.
    transport->on({HttpMethod::Get, "/bot", {{"botUuid", "b1"}}, HttpResponse{200, {}, "one"}, 2.0});
    transport->answer(HttpMethod::Get, "/bot", 404, "other");
    HttpClient scripted(transport);
    std::vector<std::string> bodies;
    auto record = [&](HttpOutcome o) {
        // Status 404 counts as ok, so its body is recorded and not an error text.
        bodies.push_back(o.ok() ? o.value().body : o.error().localizedDescription);
    };
    scripted.send({.url = "https://h/bot", .query = {{"botUuid", "b1"}}}, mainExecutor(), record);
    scripted.send({.url = "https://h/bot", .query = {{"botUuid", "b2"}}}, mainExecutor(), record);
    clock.runUntilIdle();
    // Letting the loop run idle does not move the clock forward: the b2 answer, sent second but
    // without delay, is in, while b1 waits for its two seconds.
    EXPECT_EQ(bodies, std::vector<std::string>{"other"});
    clock.advance(2);
    EXPECT_EQ(bodies, (std::vector<std::string>{"other", "one"}));
    EXPECT_EQ(transport->requests().size(), 2u);
}

TEST_F(ScriptedTransportTest, aRequestCancelledBeforeItsAnswerIsDueIsToldSo) {
    auto transport = std::make_shared<test::ScriptedTransport>();
    transport->answer(HttpMethod::Get, "/slow", 200, "late", 5.0);
    HttpClient scripted(transport);
    std::vector<std::string> bodies;
    auto record = [&](HttpOutcome o) {
        bodies.push_back(o.ok() ? o.value().body : o.error().localizedDescription);
    };
    auto cancellation = scripted.send({.url = "https://h/slow"}, mainExecutor(), record);
    // An identical request that is not cancelled, to show that the cancellation ends only its own
    // request.
    scripted.send({.url = "https://h/slow"}, mainExecutor(), record);
    clock.advance(1);
    cancellation->cancel();
    // Brings the clock to 1 + 5 = 6, past the delay of 5, so a late answer to the cancelled
    // request would also have come by now and shown up as a third entry.
    clock.advance(5);
    EXPECT_EQ(bodies, (std::vector<std::string>{kHttpCancelledMessage, "late"}));
}

}  // namespace
}  // namespace pf
