// The image pipeline's places and byte budget played against many seeded random mixes of
// servers, on the virtual clock, with the fake fetcher as the network.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/components/FakeImageFetcher.hpp"
#include "platform/components/ImagePipeline.hpp"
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
    }
    return "?";
}

// The pictures of the mixes, made once: their bytes and the bytes their pixels take decoded.
struct MixPicture {
    std::string name;
    std::string bytes;
    std::size_t pixelBytes = 0;
};

const std::vector<MixPicture>& mixPictures() {
    static const std::vector<MixPicture> pictures = [] {
        std::vector<MixPicture> made;
        made.push_back({"avatar", test::solidPng(40, 40), 40 * 40 * 4});
        made.push_back({"medium", test::uncompressedGreyPng(150, 150), 150 * 150 * 4});
        made.push_back({"large", test::uncompressedGreyPng(300, 300), 300 * 300 * 4});
        made.push_back({"wide", test::solidPng(400, 300), 400 * 300 * 4});
        // Of much detail: its bytes are twice what its pixels take decoded.
        test::PngPicture noise{150, 150, test::PngColourType::rgba, 16};
        std::mt19937 grain(7);
        noise.samples.resize(150 * 150 * 4);
        for (auto& sample : noise.samples) {
            sample = static_cast<std::uint16_t>(grain());
        }
        made.push_back({"noisy", test::encodePng(noise), 150 * 150 * 4});
        // Its pixels alone take more than any mix's budget.
        made.push_back({"too large", test::solidPng(700, 700), 700 * 700 * 4});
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
// The longest a mix may take, in virtual seconds.
constexpr double kMostMixTime = 600;
// The largest piece any server sends at once: what the count may pass the budget by while the
// piece is in flight.
constexpr std::size_t kMostPiece = 64u << 10;

struct MixHost {
    MixServer server = MixServer::fast;
    bool announcesLength = true;
    // Ticks between a request's fetch and its sending, when the pipeline's requests to this host
    // wait in the client.
    std::size_t sendDelay = 0;
    // Per tick, for honest servers.
    std::size_t piece = 0;
};

struct MixLoad {
    std::size_t host = 0;
    std::size_t picture = 0;
    std::string url;
    std::size_t askTick = 0;
    std::optional<std::size_t> releaseTick;
    // A flooding server's picture: the huge one's start instead of this picture's.
    bool hugeStart = false;
    std::shared_ptr<UIImageView> view;
    bool released = false;
    // What its completion said ("" while none came).
    std::string result;
};

// A fetch as its server sees it: what it sent, the piece held, and how long it ran unheld.
struct MixFetch {
    std::size_t load = 0;
    std::size_t createdTick = 0;
    std::size_t offset = 0;
    std::optional<std::string> heldPiece;
    int resumesSeen = 0;
    std::size_t activeTicks = 0;
    bool ended = false;
};

class MixImageView : public UIImageView {};

// One mix: its hosts and loads drawn from the seed, played until every load has ended or was
// released, while the invariants are checked; what failed is collected in `problems`.
class ImageMix {
public:
    ImageMix(std::uint32_t seed, VirtualClock& clock) : m_seed(seed), m_clock(clock) {
        MixDraws draw(seed);
        const std::size_t budgets[] = {600u << 10, 1u << 20, 3u << 19};
        m_budget = budgets[draw.between(0, 2)];
        const std::size_t hosts = draw.between(2, 4);
        for (std::size_t h = 0; h < hosts; ++h) {
            MixHost host;
            // The first host is an honest one: every mix has honest pictures beside the others.
            const std::size_t kind = h == 0 ? draw.between(0, 54) : draw.between(0, 99);
            host.server = kind < 20   ? MixServer::fast
                          : kind < 55 ? MixServer::slow
                          : kind < 65 ? MixServer::silent
                          : kind < 80 ? MixServer::trickling
                                      : MixServer::flooding;
            host.announcesLength = draw.chance(40);
            host.sendDelay = draw.chance(30) ? draw.between(2, 12) : 0;
            host.piece = host.server == MixServer::fast ? draw.between(16u << 10, kMostPiece)
                                                        : draw.between(2u << 10, 4u << 10);
            m_hosts.push_back(host);
        }
        const std::size_t loads = draw.between(6, 20);
        for (std::size_t i = 0; i < loads; ++i) {
            MixLoad load;
            load.host = draw.between(0, hosts - 1);
            // Now and then a picture larger than the budget; mostly the others.
            const std::size_t picture = draw.between(0, 99);
            load.picture = picture < 10   ? 0
                           : picture < 30 ? 1
                           : picture < 55 ? 2
                           : picture < 70 ? 3
                           : picture < 92 ? 4
                                          : 5;
            load.url = "https://h" + std::to_string(load.host) + ".example/" + std::to_string(i) + ".png";
            load.askTick = draw.chance(50) ? 0 : draw.between(1, 160);
            if (draw.chance(15)) {
                load.releaseTick = load.askTick + draw.between(0, 240);
            }
            load.hugeStart = m_hosts[load.host].server == MixServer::flooding && draw.chance(50);
            m_loads.push_back(std::move(load));
        }
        m_mostDownloads = draw.between(2, 8);
    }

    std::string description() const {
        std::ostringstream text;
        text << "seed " << m_seed << ": budget " << (m_budget >> 10) << " KB, " << m_mostDownloads
             << " downloads at once;";
        for (std::size_t h = 0; h < m_hosts.size(); ++h) {
            const auto& host = m_hosts[h];
            text << " h" << h << " " << mixServerName(host.server)
                 << (host.announcesLength ? " with a length" : " without a length");
            if (host.sendDelay > 0) {
                text << " sent " << host.sendDelay << " ticks late";
            }
            text << ";";
        }
        for (std::size_t i = 0; i < m_loads.size(); ++i) {
            const auto& load = m_loads[i];
            text << " " << i << ":h" << load.host << " " << mixPictures()[load.picture].name << "@"
                 << load.askTick;
            if (load.releaseTick) {
                text << " released@" << *load.releaseTick;
            }
        }
        return text.str();
    }

    // Plays the mix; returns what went wrong, empty when nothing did.
    std::vector<std::string> play() {
        m_fetcher->setSendsAtOnce(false);
        ImagePipeline::Configuration configuration;
        configuration.fetcher = m_fetcher;
        // Pictures of up to 1024 × 1024 pixels, each downloaded with a bound of 5 MB.
        configuration.decodeLimits.maxPixels = 1u << 20;
        configuration.byteBudget = m_budget;
        configuration.mostDownloads = m_mostDownloads;
        m_pipeline = std::make_shared<ImagePipeline>(configuration);

        const auto lastTick = static_cast<std::size_t>(kMostMixTime / kTick);
        std::size_t tick = 0;
        for (; tick <= lastTick && !settled(tick); ++tick) {
            askAndRelease(tick);
            serve(tick);
            m_clock.advance(kTick);
            checkCount("after the tick's turns");
        }
        if (!settled(tick)) {
            std::ostringstream text;
            text << "did not settle in " << kMostMixTime << " s:";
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
        const auto& picture = mixPictures()[load.picture];
        return picture.bytes.size() + picture.pixelBytes <= m_budget;
    }

    void askAndRelease(std::size_t tick) {
        for (std::size_t i = 0; i < m_loads.size(); ++i) {
            auto& load = m_loads[i];
            if (load.askTick == tick) {
                load.view = UIView::make<MixImageView>();
                m_pipeline->load(load.url, ImageLoadingOptions{}, load.view, nullptr,
                                 [this, i](Result<ImageResponse> r) {
                                     m_loads[i].result = r ? "ok" : r.error().localizedDescription;
                                     checkCount("at a completion");
                                 });
            }
            if (load.releaseTick == tick && load.view) {
                load.view.reset();
                load.released = true;
            }
        }
    }

    // Each fetch under way gets what its server sends in one tick.
    void serve(std::size_t tick) {
        for (std::size_t f = 0; f < m_fetcher->count(); ++f) {
            if (f == m_fetches.size()) {
                const std::string& url = m_fetcher->request(f).url;
                const auto load = std::find_if(m_loads.begin(), m_loads.end(),
                                               [&](const MixLoad& l) { return l.url == url; });
                if (load == m_loads.end()) {
                    m_problems.push_back("a fetch of an address no load asked for: " + url);
                    m_fetches.push_back({0, tick, 0, std::nullopt, 0, 0, true});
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
                if (tick - fetch.createdTick < host.sendDelay) {
                    continue;
                }
                m_fetcher->send(f);
                settle("after a request was sent");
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
        const std::string& bytes = mixPictures()[load.picture].bytes;
        switch (host.server) {
            case MixServer::fast:
            case MixServer::slow:
                if (fetch.offset < bytes.size()) {
                    offer(f, std::string_view(bytes).substr(fetch.offset, host.piece));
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
                    offer(f, start);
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
        }
        if (static_cast<double>(fetch.activeTicks) * kTick >= kTransferTimeout) {
            fetch.ended = true;
            m_fetcher->fail(f, Error{"test", 28, "The request timed out."});
            settle("after a transfer timed out");
        }
    }

    // Offers `piece` to fetch `f`, as a transport does; a piece not taken is held until resumed.
    void offer(std::size_t f, std::string_view piece) {
        auto& fetch = m_fetches[f];
        const MixLoad& load = m_loads[fetch.load];
        std::optional<std::uint64_t> length;
        if (m_hosts[load.host].announcesLength) {
            length = m_hosts[load.host].server == MixServer::flooding
                         ? 10u << 10
                         : mixPictures()[load.picture].bytes.size();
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
            const std::string what = std::to_string(i) + " (h" + std::to_string(load.host) + ", " +
                                     mixServerName(m_hosts[load.host].server) + ", " +
                                     mixPictures()[load.picture].name + ")";
            const bool mayFail = !honest(load) || !fitsAlone(load);
            if (load.result == "ok" && !fitsAlone(load)) {
                m_problems.push_back("picture " + what + " loaded though it needs more than the budget");
            } else if (!load.result.empty() && load.result != "ok" && !mayFail) {
                m_problems.push_back("picture " + what + " failed: " + load.result);
            } else if (load.result.empty() && !load.released) {
                m_problems.push_back("picture " + what + " never ended");
            }
        }
    }

    const std::uint32_t m_seed;
    VirtualClock& m_clock;
    std::size_t m_budget = 0;
    std::size_t m_mostDownloads = 0;
    std::vector<MixHost> m_hosts;
    std::vector<MixLoad> m_loads;
    std::vector<MixFetch> m_fetches;
    std::shared_ptr<FakeImageFetcher> m_fetcher = std::make_shared<FakeImageFetcher>();
    std::shared_ptr<ImagePipeline> m_pipeline;
    std::vector<std::string> m_problems;
};

class ImageMixTest : public test::VirtualClockTest {};

// Many seeded mixes of servers: fast and slow honest pictures with and without a length, some of
// whose requests wait in the client a few ticks before they are sent; silent servers, servers
// that send a byte now and then, servers that send far more than they announce or than the
// budget holds; pictures whose pixels alone need more than the budget; views released mid-way;
// two to four hosts. In every mix the bytes the fetches hold, by the fetcher's own tally, never
// pass the budget (by more than a piece in flight), nor do those the pipeline counts; every
// honest picture that fits the budget alone loads, a picture fails only when its own server
// failed it or it alone needs more than the budget, and at the end every place and every share
// is handed back.
TEST_F(ImageMixTest, everyMixOfServersKeepsTheBudgetAndLoadsEveryHonestPictureThatFits) {
    auto sink = std::make_shared<CaptureLogSink>();
    Logger::shared().setSinks({sink});
    constexpr std::uint32_t kMixes = 200;
    int failedMixes = 0;
    for (std::uint32_t seed = 1; seed <= kMixes; ++seed) {
        ImageMix mix(seed, clock);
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
    EXPECT_EQ(failedMixes, 0) << "of " << kMixes << " mixes";
}

}  // namespace
}  // namespace pf
