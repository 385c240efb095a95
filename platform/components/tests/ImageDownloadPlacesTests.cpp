// The image pipeline's download places and its byte budget, through the real HTTP client (with its
// bound on the transfers to one host) against servers on 127.0.0.1.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/components/ImagePipeline.hpp"
#include "platform/components/tests/DownloadPlacesTest.hpp"
#include "platform/components/tests/PacedPictureServer.hpp"
#include "platform/net/HttpClient.hpp"
#include "platform/testkit/images/CraftedImages.hpp"

namespace pf {
namespace {

using test::DownloadPlacesTest;
using test::JunkAfterStartServer;
using test::PacedPictureServer;
using test::WholePictureServer;

// Thirty pictures of about 300 KB from one server that sends 50 KB a second to each transfer, and
// an avatar from a server that answers at once: the avatar shows within the looks that open the
// link's window past the slow server's places, every picture loads, and the slow server is never
// asked for more than the client's transfers to one host at once.
TEST_F(DownloadPlacesTest, everyPictureFromASlowHostLoadsAndAnotherHostsAvatarShowsWithinTwoLooks) {
    const std::string picture = test::uncompressedGreyPng(550, 550);
    ASSERT_GT(picture.size(), 300'000u);
    PacedPictureServer slow(picture, 50'000);
    WholePictureServer fast;
    makePipeline();
    constexpr int kPictures = 30;
    for (int i = 0; i < kPictures; ++i) {
        loadIntoNewView(slow.url(i));
    }
    const std::size_t avatar = loadIntoNewView(fast.url());
    ASSERT_TRUE(test::looksUntil(
        clock, [&] { return views[avatar]->image().has_value(); }, 2));
    EXPECT_LE(clock.now(), 2 * ImagePipeline::kWatchEvery);

    // The slow server sends its next 50 KB each second, until every picture is in.
    for (int second = 0; second < 60 && loadsOk() < kPictures + 1u; ++second) {
        slow.tick();
        // Each answer under way sent what it may, the client took it, and every download the
        // pipeline runs is under way at the server: only then does the second pass.
        ASSERT_TRUE(clock.runUntil([&] {
            return slow.settled() && tookInAll() >= slow.written() &&
                   slow.underWay() == pipeline->downloadsUnderWay();
        })) << second;
        clock.advance(1);
    }
    EXPECT_EQ(failures(), std::vector<std::string>{});
    EXPECT_EQ(loadsOk(), kPictures + 1u);
    for (const auto& view : views) {
        EXPECT_TRUE(view->image().has_value());
    }
    EXPECT_EQ(slow.requested().size(), static_cast<std::size_t>(kPictures));
    EXPECT_LE(slow.mostAtOnce(), HttpClient::kMostTransfersToAHost);
    closeClient();
}

// A screen of thirty slow pictures closed a second after its server's places were all taken, its
// views released without a cancel: its downloads end, the next screen's picture from the same
// server is asked for at once, and one from a server that answers at once shows at once.
TEST_F(DownloadPlacesTest, aClosedScreensReleasedViewsGiveTheirDownloadsUp) {
    PacedPictureServer slow(test::uncompressedGreyPng(550, 550), 20'000);
    WholePictureServer fast;
    makePipeline();
    for (int i = 0; i < 30; ++i) {
        loadIntoNewView(slow.url(i));
    }
    // The server sends each transfer its next 20 KB a second, and the looks open the link's window
    // as it carries them, until the server's places are all taken.
    const auto inStep = [&] {
        return slow.underWay() == pipeline->downloadsUnderWay() && slow.settled() &&
               tookInAll() >= slow.written();
    };
    for (int look = 0; look < 6 && slow.underWay() < HttpClient::kMostTransfersToAHost; ++look) {
        slow.tick();
        ASSERT_TRUE(clock.runUntil(inStep)) << look;
        clock.advance(ImagePipeline::kWatchEvery);
        ASSERT_TRUE(clock.runUntil(inStep)) << look;
    }
    ASSERT_EQ(slow.underWay(), HttpClient::kMostTransfersToAHost);
    const double closedAt = clock.now() + 1;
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
    EXPECT_EQ(clock.now(), closedAt);

    // What the closed screen's downloads were kept for ends: only the next screen's is under way.
    clock.advance(ImagePipeline::kKeptWithoutViews);
    EXPECT_EQ(pipeline->downloadsUnderWay(), 1u);
    EXPECT_EQ(pipeline->loadsQueued(), 0u);
    EXPECT_EQ(slow.requested().size(), HttpClient::kMostTransfersToAHost + 1);
    EXPECT_EQ(results[same], "");
    closeClient();
}

// Servers that send a picture's start and then more than the budget of bytes that are no
// picture, as fast as they can, with no length announced: what their transfers hold never passes
// the budget, and every load ends with its own failure: what came is no picture.
TEST_F(DownloadPlacesTest, serversThatSendMoreThanTheBudgetAsFastAsTheyCanStayWithinIt) {
    const ImagePipeline::Configuration configuration = smallPicturesIn16MB();
    makePipeline(configuration);
    const std::string start = test::solidPng(1000, 1000).substr(0, 64);
    // Each answer ends once (4 MB + 800 KB) are sent.
    constexpr std::size_t kJunk = (4u << 20) + (800u << 10);
    constexpr int kServers = 8;
    std::vector<std::unique_ptr<JunkAfterStartServer>> hostile;
    for (int i = 0; i < kServers; ++i) {
        hostile.push_back(std::make_unique<JunkAfterStartServer>(start, kJunk - start.size()));
        loadIntoNewView(hostile.back()->url());
    }
    // Looks at the downloads each second, once every transfer under way is held for room.
    for (int second = 0; second < 120 && !allEnded(); ++second) {
        ASSERT_TRUE(runUntilEndedOrEveryTransferHeld()) << second;
        clock.advance(ImagePipeline::kWatchEvery);
    }
    EXPECT_LE(mostHeld, configuration.byteBudget);
    ASSERT_TRUE(allEnded());
    EXPECT_GT(mostCounted, configuration.byteBudget / 2);
    for (const auto& result : results) {
        const bool noPicture = result.find("not a PNG, JPEG or GIF") != std::string::npos ||
                               result.find("unreadable PNG") != std::string::npos;
        EXPECT_TRUE(noPicture) << result;
    }
    EXPECT_EQ(pipeline->bytesHeld(), 0u);
    EXPECT_EQ(pipeline->loadsWaiting(), 0u);
    closeClient();
}

}  // namespace
}  // namespace pf
