// A picture whose server's certificate is not accepted is warned with the cause the verification
// found and the remedy for it, as the bot server's lines are: an expired certificate with its dates,
// one for another name with the names it holds. Certificates made here, served by an https server
// on 127.0.0.1, verified against a bundle of the test's own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/components/HttpImageFetcher.hpp"
#include "platform/components/ImagePipeline.hpp"
#include "platform/net/CurlTransport.hpp"
#include "platform/net/HttpClient.hpp"
#include "platform/net/TrustStore.hpp"
#include "platform/runtime/CaptureLogSink.hpp"
#include "platform/runtime/Logger.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/testkit/net/CertificateServer.hpp"
#include "platform/testkit/net/LoopbackTlsServer.hpp"

namespace pf {
namespace {

using test::CertificateServer;
using test::TestCertificate;

class ImageCertificateTest : public test::VirtualClockTest {
protected:
    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "merrow-picture-certs-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        const std::string bundle = folder + "/bundle.pem";
        ASSERT_TRUE(test::writeTextFile(bundle, root.pem()));
        client = std::make_shared<HttpClient>(
            std::make_shared<CurlTransport>(std::make_shared<TrustStore>(bundle, std::string())));
        ImagePipeline::Configuration configuration;
        configuration.fetcher = std::make_shared<HttpImageFetcher>(client);
        pipeline = std::make_shared<ImagePipeline>(configuration);
        Logger::shared().setSinks({sink});
    }
    void TearDown() override {
        pipeline.reset();
        client.reset();
        std::filesystem::remove_all(folder);
    }

    // The warning written for the picture at `url`, once its load failed.
    std::string warningFor(const std::string& url) {
        std::optional<Result<ImageResponse>> result;
        pipeline->load(ImageRequest::fromUrl(url), ImageLoadingOptions{}, nullptr, nullptr,
                       [&](Result<ImageResponse> r) { result = std::move(r); });
        EXPECT_TRUE(clock.runUntil([&] { return result.has_value(); }));
        for (const auto& message : sink->messages()) {
            if (message.find(url) != std::string::npos) {
                return message;
            }
        }
        return {};
    }

    std::string folder;
    std::shared_ptr<HttpClient> client;
    std::shared_ptr<ImagePipeline> pipeline;
    std::shared_ptr<CaptureLogSink> sink = std::make_shared<CaptureLogSink>();
    const TestCertificate root = TestCertificate::authority("Picture Test Root", nullptr);
};

TEST_F(ImageCertificateTest, aPictureWhoseCertificateIsNotAcceptedIsWarnedWithItsCauseAndRemedy) {
    struct Case {
        const char* name;
        TestCertificate certificate;
        const char* says;
    };
    // 2020-01-01 and a year later.
    const TestCertificate::Dates lapsed{1577836800, 1609459200};
    const Case cases[] = {
        {"expired", TestCertificate::server("localhost", "DNS:localhost,IP:127.0.0.1", &root, lapsed),
         "2021-01-01 00:00:00 UTC"},
        {"another name", TestCertificate::server("cdn.example", "DNS:cdn.example", &root), "cdn.example"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sink->clear();
        CertificateServer server(c.certificate, {});
        const std::string url = server.url("/p.png");
        const std::string warning = warningFor(url);
        EXPECT_NE(warning.find("The server's certificate was not accepted: "), std::string::npos) << warning;
        EXPECT_NE(warning.find(c.says), std::string::npos) << warning;
        // Not the remedy of an authority this machine does not trust.
        EXPECT_EQ(warning.find("update-ca-certificates"), std::string::npos) << warning;
    }
}

}  // namespace
}  // namespace pf
