// The image pipeline's places and byte budget played against many seeded random mixes of
// servers, and against seeded scenes of a few kinds of servers, on the virtual clock, with the
// fake fetcher as the network.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/components/FakeImageFetcher.hpp"
#include "platform/components/ImagePipeline.hpp"
#include "platform/net/HttpClient.hpp"
#include "platform/runtime/CaptureLogSink.hpp"
#include "platform/runtime/Logger.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/testkit/images/CraftedImages.hpp"

namespace pf {
namespace {

// What a host's server does with each picture it is asked for.
enum class MixServer {
    // Sends the picture whole, a large piece or a small one at each tick.
    fast,
    slow,
    // Never sends a byte; its transfer times out.
    silent,
    // Sends a byte now and then; its transfer times out.
    trickling,
    // Sends a picture's start and then far more than it announced, or than the budget holds.
    flooding,
    // Sends the start of a large picture and junk as fast as they are read, up to its host's
    // `fill`, then 20 KB every 4 s, more than the stall watch asks for; its transfer times out.
    fillingThenTrickling,
    // Sends the start of a small picture and then 20 KB every 4 s, never held for room, which
    // the stall watch lets run; its transfer times out.
    keepingPace,
};

const char* mixServerName(MixServer server) {
    switch (server) {
        case MixServer::fast:
            return "fast";
        case MixServer::slow:
            return "slow";
        case MixServer::silent:
            return "silent";
        case MixServer::trickling:
            return "trickling";
        case MixServer::flooding:
            return "flooding";
        case MixServer::fillingThenTrickling:
            return "filling then trickling";
        case MixServer::keepingPace:
            return "keeping pace";
    }
    return "?";
}

// The pictures of the mixes, made once: their bytes and the bytes their pixels take decoded.
struct MixPicture {
    std::string name;
    std::string bytes;
    std::size_t pixelBytes = 0;
};

using MixPicturePointer = std::shared_ptr<const MixPicture>;

MixPicturePointer mixPicture(std::string name, std::string bytes, std::size_t pixelBytes) {
    return std::make_shared<const MixPicture>(MixPicture{std::move(name), std::move(bytes), pixelBytes});
}

// A picture of one grey of about `share` bytes and pixels together (a fifth of it its bytes).
MixPicturePointer greyPictureOfShare(std::size_t share) {
    const int side = static_cast<int>(std::sqrt(static_cast<double>(share) / 5));
    const auto pixels = static_cast<std::size_t>(side) * static_cast<std::size_t>(side);
    return mixPicture(std::to_string(side) + " × " + std::to_string(side),
                      test::uncompressedGreyPng(side, side), pixels * 4);
}

// The start of a picture whose pixels take about `pixelBytes`, as a filling server sends it.
MixPicturePointer pictureStartOfPixels(std::size_t pixelBytes) {
    const int side = static_cast<int>(std::sqrt(static_cast<double>(pixelBytes) / 4));
    const auto pixels = static_cast<std::size_t>(side) * static_cast<std::size_t>(side);
    return mixPicture("the start of " + std::to_string(side) + " × " + std::to_string(side),
                      test::pngStart(side, side), pixels * 4);
}

enum MixPictureKind { kAvatar, kMedium, kLarge, kWide, kNoisy, kTooLarge };

const std::vector<MixPicturePointer>& mixPictures() {
    static const std::vector<MixPicturePointer> pictures = [] {
        std::vector<MixPicturePointer> made;
        made.push_back(mixPicture("avatar", test::solidPng(40, 40), 40 * 40 * 4));
        made.push_back(mixPicture("medium", test::uncompressedGreyPng(150, 150), 150 * 150 * 4));
        made.push_back(mixPicture("large", test::uncompressedGreyPng(300, 300), 300 * 300 * 4));
        made.push_back(mixPicture("wide", test::solidPng(400, 300), 400 * 300 * 4));
        // Of much detail: its bytes are twice what its pixels take decoded.
        test::PngPicture noise{150, 150, test::PngColourType::rgba, 16};
        std::mt19937 grain(7);
        noise.samples.resize(150 * 150 * 4);
        for (auto& sample : noise.samples) {
            sample = static_cast<std::uint16_t>(grain());
        }
        made.push_back(mixPicture("noisy", test::encodePng(noise), 150 * 150 * 4));
        // Its pixels alone take more than any mix's budget.
        made.push_back(mixPicture("too large", test::solidPng(700, 700), 700 * 700 * 4));
        return made;
    }();
    return pictures;
}

// The start of a picture whose pixels take more than any mix's budget, which a flooding server
// may send before its junk.
const std::string& hugePictureStart() {
    static const std::string start = test::solidPng(1000, 1000).substr(0, 64);
    return start;
}

// Draws from a seeded Mersenne Twister by plain arithmetic, so that a seed plays the same mix
// with every standard library.
class MixDraws {
public:
    explicit MixDraws(std::uint32_t seed) : m_engine(seed) {}
    // In [low, high].
    std::size_t between(std::size_t low, std::size_t high) {
        return low + static_cast<std::size_t>(m_engine()) % (high - low + 1);
    }
    bool chance(int percent) { return static_cast<int>(m_engine() % 100) < percent; }

private:
    std::mt19937 m_engine;
};

constexpr double kTick = 0.25;
// A transfer that sends nothing more is ended by its timeout after this long unheld.
constexpr double kTransferTimeout = 60;
// The longest a random mix may take, in virtual seconds.
constexpr double kMostMixTime = 600;
// What a filling server sends now and then once it has filled: 20 KB every 16 ticks (4 s).
constexpr std::size_t kTrickle = 20u << 10;
constexpr std::size_t kTrickleTicks = 16;
// The largest piece any server sends at once: what the count may pass the budget by while the
// piece is in flight.
constexpr std::size_t kMostPiece = 64u << 10;
// The longest an avatar from another server waits beside large photos from one honest server:
// a turn of a download held for room, and the look that ends it.
constexpr double kMostAvatarWait = ImagePipeline::kTurn + ImagePipeline::kWatchEvery;

// What a server whose pictures' sizes come late sends alone first: less than a PNG's header, whose
// size the next piece brings.
constexpr std::size_t kLateSizeAfter = 16;

struct MixHost {
    MixServer server = MixServer::fast;
    bool announcesLength = true;
    // Ticks between a request's fetch (or a redirect of it) and its sending, when the pipeline's
    // requests to this host wait in the client.
    std::size_t sendDelay = 0;
    // Whether each answer sends its first kLateSizeAfter bytes alone, and the rest from the next
    // tick on, so that the picture's size comes after its first piece.
    bool sizeLate = false;
    // The redirects each request goes through before its answer, one `redirectTicks` ticks after
    // each hop is sent; each next hop waits `sendDelay` ticks to be sent.
    std::size_t redirects = 0;
    std::size_t redirectTicks = 0;
    // Per tick, for honest servers.
    std::size_t piece = 0;
    // For a filling server: the bytes it sends as fast as they are read before it trickles, and
    // whether it holds its answer there instead.
    std::size_t fill = 0;
    bool holdsAfterFill = false;
    // What a filling server sends then, every so many ticks.
    std::size_t trickle = kTrickle;
    std::size_t trickleTicks = kTrickleTicks;
};

struct MixLoad {
    std::size_t host = 0;
    // What its server sends (a filling server: the start it sends before its junk).
    MixPicturePointer picture;
    std::string url;
    std::size_t askTick = 0;
    std::optional<std::size_t> releaseTick;
    // A flooding server's picture: the huge one's start instead of this picture's.
    bool hugeStart = false;
    std::shared_ptr<UIImageView> view;
    bool released = false;
    // What its completion said ("" while none came), and when it was asked and ended.
    std::string result;
    double askedAt = 0;
    double endedAt = 0;
};

// What a mix plays: its budget and places, its hosts and its loads, and for some loads the most
// seconds they may take from their ask to their picture.
struct MixPlan {
    std::uint32_t seed = 0;
    std::size_t budget = 0;
    std::size_t mostDownloads = 0;
    std::vector<MixHost> hosts;
    std::vector<MixLoad> loads;
    struct MostWait {
        std::size_t load = 0;
        double seconds = 0;
        // For a wait the plan knows it meets: the least it takes.
        double leastSeconds = 0;
        // Whether the load is to fail (its server failed it) within the seconds, not to load.
        bool fails = false;
    };
    std::vector<MostWait> mostWaits;
    double mostTime = kMostMixTime;
    // The bytes a second the network carries to all the fetches together (0: as many as the
    // servers send), shared evenly among the honest fetches that have bytes left to send.
    std::size_t networkPerSecond = 0;

