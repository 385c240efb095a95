// A host that cannot add its authority to the system's certificates (no root) trusts it with a
// transport of its own that names a bundle of its own with libcurl's CURLOPT_CAINFO: the system's
// bundle with the authority's certificate appended. Tried as the README says: the server its
// authority signed is accepted through the HTTP client, the same server is refused by a transport
// that trusts the system's alone, and another authority's server is refused by the host's own.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "platform/net/HttpClient.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/testkit/net/CertificateServer.hpp"
#include "platform/testkit/net/EasyTransport.hpp"
#include "platform/testkit/net/LoopbackTlsServer.hpp"

namespace pf {
namespace {

using test::CertificateServer;
using test::TestCertificate;

class OwnAuthorityTest : public test::VirtualClockTest {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "merrow-own-ca-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    HttpOutcome get(const std::shared_ptr<HttpTransport>& transport, const std::string& url) {
        HttpClient client(transport);
        std::optional<HttpOutcome> outcome;
        client.send(HttpRequest{.url = url}, mainExecutor(), [&](HttpOutcome o) { outcome = std::move(o); });
        EXPECT_TRUE(clock.runUntil([&] { return outcome.has_value(); }));
        return outcome.value_or(HttpOutcome(Error{"test", 0, "no outcome"}));
    }

    std::string folder;
};

TEST_F(OwnAuthorityTest, aHostsOwnTransportWithItsOwnBundleTrustsItsAuthority) {
    const TestCertificate company = TestCertificate::authority("Company CA", nullptr);
    const CertificateServer server(
        TestCertificate::server("localhost", "DNS:localhost,IP:127.0.0.1", &company), {});
    // The bundle the README tells a host to make: the system's, and its authority after it.
    std::string system;
    if (std::ifstream in("/etc/ssl/certs/ca-certificates.crt"); in) {
        std::ostringstream text;
        text << in.rdbuf();
        system = text.str();
    }
    const std::string bundle = folder + "/ca.pem";
    ASSERT_TRUE(test::writeTextFile(bundle, system + company.pem()));

    const HttpOutcome trusted = get(test::EasyTransport::trusting(bundle), server.url("/a.png", "localhost"));
    ASSERT_TRUE(trusted.ok()) << trusted.error().localizedDescription;
    EXPECT_EQ(trusted->body, "ok");

    const HttpOutcome systemOnly = get(std::make_shared<test::EasyTransport>(), server.url("/a.png"));
    ASSERT_FALSE(systemOnly.ok());
    EXPECT_EQ(systemOnly.error().code, kHttpErrorCertificateNotAccepted);

    const TestCertificate other = TestCertificate::authority("Other CA", nullptr);
    const CertificateServer elsewhere(
        TestCertificate::server("localhost", "DNS:localhost,IP:127.0.0.1", &other), {});
    const HttpOutcome refused = get(test::EasyTransport::trusting(bundle), elsewhere.url("/a.png"));
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().code, kHttpErrorCertificateNotAccepted);
    EXPECT_EQ(server.handshakes(), 1);
}

}  // namespace
}  // namespace pf
