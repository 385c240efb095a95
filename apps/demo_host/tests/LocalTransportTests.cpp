/*
 * Checks which requests LocalTransport answers from local folders and which it fails. The
 * fixture's helper turns the transport's callback into a return value, and the one test runs a
 * table of URLs through it against files written to the fixture's temporary directory. A 404 is
 * still an answer, whereas a request to another host ends as a failed outcome with no response.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "apps/demo_host/LocalTransport.hpp"
#include "apps/demo_host/tests/DemoHostFixture.hpp"

namespace demo_host::test {
namespace {

class LocalTransportTest : public HeadlessTest {
protected:
    // The outcome of a GET, which the transport hands over at once for everything but loopback.
    std::optional<pf::HttpOutcome> get(LocalTransport& transport, const std::string& url) {
        std::optional<pf::HttpOutcome> outcome;
        pf::HttpRequest request;
        request.url = url;
        // The callback writes to a local by reference, so the answer must come before this
        // function returns. An empty result means that none came in time.
        transport.send(request, [&](pf::HttpOutcome answer) { outcome = std::move(answer); });
        return outcome;
    }
};

TEST_F(LocalTransportTest, answersTheSampleHostFromItsFoldersOnlyAndNothingElseLeaves) {
    // The layout sets up the cases: tour.png exists in both folders, recipes.png only in the
    // second, and secret.txt beside them, where one step up from either folder would reach it.
    std::filesystem::create_directories(dir / "samples" / "tour");
    std::filesystem::create_directories(dir / "store");
    std::ofstream(dir / "samples" / "tour" / "photo.png") << "picture";
    std::ofstream(dir / "samples" / "tour.png") << "avatar";
    std::ofstream(dir / "store" / "recipes.png") << "store avatar";
    std::ofstream(dir / "store" / "tour.png") << "hidden by the first folder";
    std::ofstream(dir / "secret.txt") << "secret";
    LocalTransport transport({dir / "samples", dir / "store"});

    struct Case {
        std::string url;
        int status;  // 0: failed without an answer
        std::string body;
    };
    // Some 404 rows name paths a file system would resolve: /tour is an existing folder,
    // tour//photo.png would open the photo, and samples/tour/../../secret.txt leads to the secret.
    const Case cases[] = {
        {"https://bots.example.com/tour/photo.png", 200, "picture"},
        {"https://bots.example.com/tour/photo.png?size=2", 200, "picture"},
        // The first folder that holds the file answers.
        {"https://bots.example.com/tour.png", 200, "avatar"},
        {"https://bots.example.com/recipes.png", 200, "store avatar"},
        {"https://bots.example.com/weather.png", 404, ""},
        {"https://bots.example.com/tour/missing.png", 404, ""},
        {"https://bots.example.com/tour", 404, ""},
        {"https://bots.example.com/../secret.txt", 404, ""},
        {"https://bots.example.com/tour/../../secret.txt", 404, ""},
        {"https://bots.example.com/tour//photo.png", 404, ""},
        {"https://bots.example.com/", 404, ""},
        {"https://example.org/tour/photo.png", 0, ""},
        {"http://10.0.0.1/tour/photo.png", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        auto outcome = get(transport, c.url);
        ASSERT_TRUE(outcome.has_value());
        // A failed outcome holds no response, so the row ends before status and body are read.
        if (c.status == 0) {
            EXPECT_FALSE(outcome->ok());
            continue;
        }
        ASSERT_TRUE(outcome->ok());
        EXPECT_EQ((*outcome)->status, c.status);
        EXPECT_EQ((*outcome)->body, c.body);
    }
    EXPECT_EQ(transport.inFlight(), 0);
}

}  // namespace
}  // namespace demo_host::test