    // A filling server's transfer ends only at its timeout, and such loads may have to run one
    // after another: the mix may take twice that timeout longer for each.
    void giveFillingServersTime() {
        for (const auto& load : loads) {
            if (hosts[load.host].server == MixServer::fillingThenTrickling) {
                mostTime += 2 * kTransferTimeout;
            }
        }
    }
    // A load's redirects and the waits of its hops, for loads that may have to run one after
    // another.
    void giveRedirectsTime() {
        for (const auto& load : loads) {
            const MixHost& host = hosts[load.host];
            mostTime +=
                static_cast<double>(host.redirects * (host.redirectTicks + host.sendDelay + 1)) * kTick;
        }
    }
    // Adds a load of `picture` from `host`, asked at `askTick`; returns its index.
    std::size_t add(std::size_t host, MixPicturePointer picture, std::size_t askTick) {
        MixLoad load;
        load.host = host;
        load.picture = std::move(picture);
        load.url = "https://h" + std::to_string(host) + ".example/" + std::to_string(loads.size()) + ".png";
        load.askTick = askTick;
        loads.push_back(std::move(load));
        return loads.size() - 1;
    }
};

// A fetch as its server sees it: what it sent, the piece held, and how long it ran unheld.
struct MixFetch {
    std::size_t load = 0;
    // When its hop began (its fetch, or the redirect before it), and when that hop was sent; the
    // redirects it went through.
    std::size_t hopTick = 0;
    std::size_t sentTick = 0;
    std::size_t hops = 0;
    std::size_t offset = 0;
    std::optional<std::string> heldPiece;
    int resumesSeen = 0;
    std::size_t activeTicks = 0;
    bool ended = false;
};

class MixImageView : public UIImageView {};

enum class MixKinds {
    // Honest servers, silent ones, trickling ones and flooding ones.
    classic,
    // Those and servers that fill the budget and then trickle, and streams of small pictures
    // beside a large one.
    withFillingAndStreams,
    // Those, with servers whose pictures' sizes come after their first pieces, and requests
    // that go through redirects.
    withLateSizesAndRedirects,
};

// A plan of `seed` with its budget drawn.
MixPlan planWithDrawnBudget(std::uint32_t seed, MixDraws& draw) {
    const std::size_t budgets[] = {600u << 10, 1u << 20, 3u << 19};
    MixPlan plan;
    plan.seed = seed;
    plan.budget = budgets[draw.between(0, 2)];
    return plan;
}

// An honest host, fast or slow, with a length or not, and its piece, drawn.
MixHost drawnHonestHost(MixServer server, MixDraws& draw) {
    MixHost host;
    host.server = server;
    host.announcesLength = draw.chance(50);
    host.piece =
        server == MixServer::fast ? draw.between(16u << 10, kMostPiece) : draw.between(2u << 10, 3u << 10);
    return host;
}

// A random mix drawn from the seed: two to four hosts (the first an honest one) and six to twenty
// loads, some of them released; with `withFillingAndStreams`, filling servers among the hosts and
// now and then a stream of small pictures from a host of its own, asked twice a second, beside a
// large picture from the first host.
MixPlan drawnMix(std::uint32_t seed, MixKinds kinds) {
    MixDraws draw(seed);
    MixPlan plan = planWithDrawnBudget(seed, draw);
    const bool newKinds = kinds != MixKinds::classic;
    const std::size_t hosts = draw.between(2, 4);
    for (std::size_t h = 0; h < hosts; ++h) {
        MixHost host;
        // The first host is an honest one: every mix has honest pictures beside the others.
        const std::size_t kind = h == 0 ? draw.between(0, 54) : draw.between(0, 99);
        if (!newKinds) {
            host.server = kind < 20   ? MixServer::fast
                          : kind < 55 ? MixServer::slow
                          : kind < 65 ? MixServer::silent
                          : kind < 80 ? MixServer::trickling
                                      : MixServer::flooding;
        } else {
            host.server = kind < 20   ? MixServer::fast
                          : kind < 55 ? MixServer::slow
                          : kind < 62 ? MixServer::silent
                          : kind < 72 ? MixServer::trickling
                          : kind < 86 ? MixServer::flooding
                                      : MixServer::fillingThenTrickling;
        }
        host.announcesLength = draw.chance(40);
        host.sendDelay = draw.chance(30) ? draw.between(2, 12) : 0;
        host.piece = host.server == MixServer::fast ? draw.between(16u << 10, kMostPiece)
                                                    : draw.between(2u << 10, 4u << 10);
        if (host.server == MixServer::fillingThenTrickling) {
            host.fill = draw.between(plan.budget / 16, plan.budget / 6);
        }
        if (kinds == MixKinds::withLateSizesAndRedirects) {
            host.sizeLate = draw.chance(50);
            if (draw.chance(30)) {
                // Redirects answered within half a second: an honest server's hops leave room
                // in the stall time for its first 16 KB.
                host.redirects = draw.between(1, 4);
                host.redirectTicks = draw.between(1, 2);
            }
        }
        plan.hosts.push_back(host);
    }
    // What the filling servers announce: a picture whose pixels take a quarter of the budget.
    const auto announced = newKinds ? pictureStartOfPixels(plan.budget / 4) : nullptr;
    const std::size_t loads = draw.between(6, 20);
    for (std::size_t i = 0; i < loads; ++i) {
        const std::size_t host = draw.between(0, hosts - 1);
        // Now and then a picture larger than the budget; mostly the others.
        const std::size_t picture = draw.between(0, 99);
        const std::size_t kind = picture < 10   ? kAvatar
                                 : picture < 30 ? kMedium
                                 : picture < 55 ? kLarge
                                 : picture < 70 ? kWide
                                 : picture < 92 ? kNoisy
                                                : kTooLarge;
        const std::size_t askTick = draw.chance(50) ? 0 : draw.between(1, 160);
        const bool filling = plan.hosts[host].server == MixServer::fillingThenTrickling;
        MixLoad& load = plan.loads[plan.add(host, filling ? announced : mixPictures()[kind], askTick)];
        if (draw.chance(15)) {
            load.releaseTick = load.askTick + draw.between(0, 240);
        }
        load.hugeStart = plan.hosts[host].server == MixServer::flooding && draw.chance(50);
    }
    plan.mostDownloads = newKinds ? draw.between(2, 24) : draw.between(2, 8);
    plan.giveFillingServersTime();
    plan.giveRedirectsTime();
    if (newKinds && draw.chance(30)) {
        plan.hosts.push_back(drawnHonestHost(draw.chance(50) ? MixServer::fast : MixServer::slow, draw));
        const std::size_t from = draw.between(0, 40);
        const std::size_t count = draw.between(20, 200);
        plan.add(0, greyPictureOfShare(plan.budget * 7 / 10), from + draw.between(1, 8));
        for (std::size_t n = 0; n < count; ++n) {
            plan.add(plan.hosts.size() - 1, mixPictures()[draw.chance(50) ? kAvatar : kMedium], from + 2 * n);
        }
    }
    return plan;
}

// Thirty pictures from five servers that announce pictures whose pixels take a quarter of the
// budget each, fill it together as fast as they are read and then trickle, and one to three
// honest pictures from another host asked a second or two later, each of which loads within
// 10 s of its ask. With `lateSizes`, the filling servers send their pictures' sizes after their
// first pieces, and the honest pictures are avatars.
MixPlan fillingThenTricklingSceneOf(std::uint32_t seed, bool lateSizes) {
    MixDraws draw(seed);
    MixPlan plan = planWithDrawnBudget(seed, draw);
    plan.mostDownloads = 24;
    const auto announced = pictureStartOfPixels(draw.between(plan.budget / 5, plan.budget / 3));
    constexpr std::size_t kFilling = 5;
    for (std::size_t h = 0; h < kFilling; ++h) {
        MixHost host;
        host.server = MixServer::fillingThenTrickling;
        host.announcesLength = draw.chance(50);
        host.fill = draw.between(plan.budget / 16, plan.budget / 6);
        plan.hosts.push_back(host);
    }
    plan.hosts.push_back(drawnHonestHost(MixServer::fast, draw));
    for (std::size_t n = 0; n < 6; ++n) {
        for (std::size_t h = 0; h < kFilling; ++h) {
            plan.add(h, announced, 0);
        }
    }
    const std::size_t asked = draw.between(1, 3);
    for (std::size_t n = 0; n < asked; ++n) {
        // With late sizes, avatars only: a picture of a quarter of the budget may wait longer.
        const std::size_t kind = draw.chance(50) ? kAvatar : kMedium;
        const auto picture = mixPictures()[lateSizes ? std::size_t{kAvatar} : kind];
        plan.mostWaits.push_back({plan.add(kFilling, picture, 4 + draw.between(0, 4)), 10});
    }
    plan.giveFillingServersTime();
    if (lateSizes) {
        for (std::size_t h = 0; h < kFilling; ++h) {
            plan.hosts[h].sizeLate = true;
        }
    }
    return plan;
}

MixPlan fillingThenTricklingScene(std::uint32_t seed) {
    return fillingThenTricklingSceneOf(seed, false);
}

MixPlan fillingThenTricklingWithLateSizesScene(std::uint32_t seed) {
    return fillingThenTricklingSceneOf(seed, true);
}

// Thirty pictures from six servers, each the start of a picture 64 pixels wide, as high as lets
// four of them (bytes and pixels) fill the budget to within a kilobyte, less than an avatar needs;
// they send no length, and then hold their answers or trickle. Beside them, wave after wave as
// large, an avatar from another host asked a second or two later loads within 10 s of its ask.
MixPlan exactlyFillingScene(std::uint32_t seed) {
    MixDraws draw(seed);
    MixPlan plan = planWithDrawnBudget(seed, draw);
    plan.mostDownloads = 24;
    constexpr int kWidth = 64;
    const int height = test::pngStartHeightFilling(plan.budget / 4, kWidth);
    const std::size_t pixelBytes = static_cast<std::size_t>(kWidth * height) * 4;
    const auto announced =
        mixPicture("the start of 64 × " + std::to_string(height), test::pngStart(kWidth, height), pixelBytes);
    const bool holds = draw.chance(50);
    constexpr std::size_t kFilling = 6;
    for (std::size_t h = 0; h < kFilling; ++h) {
        MixHost host;
        host.server = MixServer::fillingThenTrickling;
        host.announcesLength = false;
        host.holdsAfterFill = holds;
        plan.hosts.push_back(host);
    }
    plan.hosts.push_back(drawnHonestHost(MixServer::fast, draw));
    for (std::size_t n = 0; n < 30; ++n) {
        plan.add(n % kFilling, announced, 0);
    }
    plan.mostWaits.push_back({plan.add(kFilling, mixPictures()[kAvatar], 4 + draw.between(0, 4)), 10});
    plan.giveFillingServersTime();
    return plan;
}

// A picture that takes 70 % of the budget, asked a second to five after a stream of small
// pictures from a slow server begins, one every half second for 200 s: it loads within 30 s of
// its ask.
MixPlan largeBesideAStreamScene(std::uint32_t seed) {
    MixDraws draw(seed);
    MixPlan plan = planWithDrawnBudget(seed, draw);
    plan.mostDownloads = draw.between(8, 24);
    plan.hosts.push_back(drawnHonestHost(MixServer::slow, draw));
    plan.hosts.push_back(drawnHonestHost(MixServer::fast, draw));
    const std::size_t largeAt = draw.between(4, 20);
    plan.mostWaits.push_back({plan.add(1, greyPictureOfShare(plan.budget * 7 / 10), largeAt), 30});
    constexpr std::size_t kStreamTicks = 800;
    for (std::size_t tick = 0; tick < kStreamTicks; tick += 2) {
        plan.add(0, mixPictures()[kMedium], tick);
    }
    return plan;
}

// Whose pictures' sizes come after their first pieces, a tick later.
enum class LateSizes { none, photos, photosAndAvatars };

// Twelve photos from one honest server, each of which takes 30 % of the budget (so that the six
// it sends at once need more room than the budget holds), and an avatar from another host asked
// every two seconds while they load: each avatar loads within 4 s of its ask, or within the time
// that server takes to send one photo when that is longer. An avatar whose own size comes late
// waits for room twice, for its first piece and for its pixels: one such wait more.
MixPlan avatarsBesideLargePhotosFromOneHonestServerSceneOf(std::uint32_t seed, LateSizes lateSizes) {
    MixDraws draw(seed);
    MixPlan plan = planWithDrawnBudget(seed, draw);
    plan.mostDownloads = 24;
    plan.hosts.push_back(drawnHonestHost(draw.chance(50) ? MixServer::fast : MixServer::slow, draw));
    plan.hosts.push_back(drawnHonestHost(MixServer::fast, draw));
    const double late = lateSizes != LateSizes::none ? kTick : 0;
    plan.hosts[0].sizeLate = lateSizes != LateSizes::none;
    plan.hosts[1].sizeLate = lateSizes == LateSizes::photosAndAvatars;
    const auto photo = greyPictureOfShare(plan.budget * 3 / 10);
    for (int n = 0; n < 12; ++n) {
        plan.add(0, photo, 0);
    }
    // The avatar's first piece waits beside what the photos under way wait for, until one of them
    // is in or gives its room up at the end of its turn: at most 4 s, or as long as their server
    // takes to send one photo when that is longer.
    const double sendingOne =
        std::ceil(static_cast<double>(photo->bytes.size()) / plan.hosts[0].piece) * kTick + late;
    double most = std::max(kMostAvatarWait + late, sendingOne);
    if (plan.hosts[1].sizeLate) {
        most += kMostAvatarWait + kTick;
    }
    const std::size_t first = draw.between(1, 8);
    for (std::size_t tick = first; tick < first + 200; tick += 8) {
        plan.mostWaits.push_back({plan.add(1, mixPictures()[kAvatar], tick), most});
    }
    return plan;
}

MixPlan avatarsBesideLargePhotosFromOneHonestServerScene(std::uint32_t seed) {
    return avatarsBesideLargePhotosFromOneHonestServerSceneOf(seed, LateSizes::none);
}

MixPlan avatarsBesideLargePhotosWithLateSizesScene(std::uint32_t seed) {
    return avatarsBesideLargePhotosFromOneHonestServerSceneOf(seed, LateSizes::photos);
}

MixPlan lateSizedAvatarsBesideLargePhotosWithLateSizesScene(std::uint32_t seed) {
    return avatarsBesideLargePhotosFromOneHonestServerSceneOf(seed, LateSizes::photosAndAvatars);
}

// Twenty-four pictures from four servers that never send a byte, each request of which goes
// through five redirects, two to four seconds apart, each next hop waiting up to half a second to
// be sent, and an avatar from another host asked a second later: its downloads' hops share one
// stall clock, which stands still only while a hop waits to be sent, so the avatar loads once
// one of them has taken nothing for the stall time of that clock, and the look that sees it.
MixPlan avatarBesideDownloadsThatTakeNoByteThroughRedirectsScene(std::uint32_t seed) {
    MixDraws draw(seed);
    MixPlan plan;
    plan.seed = seed;
    plan.budget = 16u << 20;
    plan.mostDownloads = 24;
    const std::size_t sendDelay = draw.between(0, 2);
    constexpr std::size_t kSilent = 4;
    constexpr std::size_t kRedirects = 5;
    for (std::size_t h = 0; h < kSilent; ++h) {
        MixHost host;
        host.server = MixServer::silent;
        host.announcesLength = draw.chance(50);
        host.sendDelay = sendDelay;
        host.redirects = kRedirects;
        host.redirectTicks = draw.between(8, 16);
        plan.hosts.push_back(host);
    }
    plan.hosts.push_back(drawnHonestHost(MixServer::fast, draw));
    for (std::size_t n = 0; n < HttpClient::kMostTransfersToAHost; ++n) {
        for (std::size_t h = 0; h < kSilent; ++h) {
            plan.add(h, mixPictures()[kMedium], 0);
        }
    }
    // The stall time, the hops' waits to be sent within it, the look, and the ticks the avatar
    // takes to be sent and to arrive.
    const double most = ImagePipeline::kStalled + static_cast<double>((kRedirects + 1) * sendDelay) * kTick +
                        ImagePipeline::kWatchEvery + 2 * kTick;
    plan.mostWaits.push_back({plan.add(kSilent, mixPictures()[kAvatar], 4), most});
    plan.giveRedirectsTime();
    return plan;
}

// Six to sixty pictures from servers that send a small picture's start and then 20 KB every 4 s
// (keepingPace), six from each, which take the places until their transfers time out, and an
// avatar from another host asked a second later: it waits one round of that timeout for every 24
// pictures ahead of it, and then loads within a second.
MixPlan avatarBehindPicturesThatKeepPaceScene(std::uint32_t seed) {
    MixDraws draw(seed);
    MixPlan plan;
    plan.seed = seed;
    // Room for every picture that keeps pace: they wait only for places.
    plan.budget = 16u << 20;
    plan.mostDownloads = 24;
    const std::size_t ahead = draw.between(6, 60);
    const std::size_t hosts =
        (ahead + HttpClient::kMostTransfersToAHost - 1) / HttpClient::kMostTransfersToAHost;
    for (std::size_t h = 0; h < hosts; ++h) {
        MixHost host;
        host.server = MixServer::keepingPace;
        host.announcesLength = false;
        plan.hosts.push_back(host);
    }
    plan.hosts.push_back(drawnHonestHost(MixServer::fast, draw));
    const auto start = pictureStartOfPixels(16u << 10);
    for (std::size_t n = 0; n < ahead; ++n) {
        plan.add(n % hosts, start, 0);
    }
    // Asked a second after them, it waits the rounds less that second, within a second.
    const double rounds = static_cast<double>(ahead / plan.mostDownloads);
    const double waits = rounds * kTransferTimeout - 1;
    plan.mostWaits.push_back(
        {plan.add(hosts, mixPictures()[kAvatar], 4), std::max(waits, 0.0) + 1, waits - 1});
    plan.mostTime = (rounds + 2) * (kTransferTimeout + 1);
    return plan;
}

// Thirty to sixty ordinary pictures of about 55 KB from four honest servers, asked at once, over a
// network of 380 to 500 kbit/s whose link their fetches share unevenly, in bursts, losses and
// waits for a retransmission (shareTheNetwork). Every honest picture loads: the network holds
// them back, not their servers. Now and then a fifth server, asked first, never sends a byte, or
// sends one now and then: its six downloads take far less than the others, and each gives its
// place up once it took that for the stall time, at the look that sees it, after the look that
// opened the link's window to it.
MixPlan slowNetworkScene(std::uint32_t seed) {
    MixDraws draw(seed);
    MixPlan plan;
    plan.seed = seed;
    plan.budget = 16u << 20;
    plan.mostDownloads = 24;
    plan.networkPerSecond = draw.between(380, 500) * 1000 / 8;
    static const auto ordinary = mixPicture("55 KB", test::uncompressedGreyPng(234, 234), 234 * 234 * 4);
    constexpr std::size_t kHonest = 4;
    for (std::size_t h = 0; h < kHonest; ++h) {
        plan.hosts.push_back(drawnHonestHost(MixServer::fast, draw));
    }
    if (draw.chance(50)) {
        MixHost hostile;
        hostile.server = draw.chance(50) ? MixServer::silent : MixServer::trickling;
        hostile.announcesLength = draw.chance(50);
        plan.hosts.push_back(hostile);
        for (std::size_t n = 0; n < HttpClient::kMostTransfersToAHost; ++n) {
            const double most = ImagePipeline::kStalled + 2 * ImagePipeline::kWatchEvery + kTick;
            plan.mostWaits.push_back({plan.add(kHonest, ordinary, 0), most, 0, true});
        }
    }
    const std::size_t pictures = draw.between(30, 60);
    for (std::size_t n = 0; n < pictures; ++n) {
        plan.add(n % kHonest, ordinary, 0);
    }
    return plan;
}

// Two to twenty-four servers, each sending the start of a picture 64 pixels wide and as high as
// makes its bytes and pixels take a sixth of the budget less 4 KiB (so that six fill the budget,
// wave after wave), with or without a length, and then 100 bytes a second; ten pictures from
// each asked at once, server after server or in turn, and an avatar from another host asked a
// second or two later, behind those of them that wait for a place: it loads within 10 s of its
// ask (the stall time, the turn and two looks), and a round of the stall time and a look (6 s)
// more for every 24 of them in line ahead of it.
MixPlan avatarAfterPicturesWhoseSizesFillTheBudgetScene(std::uint32_t seed) {
    MixDraws draw(seed);
    MixPlan plan = planWithDrawnBudget(seed, draw);
    plan.mostDownloads = 24;
    constexpr int kWidth = 64;
    const int height = test::pngStartHeightFilling(plan.budget / 6 - (4u << 10), kWidth);
    const auto announced =
        mixPicture("the start of 64 × " + std::to_string(height), test::pngStart(kWidth, height),
                   static_cast<std::size_t>(kWidth * height) * 4);
    const std::size_t filling = draw.between(2, 24);
    const bool announcesLength = draw.chance(50);
    for (std::size_t h = 0; h < filling; ++h) {
        MixHost host;
        host.server = MixServer::fillingThenTrickling;
        host.announcesLength = announcesLength;
        host.trickle = 25;
        host.trickleTicks = 1;
        plan.hosts.push_back(host);
    }
    plan.hosts.push_back(drawnHonestHost(MixServer::fast, draw));
    constexpr std::size_t kEach = 10;
    const bool inTurn = draw.chance(50);
    for (std::size_t n = 0; n < kEach * filling; ++n) {
        plan.add(inTurn ? n % filling : n / kEach, announced, 0);
    }
    const std::size_t inLine =
        kEach * filling > plan.mostDownloads ? kEach * filling - plan.mostDownloads : 0;
    const double rounds = std::ceil(static_cast<double>(inLine) / static_cast<double>(plan.mostDownloads));
    const double most = ImagePipeline::kStalled + ImagePipeline::kTurn + 2 * ImagePipeline::kWatchEvery +
                        rounds * (ImagePipeline::kStalled + ImagePipeline::kWatchEvery);
    plan.mostWaits.push_back({plan.add(filling, mixPictures()[kAvatar], 4 + draw.between(0, 4)), most});
    plan.giveFillingServersTime();
    return plan;
}

// One mix: its plan played until every load has ended or was released, while the invariants are
// checked; what failed is collected in `problems`.
class ImageMix {
public:
    ImageMix(MixPlan plan, VirtualClock& clock)
        : m_seed(plan.seed),
          m_clock(clock),
          m_budget(plan.budget),
          m_mostDownloads(plan.mostDownloads),
          m_hosts(std::move(plan.hosts)),
          m_loads(std::move(plan.loads)),
          m_mostWaits(std::move(plan.mostWaits)),
          m_mostTime(plan.mostTime),
          m_networkPerSecond(plan.networkPerSecond) {}

