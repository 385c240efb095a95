// An answer larger than the request's limit fails with the HTTP layer's own name for it,
// kHttpErrorAnswerTooLarge, whether the answer announced its length or sent more than the limit
// without announcing one: callers tell it by that name, not by a transport's error number.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/net/HttpClient.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/testkit/net/LoopbackServer.hpp"

namespace pf {
namespace {

class AnswerTooLargeTest : public test::VirtualClockTest {
protected:
    void SetUp() override {
        const std::string body(4096, 'b');
        server.server().set_keep_alive_max_count(1);
        server.server().Get("/announced", [body](const httplib::Request&, httplib::Response& res) {
            res.set_content(body, "application/octet-stream");
        });
        server.server().Get("/unannounced", [body](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("application/octet-stream",
                                             [body](std::size_t, httplib::DataSink& sink) {
                                                 sink.write(body.data(), body.size());
                                                 sink.done();
                                                 return true;
                                             });
        });
        server.start();
        client->setPolicy({.allowInsecureLoopback = true});
    }

    test::LoopbackServer server;
    std::shared_ptr<HttpClient> client = std::make_shared<HttpClient>();
};

TEST_F(AnswerTooLargeTest, anAnswerOverTheLimitFailsWithTheLayersNameForIt) {
    for (const char* path : {"/announced", "/unannounced"}) {
        SCOPED_TRACE(path);
        std::optional<HttpOutcome> outcome;
        client->send({.url = server.baseUrl() + path, .bodyLimit = 1024}, mainExecutor(),
                     [&](HttpOutcome o) { outcome = std::move(o); });
        ASSERT_TRUE(clock.runUntil([&] { return outcome.has_value(); }));
        ASSERT_FALSE(outcome->ok());
        EXPECT_EQ(outcome->error().domain, kNetErrorDomain);
        EXPECT_EQ(outcome->error().code, kHttpErrorAnswerTooLarge);
        EXPECT_EQ(outcome->error().localizedDescription, "The answer is larger than allowed.");

        // Within the limit, the same answer comes whole.
        std::optional<HttpOutcome> whole;
        client->send({.url = server.baseUrl() + path, .bodyLimit = 4096}, mainExecutor(),
                     [&](HttpOutcome o) { whole = std::move(o); });
        ASSERT_TRUE(clock.runUntil([&] { return whole.has_value(); }));
        ASSERT_TRUE(whole->ok()) << whole->error().localizedDescription;
        EXPECT_EQ(whole->value().body.size(), 4096u);
    }
}

}  // namespace
}  // namespace pf
