// What the image pipeline's tests against servers on 127.0.0.1 share: a server of one picture
// that answers at once, a server of pictures' starts followed by junk, a fetcher that tallies what
// each transfer holds, and a fixture of a pipeline over a real HTTP client with loads into views
// of their own.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "platform/components/HttpImageFetcher.hpp"
#include "platform/components/ImagePipeline.hpp"
#include "platform/runtime/MainLoop.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/testkit/images/CraftedImages.hpp"
#include "platform/testkit/net/LoopbackServer.hpp"

namespace pf::test {

// A server of one picture (by default a small one) at many paths ("/h/<n>.png"), sent whole at
// once.
class WholePictureServer {
public:
    explicit WholePictureServer(std::string picture = solidPng(72, 80)) : m_picture(std::move(picture)) {
        m_server.server().Get(R"(/h/(\d+)\.png)", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(m_picture, "image/png");
        });
        m_server.start();
    }
    std::string url(int n = 0) const { return m_server.baseUrl() + "/h/" + std::to_string(n) + ".png"; }

private:
    const std::string m_picture;
    LoopbackServer m_server;
};

// A server that answers each request with a picture's start and then `junk` bytes that are no
// picture, chunked without a length, as fast as its client takes them.
class JunkAfterStartServer {
public:
    JunkAfterStartServer(std::string start, std::size_t junk) : m_start(std::move(start)), m_junk(junk) {
        m_server.server().Get("/p.png", [this](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider(
                "image/png", [this](std::size_t offset, httplib::DataSink& sink) {
                    if (offset >= m_start.size() + m_junk) {
                        sink.done();
                        return true;
                    }
                    const std::string piece = offset == 0 ? m_start : std::string(64u << 10, '\x5a');
                    return sink.write(piece.data(), piece.size());
                });
        });
        m_server.start();
    }
    std::string url() const { return m_server.baseUrl() + "/p.png"; }

private:
    const std::string m_start;
    const std::size_t m_junk;
    LoopbackServer m_server;
};

// A fetcher over the real one that tallies, outside the pipeline, what each of its transfers
// holds: the bytes its download's arrival took and the buffer the transport said it holds for
// them (`holding`), from the transport's own figures, while the transfer is live (neither ended
// nor cancelled), and whether it is held (the pipeline refused its last piece and has not resumed
// it since). So a test sees which transfers have taken what their servers sent, and what they
// really hold in all, whatever the pipeline counts.
class TallyingImageFetcher : public ImageFetcher {
public:
    explicit TallyingImageFetcher(std::shared_ptr<ImageFetcher> real) : m_real(std::move(real)) {}