    std::string description() const {
        std::ostringstream text;
        text << "seed " << m_seed << ": budget " << (m_budget >> 10) << " KB, " << m_mostDownloads
             << " downloads at once;";
        for (std::size_t h = 0; h < m_hosts.size(); ++h) {
            const auto& host = m_hosts[h];
            text << " h" << h << " " << mixServerName(host.server)
                 << (host.announcesLength ? " with a length" : " without a length");
            if (host.fill > 0) {
                text << " filling " << (host.fill >> 10) << " KB";
            }
            if (host.sendDelay > 0) {
                text << " sent " << host.sendDelay << " ticks late";
            }
            if (host.sizeLate) {
                text << " sizes late";
            }
            if (host.redirects > 0) {
                text << " " << host.redirects << " redirects every " << host.redirectTicks << " ticks";
            }
            text << ";";
        }
        constexpr std::size_t kLoadsShown = 40;
        for (std::size_t i = 0; i < std::min(m_loads.size(), kLoadsShown); ++i) {
            const auto& load = m_loads[i];
            text << " " << i << ":h" << load.host << " " << load.picture->name << "@" << load.askTick;
            if (load.releaseTick) {
                text << " released@" << *load.releaseTick;
            }
        }
        if (m_loads.size() > kLoadsShown) {
            text << " and " << m_loads.size() - kLoadsShown << " loads more";
        }
        return text.str();
    }

