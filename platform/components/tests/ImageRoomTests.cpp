// The image pipeline's room and places through the real HTTP client, against servers on
// 127.0.0.1: an honest picture waits for room instead of failing, and no longer than seconds
// beside servers that fill the budget and trickle; what the transfers hold stays within the budget
// on every path; and a silent download gives its place up with a transport that reports arrivals.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/components/ImagePipeline.hpp"
#include "platform/components/tests/DownloadPlacesTest.hpp"
#include "platform/components/tests/PacedPictureServer.hpp"
#include "platform/net/CurlTransport.hpp"
#include "platform/net/HttpClient.hpp"
#include "platform/runtime/MainLoop.hpp"
#include "platform/testkit/images/CraftedImages.hpp"
#include "platform/testkit/net/LoopbackListener.hpp"
#include "platform/testkit/net/LoopbackServer.hpp"
#include "platform/testkit/net/ScriptedTransport.hpp"

namespace pf {
namespace {

using test::DownloadPlacesTest;
using test::JunkAfterStartServer;
using test::PacedPictureServer;
using test::WholePictureServer;

// What the count may pass the budget by: a piece in flight.
constexpr std::size_t kPieceInFlight = 64u << 10;

constexpr std::size_t kMostToAHost = HttpClient::kMostTransfersToAHost;

// The servers of `owned`, as the paced helpers take them.
std::vector<PacedPictureServer*> pointersTo(const std::vector<std::unique_ptr<PacedPictureServer>>& owned) {
    std::vector<PacedPictureServer*> servers;
    for (const auto& server : owned) {
        servers.push_back(server.get());
    }
    return servers;
}

class ImageRoomTest : public DownloadPlacesTest {
protected:
    // The avatars' servers of avatarLoadsWithinBeside(): they stop after the client has closed
    // its connections to them, which they would otherwise wait for.
    std::vector<std::unique_ptr<WholePictureServer>> avatarServers;

    // The downloads the pipeline does not hold that have not taken all their servers may have
    // sent by now, or whose answers may have ended while their transfers have not: by the latest
    // answer of `servers` to each address while its download is live, and the live downloads
    // whose requests no server has seen yet.
    std::size_t lagging(const std::vector<PacedPictureServer*>& servers) const {
        std::size_t count = 0;
        std::size_t answered = 0;
        for (const auto* server : servers) {
            const auto answers = server->answers();
            std::map<std::string, std::size_t> latest;
            std::map<std::string, std::size_t> requests;
            for (std::size_t a = 0; a < answers.size(); ++a) {
                latest[answers[a].path] = a;
                ++requests[answers[a].path];
            }
            for (const auto& [path, a] : latest) {
                const auto& answer = answers[a];
                const std::string url = server->origin() + path;
                // A download sent back and sent again whose new request its server has not seen
                // yet: the latest answer is its earlier request's, which may not have ended yet.
                if (tallying->isLive(url) && !tallying->isHeld(url) && tallying->taken(url) == 0 &&
                    requests[path] < tallying->fetchesOf(url)) {
                    ++count;
                    ++answered;
                    continue;
                }
                if (!tallying->isLive(url) || tallying->isHeld(url)) {
                    continue;
                }
                // An answer that may have ended lags until its transfer ends: its server's thread
                // may not have written its end yet (or its client read it), and the clock that
                // ran on meanwhile would judge the download by bytes it cannot have taken.
                if (server->mayHaveEnded(a)) {
                    ++count;
                    ++answered;
                    continue;
                }
                if (!answer.underWay) {
                    continue;
                }
                ++answered;
                if (answer.written < server->allowed(a) || tallying->taken(url) < answer.written) {
                    ++count;
                }
            }
        }
        // The downloads whose requests have not reached their servers yet.
        const std::size_t live = tallying->liveUnheld();
        return count + (live > answered ? live - answered : 0);
    }
    // Each of `servers` sends what it may in the next tick, and the main loop runs until every
    // download the pipeline does not hold has taken it, noting the most bytes held meanwhile.
    bool tickInStep(const std::vector<PacedPictureServer*>& servers) {
        for (auto* server : servers) {
            server->tick();
        }
        return clock.runUntil(watched([&] { return lagging(servers) == 0; }));
    }

