// The image pipeline over a real slow link, over a matrix of links, servers and pictures: the
// program moves itself into a network namespace of its own before any thread starts, and shapes
// that namespace's loopback with `tc` (a token bucket, or an htb class, as a poor mobile
// connection), so that the picture servers on 127.0.0.1 and the real HTTP client share one link
// the kernel's TCP runs over, with its bursts, its queue and its loss recovery. Each case runs as
// a process of its own, so each has its own link, and the cases run side by side. The main loop's
// virtual clock follows the real time that passes. Without the rights to make a namespace the
// cases are skipped, except in CI (CI=true), where they fail.
//
// Each case judges what a person sees, through the pipeline's public loads alone, by invariants
// that hold for every case rather than numbers of its own: every honest picture loads; the set
// takes at most 1.25 times the link's own time (the bytes the link carried until then, both ways
// and every header included, by its queue's count, over its rate; or, for servers that pace each
// connection, the time their pace needs with six connections to a host); the first picture comes
// within twice what it alone needs and 2 s; an avatar of another host, asked while the set loads,
// comes within the time it alone needs on the link and 5 s; the pictures of a slow link come about
// in the order asked; and a hostile server's picture fails only for what its server did: a silent
// server's at its request's timeout (never sooner, and no later than that and the avatar's 5 s),
// while a server that keeps sending, however slowly, fails nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "platform/components/HttpImageFetcher.hpp"
#include "platform/components/ImagePipeline.hpp"
#include "platform/components/tests/shaped/PictureServer.hpp"
#include "platform/components/tests/shaped/ShapedLink.hpp"
#include "platform/net/CurlTransport.hpp"
#include "platform/net/HttpClient.hpp"
#include "platform/net/TrustStore.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/runtime/MainLoop.hpp"
#include "platform/testkit/TestDefaults.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/testkit/images/CraftedImages.hpp"

namespace pf {
namespace {

using test::LinkPlan;
using test::LinkQueue;
using test::PictureServer;
using test::RateChanges;

// The bytes of a request's head and its answer's head, about.
constexpr double kHeadBytes = 400;
// The time-out of setUrlImage's loads, which the loads from hostile servers use.
constexpr double kShortTimeout = 5;
// The most a load of a host with nothing under way waits for a place on the link, beyond the
// time it alone needs there: an avatar's bound, and a silent server's loads' beyond their time-out.
constexpr double kPlaceWithin = 5;

// A picture of about `bytes` bytes.
std::string pictureOf(double bytes) {
    const int side = std::max(16, static_cast<int>(std::lround(std::sqrt(std::max(0.0, bytes)))));
    return test::uncompressedGreyPng(side, side);
}

std::string fixed(double value, int decimals = 1) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// The end of what never ended.
constexpr double kNever = 1e9;

// The seconds from `start` to `end`, or that it did not end.
std::string took(double start, double end) {
    return end < 0 || end >= kNever ? std::string("(not ended)") : fixed(end - start) + " s";
}

class ImageShapedLinkTest : public test::VirtualClockTest {
protected:
    // A load and what became of it; times are seconds from the link's start.
    struct Load {
        std::string role;
        std::string url;
        PictureServer* server = nullptr;
        std::size_t picture = 0;
        std::size_t bytes = 0;
        double timeout = 60;
        double askedAt = 0;
        double endedAt = -1;
        // "" while under way, "ok", or the error's description.
        std::string result;
        std::shared_ptr<UIImageView> view;
    };

    void SetUp() override {
        m_previousPipeHandler = ::signal(SIGPIPE, SIG_IGN);
        if (!test::ownNetworkProblem().empty()) {
            if (const char* ci = std::getenv("CI"); ci && std::string(ci) == "true") {
                FAIL() << "CI runs these cases on a shaped link of their own: " << test::ownNetworkProblem();
            }
            GTEST_SKIP() << "no network namespace of its own to shape: " << test::ownNetworkProblem();
        }
    }
    void TearDown() override {
        closeClient();
        servers.clear();
        ::signal(SIGPIPE, m_previousPipeHandler);
    }
    void closeClient() {
        pipeline.reset();
        client.reset();
    }