    // Plays the mix; returns what went wrong, empty when nothing did.
    std::vector<std::string> play() {
        m_fetcher->setSendsAtOnce(false);
        // Over a network, the fetches share its link.
        m_fetcher->setSharesALink(m_networkPerSecond > 0);
        ImagePipeline::Configuration configuration;
        configuration.fetcher = m_fetcher;
        // Pictures of up to 1024 × 1024 pixels, each downloaded with a bound of 5 MB.
        configuration.decodeLimits.maxPixels = 1u << 20;
        configuration.byteBudget = m_budget;
        configuration.mostDownloads = m_mostDownloads;
        m_pipeline = std::make_shared<ImagePipeline>(configuration);

        const auto lastTick = static_cast<std::size_t>(m_mostTime / kTick);
        std::size_t tick = 0;
        for (; tick <= lastTick && !settled(tick); ++tick) {
            askAndRelease(tick);
            serve(tick);
            m_clock.advance(kTick);
            checkCount("after the tick's turns");
        }
        if (!settled(tick)) {
            std::ostringstream text;
            text << "did not settle in " << m_mostTime << " s:";
            for (std::size_t i = 0; i < m_loads.size(); ++i) {
                if (!m_loads[i].released && m_loads[i].result.empty()) {
                    text << " " << i;
                }
            }
            text << " still under way; " << m_pipeline->downloadsUnderWay() << " downloads, "
                 << m_pipeline->loadsQueued() << " in line, " << m_pipeline->loadsWaiting() << " held";
            m_problems.push_back(text.str());
        }
        checkOutcomes();
        // What the released views' loads were kept for ends.
        m_clock.advance(ImagePipeline::kKeptWithoutViews + ImagePipeline::kWatchEvery);
        if (m_pipeline->downloadsUnderWay() != 0 || m_pipeline->loadsQueued() != 0 ||
            m_pipeline->bytesHeld() != 0 || m_pipeline->loadsWaiting() != 0) {
            std::ostringstream text;
            text << "at the end: " << m_pipeline->downloadsUnderWay() << " downloads under way, "
                 << m_pipeline->loadsQueued() << " in line, " << m_pipeline->bytesHeld() << " bytes held, "
                 << m_pipeline->loadsWaiting() << " held for room";
            m_problems.push_back(text.str());
        }
        m_pipeline.reset();
        return m_problems;
    }

private:
    bool honest(const MixLoad& load) const {
        const MixServer server = m_hosts[load.host].server;
        return server == MixServer::fast || server == MixServer::slow;
    }
    bool fitsAlone(const MixLoad& load) const {
        return load.picture->bytes.size() + load.picture->pixelBytes <= m_budget;
    }