    // Runs what falls due in the next `seconds` of virtual time a turn at a time, noting the most
    // bytes held and counted after each turn.
    void advanceWatched(double seconds) {
        auto& loop = MainLoop::shared();
        const std::int64_t until = loop.nowNanos() + MainLoop::delayNanos(seconds);
        while (loop.runNextUntil(until)) {
            noteHeld();
        }
        loop.setVirtualNow(until);
        noteHeld();
    }
    // The loads not loaded, by index, and the pipeline's counts: what a failure shows.
    std::string state() const {
        std::string text;
        for (std::size_t i = 0; i < results.size(); ++i) {
            if (results[i] != "ok") {
                text += std::to_string(i) + ": " + (results[i].empty() ? "under way" : results[i]) + "\n";
            }
        }
        return text + std::to_string(pipeline->downloadsUnderWay()) + " downloads under way, " +
               std::to_string(pipeline->loadsQueued()) + " in line, " +
               std::to_string(pipeline->loadsWaiting()) + " held for room, " +
               std::to_string(pipeline->bytesHeld()) + " bytes held, at " + std::to_string(clock.now()) +
               " s";
    }
    // Ticks of `tick` seconds in step with `paced`, for at most kOpening seconds, while the looks
    // open the link's window to the loads in line, until every place is taken or none waits.
    static constexpr double kOpening = 5;
    ::testing::AssertionResult openWindow(const std::vector<PacedPictureServer*>& paced, double tick) {
        const std::size_t places = ImagePipeline::Configuration{}.mostDownloads;
        for (int step = 0; step < static_cast<int>(kOpening / tick) &&
                           pipeline->downloadsUnderWay() < places && pipeline->loadsQueued() > 0;
             ++step) {
            if (!tickInStep(paced)) {
                return ::testing::AssertionFailure() << "opening, step " << step << "\n" << state();
            }
            advanceWatched(tick);
        }
        return ::testing::AssertionSuccess();
    }
    // `each` pictures from each of `paced` (six by default) take the places the looks open the
    // link's window to (every place, unless they keep a pace a link could carry); a second of
    // ticks later, an avatar from another server is asked for, and the ticks go on until it ends
    // (15 s at most, or `most` when that is longer). True when it loaded within `most` seconds of
    // its ask.
    ::testing::AssertionResult avatarLoadsWithinBeside(const std::vector<PacedPictureServer*>& paced,
                                                       double tick, double most, int each = 6) {
        for (int n = 0; n < each; ++n) {
            for (auto* server : paced) {
                loadIntoNewView(server->url(n));
            }
        }
        if (auto opened = openWindow(paced, tick); !opened) {
            return opened;
        }
        for (int step = 0; step < static_cast<int>(1 / tick); ++step) {
            if (!tickInStep(paced)) {
                return ::testing::AssertionFailure() << "step " << step << "\n" << state();
            }
            advanceWatched(tick);
        }
        avatarServers.push_back(std::make_unique<WholePictureServer>(test::solidPng(64, 64)));
        const double askedAt = clock.now();
        const std::size_t avatar = loadIntoNewView(avatarServers.back()->url(0));
        for (int step = 0; step < static_cast<int>(std::max(15.0, most) / tick) && results[avatar].empty();
             ++step) {
            if (!tickInStep(paced)) {
                return ::testing::AssertionFailure() << "step " << step << "\n" << state();
            }
            advanceWatched(tick);
        }
        if (results[avatar] != "ok" || clock.now() - askedAt > most) {
            return ::testing::AssertionFailure()
                   << "the avatar " << (results[avatar].empty() ? "under way" : results[avatar]) << " after "
                   << clock.now() - askedAt << " s\n"
                   << state();
        }
        return ::testing::AssertionSuccess();
    }
    // A fresh client, pipeline and loads, for the next case of a table.
    void startAfresh(ImagePipeline::Configuration configuration) {
        closeClient();
        avatarServers.clear();
        client = std::make_shared<HttpClient>();
        views.clear();
        results.clear();
        took.clear();
        mostHeld = 0;
        mostCounted = 0;
        makePipeline(std::move(configuration));
    }
};

// The pacing itself: a chunked answer whose bytes are all written and taken but whose end its
// server's thread has not written yet (held here, as a thread the machine has not scheduled would
// hold it) lags until its transfer ends, so that a test waits for it rather than running the clock
// on while the download can take nothing.
TEST_F(ImageRoomTest, aPacedAnswerWhoseBytesAreAllTakenLagsUntilItsTransferEnds) {
    const std::string picture = test::solidPng(64, 64);
    PacedPictureServer server(picture, picture.size(), PacedPictureServer::Sending::chunked);
    server.holdEnds(true);
    makePipeline();
    const std::size_t load = loadIntoNewView(server.url(0));
    ASSERT_TRUE(clock.runUntil(watched([&] {
        const auto answers = server.answers();
        return answers.size() == 1 && answers[0].written == picture.size() &&
               tallying->taken(server.url(0)) == picture.size();
    })));
    EXPECT_EQ(lagging({&server}), 1u);
    EXPECT_TRUE(results[load].empty());
    server.holdEnds(false);
    ASSERT_TRUE(clock.runUntil(watched([&] { return lagging({&server}) == 0 && !results[load].empty(); })));
    EXPECT_EQ(results[load], "ok");
    closeClient();
}

// Six large photos from one server that sends them chunked, without a length, at a steady pace:
// each download counts its pixels and the bytes that came, and those that find no room wait for
// it. Every photo loads, and the count stays within the budget: under a budget that holds two of
// them whole, and under 64 MB with photos of 24 megapixels (their bytes, 24 MB each, and the
// pixels they decode to near the screen's size: two at a time).
TEST_F(ImageRoomTest, largePhotosSentChunkedWithoutALengthAllLoad) {
    struct Case {
        const char* name;
        int width, height;
        std::size_t perTick;
        double tick;
        std::optional<std::size_t> budget;
    };
    const std::vector<Case> cases = {
        {"1000 × 1000 at 160 KB per 100 ms under 14 MB", 1000, 1000, 160u << 10, 0.1, 14u << 20},
        {"6000 × 4000 at 1 MB per 50 ms under 64 MB", 6000, 4000, 1u << 20, 0.05, 64u << 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PacedPictureServer server(test::uncompressedGreyPng(c.width, c.height), c.perTick,
                                  PacedPictureServer::Sending::chunked);
        ImagePipeline::Configuration configuration;
        if (c.budget) {
            configuration.byteBudget = *c.budget;
        }
        const std::size_t budget = configuration.byteBudget;
        startAfresh(configuration);
        for (int i = 0; i < 6; ++i) {
            loadIntoNewView(server.url(i));
        }
        for (int step = 0; step < 600 && !allEnded(); ++step) {
            ASSERT_TRUE(tickInStep({&server})) << step << "\n" << state();
            advanceWatched(c.tick);
        }
        EXPECT_EQ(loadsOk(), 6u) << state();
        for (const auto& view : views) {
            EXPECT_TRUE(view->image().has_value());
        }
        EXPECT_LE(mostHeld, budget + kPieceInFlight);
        EXPECT_GT(mostCounted, budget / 2);
        clock.runUntilIdle();
        EXPECT_EQ(pipeline->bytesHeld(), 0u);
        EXPECT_EQ(pipeline->loadsWaiting(), 0u);
        closeClient();
    }
}

// A host that lowers the budget to 64 MB shows 24-megapixel photos (6000 × 4000 JPEGs, 96 MB of
// pixels whole), from a server that sends them with their length: each is counted at the pixels
// it is decoded to for the size it is shown at (a bubble, an avatar, near the screen's size when
// no size is asked), so that all of them load at once, and what the transfers hold stays within
// the budget.
TEST_F(ImageRoomTest, underA64MBBudget24MegapixelPhotosLoadAtTheSizeTheyAreShown) {
    const std::string photo = test::baselineJpeg(6000, 4000, 20);
    PacedPictureServer server(photo, 1u << 20);
    ImagePipeline::Configuration configuration;
    configuration.byteBudget = 64u << 20;
    startAfresh(configuration);
    struct Shown {
        std::optional<Size> size;
        UIViewContentMode mode;
        int width, height;
    };
    const Shown shown[] = {
        {Size{600, 400}, UIViewContentMode::scaleAspectFit, 600, 400},
        {Size{600, 400}, UIViewContentMode::scaleAspectFit, 600, 400},
        {Size{120, 120}, UIViewContentMode::scaleAspectFill, 180, 120},
        // Near the screen's 1334 pixels: decoded at a quarter of its size.
        {std::nullopt, UIViewContentMode::scaleAspectFit, 1500, 1000},
    };
    for (std::size_t i = 0; i < std::size(shown); ++i) {
        const auto& s = shown[i];
        ImageRequest request = ImageRequest::fromUrl(server.url(static_cast<int>(i)));
        if (s.size) {
            request = ImageRequest(request.urlRequest(), *s.size, s.mode, false);
        }
        views.push_back(UIView::make<test::PlacesImageView>());
        results.emplace_back();
        took.push_back(0);
        pipeline->load(request, options, views.back(), nullptr, [this, i](Result<ImageResponse> r) {
            results[i] = r ? "ok" : r.error().localizedDescription;
        });
    }
    for (int step = 0; step < 200 && !allEnded(); ++step) {
        ASSERT_TRUE(tickInStep({&server})) << step << "\n" << state();
        advanceWatched(0.05);
    }
    ASSERT_EQ(loadsOk(), std::size(shown)) << state();
    for (std::size_t i = 0; i < std::size(shown); ++i) {
        ASSERT_TRUE(views[i]->image().has_value()) << i;
        EXPECT_EQ(views[i]->image()->pixelWidth(), shown[i].width) << i;
        EXPECT_EQ(views[i]->image()->pixelHeight(), shown[i].height) << i;
    }
    // Every photo's first request, none sent back for room.
    EXPECT_EQ(server.answers().size(), std::size(shown));
    EXPECT_LE(mostHeld, configuration.byteBudget + kPieceInFlight);
    EXPECT_LE(mostCounted, configuration.byteBudget);
    clock.runUntilIdle();
    EXPECT_EQ(pipeline->bytesHeld(), 0u);
    closeClient();
}

// Twenty-four photos of 1000 × 1000 from one honest server that sends each chunked, 64 KB a quarter
// second to each transfer, under a budget of 16 MB that the six it sends at once need more than,
// and an avatar from another server asked every second while they load: beside large photos
// from one honest server, an avatar from another server waits at most 4 s (that server sends one
// photo in 4 s). Each wait is noted at the quarter second that it ends in.
TEST_F(ImageRoomTest, besideLargePhotosFromOneHonestServerAnAvatarFromAnotherServerWaitsAtMost4s) {
    constexpr double kTick = 0.25;
    const ImagePipeline::Configuration configuration = smallPicturesIn16MB();
    makePipeline(configuration);
    PacedPictureServer photos(test::uncompressedGreyPng(1000, 1000), 64u << 10,
                              PacedPictureServer::Sending::chunked);
    constexpr std::size_t kPhotos = 24;
    for (std::size_t n = 0; n < kPhotos; ++n) {
        loadIntoNewView(photos.url(static_cast<int>(n)));
    }
    WholePictureServer avatars(test::solidPng(64, 64));
    struct Avatar {
        std::size_t load;
        double askedAt;
        std::optional<double> waited;
    };
    std::vector<Avatar> asked;
    const auto noteWaits = [&] {
        for (auto& avatar : asked) {
            if (!avatar.waited && !results[avatar.load].empty()) {
                avatar.waited = clock.now() - avatar.askedAt;
            }
        }
    };
    for (int step = 0; step < static_cast<int>(120 / kTick) && !allEnded(); ++step) {
        const bool photosLoading = std::any_of(results.begin(), results.begin() + kPhotos,
                                               [](const std::string& r) { return r.empty(); });
        if (step % static_cast<int>(1 / kTick) == 1 && photosLoading) {
            asked.push_back({loadIntoNewView(avatars.url(step)), clock.now(), std::nullopt});
        }
        ASSERT_TRUE(tickInStep({&photos})) << step << "\n" << state();
        noteWaits();
        advanceWatched(kTick);
        noteWaits();
    }
    ASSERT_TRUE(allEnded()) << state();
    EXPECT_EQ(loadsOk(), results.size()) << state();
    ASSERT_GE(asked.size(), 10u);
    for (const auto& avatar : asked) {
        ASSERT_TRUE(avatar.waited.has_value());
        EXPECT_LE(*avatar.waited, ImagePipeline::kTurn + ImagePipeline::kWatchEvery + kTick)
            << "asked at " << avatar.askedAt << " s";
    }
    EXPECT_LE(mostHeld, configuration.byteBudget + kPieceInFlight);
    EXPECT_GT(mostCounted, configuration.byteBudget / 2);
    closeClient();
}

// Forty large photos from four servers that send each with its length at a steady pace, more
// than the downloads at once and than the budget holds: the downloads held for room or waiting
// for their turn are not judged for the time they wait, and no photo fails as from a slow
// server; every one loads.
TEST_F(ImageRoomTest, morePhotosThanPlacesFromSeveralServersAtASteadyPaceNoneFailsAsASlowServer) {
    const std::string photo = test::uncompressedGreyPng(1000, 1000);  // about 1 MB, 4 MB of pixels
    constexpr int kServers = 4;
    constexpr int kPerServer = 10;
    std::vector<std::unique_ptr<PacedPictureServer>> servers;
    for (int s = 0; s < kServers; ++s) {
        // 100 KB a second to each transfer: far more than a slow server's.
        servers.push_back(std::make_unique<PacedPictureServer>(photo, 100u << 10));
    }
    ImagePipeline::Configuration configuration;
    configuration.byteBudget = 32u << 20;
    makePipeline(configuration);
    const std::vector<PacedPictureServer*> paced = pointersTo(servers);
    for (int n = 0; n < kPerServer; ++n) {
        for (auto* server : paced) {
            loadIntoNewView(server->url(n));
        }
    }
    // A second at each tick.
    for (int step = 0; step < 300 && !allEnded(); ++step) {
        ASSERT_TRUE(tickInStep(paced)) << step << "\n" << state();
        advanceWatched(1);
    }
    EXPECT_EQ(loadsOk(), static_cast<std::size_t>(kServers * kPerServer)) << state();
    EXPECT_LE(mostHeld, configuration.byteBudget + kPieceInFlight);
    closeClient();
}

// Servers that send a picture's start and then bytes that are no picture, as fast as they can,
// fill the budget: with the pixels the start announces and their bytes, or with their bytes
// alone, whose buffers grow ahead of what arrived. An honest photo from another host asked for
// meanwhile waits for room and loads, while what the transfers hold stays within the budget.
TEST_F(ImageRoomTest, anHonestPictureFromAnotherHostLoadsBesideServersThatFillTheBudget) {
    struct Case {
        const char* name;
        int side;
    };
    for (const Case& c :
         {Case{"the start of a 1000 × 1000 picture", 1000}, Case{"the start of a 64 × 64 picture", 64}}) {
        SCOPED_TRACE(c.name);
        const ImagePipeline::Configuration configuration = smallPicturesIn16MB();
        startAfresh(configuration);
        const std::string start = test::pngStart(c.side, c.side);
        std::vector<std::unique_ptr<JunkAfterStartServer>> hostile;
        for (int i = 0; i < 8; ++i) {
            hostile.push_back(std::make_unique<JunkAfterStartServer>(start, (4u << 20) + (800u << 10)));
            loadIntoNewView(hostile.back()->url());
        }
        // They fill the budget once enough of them take the link's window together; on a fast link
        // a few may instead end (what came is no picture) before the next ones start.
        ASSERT_TRUE(
            test::looksUntil(clock, watched([&] { return pipeline->loadsWaiting() > 0 || allEnded(); }), 3));
        WholePictureServer honest(test::uncompressedGreyPng(1000, 1000));
        const std::size_t photo = loadIntoNewView(honest.url(0));
        for (int second = 0; second < 120 && !allEnded(); ++second) {
            ASSERT_TRUE(runUntilEndedOrEveryTransferHeld()) << second << "\n" << state();
            advanceWatched(ImagePipeline::kWatchEvery);
        }
        EXPECT_LE(mostHeld, configuration.byteBudget + kPieceInFlight);
        ASSERT_TRUE(allEnded()) << state();
        EXPECT_EQ(results[photo], "ok") << state();
        ASSERT_TRUE(views[photo]->image().has_value());
        EXPECT_EQ(views[photo]->image()->pixelWidth(), 1000);
        EXPECT_EQ(pipeline->bytesHeld(), 0u);
        closeClient();
    }
}

// Twenty-four chunked answers from four servers, each the start of a picture of 6000 × 6666
// pixels (160 MB decoded) and 1 KB, whose last chunk comes 25 s later: the count never passes the
// default budget at any turn, also when those transfers end, and three honest pictures from
// another host asked for once the link's window opened to them load within 10 s (the stall time,
// the turn and two looks).
TEST_F(ImageRoomTest, chunkedAnswersWhoseLastChunkWaitsNeverPassTheBudgetAndHonestPicturesLoadWithin10s) {
    constexpr double kTick = 0.25;
    const std::string answer = test::pngStart(6000, 6666) + std::string(1024, '\x5a');
    std::vector<std::unique_ptr<PacedPictureServer>> servers;
    for (int s = 0; s < 4; ++s) {
        servers.push_back(std::make_unique<PacedPictureServer>(
            answer, answer.size(), PacedPictureServer::Sending::chunked, static_cast<int>(25 / kTick)));
    }
    makePipeline();
    const std::size_t budget = ImagePipeline::Configuration{}.byteBudget;
    const std::vector<PacedPictureServer*> paced = pointersTo(servers);
    for (int n = 0; n < 6; ++n) {
        for (auto* server : paced) {
            loadIntoNewView(server->url(n));
        }
    }
    ASSERT_TRUE(openWindow(paced, kTick));
    ASSERT_TRUE(clock.runUntil(watched([&] {
        return std::all_of(servers.begin(), servers.end(),
                           [](const auto& server) { return server->underWay() == kMostToAHost; });
    })));
    WholePictureServer honest(test::solidPng(300, 300));
    const double askedAt = clock.now();
    std::vector<std::size_t> honestLoads;
    for (int n = 0; n < 3; ++n) {
        honestLoads.push_back(loadIntoNewView(honest.url(n)));
    }
    const auto honestLoaded = [&] {
        return std::all_of(honestLoads.begin(), honestLoads.end(),
                           [&](std::size_t i) { return !results[i].empty(); });
    };
    std::optional<double> honestAt;
    for (int step = 0; step < static_cast<int>(120 / kTick) && !allEnded(); ++step) {
        ASSERT_TRUE(tickInStep(paced)) << step << "\n" << state();
        advanceWatched(kTick);
        if (!honestAt && honestLoaded()) {
            honestAt = clock.now();
        }
    }
    EXPECT_LE(mostHeld, budget + kPieceInFlight);
    ASSERT_TRUE(honestAt.has_value());
    for (const std::size_t i : honestLoads) {
        EXPECT_EQ(results[i], "ok") << i;
    }
    EXPECT_LE(*honestAt - askedAt,
              ImagePipeline::kStalled + ImagePipeline::kTurn + 2 * ImagePipeline::kWatchEvery);
    EXPECT_TRUE(allEnded()) << state();
    clock.advance(ImagePipeline::kKeptWithoutViews);
    EXPECT_EQ(pipeline->bytesHeld(), 0u);
    EXPECT_EQ(pipeline->downloadsUnderWay(), 0u);
    closeClient();
}

// Thirty pictures from five servers that announce 1000 × 1000 (4 MB of pixels each under a
// budget of 16 MB), send 1.1 MB chunked as fast as it is read, together far past the budget, and
// then 20 KB every 4 s, more than the stall watch asks for: they take every place and all the
// room. Beside servers that announce large pictures, fill the budget and trickle, an avatar from
// another server asked a second later waits at most 10 s, while what the transfers hold stays
// within the budget.
TEST_F(ImageRoomTest, besideServersThatAnnounceLargePicturesFillTheBudgetAndTrickleAnAvatarWaitsAtMost10s) {
    constexpr double kTick = 0.25;
    constexpr std::size_t kFill = (1u << 20) + (100u << 10);
    constexpr std::size_t kTrickle = 20u << 10;
    const ImagePipeline::Configuration configuration = smallPicturesIn16MB();
    makePipeline(configuration);
    // Junk after the start for as long as any test runs.
    const std::string answer = test::pngStart(1000, 1000) + std::string(kFill + 100 * kTrickle, '\x5a');
    std::vector<std::unique_ptr<PacedPictureServer>> servers;
    for (int s = 0; s < 5; ++s) {
        servers.push_back(std::make_unique<PacedPictureServer>(
            answer, PacedPictureServer::Pace{kFill, kTrickle, static_cast<int>(4 / kTick)},
            PacedPictureServer::Sending::chunked));
    }
    EXPECT_TRUE(avatarLoadsWithinBeside(pointersTo(servers), kTick, 10));
    EXPECT_LE(mostHeld, configuration.byteBudget + kPieceInFlight);
    EXPECT_GT(mostCounted, configuration.byteBudget / 2);
    closeClient();
}

// Thirty pictures from five servers, each the start of a picture of 1024 × 1023 whose pixels
// and bytes are so large that four of them fill the budget of 16 MB to within less than an
// avatar needs, and then hold their answers or trickle 20 KB every 4 s: four hold the room while
// the others wait in line for it, each as large. Beside them, an avatar from another server asked
// a second later waits at most 10 s.
TEST_F(ImageRoomTest, besideServersWhosePicturesFillTheBudgetExactlyAnAvatarWaitsAtMost10s) {
    constexpr double kTick = 0.25;
    const std::string start = test::pngStart(1024, 1023);
    for (const std::size_t trickle : {std::size_t{0}, std::size_t{20u << 10}}) {
        SCOPED_TRACE(trickle == 0 ? "holding" : "trickling");
        const ImagePipeline::Configuration configuration = smallPicturesIn16MB();
        startAfresh(configuration);
        const std::size_t share = start.size() + 1024u * 1023u * 4u;
        ASSERT_LT(configuration.byteBudget - 4 * share, 64u * 64u * 4u);
        std::vector<std::unique_ptr<PacedPictureServer>> servers;
        for (int s = 0; s < 5; ++s) {
            servers.push_back(std::make_unique<PacedPictureServer>(
                start, PacedPictureServer::Pace{start.size(), trickle, static_cast<int>(4 / kTick)},
                PacedPictureServer::Sending::chunked, 0, start.size() + 100 * (20u << 10)));
        }
        EXPECT_TRUE(avatarLoadsWithinBeside(pointersTo(servers), kTick, 10));
        EXPECT_LE(mostHeld, configuration.byteBudget + kPieceInFlight);
        closeClient();
    }
}

// Ten pictures from each of six or twelve servers, all asked before an avatar from another
// server: each announces a size of a sixth of the budget less 4 KiB (a length, or a picture's
// width and height whose pixels and bytes take that), so that six fill the budget, wave after
// wave, and then sends 100 bytes a second. They take every place and all the room, and those
// beyond the 24 places wait in line before the avatar. Under budgets of 16 MiB and 512 MiB, the
// avatar waits at most 10 s (the stall time, the turn and two looks), and a round of the stall
// time and a look (6 s) more for every 24 of them in line ahead of it; what the transfers hold
// stays within the budget.
TEST_F(ImageRoomTest, anAvatarAfterPicturesWhoseSizesFillTheBudgetWaits10sAnd6sForEvery24InLineAheadOfIt) {
    constexpr double kTick = 0.25;
    constexpr std::size_t kPerTick = 25;
    constexpr int kEach = 10;
    struct Case {
        const char* name;
        ImagePipeline::Configuration configuration;
        int servers;
        // A picture's start whose width and height announce the size, sent chunked; or, when
        // false, a length announced before bytes that are no picture.
        bool sizeInPicture;
    };
    const std::vector<Case> cases = {
        {"lengths under 16 MiB", smallPicturesIn16MB(), 6, false},
        {"lengths under 512 MiB", {}, 6, false},
        {"pictures' sizes under 16 MiB, twelve servers", smallPicturesIn16MB(), 12, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startAfresh(c.configuration);
        const std::size_t budget = c.configuration.byteBudget;
        const std::size_t share = budget / 6 - (4u << 10);
        std::vector<std::unique_ptr<PacedPictureServer>> servers;
        for (int s = 0; s < c.servers; ++s) {
            if (c.sizeInPicture) {
                constexpr int kWidth = 1024;
                const std::string start = test::pngStart(kWidth, test::pngStartHeightFilling(share, kWidth));
                servers.push_back(std::make_unique<PacedPictureServer>(
                    start, PacedPictureServer::Pace{start.size(), kPerTick, 1},
                    PacedPictureServer::Sending::chunked, 0, start.size() + 60 * 4 * kPerTick));
            } else {
                servers.push_back(std::make_unique<PacedPictureServer>(
                    std::string(100, '\x5a'), PacedPictureServer::Pace{100, kPerTick, 1},
                    PacedPictureServer::Sending::withLength, 0, share));
            }
        }
        const std::size_t places = ImagePipeline::Configuration{}.mostDownloads;
        const std::size_t inLine = static_cast<std::size_t>(kEach * c.servers) - places;
        const double rounds = std::ceil(static_cast<double>(inLine) / static_cast<double>(places));
        const double most = ImagePipeline::kStalled + ImagePipeline::kTurn + 2 * ImagePipeline::kWatchEvery +
                            rounds * (ImagePipeline::kStalled + ImagePipeline::kWatchEvery);
        EXPECT_TRUE(avatarLoadsWithinBeside(pointersTo(servers), kTick, most, kEach));
        EXPECT_LE(mostHeld, budget + kPieceInFlight);
        closeClient();
    }
}

// Twenty-four pictures from four servers that announce 1 MB each, send the first 16 bytes of an
// interlaced 6000 × 6000 PNG's header, the rest of it with 17 KB a quarter second later, and then
// 17 KB every 4.5 s, just more than the stall rule asks for: the pixels of each (144 MB, as it is
// read whole) join its account only with its second piece. Beside them, an avatar from another server asked a
// second later waits at most 10 s, as it does when the size comes in the first piece.
TEST_F(ImageRoomTest, besideServersThatSendTheirPicturesSizesLateAndKeepPaceAnAvatarWaitsAtMost10s) {
    constexpr double kTick = 0.25;
    constexpr std::size_t kSizeAfter = 16;
    constexpr std::size_t kPiece = 17u << 10;
    const std::string start = test::pngStart(6000, 6000, true);
    // The width and height are bytes 16 to 24 of the file: not in its first piece.
    ASSERT_GT(start.size(), 24u);
    makePipeline();
    const std::size_t budget = ImagePipeline::Configuration{}.byteBudget;
    std::vector<std::unique_ptr<PacedPictureServer>> servers;
    for (int s = 0; s < 4; ++s) {
        servers.push_back(std::make_unique<PacedPictureServer>(
            start, PacedPictureServer::Pace{kSizeAfter, kPiece, static_cast<int>(4.5 / kTick), 1},
            PacedPictureServer::Sending::withLength, 0, 1u << 20));
    }
    EXPECT_TRUE(avatarLoadsWithinBeside(pointersTo(servers), kTick, 10));
    EXPECT_LE(mostHeld, budget + kPieceInFlight);
    closeClient();
}

// Four answers that announce lengths filling the default budget (three of 161,000,000 bytes and
// one of 53,866,816), send a few bytes that are no picture and then 20,000 bytes every 2 s: their
// buffers hold what came, not what was announced, and the room of what has not come is taken
// back after its turn, so that an avatar from another server asked meanwhile loads within
// seconds. The same answers without a length hold no room at all. What the transfers hold stays
// within twice what their servers sent.
TEST_F(ImageRoomTest, anAvatarLoadsWithinSecondsBesideServersThatAnnounceTheWholeBudgetAndTrickle) {
    constexpr double kTick = 0.5;
    constexpr std::size_t kFirst = 100;
    const PacedPictureServer::Pace pace{kFirst, 20000, static_cast<int>(2 / kTick)};
    for (const auto sending :
         {PacedPictureServer::Sending::withLength, PacedPictureServer::Sending::chunked}) {
        SCOPED_TRACE(sending == PacedPictureServer::Sending::withLength ? "with lengths" : "chunked");
        startAfresh({});
        const std::string noPicture(kFirst, '\x5a');
        PacedPictureServer large(noPicture, pace, sending, 0, 161000000);
        PacedPictureServer rest(noPicture, pace, sending, 0, 53866816);
        const std::vector<PacedPictureServer*> paced = {&large, &rest};
        for (int n = 0; n < 3; ++n) {
            loadIntoNewView(large.url(n));
        }
        loadIntoNewView(rest.url(0));
        ASSERT_TRUE(openWindow(paced, kTick));
        ASSERT_TRUE(clock.runUntil(watched([&] {
            return large.answers().size() == 3 && rest.answers().size() == 1 && lagging(paced) == 0;
        })));
        if (sending == PacedPictureServer::Sending::withLength) {
            EXPECT_EQ(pipeline->bytesHeld(), 3 * 161000000u + 53866816u);
        }
        WholePictureServer other(test::solidPng(64, 64));
        const double askedAt = clock.now();
        const std::size_t avatar = loadIntoNewView(other.url(0));
        // Once granted room, the avatar loads without virtual time moving on.
        const auto avatarEndedOrHeld = [&] {
            return !results[avatar].empty() || tallying->isHeld(other.url(0));
        };
        for (int step = 0; step < static_cast<int>(30 / kTick); ++step) {
            ASSERT_TRUE(clock.runUntil(watched(avatarEndedOrHeld))) << step << "\n" << state();
            if (!results[avatar].empty()) {
                break;
            }
            ASSERT_TRUE(tickInStep(paced)) << step << "\n" << state();
            advanceWatched(kTick);
        }
        EXPECT_EQ(results[avatar], "ok") << state();
        EXPECT_LE(clock.now() - askedAt, ImagePipeline::kTurn + 2 * ImagePipeline::kWatchEvery) << state();
        EXPECT_LE(mostHeld, 2 * (large.written() + rest.written()) + kPieceInFlight);
        EXPECT_LE(mostCounted, ImagePipeline::Configuration{}.byteBudget);
        closeClient();
    }
}

// A picture whose bytes and pixels (5.5 MB) fit a budget a host lowered to 6,000,000 bytes loads,
// sent with its length or chunked without one, however its transfer's buffer grows as its bytes
// come; and what the transfer holds stays within the budget.
TEST_F(ImageRoomTest, aPictureWhoseBytesAndPixelsFitASmallBudgetLoadsWithItsLengthOrChunked) {
    const std::string photo = test::uncompressedGreyPng(1100, 1000);
    for (const auto sending :
         {PacedPictureServer::Sending::withLength, PacedPictureServer::Sending::chunked}) {
        SCOPED_TRACE(sending == PacedPictureServer::Sending::withLength ? "with its length" : "chunked");
        ImagePipeline::Configuration configuration;
        configuration.byteBudget = 6000000;
        startAfresh(configuration);
        PacedPictureServer server(photo, 64u << 10, sending);
        const std::size_t picture = loadIntoNewView(server.url(0));
        for (int step = 0; step < 100 && !allEnded(); ++step) {
            ASSERT_TRUE(tickInStep({&server})) << step << "\n" << state();
            advanceWatched(0.1);
        }
        ASSERT_TRUE(clock.runUntil(watched([&] { return allEnded(); }))) << state();
        EXPECT_EQ(results[picture], "ok") << state();
        EXPECT_LE(mostHeld, configuration.byteBudget);
        closeClient();
    }
}

// Eight pictures of 30,000,000 bytes (a small picture and the junk after it) from four servers
// that send them chunked, without a length, 4 MB a tick to each transfer, under a budget of 40 MB
// that holds one whole: downloads that grow while others wait for room are sent back and start
// again, each with room for twice the bytes it had reached, so that what its transfer holds
// doubles from one time to the next. Every picture loads, and what its server sent for it, over
// all its requests, stays under three times its bytes and twice what its transfer holds ahead of
// them (below 32 MB, 4 MB and a page).
TEST_F(ImageRoomTest, aPictureSentWithoutALengthIsFetchedLessThanThreeTimesItsBytesInAll) {
    constexpr std::size_t kLength = 30000000;
    constexpr std::size_t kPerTick = 4u << 20;
    constexpr std::size_t kAhead = (4u << 20) + (4u << 10);
    ImagePipeline::Configuration configuration;
    configuration.byteBudget = 40u << 20;
    startAfresh(configuration);
    std::vector<std::unique_ptr<PacedPictureServer>> servers;
    for (int s = 0; s < 4; ++s) {
        servers.push_back(std::make_unique<PacedPictureServer>(
            test::solidPng(64, 64), PacedPictureServer::Pace{kPerTick, kPerTick, 1},
            PacedPictureServer::Sending::chunked, 0, kLength));
    }
    const std::vector<PacedPictureServer*> paced = pointersTo(servers);
    for (int n = 0; n < 2; ++n) {
        for (auto* server : paced) {
            loadIntoNewView(server->url(n));
        }
    }
    for (int step = 0; step < 2000 && !allEnded(); ++step) {
        ASSERT_TRUE(tickInStep(paced)) << step << "\n" << state();
        advanceWatched(0.05);
    }
    EXPECT_EQ(loadsOk(), 8u) << state();
    EXPECT_LE(mostHeld, configuration.byteBudget + kPieceInFlight);
    std::size_t sentBack = 0;
    for (const auto* server : paced) {
        std::map<std::string, std::pair<std::size_t, std::size_t>> byPath;
        for (const auto& answer : server->answers()) {
            byPath[answer.path].first += answer.written;
            ++byPath[answer.path].second;
        }
        for (const auto& [path, sent] : byPath) {
            sentBack += sent.second - 1;
            EXPECT_LT(sent.first, 3 * kLength + 2 * kAhead)
                << server->origin() << path << ": " << static_cast<double>(sent.first) / kLength
                << " times its bytes in " << sent.second << " requests";
        }
    }
    // The case sends downloads back.
    EXPECT_GT(sentBack, 0u);
    closeClient();
}

// A server whose answers wait until the test lets them go.
class HeldAnswersServer {
public:
    HeldAnswersServer() {
        m_server.server().new_task_queue = [] { return new httplib::ThreadPool(16); };
        m_server.server().Get("/held", [this](const httplib::Request&, httplib::Response& res) {
            std::unique_lock lock(m_mutex);
            ++m_waiting;
            // The test waits on the main loop, which looks at what it waits for after each turn.
            MainLoop::shared().post([] {});
            m_changed.wait(lock, [this] { return m_letGo; });
            --m_waiting;
            res.set_content("done", "text/plain");
        });
        m_server.server().Get("/photo.png", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(m_photo, "image/png");
        });
        m_server.start();
    }
    ~HeldAnswersServer() {
        letGo();
        m_server.stop();
    }
    void letGo() {
        {
            std::lock_guard lock(m_mutex);
            m_letGo = true;
        }
        m_changed.notify_all();
    }
    std::size_t waiting() const {
        std::lock_guard lock(m_mutex);
        return m_waiting;
    }
    std::string url(const std::string& path) const { return m_server.baseUrl() + path; }

private:
    const std::string m_photo = test::solidPng(200, 100);
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::size_t m_waiting = 0;
    bool m_letGo = false;
    test::LoopbackServer m_server;
};

// A picture whose request waits in the HTTP client behind other picture requests to its host
// (which take every transfer the client runs to it in the pictures' queue) is not judged for that
// time: while a load waits for its
// place, it keeps its place for many stall times, and once the other requests end it is sent and
// loads, and the load in line after it.
TEST_F(ImageRoomTest, aRequestWaitingInTheClientBehindItsHostsBoundIsNotFailedAsStalled) {
    HeldAnswersServer busy;
    WholePictureServer other;
    ImagePipeline::Configuration configuration;
    configuration.mostDownloads = 1;
    makePipeline(configuration);
    std::vector<std::optional<HttpOutcome>> plain(kMostToAHost);
    for (std::size_t i = 0; i < kMostToAHost; ++i) {
        HttpRequest request;
        request.url = busy.url("/held");
        request.hostQueue = kPictureHostQueue;
        client->send(request, mainExecutor(),
                     [&plain, i](HttpOutcome outcome) { plain[i] = std::move(outcome); });
    }
    ASSERT_TRUE(clock.runUntil([&] { return busy.waiting() == kMostToAHost; }));
    const std::size_t photo = loadIntoNewView(busy.url("/photo.png"));
    const std::size_t next = loadIntoNewView(other.url());
    EXPECT_EQ(pipeline->downloadsUnderWay(), 1u);
    EXPECT_EQ(pipeline->loadsQueued(), 1u);
    for (int second = 0; second < 3 * ImagePipeline::kStalled; ++second) {
        clock.advance(ImagePipeline::kWatchEvery);
    }
    EXPECT_EQ(results[photo], "") << state();
    EXPECT_EQ(results[next], "") << state();

    busy.letGo();
    ASSERT_TRUE(clock.runUntil([&] { return allEnded(); }));
    EXPECT_EQ(results[photo], "ok");
    EXPECT_EQ(results[next], "ok");
    ASSERT_TRUE(clock.runUntil([&] {
        return std::all_of(plain.begin(), plain.end(), [](const auto& o) { return o.has_value(); });
    }));
    closeClient();
}

// A host's own transport that hands each request on to a libcurl transport as it is.
class HandingOnTransport : public HttpTransport {
public:
    void send(const HttpRequest& request, std::function<void(HttpOutcome)> done) override {
        {
            std::lock_guard lock(m_mutex);
            m_urls.push_back(request.url);
        }
        MainLoop::shared().post([] {});
        m_curl->send(request, std::move(done));
    }
    // It hands on the arrivals libcurl reports.
    bool reportsArrivals() const override { return m_curl->reportsArrivals(); }
    std::vector<std::string> urls() const {
        std::lock_guard lock(m_mutex);
        return m_urls;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_urls;
    std::shared_ptr<CurlTransport> m_curl = std::make_shared<CurlTransport>();
};

// Seven pictures from a server that never answers, through a host's own transport. With one that
// hands the requests on to libcurl, and so reports the arrivals libcurl sees, the six sent first
// give their places up once they have taken nothing for the stall time, and the seventh is asked
// for then, not after the request timeout. With one of the host's own that reports no arrivals
// (it answers only after ten minutes), nothing tells a silent server from a slow one: none is
// failed for what it took, and the seventh waits for a place.
TEST_F(ImageRoomTest,
       withAHostsOwnTransportASilentServersDownloadsGiveTheirPlacesUpOnlyWhenItReportsArrivals) {
    test::LoopbackListener silent;
    enum class Transport { handingOnToLibcurl, ofItsOwn };
    for (const Transport kind : {Transport::handingOnToLibcurl, Transport::ofItsOwn}) {
        SCOPED_TRACE(kind == Transport::handingOnToLibcurl ? "handing on to libcurl" : "of its own");
        startAfresh({});
        std::shared_ptr<HandingOnTransport> handingOn;
        std::shared_ptr<test::ScriptedTransport> ofItsOwn;
        std::vector<std::string> urls;
        for (int n = 0; n < 7; ++n) {
            const std::string path = "/p/" + std::to_string(n) + ".png";
            urls.push_back(kind == Transport::handingOnToLibcurl ? silent.url(path)
                                                                 : "https://silent.example" + path);
        }
        if (kind == Transport::handingOnToLibcurl) {
            handingOn = std::make_shared<HandingOnTransport>();
            client->setTransport(handingOn);
        } else {
            ofItsOwn = std::make_shared<test::ScriptedTransport>();
            for (int n = 0; n < 7; ++n) {
                ofItsOwn->answer(HttpMethod::Get, "/p/" + std::to_string(n) + ".png", 200,
                                 test::solidPng(10, 10), 600);
            }
            client->setTransport(ofItsOwn);
        }
        const auto asked = [&] { return handingOn ? handingOn->urls().size() : ofItsOwn->requests().size(); };
        for (const auto& url : urls) {
            loadIntoNewView(url);
        }
        // Over libcurl they share a link: its window opens to them as the looks see them silent.
        ASSERT_TRUE(test::looksUntil(
            clock, [&] { return asked() == kMostToAHost; }, 2));
        EXPECT_EQ(pipeline->loadsQueued(), 1u);
        // Looked at each second: the seventh is asked for once the six have taken nothing for the
        // stall time.
        const double until = clock.now() + ImagePipeline::kStalled + 2 * ImagePipeline::kWatchEvery;
        while (clock.now() < until && asked() < 7) {
            clock.advance(ImagePipeline::kWatchEvery);
            clock.runUntil([&] { return asked() == 7; }, 0.2);
        }
        const auto slowServer = std::count_if(results.begin(), results.end(), [](const std::string& r) {
            return r.find("while other pictures waited for their turn") != std::string::npos;
        });
        if (kind == Transport::handingOnToLibcurl) {
            EXPECT_EQ(asked(), 7u) << state();
            EXPECT_LE(clock.now(), until);
            EXPECT_GE(slowServer, 1);
        } else {
            EXPECT_EQ(asked(), kMostToAHost) << state();
            EXPECT_EQ(slowServer, 0);
        }
        closeClient();
    }
}

// A fetcher over another that counts the requests told they were sent, whether or not the
// pipeline follows them.
class SentCountingFetcher : public ImageFetcher {
public:
    explicit SentCountingFetcher(std::shared_ptr<ImageFetcher> real) : m_real(std::move(real)) {}
    std::shared_ptr<ImageFetchOperation> fetch(const HttpRequest& request, Progress progress,
                                               Completion completion) override {
        HttpRequest counted = request;
        counted.onSent = [sent = m_sent, pipelines = request.onSent] {
            if (pipelines) {
                pipelines();
            }
            ++*sent;
            // A test waiting on the main loop looks again.
            MainLoop::shared().post([] {});
        };
        return m_real->fetch(counted, std::move(progress), std::move(completion));
    }
    bool reportsArrivals() const override { return m_real->reportsArrivals(); }
    bool sharesALink() const override { return m_real->sharesALink(); }
    int sent() const { return m_sent->load(); }

private:
    const std::shared_ptr<ImageFetcher> m_real;
    const std::shared_ptr<std::atomic<int>> m_sent = std::make_shared<std::atomic<int>>(0);
};

// The very first picture of a process, through a client that has made no transport yet, is
// judged by the stall rule like any other: from a server that takes its request in and never
// answers, it gives its place up to the load in line once it has taken nothing for the stall
// time, and not at its request's timeout.
TEST_F(ImageRoomTest, theFirstPictureThroughAClientWithoutATransportYetIsJudgedByTheStallRule) {
    test::LoopbackListener silent;
    WholePictureServer other;
    ImagePipeline::Configuration configuration;
    configuration.mostDownloads = 1;
    auto counting = std::make_shared<SentCountingFetcher>(std::make_shared<HttpImageFetcher>(client));
    configuration.fetcher = counting;
    makePipeline(configuration);
    const std::size_t first = loadIntoNewView(silent.url("/p.png"));
    const std::size_t next = loadIntoNewView(other.url());
    ASSERT_TRUE(clock.runUntil([&] { return counting->sent() == 1; }));
    const double sentAt = clock.now();
    const double until = sentAt + ImagePipeline::kStalled + 2 * ImagePipeline::kWatchEvery;
    while (results[next].empty() && clock.now() < until) {
        clock.advance(ImagePipeline::kWatchEvery);
        clock.runUntil([&] { return !results[next].empty(); }, 0.2);
    }
    EXPECT_NE(results[first].find("while other pictures waited for their turn"), std::string::npos)
        << state();
    ASSERT_TRUE(clock.runUntil([&] { return !results[next].empty(); }));
    EXPECT_EQ(results[next], "ok");
    EXPECT_LE(clock.now(), until);
    closeClient();
}

}  // namespace
}  // namespace pf