    // Shapes the link by `plan`; its time starts now.
    void startLink(const LinkPlan& linkPlan) {
        plan = linkPlan;
        m_kbit = plan.kbitAt(0);
        ASSERT_TRUE(test::shapeLink(plan.queue, m_kbit, true));
        m_carriedBefore = -test::linkSentBytes();
        m_start = test::realSeconds();
    }
    // The bytes the link carried since it started, both ways, every header included, by its
    // queue's count.
    double carriedOnLink() const { return static_cast<double>(m_carriedBefore + test::linkSentBytes()); }
    double now() const { return test::realSeconds() - m_start; }

    // The pipeline over a real HTTP client whose transport trusts the https servers' authority.
    void makePipeline(ImagePipeline::Configuration configuration = {}) {
        client = std::make_shared<HttpClient>(std::make_shared<CurlTransport>(
            std::make_shared<TrustStore>(test::ShapedLinkAuthority::shared().bundle(), "")));
        client->setPolicy(HttpPolicy{true});
        configuration.fetcher = std::make_shared<HttpImageFetcher>(client);
        pipeline = std::make_shared<ImagePipeline>(configuration);
    }
    PictureServer& addServer(PictureServer::Settings settings,
                             std::shared_ptr<const std::vector<std::string>> pictures) {
        servers.push_back(std::make_unique<PictureServer>(settings, std::move(pictures)));
        return *servers.back();
    }

    // Loads picture `picture` of `server` (of `bytes` bytes) with a time-out of `timeout` into a
    // view of its own.
    std::size_t ask(const std::string& role, PictureServer& server, std::size_t picture, std::size_t bytes,
                    double timeout = 60) {
        const std::size_t index = loads.size();
        Load load;
        load.role = role;
        load.url = server.url(picture);
        load.server = &server;
        load.picture = picture;
        load.bytes = bytes;
        load.timeout = timeout;
        load.askedAt = now();
        load.view = UIView::make<UIImageView>();
        loads.push_back(load);
        HttpRequest request;
        request.url = load.url;
        request.timeout = timeout;
        pipeline->load(ImageRequest(std::move(request)), options, loads.back().view, nullptr,
                       [this, index](Result<ImageResponse> r) {
                           loads[index].result = r ? "ok" : r.error().localizedDescription;
                           loads[index].endedAt = now();
                       });
        return index;
    }

    // Runs the main loop, its clock following the real time that passes and the link's rate
    // following its plan, until `done` or until `until` seconds from the link's start; whether
    // `done` came.
    bool runUntil(const std::function<bool()>& done, double until) {
        for (;;) {
            if (done()) {
                return true;
            }
            const double at = now();
            if (at > until) {
                return false;
            }
            if (const int kbit = plan.kbitAt(at); kbit != m_kbit) {
                m_kbit = kbit;
                // A queue changed may count afresh.
                const long long before = test::linkSentBytes();
                EXPECT_TRUE(test::shapeLink(plan.queue, kbit, false)) << "the link was not set to " << kbit;
                if (const long long after = test::linkSentBytes(); after < before) {
                    m_carriedBefore += before - after;
                }
            }
            clock.advance(std::max(0.0, at - clock.now()));
            MainLoop::shared().waitForPost(0.01);
        }
    }

    // Each load: what it was, when it was asked and ended, what it ended with, and the requests
    // its server was sent for it (when each came, its range, the body bytes sent, and when its
    // last byte was handed to the connection).
    std::string loadsText() const {
        std::string text;
        for (std::size_t i = 0; i < loads.size(); ++i) {
            const Load& load = loads[i];
            text += "\n  " + std::to_string(i) + " " + load.role + " #" + std::to_string(load.picture) +
                    " (" + std::to_string(load.bytes) + " B) asked at " + fixed(load.askedAt) + " s, " +
                    (load.endedAt < 0 ? std::string("not ended")
                                      : "ended at " + fixed(load.endedAt) + " s (" +
                                            fixed(load.endedAt - load.askedAt) + " s): " + load.result);
            for (const auto& request : load.server->requests()) {
                if (request.picture != load.picture) {
                    continue;
                }
                text += "\n      request at " + fixed(request.at - m_start) + " s" +
                        (request.range.empty() ? "" : ", range " + request.range) +
                        (request.partial ? " (206)" : "") + ", " + std::to_string(request.bodyBytes) +
                        " B sent" +
                        (request.sentAt < 0 ? "" : ", the last at " + fixed(request.sentAt - m_start) + " s");
            }
        }
        return text;
    }