    void askAndRelease(std::size_t tick) {
        for (std::size_t i = 0; i < m_loads.size(); ++i) {
            auto& load = m_loads[i];
            if (load.askTick == tick) {
                load.view = UIView::make<MixImageView>();
                load.askedAt = m_clock.now();
                m_pipeline->load(load.url, ImageLoadingOptions{}, load.view, nullptr,
                                 [this, i](Result<ImageResponse> r) {
                                     m_loads[i].result = r ? "ok" : r.error().localizedDescription;
                                     m_loads[i].endedAt = m_clock.now();
                                     checkCount("at a completion");
                                 });
            }
            if (load.releaseTick == tick && load.view) {
                load.view.reset();
                load.released = true;
            }
        }
    }

    // The network's bytes of this tick, shared among the honest fetches sending their pictures
    // (those not ended and not held, and those the fetcher began since the last tick) as
    // connections that share one bottleneck share it: by their windows, not evenly. A connection
    // starts with a window of kFirstWindow bytes, which grows at each tick (doubling up to
    // kSlowStartEnd, then by two packets); while their windows together overflow the link's queue
    // (twice what it carries in a tick), each loses a packet with a chance (seeded) that grows
    // with its part of the queue, and halves its window, or, one loss in five, waits for its
    // retransmission timeout (one to three seconds) with nothing and starts again from one packet.
    // So a connection that took its first window may then wait behind the others for seconds.
    static constexpr double kSegment = 1460;
    static constexpr double kFirstWindow = 10 * kSegment;
    static constexpr double kSlowStartEnd = 16u << 10;
    static constexpr double kMostWindow = 32u << 10;
    void shareTheNetwork(std::size_t tick) {
        m_networkShare.assign(m_fetcher->count(), std::numeric_limits<std::size_t>::max());
        if (m_networkPerSecond == 0) {
            return;
        }
        std::vector<std::size_t> sending;
        for (std::size_t f = 0; f < m_fetcher->count(); ++f) {
            if (f >= m_fetches.size()) {
                const std::string& url = m_fetcher->request(f).url;
                if (std::any_of(m_loads.begin(), m_loads.end(),
                                [&](const MixLoad& l) { return l.url == url && honest(l); })) {
                    sending.push_back(f);
                }
                continue;
            }
            const auto& fetch = m_fetches[f];
            const MixLoad& load = m_loads[fetch.load];
            if (!fetch.ended && !m_fetcher->isCancelled(f) && honest(load) && !fetch.heldPiece &&
                fetch.offset < load.picture->bytes.size()) {
                sending.push_back(f);
            }
        }
        const double perTick = static_cast<double>(m_networkPerSecond) * kTick;
        double windows = 0;
        for (const std::size_t f : sending) {
            const LinkConnection& connection = m_connections[f];
            windows += connection.waitsUntil > tick ? 0 : connection.window;
        }
        const bool overflows = windows > 2 * perTick;
        for (const std::size_t f : sending) {
            LinkConnection& connection = m_connections[f];
            if (connection.waitsUntil > tick) {
                m_networkShare[f] = 0;
                continue;
            }
            const double share =
                windows <= perTick ? connection.window : perTick * connection.window / windows;
            m_networkShare[f] = std::max<std::size_t>(static_cast<std::size_t>(share), 1);
            const double partOfQueue = connection.window * static_cast<double>(sending.size()) / windows;
            if (overflows && m_linkDraws.chance(static_cast<int>(std::min(90.0, 15 * partOfQueue)))) {
                if (m_linkDraws.chance(20)) {
                    connection.waitsUntil = tick + m_linkDraws.between(4, 12);
                    connection.window = kSegment;
                } else {
                    connection.window = std::max(kSegment, connection.window / 2);
                }
            } else {
                connection.window = std::min(kMostWindow, connection.window < kSlowStartEnd
                                                              ? 2 * connection.window
                                                              : connection.window + 2 * kSegment);
            }
        }
    }