    std::shared_ptr<ImageFetchOperation> fetch(const HttpRequest& request, Progress progress,
                                               Completion completion) override {
        HttpRequest tallied = request;
        std::uint64_t number = 0;
        {
            std::lock_guard lock(m_tally->mutex);
            number = ++m_tally->fetches;
            m_tally->latest[request.url] = number;
            ++m_tally->fetchesOf[request.url];
            m_tally->live[number] = {};
        }
        if (request.arrival) {
            auto pipelines = request.arrival;
            auto ours = std::make_shared<HttpArrival>(
                [pipelines, tally = m_tally, number](std::uint64_t taken, std::string_view piece,
                                                     std::optional<std::uint64_t> length,
                                                     std::uint64_t holding) {
                    const bool take = tally->offer(
                        number, [&] { return pipelines->mayTake(taken, piece, length, holding); },
                        taken + piece.size(), holding);
                    // The pipeline's own report of the piece may have reached the main loop
                    // before this tally: a test waiting on the main loop looks again.
                    MainLoop::shared().post([] {});
                    return take;
                },
                [pipelines] { return pipelines->mostHolding(); });
            // The pipeline resumes its own arrival; the transport waits on ours.
            pipelines->onResume([weak = std::weak_ptr<HttpArrival>(ours), tally = m_tally, number] {
                tally->resumed(number);
                if (auto arrival = weak.lock()) {
                    arrival->resume();
                }
            });
            tallied.arrival = ours;
        }
        auto ended = [tally = m_tally, number] { tally->end(number); };
        auto operation =
            m_real->fetch(tallied, std::move(progress),
                          [ended, completion = std::move(completion)](Result<std::string> bytes) {
                              ended();
                              completion(std::move(bytes));
                          });
        return std::make_shared<Operation>(std::move(operation), ended);
    }
    bool reportsArrivals() const override { return m_real->reportsArrivals(); }
    bool sharesALink() const override { return m_real->sharesALink(); }
    // The bytes the transfer of `url` took, while one is live (0 otherwise), and whether one is.
    std::uint64_t taken(const std::string& url) const {
        std::lock_guard lock(m_tally->mutex);
        const auto* transfer = m_tally->latestLive(url);
        return transfer ? transfer->taken : 0;
    }
    // How many times `url` was fetched, its live fetch included.
    std::size_t fetchesOf(const std::string& url) const {
        std::lock_guard lock(m_tally->mutex);
        const auto it = m_tally->fetchesOf.find(url);
        return it == m_tally->fetchesOf.end() ? 0 : it->second;
    }
    bool isLive(const std::string& url) const {
        std::lock_guard lock(m_tally->mutex);
        return m_tally->latestLive(url) != nullptr;
    }
    // Whether the live transfer of `url` is held: its last piece was refused, and it was not
    // resumed since.
    bool isHeld(const std::string& url) const {
        std::lock_guard lock(m_tally->mutex);
        const auto* transfer = m_tally->latestLive(url);
        return transfer && transfer->held;
    }
    // The live transfers that are not held.
    std::size_t liveUnheld() const {
        std::lock_guard lock(m_tally->mutex);
        return static_cast<std::size_t>(std::count_if(m_tally->live.begin(), m_tally->live.end(),
                                                      [](const auto& entry) { return !entry.second.held; }));
    }
    // What the live transfers hold in all: for each, the larger of the bytes it took and the
    // buffer the transport said it holds for them.
    std::uint64_t held() const {
        std::lock_guard lock(m_tally->mutex);
        std::uint64_t all = 0;
        for (const auto& [number, transfer] : m_tally->live) {
            all += std::max(transfer.taken, transfer.holding);
        }
        return all;
    }

private:
    struct Transfer {
        std::uint64_t taken = 0;
        std::uint64_t holding = 0;
        bool held = false;
    };
    struct Tally {
        mutable std::mutex mutex;
        std::uint64_t fetches = 0;
        // The latest fetch of each address, and the transfers live, by fetch number.
        std::map<std::string, std::uint64_t> latest;
        // How many times each address was fetched.
        std::map<std::string, std::size_t> fetchesOf;
        std::map<std::uint64_t, Transfer> live;

        // Under the lock.
        const Transfer* latestLive(const std::string& url) const {
            const auto number = latest.find(url);
            if (number == latest.end()) {
                return nullptr;
            }
            const auto transfer = live.find(number->second);
            return transfer == live.end() ? nullptr : &transfer->second;
        }
        // A transfer's piece is offered to the pipeline's arrival (`mayTake`): what it holds
        // once taken, or that it is held. Under the lock, so that a resume that comes meanwhile
        // is told after it. A late offer of a transfer already ended counts nothing.
        template <class MayTake>
        bool offer(std::uint64_t number, const MayTake& mayTake, std::uint64_t takenWithPiece,
                   std::uint64_t holding) {
            std::lock_guard lock(mutex);
            const bool take = mayTake();
            const auto it = live.find(number);
            if (it != live.end()) {
                it->second.held = !take;
                if (take) {
                    it->second.taken = takenWithPiece;
                    it->second.holding = holding;
                }
            }
            return take;
        }
        void resumed(std::uint64_t number) {
            std::lock_guard lock(mutex);
            if (const auto it = live.find(number); it != live.end()) {
                it->second.held = false;
            }
        }
        void end(std::uint64_t number) {
            std::lock_guard lock(mutex);
            live.erase(number);
        }
    };
    class Operation : public ImageFetchOperation {
    public:
        Operation(std::shared_ptr<ImageFetchOperation> real, std::function<void()> ended)
            : m_real(std::move(real)), m_ended(std::move(ended)) {}
        void cancel() override {
            m_ended();
            m_real->cancel();
        }

