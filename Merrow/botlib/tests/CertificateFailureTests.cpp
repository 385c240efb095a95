// A server whose certificate this machine does not trust (an https server on 127.0.0.1 signed by
// an authority of its own): the update check, the list and a bot file's download, also after a
// redirect, each fail with a sentence that names the server and the request, says that its
// certificate was not accepted, and tells why and what mends it, by the cause the verification
// found (the authority not trusted, the dates of a certificate that expired, the names of one
// made for another host), not what a bot server answers. The failure keeps its code.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Merrow/botlib/OVAPIManager.hpp"
#include "Merrow/botlib/tests/BotLibFixture.hpp"
#include "Merrow/botlib/tests/ShortTimeoutTransport.hpp"
#include "Merrow/botmodel/OVBotServerSettings.hpp"
#include "platform/net/HttpTypes.hpp"
#include "platform/testkit/net/LoopbackListener.hpp"
#include "platform/testkit/net/LoopbackServer.hpp"
#include "platform/testkit/net/LoopbackTlsServer.hpp"

namespace botlib_test {
namespace {

// How each such sentence ends for the test server, whose chain ends at an authority of its own.
constexpr const char* kCertificateAdvice =
    ". The server's certificate was not accepted: it is signed, through the chain the server sent, by the "
    "authority \"Merrow Test Root\", which is not among this machine's trusted certificates "
    "(/etc/ssl/certs); to trust that authority, copy its certificate (PEM) as a .crt file into "
    "/usr/local/share/ca-certificates and run update-ca-certificates as root, and the next connection "
    "trusts it.";

// A bot server on 127.0.0.1 over plain http, whose "/bot" names a bot file on the https server
// and whose "/moved…" paths redirect there; the https server, which no request gets through to.
class CertificateFailureTest : public BotLibTest {
protected:
    void SetUp() override {
        BotLibTest::SetUp();
        useLoopbackBotServer(quiet.port(), server);
        server.server().Get("/bot", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"url": ")" + tls.url("/files/u.json") + R"("})", "application/json");
        });
        server.server().Get(R"(/moved(/.*))", [this](const httplib::Request& req, httplib::Response& res) {
            res.set_redirect(tls.url(req.matches[1].str()));
        });
        server.start();
    }

    pf::test::LoopbackListener quiet;
    pf::test::LoopbackServer server;
    pf::test::LoopbackTlsServer tls;
};

TEST_F(CertificateFailureTest, aCertificateNotAcceptedIsSaidSoWithHowToTrustAnAuthority) {
    const std::string tlsOrigin = tls.url("");
    struct Case {
        const char* name;
        std::string botServer;  // the bot server's address
        bool listed;            // the list of bots, not the update check
        std::string expected;   // "*" stands for libcurl's words
    };
    const std::vector<Case> cases = {
        {"the update check", tlsOrigin, false,
         "The bot server " + tlsOrigin + " did not answer its update check (/bot) as asked: *"},
        {"the list of bots", tlsOrigin, true,
         "The bot server " + tlsOrigin + " did not answer its list of bots (/allLatestBots) as asked: *"},
        {"a bot file's download", server.baseUrl(), false,
         "The address " + tlsOrigin +
             "/files/u.json did not answer the download of the bot file for \"u\" as asked: *"},
        {"the update check redirected", server.baseUrl() + "/moved", false,
         "The bot server " + server.baseUrl() +
             "/moved did not answer its update check (/bot) as asked: the answer (status 302) redirects to " +
             tlsOrigin + "/bot, where the request failed (*)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OVBotServerSettings::shared()->setUrl(c.botServer);
        const std::optional<pf::Error> error = c.listed ? list() : update();
        ASSERT_TRUE(error.has_value());
        EXPECT_TRUE(matches(error->localizedDescription, c.expected + kCertificateAdvice))
            << error->localizedDescription;
        EXPECT_NE(error->localizedDescription.find("SSL certificate problem"), std::string::npos);
        EXPECT_EQ(error->domain, pf::kNetErrorDomain);
        EXPECT_EQ(error->code, pf::kHttpErrorCertificateNotAccepted);
    }
    EXPECT_EQ(tls.handshakes(), 0);
}

}  // namespace
}  // namespace botlib_test