    // What fetch `f` may take in this tick: a fetch begun while the tick's fetches were served
    // takes nothing of a network until the next.
    std::size_t networkShareOf(std::size_t f) const {
        if (f < m_networkShare.size()) {
            return m_networkShare[f];
        }
        return m_networkPerSecond == 0 ? std::numeric_limits<std::size_t>::max() : 0;
    }

    // Each fetch under way gets what its server sends in one tick.
    void serve(std::size_t tick) {
        shareTheNetwork(tick);
        for (std::size_t f = 0; f < m_fetcher->count(); ++f) {
            if (f == m_fetches.size()) {
                const std::string& url = m_fetcher->request(f).url;
                const auto load = std::find_if(m_loads.begin(), m_loads.end(),
                                               [&](const MixLoad& l) { return l.url == url; });
                if (load == m_loads.end()) {
                    m_problems.push_back("a fetch of an address no load asked for: " + url);
                    m_fetches.push_back({0, tick, 0, 0, 0, std::nullopt, 0, 0, true});
                    continue;
                }
                m_fetches.push_back({static_cast<std::size_t>(load - m_loads.begin()), tick});
            }
            auto& fetch = m_fetches[f];
            if (fetch.ended) {
                continue;
            }
            if (m_fetcher->isCancelled(f)) {
                fetch.ended = true;
                continue;
            }
            const MixLoad& load = m_loads[fetch.load];
            const MixHost& host = m_hosts[load.host];
            if (!m_fetcher->isSent(f)) {
                if (tick - fetch.hopTick < host.sendDelay) {
                    continue;
                }
                m_fetcher->send(f);
                fetch.sentTick = tick;
                settle("after a request was sent");
            }
            if (fetch.hops < host.redirects) {
                if (tick - fetch.sentTick >= host.redirectTicks) {
                    m_fetcher->redirect(f);
                    ++fetch.hops;
                    fetch.hopTick = tick;
                    settle("after a redirect was followed");
                }
                continue;
            }
            if (fetch.heldPiece) {
                if (m_fetcher->resumes(f) == fetch.resumesSeen) {
                    continue;  // held: nothing more until it is resumed
                }
                const std::string piece = *fetch.heldPiece;
                fetch.heldPiece.reset();
                offer(f, piece);
                if (fetch.heldPiece) {
                    continue;
                }
            }
            ++fetch.activeTicks;
            step(f, tick);
        }
    }

    // The server's next step for fetch `f`.
    void step(std::size_t f, std::size_t tick) {
        auto& fetch = m_fetches[f];
        const MixLoad& load = m_loads[fetch.load];
        const MixHost& host = m_hosts[load.host];
        const std::string& bytes = load.picture->bytes;
        switch (host.server) {
            case MixServer::fast:
            case MixServer::slow:
                if (fetch.offset < bytes.size()) {
                    offer(f, std::string_view(bytes).substr(fetch.offset,
                                                            std::min(host.piece, networkShareOf(f))));
                }
                if (fetch.offset >= bytes.size() && !fetch.heldPiece) {
                    fetch.ended = true;
                    m_fetcher->succeed(f, bytes);
                    settle("after a picture arrived whole");
                }
                return;
            case MixServer::silent:
                break;
            case MixServer::trickling:
                if (tick % 8 == 0 && fetch.offset < bytes.size()) {
                    offer(f, std::string_view(bytes).substr(fetch.offset, 1));
                }
                break;
            case MixServer::flooding: {
                const std::string start = load.hugeStart ? hugePictureStart() : bytes.substr(0, 64);
                const std::size_t flood = m_budget + (256u << 10);
                if (fetch.offset < start.size()) {
                    offer(f, std::string_view(start).substr(fetch.offset));
                } else if (fetch.offset < flood) {
                    offer(f, std::string(std::min(kMostPiece, flood - fetch.offset), '\x5a'));
                } else if (!fetch.heldPiece) {
                    // Sent it all: the transfer ends with what it took.
                    fetch.ended = true;
                    m_fetcher->succeed(f, start + std::string(fetch.offset - start.size(), '\x5a'));
                    settle("after a flood ended");
                }
                return;
            }
            case MixServer::keepingPace:
                if (fetch.offset < bytes.size()) {
                    offer(f, std::string_view(bytes).substr(fetch.offset));
                } else if (tick % kTrickleTicks == 0) {
                    offer(f, std::string(kTrickle, '\x5a'));
                }
                break;
            case MixServer::fillingThenTrickling:
                if (fetch.offset < bytes.size()) {
                    offer(f, std::string_view(bytes).substr(fetch.offset));
                } else if (fetch.offset < host.fill) {
                    offer(f, std::string(std::min(kMostPiece, host.fill - fetch.offset), '\x5a'));
                } else if (!host.holdsAfterFill && tick % host.trickleTicks == 0) {
                    offer(f, std::string(host.trickle, '\x5a'));
                }
                break;
        }
        if (static_cast<double>(fetch.activeTicks) * kTick >= kTransferTimeout) {
            fetch.ended = true;
            m_fetcher->fail(f, Error{"test", 28, "The request timed out."});
            settle("after a transfer timed out");
        }
    }