    private:
        const std::shared_ptr<ImageFetchOperation> m_real;
        const std::function<void()> m_ended;
    };
    const std::shared_ptr<ImageFetcher> m_real;
    const std::shared_ptr<Tally> m_tally = std::make_shared<Tally>();
};

// The image views of the fixture's loads.
class PlacesImageView : public UIImageView {};

// A pipeline over a real HTTP client that may reach servers on 127.0.0.1, through a fetcher that
// tallies what its transfers hold, and loads into views of their own, each with what it ended
// with and what it took.
// Runs the main loop until `done`, a look of the pipeline at a time (its clock advanced by
// ImagePipeline::kWatchEvery while `done` does not hold), for at most `looks` looks: over a real
// client the downloads share a link, and start a window at a time, which opens at the looks.
inline bool looksUntil(VirtualClock& clock, const std::function<bool()>& done, int looks = 10) {
    for (int look = 0;; ++look) {
        if (clock.runUntil(done, 2)) {
            return true;
        }
        if (look == looks) {
            return false;
        }
        clock.advance(ImagePipeline::kWatchEvery);
    }
}

class DownloadPlacesTest : public VirtualClockTest {
protected:
    std::shared_ptr<HttpClient> client = std::make_shared<HttpClient>();
    std::shared_ptr<TallyingImageFetcher> tallying;
    std::shared_ptr<ImagePipeline> pipeline;
    std::vector<std::shared_ptr<UIImageView>> views;
    // For each load into `views`: what it ended with ("" while under way), and the bytes it took.
    std::vector<std::string> results;
    std::vector<std::int64_t> took;
    ImageLoadingOptions options;
    // At the turns looked at (through watched()): the most bytes the transfers held, by the
    // tally, and the most the pipeline counted.
    std::uint64_t mostHeld = 0;
    std::size_t mostCounted = 0;

    // Pictures of up to 1024 × 1024 pixels, which download up to 5 MB each, under a budget of
    // 16 MB.
    static ImagePipeline::Configuration smallPicturesIn16MB() {
        ImagePipeline::Configuration configuration;
        configuration.decodeLimits.maxPixels = 1u << 20;
        configuration.byteBudget = 16u << 20;
        return configuration;
    }
    // The pipeline over the client, through the configuration's fetcher when it has one, with
    // the tallying fetcher over it.
    void makePipeline(ImagePipeline::Configuration configuration = {}) {
        client->setPolicy(HttpPolicy{true});
        tallying = std::make_shared<TallyingImageFetcher>(
            configuration.fetcher ? configuration.fetcher : std::make_shared<HttpImageFetcher>(client));
        configuration.fetcher = tallying;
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
    bool allEnded() const {
        return std::none_of(results.begin(), results.end(), [](const std::string& r) { return r.empty(); });
    }
    // Notes the bytes the transfers hold and those the pipeline counts.
    void noteHeld() {
        mostHeld = std::max(mostHeld, tallying->held());
        mostCounted = std::max(mostCounted, pipeline->bytesHeld());
    }
    // `done`, noting on the way the most bytes held and counted.
    std::function<bool()> watched(std::function<bool()> done) {
        return [this, done = std::move(done)] {
            noteHeld();
            return done();
        };
    }
    // Runs the main loop until every load has ended or every live transfer is held for room,
    // where servers that send as fast as they are read come to; false when neither comes within
    // the real time runUntil allows.
    bool runUntilEndedOrEveryTransferHeld() {
        return clock.runUntil(watched([&] { return allEnded() || tallying->liveUnheld() == 0; }));
    }
    std::vector<std::string> failures() const {
        std::vector<std::string> failed;
        std::copy_if(results.begin(), results.end(), std::back_inserter(failed),
                     [](const std::string& r) { return !r.empty() && r != "ok"; });
        return failed;
    }

    // The client closes the connections it keeps open: before the servers stop, which would
    // otherwise wait for them.
    virtual void closeClient() {
        pipeline.reset();
        tallying.reset();
        client.reset();
    }
    void TearDown() override { closeClient(); }
};

}  // namespace pf::test
