// A picture's address may be pre-signed (a signature in its query) or carry user info: the
// warning of a picture that does not load, and the error its completion gets, quote the address
// without them.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/components/HttpImageFetcher.hpp"
#include "platform/components/ImagePipeline.hpp"
#include "platform/net/HttpClient.hpp"
#include "platform/runtime/CaptureLogSink.hpp"
#include "platform/runtime/Logger.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/testkit/net/LoopbackListener.hpp"
#include "platform/testkit/net/LoopbackServer.hpp"

namespace pf {
namespace {

const std::vector<std::string> kSecrets = {
    "AKIDSECRET", "SIGSECRET", "key:", "s3cretpw", "FRAGSECRET", "X-Amz"};

class ImageAddressTest : public test::VirtualClockTest {
protected:
    void SetUp() override {
        server.server().set_keep_alive_max_count(1);
        server.server().Get("/page.png", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<html>not a picture</html>", "text/html");
        });
        server.start();
        Logger::shared().setSinks({sink});
        Logger::shared().setGate([] { return true; });
    }

    // `path` at `origin` ("http://127.0.0.1:<port>"), pre-signed and with user info.
    static std::string presigned(const std::string& origin, const std::string& path) {
        const auto scheme = origin.find("://") + 3;
        return origin.substr(0, scheme) + "key:s3cretpw@" + origin.substr(scheme) + path +
               "?X-Amz-Credential=AKIDSECRET&X-Amz-Signature=SIGSECRET#FRAGSECRET";
    }

    test::LoopbackServer server;
    test::LoopbackListener quiet;
    std::shared_ptr<CaptureLogSink> sink = std::make_shared<CaptureLogSink>();
};

TEST_F(ImageAddressTest, aPictureThatFailsIsNamedWithoutTheQueryFragmentOrUserInfoOfItsAddress) {
    auto client = std::make_shared<HttpClient>();
    client->setPolicy(HttpPolicy{true});
    auto pipeline = std::make_shared<ImagePipeline>(
        ImagePipeline::Configuration{std::make_shared<HttpImageFetcher>(client), {}, 64u << 20});
    const std::string quietOrigin = "http://127.0.0.1:" + std::to_string(quiet.port());
    struct Case {
        std::string name;
        std::string address;
        std::string shown;   // what the lines show of the address
        std::string reason;  // a part of the error
    };
    // An address with no host before the path: the server's host and port after `slashes`. A
    // reader that takes the slashes as one finds the user info there.
    const std::size_t scheme = std::string_view("http://").size();
    const auto noHost = [&](std::string name, const std::string& slashes) {
        const std::string shown = "http:" + slashes + server.baseUrl().substr(scheme) + "/missing.png";
        return Case{std::move(name),
                    "http:" + slashes + presigned(server.baseUrl(), "/missing.png").substr(scheme), shown,
                    shown};
    };
    // An address that is no web address, written with `before` and user info before `place`: the
    // pipeline does not load it and names it without the user info, whatever its form.
    const auto notWeb = [](std::string name, const std::string& before, const std::string& place) {
        const std::string shown = before + place;
        return Case{std::move(name),
                    before + "key:s3cretpw@" + place +
                        "?X-Amz-Credential=AKIDSECRET&X-Amz-Signature=SIGSECRET#FRAGSECRET",
                    shown, "Only http and https images are loaded: " + shown};
    };
    const std::vector<Case> cases = {
        {"missing", presigned(server.baseUrl(), "/missing.png"), server.baseUrl() + "/missing.png", "404"},
        {"not a picture", presigned(server.baseUrl(), "/page.png"), server.baseUrl() + "/page.png",
         "not a PNG, JPEG or GIF"},
        {"timeout", presigned(quietOrigin, "/never.png"), quietOrigin + "/never.png", "timed out"},
        {"not a web address", presigned("ftp://files.example", "/a.png"), "ftp://files.example/a.png",
         "Only http and https images are loaded: ftp://files.example/a.png"},
        noHost("no host before the path", "///"),
        noHost("no host, four slashes", "////"),
        notWeb("no scheme", "", "cdn.example/a.png"),
        notWeb("no scheme, an IPv6 host", "", "[::1]:8080/a.png"),
        notWeb("an empty scheme", "://", "cdn.example/a.png"),
        notWeb("scheme-relative", "//", "cdn.example/a.png"),
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sink->clear();
        HttpRequest get;
        get.url = c.address;
        get.timeout = 0.3;
        std::optional<Result<ImageResponse>> result;
        pipeline->load(ImageRequest(get), ImageLoadingOptions{}, nullptr, nullptr,
                       [&](Result<ImageResponse> r) { result = std::move(r); });
        ASSERT_TRUE(clock.runUntil([&] { return result.has_value(); }));
        clock.runUntilIdle();
        ASSERT_FALSE(result->ok());
        EXPECT_NE(result->error().localizedDescription.find(c.reason), std::string::npos)
            << result->error().localizedDescription;

        const auto entries = sink->entries();
        ASSERT_EQ(entries.size(), 1u);
        const std::string line = entries[0].message + " " + entries[0].error->localizedDescription;
        EXPECT_NE(line.find("The image at " + c.shown + " did not load"), std::string::npos) << line;
        for (const std::string& text : {line, result->error().localizedDescription}) {
            for (const std::string& secret : kSecrets) {
                EXPECT_EQ(text.find(secret), std::string::npos) << text;
            }
        }
    }
}

}  // namespace
}  // namespace pf
