// The bot server's lines for a certificate that is not accepted say the verification's own cause
// and its remedy: a certificate that expired is told its dates and this machine's clock, one made
// for another host the names it holds, rather than how an authority is trusted. The host trusts the
// authority of the test's certificates (a transport of its own over a bundle of the test's), so
// that nothing but the dates or the name stands in the way.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Merrow/botlib/OVAPIManager.hpp"
#include "Merrow/botlib/OVRegisteredBots.hpp"
#include "Merrow/botlib/tests/BotLibFixture.hpp"
#include "Merrow/botmodel/OVBotServerSettings.hpp"
#include "platform/net/CurlTransport.hpp"
#include "platform/net/HttpClient.hpp"
#include "platform/net/TrustStore.hpp"
#include "platform/testkit/net/CertificateServer.hpp"
#include "platform/testkit/net/LoopbackServer.hpp"
#include "platform/testkit/net/LoopbackTlsServer.hpp"

namespace botlib_test {
namespace {

using pf::test::CertificateServer;
using pf::test::TestCertificate;

// 2020-01-01 and 2021-01-01, 00:00:00 UTC.
constexpr std::time_t k2020 = 1577836800;
constexpr std::time_t k2021 = 1609459200;

class CertificateCauseLineTest : public BotLibTest {
protected:
    void SetUp() override {
        BotLibTest::SetUp();
        std::string pattern = (std::filesystem::temp_directory_path() / "merrow-lines-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        ASSERT_TRUE(pf::test::writeTextFile(folder + "/bundle.pem", root.pem()));
        pf::HttpClient::shared()->setTransport(std::make_shared<pf::CurlTransport>(
            std::make_shared<pf::TrustStore>(folder + "/bundle.pem", std::string())));
        pf::HttpClient::shared()->setPolicy({.allowInsecureLoopback = true});
        OVRegisteredBots::setQuery([](const std::string& uuid) { return uuid == "u"; });
        botServer.server().Get("/bot", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"url": ")" + expired.url("/files/u.json") + R"("})", "application/json");
        });
        botServer.start();
    }
    void TearDown() override {
        pf::HttpClient::shared()->setTransport(nullptr);
        std::filesystem::remove_all(folder);
        BotLibTest::TearDown();
    }

    std::string folder;
    const TestCertificate root = TestCertificate::authority("Line Test Root", nullptr);
    const CertificateServer expired{
        TestCertificate::server("localhost", "DNS:localhost,IP:127.0.0.1", &root, {k2020, k2021}), {}};
    const CertificateServer otherName{TestCertificate::server("bots.example", "DNS:bots.example", &root), {}};
    pf::test::LoopbackServer botServer;
};

TEST_F(CertificateCauseLineTest, eachLineSaysTheCauseItsServerWasRefusedForAndItsRemedy) {
    const std::string expiredAdvice =
        "The server's certificate was not accepted: it expired on 2021-01-01 00:00:00 UTC (it was valid from "
        "2020-01-01 00:00:00 UTC), and this machine's clock reads *; the server is given a renewed "
        "certificate, or this machine's clock is set right if it is wrong.";
    const std::string otherNameAdvice =
        "The server's certificate was not accepted: it does not name the host 127.0.0.1 of the address; it "
        "names bots.example; write the address with a name it holds in place of 127.0.0.1, or give the "
        "server a certificate that names 127.0.0.1.";
    // One "*" in each line: this machine's clock, or libcurl's words.
    struct Case {
        const char* name;
        std::string botServer;
        bool listed;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"the update check, expired", expired.url(""), false,
         "The bot server " + expired.url("") +
             " did not answer its update check (/bot) as asked: SSL certificate problem: certificate has "
             "expired. " +
             expiredAdvice},
        {"the list of bots, another name", otherName.url(""), true,
         "The bot server " + otherName.url("") +
             " did not answer its list of bots (/allLatestBots) as asked: *. " + otherNameAdvice},
        {"a bot file's download, expired", botServer.baseUrl(), false,
         "The address " + expired.url("/files/u.json") +
             " did not answer the download of the bot file for \"u\" as asked: SSL certificate problem: "
             "certificate has expired. " +
             expiredAdvice},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OVBotServerSettings::shared()->setUrl(c.botServer);
        const std::optional<pf::Error> error = c.listed ? list() : update();
        ASSERT_TRUE(error.has_value());
        EXPECT_TRUE(matches(error->localizedDescription, c.expected)) << error->localizedDescription;
        EXPECT_EQ(error->code, pf::kHttpErrorCertificateNotAccepted);
    }
    EXPECT_EQ(expired.handshakes(), 0);
}

}  // namespace
}  // namespace botlib_test
