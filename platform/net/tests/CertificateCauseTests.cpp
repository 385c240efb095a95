// A server certificate that is not accepted is told by the verification's own result: the curl
// transport hands the cause down with the failure (pf::certificateProblemOf), and the advice of
// its line (pf::certificateAdvice) names what was found (the dates and the machine's clock, the
// names the certificate holds, the authority not trusted, the issuer not sent) and what mends it.
// Each remedy is then followed, and the next request is accepted. Certificates made here, served by
// https servers on 127.0.0.1, verified against a bundle of the test's own.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/net/CertificateProblem.hpp"
#include "platform/net/CurlTransport.hpp"
#include "platform/net/HttpClient.hpp"
#include "platform/net/TrustStore.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/testkit/net/CertificateServer.hpp"
#include "platform/testkit/net/LoopbackServer.hpp"
#include "platform/testkit/net/LoopbackTlsServer.hpp"

namespace pf {
namespace {

using test::CertificateServer;
using test::TestCertificate;
using Cause = CertificateProblem::Cause;

// 2020-01-01 00:00:00 UTC and a year later; 2090-01-01 and a year later.
constexpr std::time_t k2020 = 1577836800;
// k2020 to k2021 is 31622400 seconds, 366 days of 86400, as 2020 is a leap year; the pair
// therefore ends exactly at the midnight that the expected lines quote as the expiry.
constexpr std::time_t k2021 = 1609459200;
// Both 2090 values lie past 2147483647, the largest signed 32-bit count of seconds, so they need a
// 64-bit time_t.
constexpr std::time_t k2090 = 3786912000;
constexpr std::time_t k2091 = 3818448000;

constexpr const char* kNotAccepted = "The server's certificate was not accepted: ";
// Begins with " (PEM)" because it is joined straight onto "copy its certificate" or "copy it" in
// the rows whose remedy is to trust something on this machine.
constexpr const char* kAddToSystem =
    " (PEM) as a .crt file into /usr/local/share/ca-certificates and run update-ca-certificates as root, "
    "and the next connection trusts it";

// Gives each test a folder of its own with a bundle that at first holds the root alone, and a
// client that verifies against that bundle. Two chains stand ready: root to intermediate, which
// the bundle vouches for, and stranger to strangersIntermediate, which it does not until trust()
// adds the stranger.
class CertificateCauseTest : public test::VirtualClockTest {
protected:
    void SetUp() override {
        // mkdtemp writes the folder's real name over the six X characters in place, so the pattern
        // has to be a writable string.
        std::string pattern = (std::filesystem::temp_directory_path() / "merrow-causes-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        // Set only once mkdtemp has succeeded, so TearDown is never handed the unfilled pattern as
        // a folder to remove.
        folder = pattern;
        bundle = folder + "/bundle.pem";
        ASSERT_TRUE(test::writeTextFile(bundle, root.pem()));
        client = std::make_shared<HttpClient>(
            std::make_shared<CurlTransport>(std::make_shared<TrustStore>(bundle, std::string())));
    }
    void TearDown() override {
        // The client goes before the folder, since its trust store was given a path inside it.
        client.reset();
        std::filesystem::remove_all(folder);
    }

    // Turns the asynchronous send into a plain call: the callback is posted to the main executor,
    // and running the fixture's clock until the outcome is set lets it arrive.
    HttpOutcome get(const std::string& url) {
        std::optional<HttpOutcome> outcome;
        client->send(HttpRequest{.url = url}, mainExecutor(), [&](HttpOutcome o) { outcome = std::move(o); });
        // EXPECT rather than ASSERT, because ASSERT returns without a value and this function has
        // one to return; the line below then supplies an error in place of the outcome that never
        // came.
        EXPECT_TRUE(clock.runUntil([&] { return outcome.has_value(); }));
        return outcome.value_or(HttpOutcome(Error{"test", 0, "no outcome"}));
    }

    // Adds a certificate to the trusted bundle, as an operator adds one to the system's.
    void trust(const TestCertificate& certificate) {
        // The file is written anew as the root plus this one certificate, so a second call
        // replaces what the first added. The client is not rebuilt: the next request through the
        // same client has to take the changed bundle into account.
        ASSERT_TRUE(test::writeTextFile(bundle, root.pem() + certificate.pem()));
    }

    std::string folder;
    std::string bundle;
    std::shared_ptr<HttpClient> client;

    // Members are initialized in the order they are declared, and each authority takes a pointer
    // to its issuer, so an issuer has to stand above what it signs.
    const TestCertificate root = TestCertificate::authority("Cause Test Root", nullptr);
    const TestCertificate intermediate = TestCertificate::authority("Cause Test Intermediate", &root);
    const TestCertificate stranger = TestCertificate::authority("Cause Test Stranger", nullptr);
    const TestCertificate strangersIntermediate =
        TestCertificate::authority("Cause Test Stranger's Intermediate", &stranger);
};

// Each row makes two requests through the same client: the first must fail with the row's cause
// and its exact advice, the second, after the remedy, must succeed. A row whose remedy did not
// really mend the failure would be caught by the second.
TEST_F(CertificateCauseTest, eachCertificateIsToldItsCauseAndItsRemedyFollowedIsAccepted) {
    // Holds both ways the rows write the host, so a row about dates or trust cannot fail over the
    // name instead.
    const std::string names = "DNS:localhost,IP:127.0.0.1";
    // Signed by the trusted root and out of date itself, while the server certificate issued under
    // it is given no dates, so the authority in the chain is what the advice has to name.
    const TestCertificate oldIntermediate =
        TestCertificate::authority("Cause Test Old Intermediate", &root, {k2020, k2021});
    // The remedy of most rows: the server given a valid certificate, sent with its intermediate.
    const auto validServer = [&] {
        // Made on each call, so a valid server starts only when a row reaches its remedy, and each
        // row that uses it gets its own.
        return std::make_unique<CertificateServer>(TestCertificate::server("localhost", names, &intermediate),
                                                   std::vector<TestCertificate>{intermediate});
    };
    struct Case {
        const char* name;
        // The server's own certificate; `chain` is what it sends after it, and leaving that empty
        // is how the row with the missing intermediate is made.
        TestCertificate certificate;
        std::vector<TestCertificate> chain;
        std::string host;
        Cause cause;
        // The advice, "<clock>" standing for the machine's time of the verification.
        std::string advice;
        // Follows the remedy: the server to ask then (none: the same), and the host to write.
        std::function<std::unique_ptr<CertificateServer>()> remedy;
        std::string hostThen;
    };
    const std::vector<Case> cases = {
        {"the server's certificate expired",
         TestCertificate::server("localhost", names, &intermediate, {k2020, k2021}),
         {intermediate},
         "127.0.0.1",
         Cause::expired,
         std::string(kNotAccepted) +
             "it expired on 2021-01-01 00:00:00 UTC (it was valid from 2020-01-01 00:00:00 UTC), and this "
             "machine's clock reads <clock>; the server is given a renewed certificate, or this machine's "
             "clock is set right if it is wrong",
         validServer,
         "127.0.0.1"},
        {"the server's certificate is not valid yet",
         TestCertificate::server("localhost", names, &intermediate, {k2090, k2091}),
         {intermediate},
         "127.0.0.1",
         Cause::notYetValid,
         std::string(kNotAccepted) +
             "it is valid only from 2090-01-01 00:00:00 UTC (to 2091-01-01 00:00:00 UTC), and this machine's "
             "clock reads <clock>; this machine's clock is set right if it is behind, or the server is given "
             "a certificate valid now",
         validServer,
         "127.0.0.1"},
        {"an intermediate certificate expired",
         TestCertificate::server("localhost", names, &oldIntermediate),
         {oldIntermediate},
         "127.0.0.1",
         Cause::expired,
         std::string(kNotAccepted) +
             "the certificate of the authority \"Cause Test Old Intermediate\" in its chain expired on "
             "2021-01-01 00:00:00 UTC (it was valid from 2020-01-01 00:00:00 UTC), and this machine's clock "
             "reads <clock>; the server is given a renewed certificate, or this machine's clock is set right "
             "if it is wrong",
         validServer,
         "127.0.0.1"},
        {"a name the certificate does not hold",
         TestCertificate::server("bots.example", "DNS:bots.example,IP:127.0.0.1", &intermediate),
         {intermediate},
         "localhost",
         Cause::nameNotHeld,
         std::string(kNotAccepted) +
             "it does not name the host localhost of the address; it names bots.example and 127.0.0.1; write "
             "the address with a name it holds in place of localhost, or give the server a certificate that "
             "names localhost",
         nullptr,
         "127.0.0.1"},
        {"an authority not trusted, its intermediate sent",
         TestCertificate::server("localhost", names, &strangersIntermediate),
         {strangersIntermediate},
         "127.0.0.1",
         Cause::authorityNotTrusted,
         std::string(kNotAccepted) +
             "it is signed, through the chain the server sent, by the authority \"Cause Test Stranger\", "
             "which is not among this machine's trusted certificates (/etc/ssl/certs); to trust that "
             "authority, copy its certificate" +
             kAddToSystem,
         [&] {
             // A null result tells the loop to keep the running server: what changed is the bundle
             // on this machine.
             trust(stranger);
             return nullptr;
         },
         "127.0.0.1"},
        {"an authority not trusted, sent itself",
         TestCertificate::server("localhost", names, &strangersIntermediate),
         {strangersIntermediate, stranger},
         "127.0.0.1",
         Cause::authorityNotTrusted,
         std::string(kNotAccepted) +
             "it is signed, through the chain the server sent, by the authority \"Cause Test Stranger\", "
             "which is not among this machine's trusted certificates (/etc/ssl/certs); to trust that "
             "authority, copy its certificate" +
             kAddToSystem,
         [&] {
             // The server sends the stranger's own certificate here, and the cause and advice stay
             // those of the row above: an authority is not trusted for having been sent, only for
             // being in the bundle.
             trust(stranger);
             return nullptr;
         },
         "127.0.0.1"},
        {"a self-signed certificate",
         TestCertificate::server("Cause Test Self", names, nullptr),
         {},
         "127.0.0.1",
         Cause::selfSigned,
         std::string(kNotAccepted) +
             "it is self-signed (its issuer is itself, \"Cause Test Self\") and is not among this machine's "
             "trusted certificates (/etc/ssl/certs); give the server a certificate signed by an authority "
             "this machine trusts, or, to trust this certificate itself, copy it" +
             kAddToSystem,
         nullptr,
         "127.0.0.1"},
        {"an intermediate certificate the server does not send",
         TestCertificate::server("localhost", names, &intermediate),
         {},
         "127.0.0.1",
         Cause::issuerNotFound,
         std::string(kNotAccepted) +
             "its issuer, \"Cause Test Intermediate\", was not sent with it and is not among this machine's "
             "trusted certificates (/etc/ssl/certs); when \"Cause Test Intermediate\" is an intermediate "
             "authority, the server sends its certificate after its own (with nginx, the file that "
             "ssl_certificate names holds the server's certificate followed by the intermediate ones), and "
             "when it is an authority of your own, copy its certificate" +
             kAddToSystem,
         validServer,
         "127.0.0.1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes the trust() of an earlier row. Without it the stranger added by the first
        // untrusted-authority row would still be in the bundle for the second, whose first request
        // would then be accepted.
        ASSERT_TRUE(test::writeTextFile(bundle, root.pem()));
        // Held by pointer so that the remedy can put another server in its place.
        auto server = std::make_unique<CertificateServer>(c.certificate, c.chain);
        const HttpOutcome refused = get(server->url("/a.png", c.host));
        ASSERT_FALSE(refused.ok());
        const Error& error = refused.error();
        EXPECT_EQ(error.code, kHttpErrorCertificateNotAccepted) << error.localizedDescription;
        const CertificateProblem* problem = certificateProblemOf(error);
        // Stops the test here on null, as the lines below read through the pointer.
        ASSERT_NE(problem, nullptr) << error.localizedDescription;
        EXPECT_EQ(problem->cause, c.cause) << problem->verifyWords;
        std::string advice = c.advice;
        // Only the rows about dates hold the placeholder; the others are compared as written.
        // Inside this `if`, `clock` is the position found, not the fixture's clock.
        if (const auto clock = advice.find("<clock>"); clock != std::string::npos) {
            // The time of verification differs on each run, so its form is checked by the suffix
            // and its value is then taken into the expected text.
            EXPECT_TRUE(problem->checkedAt.ends_with(" UTC")) << problem->checkedAt;
            // 7 is the length of "<clock>".
            advice.replace(clock, 7, problem->checkedAt);
        }
        EXPECT_EQ(certificateAdvice(error), advice);
        // The remedy, followed: the server is given what it lacked, or this machine trusts what
        // the line names, or the address is written as the line says.
        if (c.remedy) {
            if (auto mended = c.remedy()) {
                // The refused server is destroyed by this assignment, so the address has to be
                // asked of `server` again afterwards, as the second request does.
                server = std::move(mended);
            }
        } else if (c.cause == Cause::selfSigned) {
            // Done here rather than in the row's remedy because the certificate to trust is the
            // row's own, made within the table. The row about names reaches neither branch: its
            // remedy is `hostThen` alone.
            trust(c.certificate);
        }
        const HttpOutcome accepted = get(server->url("/a.png", c.hostThen));
        ASSERT_TRUE(accepted.ok()) << accepted.error().localizedDescription;
        EXPECT_EQ(accepted->body, "ok");
    }
}

TEST_F(CertificateCauseTest, theCauseStaysWithTheFailureAfterARedirect) {
    // A request that a plain-http server on this machine redirects to a server whose certificate
    // expired: the client's sentence says where the redirect led, and the cause goes with it.
    const CertificateServer expired(
        TestCertificate::server("localhost", "DNS:localhost,IP:127.0.0.1", &intermediate, {k2020, k2021}),
        {intermediate});
    // Declared after `expired`, so it is destroyed first, and its handler never outlives the
    // server it refers to.
    test::LoopbackServer moved;
    moved.server().Get("/a.png", [&](const httplib::Request&, httplib::Response& res) {
        // set_redirect answers 302 unless told otherwise, the status the expected sentence quotes.
        res.set_redirect(expired.url("/a.png"));
    });
    moved.start();
    HttpPolicy policy;
    // The first hop is plain http to this machine, which the client refuses by default; without
    // this the request would fail before any redirect.
    policy.allowInsecureLoopback = true;
    client->setPolicy(policy);
    const HttpOutcome outcome = get(moved.baseUrl() + "/a.png");
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error().code, kHttpErrorCertificateNotAccepted);
    // Only the start is compared: the client's sentence about the redirect leads, and the code and
    // the cause are checked on their own.
    EXPECT_TRUE(outcome.error().localizedDescription.starts_with("The answer (status 302) redirects to " +
                                                                 expired.url("/a.png")))
        << outcome.error().localizedDescription;
    const CertificateProblem* problem = certificateProblemOf(outcome.error());
    ASSERT_NE(problem, nullptr);
    EXPECT_EQ(problem->cause, Cause::expired);
    // k2021 as text: the end date of the certificate met after the redirect, which the first
    // server, speaking plain http, could not have supplied.
    EXPECT_EQ(problem->notAfter, "2021-01-01 00:00:00 UTC");
}

// Needs no server or client: an error built by hand has the code but no cause attached, so the
// advice has to fall back on the code alone and list each condition a certificate must meet.
TEST(CertificateAdvice, aFailureWithoutACauseKeepsTheGeneralAdvice) {
    const Error failure{kNetErrorDomain, kHttpErrorCertificateNotAccepted, "SSL certificate problem"};
    EXPECT_EQ(certificateProblemOf(failure), nullptr);
    EXPECT_EQ(
        certificateAdvice(failure),
        "The server's certificate was not accepted: a server is trusted when its certificate names the "
        "host of the address, is within its dates and is signed, through the intermediate certificates "
        "the server sends with it, by an authority among this machine's trusted certificates "
        "(/etc/ssl/certs); to trust an authority of your own, copy its certificate (PEM) as a .crt file "
        "into /usr/local/share/ca-certificates and run update-ca-certificates as root, and the next "
        "connection trusts it");
}

}  // namespace
}  // namespace pf