    // Offers `piece` to fetch `f`, as a transport does; a piece not taken is held until resumed.
    // An answer whose size comes late offers its first bytes alone.
    void offer(std::size_t f, std::string_view piece) {
        auto& fetch = m_fetches[f];
        const MixLoad& load = m_loads[fetch.load];
        std::optional<std::uint64_t> length;
        const MixHost& host = m_hosts[load.host];
        if (host.sizeLate && fetch.offset == 0) {
            piece = piece.substr(0, kLateSizeAfter);
        }
        if (host.announcesLength) {
            // A filling server announces what it sends until its transfer times out.
            length = host.server == MixServer::flooding ? 10u << 10
                     : host.server == MixServer::fillingThenTrickling
                         ? host.fill + static_cast<std::size_t>(kTransferTimeout / kTick) /
                                           host.trickleTicks * host.trickle
                         : load.picture->bytes.size();
        }
        const int resumesBefore = m_fetcher->resumes(f);
        if (m_fetcher->arrive(f, piece, length)) {
            fetch.offset += piece.size();
        } else {
            fetch.heldPiece = std::string(piece);
            fetch.resumesSeen = resumesBefore;
        }
        checkCount("after a piece was offered");
    }

    // Runs the turns due now, checking the count after them.
    void settle(const char* when) {
        m_clock.runUntilIdle();
        checkCount(when);
    }

    // What the fetches hold, by the fetcher's own tally, and what the pipeline counts, each
    // within the budget.
    void checkCount(const char* when) {
        const std::uint64_t held = m_fetcher->bytesHeld();
        const std::size_t counted = m_pipeline->bytesHeld();
        if ((held > m_budget + kMostPiece || counted > m_budget + kMostPiece) && m_problems.size() < 20) {
            std::ostringstream text;
            text << "at " << m_clock.now() << " s " << when << ": the fetches hold " << held
                 << " bytes and the pipeline counts " << counted << ", the budget " << m_budget;
            m_problems.push_back(text.str());
        }
    }

    bool settled(std::size_t tick) const {
        for (const auto& load : m_loads) {
            if (tick <= load.askTick || (!load.released && load.result.empty())) {
                return false;
            }
        }
        return std::all_of(m_fetches.begin(), m_fetches.end(), [](const MixFetch& f) { return f.ended; }) &&
               m_fetches.size() == m_fetcher->count();
    }

    void checkOutcomes() {
        for (std::size_t i = 0; i < m_loads.size(); ++i) {
            const auto& load = m_loads[i];
            const std::string what = described(i);
            const bool mayFail = !honest(load) || !fitsAlone(load);
            if (load.result == "ok" && !fitsAlone(load)) {
                m_problems.push_back("picture " + what + " loaded though it needs more than the budget");
            } else if (!load.result.empty() && load.result != "ok" && !mayFail) {
                m_problems.push_back("picture " + what + " failed: " + load.result);
            } else if (load.result.empty() && !load.released) {
                m_problems.push_back("picture " + what + " never ended");
            }
        }
        checkWaits();
        checkBytesFetched();
    }

    std::string described(std::size_t i) const {
        const auto& load = m_loads[i];
        return std::to_string(i) + " (h" + std::to_string(load.host) + ", " +
               mixServerName(m_hosts[load.host].server) + ", " + load.picture->name + ")";
    }

    // The loads the plan bounds loaded within their time.
    void checkWaits() {
        for (const auto& most : m_mostWaits) {
            const auto& load = m_loads[most.load];
            const double waited = load.endedAt - load.askedAt;
            const bool endedAsPlanned =
                most.fails ? !load.result.empty() && load.result != "ok" : load.result == "ok";
            if (endedAsPlanned && waited <= most.seconds && waited >= most.leastSeconds) {
                continue;
            }
            std::ostringstream text;
            text << "picture " << described(most.load) << ", asked at " << load.askedAt << " s, ";
            if (load.result.empty()) {
                text << "never ended";
            } else {
                text << "ended after " << load.endedAt - load.askedAt << " s (" << load.result << ")";
            }
            text << ", where it should " << (most.fails ? "fail" : "load") << " within " << most.seconds
                 << " s";
            if (most.leastSeconds > 0) {
                text << " and no sooner than " << most.leastSeconds << " s";
            }
            m_problems.push_back(text.str());
        }
    }

    // What each honest picture's fetches took in all: at most twice its bytes when its length is
    // announced, three times when it is not, and a piece more for each fetch.
    void checkBytesFetched() {
        std::vector<std::uint64_t> taken(m_loads.size());
        std::vector<std::size_t> fetches(m_loads.size());
        for (std::size_t f = 0; f < m_fetches.size(); ++f) {
            taken[m_fetches[f].load] += m_fetcher->taken(f);
            ++fetches[m_fetches[f].load];
        }
        for (std::size_t i = 0; i < m_loads.size(); ++i) {
            const std::size_t size = m_loads[i].picture->bytes.size();
            const std::size_t times = m_hosts[m_loads[i].host].announcesLength ? 2 : 3;
            if (honest(m_loads[i]) && taken[i] > times * size + fetches[i] * kMostPiece) {
                std::ostringstream text;
                text << "picture " << described(i) << " of " << size << " bytes took " << taken[i]
                     << " bytes in " << fetches[i] << " fetches";
                m_problems.push_back(text.str());
            }
        }
    }

