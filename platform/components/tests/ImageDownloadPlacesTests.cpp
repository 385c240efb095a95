// The image pipeline's download places and its byte budget, through the real HTTP client (with its
// bound on the transfers to one host) against servers on 127.0.0.1.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "platform/components/HttpImageFetcher.hpp"
#include "platform/components/ImagePipeline.hpp"
#include "platform/components/tests/PacedPictureServer.hpp"
#include "platform/net/CurlTransport.hpp"
#include "platform/runtime/MainLoop.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/testkit/images/CraftedImages.hpp"
#include "platform/testkit/net/LoopbackServer.hpp"

namespace pf {
namespace {

using test::PacedPictureServer;

// A server that answers at once with one small picture.
class AvatarServer {
public:
    AvatarServer() {
        m_server.server().Get("/avatar.png", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(m_avatar, "image/png");
        });
        m_server.start();
    }
    std::string url() const { return m_server.baseUrl() + "/avatar.png"; }

private:
    const std::string m_avatar = test::solidPng(72, 80);
    test::LoopbackServer m_server;
};

class PlacesImageView : public UIImageView {};

class DownloadPlacesTest : public test::VirtualClockTest {
protected:
    std::shared_ptr<HttpClient> client = std::make_shared<HttpClient>();
    std::shared_ptr<ImagePipeline> pipeline;
    std::vector<std::shared_ptr<UIImageView>> views;
    // For each load into `views`: what it ended with ("" while under way), and the bytes it took.
    std::vector<std::string> results;
    std::vector<std::int64_t> took;
    ImageLoadingOptions options;

    void makePipeline(ImagePipeline::Configuration configuration = {}) {
        client->setPolicy(HttpPolicy{true});
        configuration.fetcher = std::make_shared<HttpImageFetcher>(client);
        pipeline = std::make_shared<ImagePipeline>(configuration);
    }
    // Loads `url` into a view of its own; returns the view's index.
    std::size_t loadIntoNewView(const std::string& url) {
        const std::size_t index = views.size();
        views.push_back(UIView::make<PlacesImageView>());
        results.emplace_back();
        took.push_back(0);
        pipeline->load(
            url, options, views.back(),
            [this, index](std::int64_t completed, std::int64_t) { took[index] = completed; },
            [this, index](Result<ImageResponse> r) {
                results[index] = r ? "ok" : r.error().localizedDescription;
            });
        return index;
    }
    std::size_t tookInAll() const {
        return static_cast<std::size_t>(std::accumulate(took.begin(), took.end(), std::int64_t{0}));
    }
    std::size_t loadsOk() const {
        return static_cast<std::size_t>(std::count(results.begin(), results.end(), "ok"));
    }
    std::vector<std::string> failures() const {
        std::vector<std::string> failed;
        std::copy_if(results.begin(), results.end(), std::back_inserter(failed),
                     [](const std::string& r) { return !r.empty() && r != "ok"; });
        return failed;
    }