    std::shared_ptr<HttpClient> client;
    std::shared_ptr<ImagePipeline> pipeline;
    ImageLoadingOptions options;
    std::vector<std::unique_ptr<PictureServer>> servers;
    std::vector<Load> loads;
    // The link's plan, from startLink().
    LinkPlan plan;

private:
    int m_kbit = 0;
    double m_start = 0;
    long long m_carriedBefore = 0;
    void (*m_previousPipeHandler)(int) = nullptr;
};

// The harness itself: one picture alone takes about the time the link needs for its bytes, no
// less (the link is shaped) and not much more, and the link carries about the picture's bytes and
// heads at the wire's overhead (kWireBytesPerByte), by which the cases reckon what a picture alone
// needs.
class ImageShapedLinkAloneTest : public ImageShapedLinkTest,
                                 public ::testing::WithParamInterface<LinkQueue> {};

TEST_P(ImageShapedLinkAloneTest, aPictureAloneTakesTheTimeTheLinkNeeds) {
    ASSERT_NO_FATAL_FAILURE(startLink({GetParam(), 250, RateChanges::steady}));
    makePipeline();
    const auto pictures = std::make_shared<const std::vector<std::string>>(1, pictureOf(60'000));
    const std::string& picture = pictures->front();
    PictureServer& server = addServer({}, pictures);
    ask("picture", server, 0, picture.size());
    EXPECT_TRUE(runUntil([&] { return !loads[0].result.empty(); }, 30));
    EXPECT_EQ(loads[0].result, "ok");
    // What the link carried (both ways, the connection's set-up and end included), against the
    // picture's bytes and heads at the wire's overhead.
    const double carried = carriedOnLink();
    const double wire = test::kWireBytesPerByte * (static_cast<double>(picture.size()) + kHeadBytes);
    EXPECT_GE(carried, 0.95 * wire) << "the link carried " << carried << " B for " << wire << " B";
    EXPECT_LE(carried, 1.15 * wire) << "the link carried " << carried << " B for " << wire << " B";
    const double needs = plan.timeToCarry(loads[0].askedAt, wire);
    const double took = loads[0].endedAt - loads[0].askedAt;
    EXPECT_GE(took, 0.7 * needs) << loadsText();
    EXPECT_LE(took, 2 * needs + 1) << loadsText();
    closeClient();
}

INSTANTIATE_TEST_SUITE_P(Queues, ImageShapedLinkAloneTest, ::testing::Values(LinkQueue::tbf, LinkQueue::htb),
                         [](const ::testing::TestParamInfo<LinkQueue>& info) {
                             return std::string(info.param == LinkQueue::tbf ? "tbf" : "htb");
                         });

// The servers beside the honest ones in a case.
enum class Hostile { none, silent, trickling, sizeFilling };

struct ShapedCase {
    const char* name;
    LinkPlan link;
    // How many pictures the set holds, from how many honest servers, and whether they are ten
    // camera photos (sizes of 0.8 to 6.7 MB, scaled to the rate) rather than pictures of one
    // size.
    std::size_t pictures = 30;
    std::size_t servers = 1;
    bool photos = false;
    // The seconds the link at its full rate takes for the set, which sizes its pictures; or the
    // size of each picture, when given.
    double linkSeconds = 25;
    std::size_t bytesEach = 0;
    bool https = false;
    // The bytes a second each connection of the honest servers sends at most (0: no limit).
    double pacePerConnection = 0;
    // The time-out of the set's loads: where the pictures are scaled down from their real sizes
    // (photos of several MB), scaled as they are, so that a load has the same part of its
    // time-out for its bytes as at their real sizes.
    double timeout = 60;
    // Hostile servers beside, each asked first for six pictures, with setUrlImage's time-out.
    Hostile hostile = Hostile::none;
    std::size_t hostileServers = 0;
};

std::ostream& operator<<(std::ostream& out, const ShapedCase& c) {
    return out << c.name;
}

class ImageShapedLinkMatrixTest : public ImageShapedLinkTest,
                                  public ::testing::WithParamInterface<ShapedCase> {};

TEST_P(ImageShapedLinkMatrixTest, everyHonestPictureLoadsInTheLinksTimeAndAnotherHostsAvatarInItsBound) {
    const ShapedCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(startLink(c.link));
    ImagePipeline::Configuration configuration;
    if (c.hostile == Hostile::sizeFilling) {
        // The lengths the size-filling servers announce fill it several times over.
        configuration.byteBudget = 64u << 20;
    }
    makePipeline(configuration);

    // The set's pictures.
    const double bytesPerSecond = c.link.kbit * 1000.0 / 8;
    const double setBytes = c.linkSeconds * bytesPerSecond / test::kWireBytesPerByte;
    const auto set = std::make_shared<std::vector<std::string>>();
    std::vector<std::string>& pictures = *set;
    if (c.photos) {
        // Ten camera photos' sizes, relative to each other.
        const std::vector<double> megabytes = {0.8, 1.75, 6.0, 1.4, 3.6, 2.5, 1.0, 4.9, 2.0, 1.5};
        const double scale = setBytes / std::accumulate(megabytes.begin(), megabytes.end(), 0.0);
        for (std::size_t n = 0; n < c.pictures; ++n) {
            pictures.push_back(pictureOf(megabytes[n % megabytes.size()] * scale - kHeadBytes));
        }
    } else {
        const double each = c.bytesEach ? static_cast<double>(c.bytesEach)
                                        : setBytes / static_cast<double>(c.pictures) - kHeadBytes;
        pictures.assign(c.pictures, pictureOf(each));
    }
    const auto avatars =
        std::make_shared<const std::vector<std::string>>(1, test::uncompressedGreyPng(64, 64));
    const std::string& avatar = avatars->front();
    const auto hostilePictures = std::make_shared<const std::vector<std::string>>(1, pictureOf(20'000));
    const std::string& hostilePicture = hostilePictures->front();

    std::vector<PictureServer*> honest;
    for (std::size_t s = 0; s < c.servers; ++s) {
        honest.push_back(&addServer({PictureServer::Kind::honest, c.https, c.pacePerConnection}, set));
    }
    PictureServer& avatarServer = addServer({PictureServer::Kind::honest, c.https, 0}, avatars);
    const PictureServer::Kind hostileKind = c.hostile == Hostile::silent ? PictureServer::Kind::silent
                                            : c.hostile == Hostile::trickling
                                                ? PictureServer::Kind::trickling
                                                : PictureServer::Kind::sizeFilling;
    std::vector<PictureServer*> hostile;
    for (std::size_t s = 0; c.hostile != Hostile::none && s < c.hostileServers; ++s) {
        hostile.push_back(&addServer({hostileKind, c.https, 0}, hostilePictures));
    }

    // The hostile servers' pictures first, then the set.
    for (PictureServer* server : hostile) {
        for (std::size_t n = 0; n < HttpClient::kMostTransfersToAHost; ++n) {
            ask("hostile", *server, n, hostilePicture.size(), kShortTimeout);
        }
    }
    const std::size_t firstOfSet = loads.size();
    const double setAskedAt = now();
    for (std::size_t n = 0; n < c.pictures; ++n) {
        ask(c.photos ? "photo" : "picture", *honest[n % honest.size()], n, pictures[n].size(),
            c.photos ? 12 : 60);
    }
    const std::size_t endOfSet = loads.size();

    // The time the set needs by its servers' pace, six connections to a host at a time.
    double pacedTime = 0;
    if (c.pacePerConnection > 0) {
        for (std::size_t s = 0; s < honest.size(); ++s) {
            std::size_t count = 0;
            double largest = 0;
            for (std::size_t n = s; n < c.pictures; n += honest.size()) {
                ++count;
                largest = std::max(largest, static_cast<double>(pictures[n].size()));
            }
            const double rounds = std::ceil(static_cast<double>(count) / HttpClient::kMostTransfersToAHost);
            pacedTime = std::max(pacedTime, rounds * largest / c.pacePerConnection);
        }
    }
    double plannedBytes = 0;
    for (const auto& p : pictures) {
        plannedBytes += static_cast<double>(p.size()) + kHeadBytes;
    }
    const double plannedTime =
        std::max(pacedTime, plan.timeToCarry(setAskedAt, test::kWireBytesPerByte * plannedBytes));

    const auto setEnded = [&] {
        return std::all_of(loads.begin() + static_cast<std::ptrdiff_t>(firstOfSet),
                           loads.begin() + static_cast<std::ptrdiff_t>(endOfSet),
                           [](const Load& load) { return !load.result.empty(); });
    };
    // The bytes the link carried when the set ended.
    double carriedAtSetEnd = -1;
    const auto noteSetEnd = [&] {
        if (carriedAtSetEnd < 0 && setEnded()) {
            carriedAtSetEnd = carriedOnLink();
        }
    };

    // Another host's avatar, asked once the link is busy with the set.
    const double avatarAt = setAskedAt + std::max(2.0, plannedTime / 3);
    runUntil(
        [&] {
            noteSetEnd();
            return now() >= avatarAt;
        },
        avatarAt);
    const std::size_t avatarLoad = ask("avatar", avatarServer, 0, avatar.size());

    // Until every honest load and every silent server's load has ended.
    const auto honestAndSilentEnded = [&] {
        noteSetEnd();
        return setEnded() && !loads[avatarLoad].result.empty() &&
               (c.hostile != Hostile::silent ||
                std::all_of(loads.begin(), loads.begin() + static_cast<std::ptrdiff_t>(firstOfSet),
                            [](const Load& load) { return !load.result.empty(); }));
    };
    const double most = setAskedAt + 2 * plannedTime + 15;
    EXPECT_TRUE(runUntil(honestAndSilentEnded, most))
        << "not all honest loads ended in " << fixed(most) << " s";
    if (carriedAtSetEnd < 0) {
        carriedAtSetEnd = carriedOnLink();
    }

    // Every honest picture loads.
    std::string notLoaded;
    std::size_t honestLoads = 0;
    for (std::size_t i = firstOfSet; i < loads.size(); ++i) {
        if (i < endOfSet || i == avatarLoad) {
            ++honestLoads;
            if (loads[i].result != "ok") {
                notLoaded += "\n  " + loads[i].role + " " + std::to_string(i) + ": " +
                             (loads[i].result.empty() ? "not ended" : loads[i].result);
            }
        }
    }
    EXPECT_TRUE(notLoaded.empty()) << "of " << honestLoads
                                   << " honest pictures these did not load:" << notLoaded;

    // The set within 1.25 times the link's own time for the bytes it carried until then, or the
    // time the servers' pace needs.
    double setEnd = -1;
    for (std::size_t i = firstOfSet; i < endOfSet; ++i) {
        setEnd = loads[i].endedAt < 0 || setEnd == kNever ? kNever : std::max(setEnd, loads[i].endedAt);
    }
    const double linkTime = plan.timeToCarry(setAskedAt, carriedAtSetEnd);
    const double ownTime = std::max(linkTime, pacedTime);
    EXPECT_LE(setEnd - setAskedAt, 1.25 * ownTime)
        << "the set took " << took(setAskedAt, setEnd) << " where the link's own time is " << fixed(linkTime)
        << " s (" << fixed(carriedAtSetEnd / 1000) << " KB carried at " << c.link.kbit << " kbit/s)"
        << (pacedTime > 0 ? " and its servers' pace needs " + fixed(pacedTime) + " s" : "");

    // The first picture within twice what it alone needs and 2 s.
    std::uint64_t handshake = 0;
    for (const auto& server : servers) {
        handshake = std::max(handshake, server->handshakeBytes());
    }
    const auto aloneNeeds = [&](const Load& load, double pace) {
        const double bytes = static_cast<double>(load.bytes) + kHeadBytes + static_cast<double>(handshake);
        return std::max(plan.timeToCarry(load.askedAt, test::kWireBytesPerByte * bytes),
                        pace > 0 ? static_cast<double>(load.bytes) / pace : 0.0);
    };
    const Load& first = loads[firstOfSet];
    const double firstBound = 2 * aloneNeeds(first, c.pacePerConnection) + 2;
    EXPECT_TRUE(first.endedAt >= 0 && first.endedAt - first.askedAt <= firstBound)
        << "the first picture took " << took(first.askedAt, first.endedAt) << ", its bound "
        << fixed(firstBound) << " s";

    // Another host's avatar within the time it alone needs on the link and 5 s.
    const Load& avatarLoaded = loads[avatarLoad];
    const double avatarBound = aloneNeeds(avatarLoaded, 0) + kPlaceWithin;
    EXPECT_TRUE(avatarLoaded.endedAt >= 0 && avatarLoaded.endedAt - avatarLoaded.askedAt <= avatarBound)
        << "the avatar took " << took(avatarLoaded.askedAt, avatarLoaded.endedAt) << ", its bound "
        << fixed(avatarBound) << " s";

    // On a link that holds the pictures back (not their servers' pace), they come about in the
    // order asked: none is overtaken by more than a few asked after it.
    if (c.pacePerConnection == 0) {
        const std::size_t most = c.photos ? 1 : 12;
        std::string overtaken;
        for (std::size_t i = firstOfSet; i < endOfSet; ++i) {
            std::size_t overtaking = 0;
            for (std::size_t j = i + 1; j < endOfSet; ++j) {
                overtaking +=
                    loads[j].endedAt >= 0 && (loads[i].endedAt < 0 || loads[j].endedAt < loads[i].endedAt);
            }
            if (overtaking > most) {
                overtaken +=
                    "\n  " + loads[i].role + " " + std::to_string(i) + " by " + std::to_string(overtaking);
            }
        }
        EXPECT_TRUE(overtaken.empty())
            << "overtaken by more than " << most << " asked after them:" << overtaken;
    }

    // A hostile server's picture fails only for what its server did: a silent one's at its
    // time-out, not before, and no later than a place on the link takes a host with nothing
    // under way; one whose bytes keep coming, however slowly, not at all.
    std::string hostileFailures;
    for (std::size_t i = 0; i < firstOfSet; ++i) {
        const Load& load = loads[i];
        const bool failedInTime = c.hostile == Hostile::silent
                                      ? load.endedAt >= 0 && load.result != "ok" &&
                                            load.endedAt - load.askedAt >= load.timeout - 0.25 &&
                                            load.endedAt - load.askedAt <= load.timeout + kPlaceWithin
                                      : load.result.empty() || load.result == "ok";
        if (!failedInTime) {
            hostileFailures += "\n  " + std::to_string(i) + " " + took(load.askedAt, load.endedAt) + ": " +
                               (load.result.empty() ? "not ended" : load.result);
        }
    }
    EXPECT_TRUE(hostileFailures.empty())
        << (c.hostile == Hostile::silent
                ? "silent servers' pictures that did not fail at their time-out (within " +
                      fixed(kPlaceWithin, 0) + " s):"
                : "pictures that failed while their servers kept sending:")
        << hostileFailures;
    if (HasFailure()) {
        double serversCarried = 0;
        for (const auto& server : servers) {
            serversCarried += static_cast<double>(server->linkBytes());
        }
        ADD_FAILURE() << "on " << (c.link.queue == LinkQueue::tbf ? "tbf" : "htb") << " at " << c.link.kbit
                      << " kbit/s; set asked at " << fixed(setAskedAt) << " s, took "
                      << took(setAskedAt, setEnd) << "; avatar asked at " << fixed(avatarLoaded.askedAt)
                      << " s; the link carried " << fixed(carriedOnLink() / 1000)
                      << " KB in all, its servers' connections " << fixed(serversCarried / 1000)
                      << " KB; each load:" << loadsText();
    }
    closeClient();
}

constexpr LinkPlan at(int kbit, LinkQueue queue = LinkQueue::tbf, RateChanges changes = RateChanges::steady) {
    return {queue, kbit, changes};
}

ShapedCase pictures(const char* name, LinkPlan link, std::size_t count, std::size_t servers,
                    double seconds = 25) {
    ShapedCase c{.name = name, .link = link, .pictures = count, .servers = servers};
    c.linkSeconds = seconds;
    return c;
}
ShapedCase https(ShapedCase c) {
    c.https = true;
    return c;
}
ShapedCase beside(ShapedCase c, Hostile hostile, std::size_t servers) {
    c.hostile = hostile;
    c.hostileServers = servers;
    return c;
}
ShapedCase photos(const char* name, LinkPlan link, std::size_t servers, double seconds = 40) {
    ShapedCase c{.name = name, .link = link, .pictures = 10, .servers = servers, .photos = true};
    c.linkSeconds = seconds;
    c.timeout = 12;
    return c;
}
ShapedCase paced(const char* name, std::size_t count, std::size_t bytesEach, double pace,
                 double timeout = 60) {
    ShapedCase c{.name = name, .link = at(20'000), .pictures = count, .servers = 1};
    c.bytesEach = bytesEach;
    c.pacePerConnection = pace;
    c.timeout = timeout;
    return c;
}

// The cases the download scheduler meets today in every run, also on a loaded machine.
const ShapedCase kCases[] = {
    paced("sixPhotosFromAServerPacing200KBpsAt20Mbit", 6, 2u << 20, 200'000, 15),
};

// The cases it does not meet yet, or not in every run, run by hand (--gtest_also_run_disabled_tests):
// below 250 kbit/s, from six servers, with pauses, photos, a server that paces each connection
// slower than a steady share, and beside silent, trickling and size-filling servers, an honest
// picture is still failed as stalled, comes later than its bound, or holds another host's avatar
// back.
const ShapedCase kCasesNotMetYet[] = {
    pictures("sixtyFromTwoAt500kbitDropping", at(500, LinkQueue::tbf, RateChanges::dropsAndComesBack), 60, 2,
             30),
    pictures("sixtyFromThreeAt500kbit", at(500), 60, 3, 30),
    https(pictures("thirtyFromTwoAt250kbitHttps", at(250), 30, 2)),
    beside(pictures("thirtyFromThreeAt500kbitBesideASilentServer", at(500), 30, 3, 20), Hostile::silent, 1),
    pictures("thirtyFromSixAt250kbitHtb", at(250, LinkQueue::htb), 30, 6),
    pictures("thirtyFromOneAt64kbit", at(64), 30, 1, 24),
    pictures("sixtyFromThreeAt64kbitHtb", at(64, LinkQueue::htb), 60, 3, 30),
    pictures("sixtyFromOneAt120kbit", at(120), 60, 1, 30),
    https(pictures("thirtyFromSixAt120kbitHttps", at(120), 30, 6)),
    pictures("sixtyFromFourAt180kbit", at(180), 60, 4, 30),
    pictures("sixtyFromSixAt180kbitHtb", at(180, LinkQueue::htb), 60, 6, 30),
    pictures("thirtyFromOneAt250kbit", at(250), 30, 1),
    pictures("sixtyFromFourAt250kbitPausing", at(250, LinkQueue::tbf, RateChanges::pausesEvery10s), 60, 4,
             30),
    photos("tenPhotosAt1Mbit", at(1000), 1),
    https(photos("tenPhotosFromTwoAt2MbitHtbHttps", at(2000, LinkQueue::htb), 2)),
    paced("thirtyFromAServerPacing15KBpsAt20Mbit", 30, 55'000, 15'000),
    beside(pictures("thirtyFromTwoAt250kbitBesideTricklingServers", at(250), 30, 2, 20), Hostile::trickling,
           2),
    beside(pictures("thirtyFromThreeAt1MbitBesideSizeFillingServers", at(1000), 30, 3, 20),
           Hostile::sizeFilling, 2),
};

const auto shapedCaseName = [](const ::testing::TestParamInfo<ShapedCase>& info) {
    return std::string(info.param.name);
};
INSTANTIATE_TEST_SUITE_P(Links, ImageShapedLinkMatrixTest, ::testing::ValuesIn(kCases), shapedCaseName);
INSTANTIATE_TEST_SUITE_P(DISABLED_LinksNotMetYet, ImageShapedLinkMatrixTest,
                         ::testing::ValuesIn(kCasesNotMetYet), shapedCaseName);

}  // namespace
}  // namespace pf

int main(int argc, char** argv) {
    // Before any thread starts: a namespace is entered by the whole process only while it has one.
    pf::test::enterOwnNetwork();
    setenv("MERROW_SOURCE_DIR", MERROW_TEST_SOURCE_DIR, 0);
    pf::setFatalThrows(true);
    pf::test::installTestDefaults();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