    const std::uint32_t m_seed;
    VirtualClock& m_clock;
    const std::size_t m_budget;
    const std::size_t m_mostDownloads;
    std::vector<MixHost> m_hosts;
    std::vector<MixLoad> m_loads;
    const std::vector<MixPlan::MostWait> m_mostWaits;
    const double m_mostTime;
    const std::size_t m_networkPerSecond;
    // What the network lets each fetch take in this tick, and the connections of those it
    // carries, with the draws of their losses.
    struct LinkConnection {
        double window = kFirstWindow;
        std::size_t waitsUntil = 0;
    };
    std::vector<std::size_t> m_networkShare;
    std::map<std::size_t, LinkConnection> m_connections;
    MixDraws m_linkDraws{m_seed};
    std::vector<MixFetch> m_fetches;
    std::shared_ptr<FakeImageFetcher> m_fetcher = std::make_shared<FakeImageFetcher>();
    std::shared_ptr<ImagePipeline> m_pipeline;
    std::vector<std::string> m_problems;
};

class ImageMixTest : public test::VirtualClockTest {
protected:
    // Plays the plans of seeds 1 to `count`, and fails with the first ten that went wrong.
    void playAll(MixPlan (*plan)(std::uint32_t seed), std::uint32_t count) {
        auto sink = std::make_shared<CaptureLogSink>();
        Logger::shared().setSinks({sink});
        int failedMixes = 0;
        for (std::uint32_t seed = 1; seed <= count; ++seed) {
            ImageMix mix(plan(seed), clock);
            const auto problems = mix.play();
            sink->clear();
            if (problems.empty()) {
                continue;
            }
            ++failedMixes;
            if (failedMixes <= 10) {
                std::ostringstream text;
                text << mix.description() << "\n";
                for (const auto& problem : problems) {
                    text << "  " << problem << "\n";
                }
                ADD_FAILURE() << text.str();
            }
        }
        EXPECT_EQ(failedMixes, 0) << "of " << count << " mixes";
    }
};

// Many seeded mixes of servers: fast and slow honest pictures with and without a length, some of
// whose requests wait in the client a few ticks before they are sent; silent servers, servers
// that send a byte now and then, servers that send far more than they announce or than the
// budget holds; pictures whose pixels alone need more than the budget; views released mid-way;
// two to four hosts. In every mix the bytes the fetches hold, by the fetcher's own tally, never
// pass the budget (by more than a piece in flight), nor do those the pipeline counts; every
// honest picture that fits the budget alone loads, a picture fails only when its own server
// failed it or it alone needs more than the budget, every load ends, each honest picture's
// fetches take in all at most twice its bytes when its length is announced (three times when it
// is not) and a piece more for each fetch, and at the end every place and every share is handed
// back.
TEST_F(ImageMixTest, everyMixOfServersKeepsTheBudgetAndLoadsEveryHonestPictureThatFits) {
    playAll([](std::uint32_t seed) { return drawnMix(seed, MixKinds::classic); }, 200);
}

// The same, with servers that announce large pictures, fill the budget as fast as they are read
// and then trickle, and streams of small pictures, one every half second, beside a large one.
TEST_F(ImageMixTest, everyMixWithServersThatFillTheBudgetAndTrickleAndStreamsOfPicturesServesEveryLoad) {
    playAll([](std::uint32_t seed) { return drawnMix(seed, MixKinds::withFillingAndStreams); }, 200);
}

// The same, with servers that send their pictures' sizes after their first pieces (as a
// camera's photo carries its camera data before its size), and requests that go through up to
// five redirects, whose next hops may wait to be sent.
TEST_F(ImageMixTest, everyMixWithLateSizesAndRedirectsKeepsTheBudgetAndServesEveryLoad) {
    playAll([](std::uint32_t seed) { return drawnMix(seed, MixKinds::withLateSizesAndRedirects); }, 200);
}

// Honest pictures from another host beside thirty downloads that fill the budget and trickle
// (fillingThenTricklingSceneOf), in seeded scenes: beside servers that announce large pictures,
// fill the budget and trickle, a picture from another server waits at most 10 s, whether the
// pictures' sizes come in their first pieces or after them.
TEST_F(ImageMixTest, besideServersThatAnnounceLargePicturesFillTheBudgetAndTrickleAPictureWaitsAtMost10s) {
    playAll(fillingThenTricklingScene, 12);
    playAll(fillingThenTricklingWithLateSizesScene, 12);
}

// An avatar from another host beside thirty downloads whose announced pictures fill the budget
// exactly, four at a time, and that then hold or trickle (exactlyFillingScene), in seeded scenes:
// it waits at most 10 s, as beside any that fill the budget and trickle.
TEST_F(ImageMixTest, besideServersWhosePicturesFillTheBudgetExactlyAnAvatarWaitsAtMost10s) {
    playAll(exactlyFillingScene, 24);
}

// Avatars from another host asked while twelve large photos from one honest server load
// (avatarsBesideLargePhotosFromOneHonestServerSceneOf), in seeded scenes: beside large photos
// from one honest server, an avatar from another server waits at most 4 s, or as long as that
// server takes to send one photo when that is longer, whether the pictures' sizes come in their
// first pieces or a tick later; an avatar whose own size comes late, one such wait more.
TEST_F(ImageMixTest, besideLargePhotosFromOneHonestServerAnAvatarFromAnotherServerWaitsAtMost4s) {
    playAll(avatarsBesideLargePhotosFromOneHonestServerScene, 100);
    playAll(avatarsBesideLargePhotosWithLateSizesScene, 100);
    playAll(lateSizedAvatarsBesideLargePhotosWithLateSizesScene, 100);
}

// An avatar asked beside twenty-four downloads that take no byte through five redirects
// (avatarBesideDownloadsThatTakeNoByteThroughRedirectsScene), in seeded scenes: it loads once one
// of them has taken nothing for one stall time of the clock their hops share.
TEST_F(ImageMixTest, besideDownloadsThatTakeNoByteThroughRedirectsAnAvatarWaitsOneStallTime) {
    playAll(avatarBesideDownloadsThatTakeNoByteThroughRedirectsScene, 12);
}

// An avatar asked behind pictures whose servers keep pace (avatarBehindPicturesThatKeepPaceScene),
// in seeded scenes: it waits one round of their 60 s timeout for every 24 of them ahead of it.
TEST_F(ImageMixTest, anAvatarBehindPicturesThatKeepPaceWaitsOneRoundOfTheirTimeoutForEvery24AheadOfIt) {
    playAll(avatarBehindPicturesThatKeepPaceScene, 12);
}

// Pictures from four servers over a slow network their fetches share (slowNetworkScene), in
// seeded scenes: every honest picture loads, and the downloads of a server that sends nothing, or
// a byte now and then, give their places up within the stall time and a look.
TEST_F(ImageMixTest, overASlowNetworkSharedByTheDownloadsEveryHonestPictureLoads) {
    playAll(slowNetworkScene, 24);
}

// A large picture asked as a stream of small ones begins (largeBesideAStreamScene), in seeded
// scenes: it loads within 30 s of its ask, while the stream goes on.
TEST_F(ImageMixTest, aLargePictureLoadsWithinHalfAMinuteWhileAStreamOfSmallPicturesGoesOn) {
    playAll(largeBesideAStreamScene, 12);
}

// An avatar from another host asked after ten pictures from each of two to twenty-four servers
// whose sizes fill the budget and that then trickle (avatarAfterPicturesWhoseSizesFillTheBudgetScene),
// in seeded scenes: it waits at most 10 s, and 6 s more for every 24 of them in line ahead of it.
TEST_F(ImageMixTest, anAvatarAfterPicturesWhoseSizesFillTheBudgetWaits10sAnd6sForEvery24InLineAheadOfIt) {
    playAll(avatarAfterPicturesWhoseSizesFillTheBudgetScene, 24);
}

}  // namespace
}  // namespace pf
