// A request ended keeping what arrived (HttpCancellation::cancelKeeping) is told its answer as it
// stood, cut short: its status, its headers and exactly the bytes taken before, once its head had
// come; before that, and when it was ended by cancel(), it is told it was cancelled. The client
// hands such an answer over as it is, a redirect's status included.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "platform/net/HttpClient.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/testkit/net/LoopbackListener.hpp"
#include "platform/testkit/net/LoopbackServer.hpp"
#include "platform/testkit/net/ScriptedTransport.hpp"

namespace pf {
namespace {

std::string pictureOf(std::size_t size) {
    std::string body(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        body[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
    }
    return body;
}

class KeptAnswerTest : public test::VirtualClockTest {};

TEST_F(KeptAnswerTest, aTransferEndedKeepingWhatArrivedTellsItsAnswerAsItStood) {
    enum class Ending { keepingMidBody, cancellingMidBody, keepingBeforeTheHead };
    struct Case {
        const char* name;
        Ending ending;
        // The bytes taken before the transfer is held and ended.
        std::size_t takenBeforeHold;
        std::size_t bodyBytes;
    };
    const Case cases[] = {
        {"kept within a small body", Ending::keepingMidBody, 40000, 200000},
        {"kept within a body of pieces", Ending::keepingMidBody, (1u << 20) + 300000, 3u << 20},
        {"cancelled within a body", Ending::cancellingMidBody, 40000, 200000},
        {"kept before the head came", Ending::keepingBeforeTheHead, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string picture = pictureOf(c.bodyBytes);
        test::LoopbackServer server;
        server.server().Get("/picture", [&](const httplib::Request&, httplib::Response& res) {
            res.set_header("ETag", "\"v1\"");
            res.set_content(picture, "image/png");
        });
        server.start();
        test::LoopbackListener silent;
        // Released before the servers, so that no connection it keeps waits for their end.
        auto client = std::make_shared<HttpClient>();
        client->setPolicy({.allowInsecureLoopback = true});
        const std::string url =
            c.ending == Ending::keepingBeforeTheHead ? silent.url("/picture") : server.baseUrl() + "/picture";

        // The arrival takes pieces until it has the bytes the case says, then holds the transfer.
        auto taken = std::make_shared<std::atomic<std::uint64_t>>(0);
        auto held = std::make_shared<std::atomic<bool>>(false);
        HttpRequest request{.url = url, .bodyLimit = 8u << 20};
        request.cancellation = std::make_shared<HttpCancellation>();
        request.arrival = std::make_shared<HttpArrival>(
            [taken, held, limit = c.takenBeforeHold](std::uint64_t before, std::string_view piece,
                                                     std::optional<std::uint64_t>, std::uint64_t) {
                if (before >= limit) {
                    *held = true;
                    MainLoop::shared().post([] {});
                    return false;
                }
                *taken = before + piece.size();
                return true;
            });
        std::optional<HttpOutcome> outcome;
        client->send(request, mainExecutor(), [&](HttpOutcome o) { outcome = std::move(o); });
        if (c.ending == Ending::keepingBeforeTheHead) {
            // Nothing tells the main loop of the connection: it looks again every few milliseconds.
            for (int look = 0; look < 500 && !silent.hasConnectionWaiting(); ++look) {
                clock.runUntil([] { return false; }, 0.01);
            }
            ASSERT_TRUE(silent.hasConnectionWaiting());
        } else {
            ASSERT_TRUE(clock.runUntil([&] { return held->load(); }));
        }
        if (c.ending == Ending::cancellingMidBody) {
            request.cancellation->cancel();
        } else {
            request.cancellation->cancelKeeping();
        }
        ASSERT_TRUE(clock.runUntil([&] { return outcome.has_value(); }));
        if (c.ending != Ending::keepingMidBody) {
            ASSERT_FALSE(outcome->ok());
            EXPECT_EQ(outcome->error().code, kHttpErrorCancelled);
            continue;
        }
        ASSERT_TRUE(outcome->ok()) << outcome->error().localizedDescription;
        const HttpResponse& answer = outcome->value();
        EXPECT_TRUE(answer.cutShort);
        EXPECT_EQ(answer.status, 200);
        EXPECT_EQ(answer.header("ETag"), "\"v1\"");
        EXPECT_EQ(answer.header("Content-Length"), std::to_string(picture.size()));
        ASSERT_GE(answer.body.size(), c.takenBeforeHold);
        EXPECT_EQ(answer.body.size(), taken->load());
        EXPECT_EQ(answer.body, picture.substr(0, answer.body.size()));
    }
}

TEST_F(KeptAnswerTest, theClientFollowsNoRedirectOfAnAnswerCutShort) {
    auto client = std::make_shared<HttpClient>();
    auto transport = std::make_shared<test::ScriptedTransport>();
    HttpResponse cut{302, {{"Location", "/elsewhere"}}, "part"};
    cut.cutShort = true;
    transport->on({.path = "/picture", .answer = cut});
    transport->answer(HttpMethod::Get, "/elsewhere", 200, "whole");
    client->setTransport(transport);
    std::optional<HttpOutcome> outcome;
    client->send(HttpRequest{.url = "https://pictures.example/picture"}, mainExecutor(),
                 [&](HttpOutcome o) { outcome = std::move(o); });
    ASSERT_TRUE(clock.runUntil([&] { return outcome.has_value(); }));
    ASSERT_TRUE(outcome->ok());
    EXPECT_EQ(outcome->value().status, 302);
    EXPECT_TRUE(outcome->value().cutShort);
    EXPECT_EQ(outcome->value().body, "part");
    EXPECT_EQ(transport->requests().size(), 1u);
}

}  // namespace
}  // namespace pf