    // The client closes the connections it keeps open: before the servers stop, which would
    // otherwise wait for them.
    void closeClient() {
        pipeline.reset();
        client.reset();
    }
    void TearDown() override { closeClient(); }
};

// Thirty pictures of about 300 KB from one server that sends 50 KB a second to each transfer, and
// an avatar from a server that answers at once: the avatar shows at once, every picture loads,
// and the slow server is never asked for more than the client's transfers to one host at once.
TEST_F(DownloadPlacesTest, everyPictureFromASlowHostLoadsAndAnotherHostsAvatarShowsAtOnce) {
    const std::string picture = test::uncompressedGreyPng(550, 550);
    ASSERT_GT(picture.size(), 300'000u);
    PacedPictureServer slow(picture, 50'000);
    AvatarServer fast;
    makePipeline();
    constexpr int kPictures = 30;
    for (int i = 0; i < kPictures; ++i) {
        loadIntoNewView(slow.url(i));
    }
    const std::size_t avatar = loadIntoNewView(fast.url());
    ASSERT_TRUE(clock.runUntil([&] { return views[avatar]->image().has_value(); }, 5));
    EXPECT_EQ(clock.now(), 0);

    // The slow server sends its next 50 KB each second, until every picture is in.
    for (int second = 0; second < 60 && loadsOk() < kPictures + 1u; ++second) {
        slow.tick();
        // Each answer under way sent what it may, the client took it, and every download the
        // pipeline runs is under way at the server: only then does the second pass.
        ASSERT_TRUE(clock.runUntil([&] {
            return slow.settled() && tookInAll() >= slow.written() &&
                   static_cast<std::size_t>(slow.underWay()) == pipeline->downloadsUnderWay();
        })) << second;
        clock.advance(1);
    }
    EXPECT_EQ(failures(), std::vector<std::string>{});
    EXPECT_EQ(loadsOk(), kPictures + 1u);
    for (const auto& view : views) {
        EXPECT_TRUE(view->image().has_value());
    }
    EXPECT_EQ(slow.requested().size(), static_cast<std::size_t>(kPictures));
    EXPECT_LE(slow.mostAtOnce(), CurlTransport::kMaxTransfersPerHost);
    closeClient();
}

// A screen of thirty slow pictures closed a second in, its views released without a cancel: its
// downloads end, the next screen's picture from the same server is asked for at once, and one
// from a server that answers at once shows at once.
TEST_F(DownloadPlacesTest, aClosedScreensReleasedViewsGiveTheirDownloadsUp) {
    PacedPictureServer slow(test::uncompressedGreyPng(550, 550), 20'000);
    AvatarServer fast;
    makePipeline();
    for (int i = 0; i < 30; ++i) {
        loadIntoNewView(slow.url(i));
    }
    ASSERT_TRUE(clock.runUntil([&] { return slow.underWay() == CurlTransport::kMaxTransfersPerHost; }));
    clock.advance(1);
    views.clear();
    clock.runUntilIdle();
    EXPECT_EQ(pipeline->loadsQueued(), 0u);

    // The next screen.
    const std::size_t same = loadIntoNewView(slow.url(100));
    ASSERT_TRUE(clock.runUntil([&] {
        const auto requested = slow.requested();
        return std::find(requested.begin(), requested.end(), "/p/100.png") != requested.end();
    }));
    const std::size_t avatar = loadIntoNewView(fast.url());
    ASSERT_TRUE(clock.runUntil([&] { return views[avatar]->image().has_value(); }, 5));
    EXPECT_EQ(clock.now(), 1);

    // What the closed screen's downloads were kept for ends: only the next screen's is under way.
    clock.advance(ImagePipeline::kKeptWithoutViews);
    EXPECT_EQ(pipeline->downloadsUnderWay(), 1u);
    EXPECT_EQ(pipeline->loadsQueued(), 0u);
    EXPECT_EQ(slow.requested().size(), static_cast<std::size_t>(CurlTransport::kMaxTransfersPerHost) + 1);
    EXPECT_EQ(results[same], "");
    closeClient();
}

// Servers that send a picture's start and then more than the budget of bytes that are no
// picture, as fast as they can, with no length announced: what the pipeline counts never passes
// its budget, and every load ends, the pictures' own failure or one that names the budget.
TEST_F(DownloadPlacesTest, serversThatSendMoreThanTheBudgetAsFastAsTheyCanStayWithinIt) {
    // Pictures of up to 1024 × 1024 pixels download up to 5 MB each.
    ImagePipeline::Configuration configuration;
    configuration.decodeLimits.maxPixels = 1u << 20;
    configuration.byteBudget = 16u << 20;
    makePipeline(configuration);
    const std::string start = test::solidPng(1000, 1000).substr(0, 64);
    constexpr std::size_t kJunk = (4u << 20) + (800u << 10);
    constexpr int kServers = 8;
    std::vector<std::unique_ptr<test::LoopbackServer>> hostile;
    for (int i = 0; i < kServers; ++i) {
        hostile.push_back(std::make_unique<test::LoopbackServer>());
        hostile.back()->server().Get("/p.png", [&start](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider(
                "image/png", [&start](std::size_t offset, httplib::DataSink& sink) {
                    if (offset >= kJunk) {
                        sink.done();
                        return true;
                    }
                    const std::string piece = offset == 0 ? start : std::string(64u << 10, '\x5a');
                    return sink.write(piece.data(), piece.size());
                });
        });
        hostile.back()->start();
        loadIntoNewView(hostile.back()->baseUrl() + "/p.png");
    }
    std::size_t mostHeld = 0;
    const auto ended = [&] {
        mostHeld = std::max(mostHeld, pipeline->bytesHeld());
        return std::none_of(results.begin(), results.end(), [](const std::string& r) { return r.empty(); });
    };
    // Looks at the downloads each second, once every one under way waits for room.
    for (int second = 0; second < 120 && !ended(); ++second) {
        clock.runUntil([&] {
            return ended() || (pipeline->downloadsUnderWay() > 0 &&
                               pipeline->loadsWaiting() == pipeline->downloadsUnderWay());
        });
        clock.advance(ImagePipeline::kWatchEvery);
    }
    ASSERT_TRUE(ended());
    EXPECT_LE(mostHeld, configuration.byteBudget);
    EXPECT_GT(mostHeld, configuration.byteBudget / 2);
    for (const auto& result : results) {
        const bool noPicture = result.find("not a PNG, JPEG or GIF") != std::string::npos ||
                               result.find("unreadable PNG") != std::string::npos;
        const bool noRoom = result.find("filled the 16 MB they may hold at once") != std::string::npos;
        EXPECT_TRUE(noPicture || noRoom) << result;
    }
    EXPECT_EQ(pipeline->bytesHeld(), 0u);
    EXPECT_EQ(pipeline->loadsWaiting(), 0u);
    closeClient();
}

}  // namespace
}  // namespace pf
