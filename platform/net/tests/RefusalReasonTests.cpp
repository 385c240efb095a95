// Why the client does not load an address, as its one reader and its one rule judge it
// (pf::refusalOf), and what to write instead: the form of this machine the rule takes, the
// origin to name, the address escaped. A redirect to this machine in another form says the
// form that is followed, and following it loads. The curl transport reads no address again: it
// speaks plain http only for a request the client let through so.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/net/CurlTransport.hpp"
#include "platform/net/HttpClient.hpp"
#include "platform/net/HttpPolicy.hpp"
#include "platform/runtime/MainLoop.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/testkit/net/LoopbackServer.hpp"

namespace pf {
namespace {

using Kind = AddressRefusal::Kind;

TEST(RefusalOf, saysTheReadersReasonAndWhatToWrite) {
    const HttpPolicy none;
    const HttpPolicy named{.insecureLoopbackOrigins = {"http://127.0.0.1:8080", "http://127.1:9090"}};
    const HttpPolicy every{.allowInsecureLoopback = true};
    const struct Case {
        std::string url;
        HttpPolicy policy;
        std::optional<Kind> kind;  // none: loaded
        std::optional<std::string> writeInstead;
        std::optional<std::string> originToAllow;
    } cases[] = {
        {"https://bots.example.com/a b", none, Kind::readsOtherwise, "https://bots.example.com/a%20b", {}},
        {"https://u:p@bots.example.com/b.json?v=1 2#x y",
         none,
         Kind::readsOtherwise,
         "https://bots.example.com/b.json?v=1%202",
         {}},
        {"https://bots.example.com/a\\b", none, Kind::readsOtherwise, "https://bots.example.com/a%5Cb", {}},
        // In or before the host, no escape keeps the place.
        {"https://bots.exa mple.com/", none, Kind::readsOtherwise, {}, {}},
        {"https://127.0.0.1:1111\\@bots.example.com/", none, Kind::readsOtherwise, {}, {}},
        {"https://exa%6Dple.com/", none, Kind::readsOtherwise, {}, {}},
        // Escaped, a plain-http address is judged as any other.
        {"http://0.0.0.0:8080/my bots", none, Kind::readsOtherwise, "http://127.0.0.1:8080/my%20bots",
         "http://127.0.0.1:8080"},
        {"http://127.0.0.1:8080/my bots", named, Kind::readsOtherwise, "http://127.0.0.1:8080/my%20bots", {}},
        {"cat.png", none, Kind::notAbsolute, {}, {}},
        {"/bots/b.json", none, Kind::notAbsolute, {}, {}},
        {"ftp://bots.example.com/b.json", none, Kind::otherScheme, {}, {}},
        {"https://bots.example.com:99999/", none, Kind::unreadable, {}, {}},
        {"http://bots.example.com/", every, Kind::plainHttpElsewhere, {}, {}},
        {"http://127.0.0.1.example.com/", every, Kind::plainHttpElsewhere, {}, {}},
        // This machine in a form the rule does not take: the form it takes, and its origin.
        {"http://0.0.0.0:8080/x?q=1", none, Kind::plainHttpOtherForm, "http://127.0.0.1:8080/x?q=1",
         "http://127.0.0.1:8080"},
        {"http://0.0.0.0:8080/x", named, Kind::plainHttpOtherForm, "http://127.0.0.1:8080/x", {}},
        {"http://0:8080/", every, Kind::plainHttpOtherForm, "http://127.0.0.1:8080/", {}},
        {"http://127.1:9090/", named, Kind::plainHttpOtherForm, "http://127.0.0.1:9090/",
         "http://127.0.0.1:9090"},
        {"http://0x7f000002/", none, Kind::plainHttpOtherForm, "http://127.0.0.2/", "http://127.0.0.2:80"},
        {"http://[::ffff:127.0.0.1]:8080/", named, Kind::plainHttpOtherForm, "http://127.0.0.1:8080/", {}},
        {"http://[::]:8080/", none, Kind::plainHttpOtherForm, "http://[::1]:8080/", "http://[::1]:8080"},
        {"http://[::1%25lo]:8080/", none, Kind::plainHttpOtherForm, "http://[::1]:8080/",
         "http://[::1]:8080"},
        {"http://app.localhost:8080/", none, Kind::plainHttpOtherForm, "http://localhost:8080/",
         "http://localhost:8080"},
        {"http://u:p@localhost.:8080/", none, Kind::plainHttpOtherForm, "http://localhost:8080/",
         "http://localhost:8080"},
        // The usual form at an origin the policy does not open.
        {"http://127.0.0.1:9090/", named, Kind::plainHttpNotAllowed, {}, "http://127.0.0.1:9090"},
        {"http://[::1]:8080/", none, Kind::plainHttpNotAllowed, {}, "http://[::1]:8080"},
        // Loaded.
        {"https://bots.example.com/b.json", none, {}, {}, {}},
        {"http://127.0.0.1:8080/b.json", named, {}, {}, {}},
        {"http://localhost:1/", every, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const auto refusal = refusalOf(c.url, c.policy);
        ASSERT_EQ(refusal.has_value(), c.kind.has_value());
        if (!refusal) {
            continue;
        }
        EXPECT_EQ(refusal->kind, *c.kind);
        EXPECT_EQ(refusal->writeInstead, c.writeInstead);
        EXPECT_EQ(refusal->originToAllow, c.originToAllow);
        // What to write is loaded, once the origin it names is.
        if (refusal->writeInstead) {
            HttpPolicy followed = c.policy;
            if (refusal->originToAllow) {
                followed.insecureLoopbackOrigins.push_back(*refusal->originToAllow);
            }
            EXPECT_FALSE(refusalOf(*refusal->writeInstead, followed).has_value());
        }
    }
    // Where what readers read otherwise stands is said, since lines quote no query.
    const auto inQuery = refusalOf("https://u:p@bots.example.com/b.json?v=1 2#x y", none);
    ASSERT_TRUE(inQuery.has_value());
    EXPECT_TRUE(inQuery->holds.starts_with("its query holds a space")) << inQuery->holds;
    EXPECT_TRUE(inQuery->escapedAfterPath);
    const auto inPath = refusalOf("https://bots.example.com/a b", none);
    ASSERT_TRUE(inPath.has_value());
    EXPECT_TRUE(inPath->holds.starts_with("its path holds a space")) << inPath->holds;
    EXPECT_FALSE(inPath->escapedAfterPath);
    const auto inHost = refusalOf("https://exa%6Dple.com/", none);
    ASSERT_TRUE(inHost.has_value());
    EXPECT_TRUE(inHost->holds.starts_with("it holds a percent sign in its host")) << inHost->holds;
    // The policy names the origin in another form: the line says which.
    const auto otherwise = refusalOf("http://127.0.0.1:9090/", named);
    ASSERT_TRUE(otherwise.has_value());
    EXPECT_EQ(otherwise->originWrittenOtherwise, "http://127.1:9090");
}

class RefusalReasonTest : public test::VirtualClockTest {
protected:
    void SetUp() override {
        server.server().Get("/b", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("reached", "text/plain");
        });
        server.server().Get("/hop", [](const httplib::Request& req, httplib::Response& res) {
            res.set_redirect(req.get_param_value("to"));
        });
        server.start();
        port = std::to_string(server.port());
        client->setPolicy({.insecureLoopbackOrigins = {server.baseUrl()}});
    }

    HttpOutcome get(const std::string& url) {
        std::optional<HttpOutcome> outcome;
        client->send(HttpRequest{.url = url, .timeout = 5}, mainExecutor(),
                     [&](HttpOutcome o) { outcome = std::move(o); });
        EXPECT_TRUE(clock.runUntil([&] { return outcome.has_value(); }));
        return outcome ? std::move(*outcome) : HttpOutcome(Error{kNetErrorDomain, 0, "no outcome"});
    }

    test::LoopbackServer server;
    std::string port;
    std::shared_ptr<HttpClient> client = std::make_shared<HttpClient>(std::make_shared<CurlTransport>());
};

// A redirect to this machine written in a form the rule does not take is not followed, and its
// error says the form that is; a server that redirects so is followed to the same place.
TEST_F(RefusalReasonTest, aRedirectToThisMachineInAnotherFormSaysTheFormThatIsFollowed) {
    const std::string usual = "http://127.0.0.1:" + port + "/b";
    for (const std::string host : {"127.1", "0.0.0.0", "0x7f000001", "[::ffff:127.0.0.1]"}) {
        const std::string to = "http://" + host + ":" + port + "/b";
        SCOPED_TRACE(to);
        const HttpOutcome refused = get(server.baseUrl() + "/hop?to=" + percentEncode(to));
        ASSERT_FALSE(refused.ok());
        const std::string shownHost =
            host[0] == '[' ? std::string(host).substr(1, std::string(host).size() - 2) : std::string(host);
        EXPECT_EQ(
            refused.error().localizedDescription,
            "The answer (status 302) redirects to " + to + ", and that redirect is not followed: its host " +
                shownHost +
                " is this machine written in a form that the client does not take for it: a redirect to " +
                usual + ", the same place written as the client takes it, is followed.");
    }
    const HttpOutcome followed = get(server.baseUrl() + "/hop?to=" + percentEncode(usual));
    ASSERT_TRUE(followed.ok()) << followed.error().localizedDescription;
    EXPECT_EQ(followed->body, "reached");
}

// The curl transport judges no address again: what the client let through over plain http (its
// request says so) goes, and a plain-http request handed to it without that is refused by libcurl,
// which speaks https alone for it.
TEST_F(RefusalReasonTest, theCurlTransportSpeaksPlainHttpOnlyWhereTheClientSaidSo) {
    auto transport = std::make_shared<CurlTransport>();
    for (const bool allowed : {true, false}) {
        SCOPED_TRACE(allowed);
        HttpRequest request{.url = server.baseUrl() + "/b", .timeout = 5};
        request.allowInsecureLoopback = allowed;
        request.noProxy = true;
        std::optional<HttpOutcome> outcome;
        transport->send(request, [&](HttpOutcome o) {
            post([&outcome, o = std::move(o)]() mutable { outcome = std::move(o); });
        });
        ASSERT_TRUE(clock.runUntil([&] { return outcome.has_value(); }));
        EXPECT_EQ(outcome->ok(), allowed);
        if (allowed) {
            EXPECT_EQ((*outcome)->body, "reached");
        }
    }
    EXPECT_EQ(server.received().size(), 1u);
}

}  // namespace
}  // namespace pf
