// The pictures from one server wait for their own turns there: they take at most
// kMostTransfersToAHost of its connections, and the other requests to that server, such as a bot
// server's update check or an analytics event, never wait for them to end.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>

#include "platform/components/tests/DownloadPlacesTest.hpp"
#include "platform/net/HttpClient.hpp"
#include "platform/testkit/images/CraftedImages.hpp"
#include "platform/testkit/net/LoopbackServer.hpp"

namespace pf {
namespace {

// The answers of a server's pictures, each held open once its request is in until they are let go.
struct HeldPictures {
    std::mutex mutex;
    std::condition_variable changed;
    bool letGo = false;
    int open = 0;
    int mostOpen = 0;

    int openNow() {
        std::lock_guard lock(mutex);
        return open;
    }
    void release() {
        {
            std::lock_guard lock(mutex);
            letGo = true;
        }
        changed.notify_all();
    }
};

// Lets the held answers go when the test ends, however it ends, so that the server can stop.
struct ReleaseAtEnd {
    HeldPictures& held;
    ~ReleaseAtEnd() { held.release(); }
};

class PictureQueueTest : public test::DownloadPlacesTest {};

TEST_F(PictureQueueTest, theBotServersRequestsAreSentWhileItsPicturesAreHeldOpen) {
    const std::string picture = test::solidPng(40, 40);
    HeldPictures held;
    test::LoopbackServer server;
    server.server().new_task_queue = [] { return new httplib::ThreadPool(16); };
    // One request per connection: no idle keep-alive connection holds up the server's stop.
    server.server().set_keep_alive_max_count(1);
    server.server().Get(R"(/avatars/(\d+)\.png)", [&](const httplib::Request&, httplib::Response& res) {
        {
            std::unique_lock lock(held.mutex);
            held.mostOpen = std::max(held.mostOpen, ++held.open);
            MainLoop::shared().post([] {});
            held.changed.wait(lock, [&] { return held.letGo; });
            --held.open;
        }
        res.set_content(picture, "image/png");
    });
    server.server().Get("/bot", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("{}", "application/json");
    });
    server.server().Post("/events", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("true", "application/json");
    });
    server.start();
    ReleaseAtEnd releaseAtEnd{held};
    makePipeline();
    constexpr int kPictures = static_cast<int>(HttpClient::kMostTransfersToAHost) + 2;
    for (int n = 0; n < kPictures; ++n) {
        loadIntoNewView(server.baseUrl() + "/avatars/" + std::to_string(n) + ".png");
    }
    // They share a link: its window opens to the host's places as the looks see them silent.
    ASSERT_TRUE(test::looksUntil(
        clock, [&] { return held.openNow() == static_cast<int>(HttpClient::kMostTransfersToAHost); }, 2));

    // The update check and an event to the same server are answered while the pictures are held.
    std::optional<HttpOutcome> check, event;
    client->send({.url = server.baseUrl() + "/bot", .headers = {{"Authorization", "Bearer t0k"}}},
                 mainExecutor(), [&](HttpOutcome o) { check = std::move(o); });
    client->send({.method = HttpMethod::Post, .url = server.baseUrl() + "/events", .body = "{}"},
                 mainExecutor(), [&](HttpOutcome o) { event = std::move(o); });
    ASSERT_TRUE(clock.runUntil([&] { return check && event; }));
    ASSERT_TRUE(check->ok()) << check->error().localizedDescription;
    EXPECT_EQ(check->value().body, "{}");
    ASSERT_TRUE(event->ok()) << event->error().localizedDescription;
    EXPECT_EQ(held.openNow(), static_cast<int>(HttpClient::kMostTransfersToAHost));
    EXPECT_EQ(std::count(results.begin(), results.end(), ""), kPictures);

    held.release();
    ASSERT_TRUE(clock.runUntil([&] { return allEnded(); })) << ::testing::PrintToString(results);
    EXPECT_EQ(loadsOk(), static_cast<std::size_t>(kPictures));
    std::lock_guard lock(held.mutex);
    EXPECT_EQ(held.mostOpen, static_cast<int>(HttpClient::kMostTransfersToAHost));
}

}  // namespace
}  // namespace pf
