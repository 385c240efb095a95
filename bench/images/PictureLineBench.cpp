// The main loop's cost of N pictures asked for at once, over growing N (128 to 2,048): each
// into an image view of its own (a grid of many pictures, a long conversation's photos), from
// one host or each from a host of its own, then every download ends as places free up. Most
// loads wait in line for a place (a host takes a few downloads at once, the pipeline a few
// dozen), so that each admission (the load bound to its view and put in line), start, end and
// drop happens while nearly all the others wait: what each of them costs must not grow with the
// loads waiting, and the whole run must cost in proportion to N. A line, or every load or view,
// walked at each event makes the run cost N² and fails the growth judgement.
//
// The network is the fake fetcher: each fetch started is answered with a 1 × 1 PNG a tenth of
// a second of virtual time later, so that the pipeline's watch over the downloads runs as it
// would, once a second while loads wait. Each picture decodes at once (an executor that runs the
// job inline), so that the run measures the main loop's work and not the waits of a worker. Each
// run checks that every picture wanted came to its completion, that no other did, and that at
// the end no download and no load in line is left.
//
// - FromOneHost: every picture from one host, whose few places leave the line nearly whole
//   until the end.
// - FromManyHosts: each picture from a host of its own, so that the pipeline's own bound is
//   the one that keeps them waiting, and a line kept by host holds as many hosts as pictures.
// - HalfDroppedFromOneHost: every other view cancels its load while it waits in line (rows
//   scrolled past before their pictures came), then the others load.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench/common/LinearReporter.hpp"
#include "platform/components/FakeImageFetcher.hpp"
#include "platform/components/ImagePipeline.hpp"
#include "platform/runtime/MainLoop.hpp"
#include "platform/runtime/ServiceContext.hpp"
#include "platform/testkit/images/CraftedImages.hpp"
#include "platform/ui/controls/UIImageView.hpp"

namespace {

// How long each download takes, in virtual time.
constexpr double kDownloadTime = 0.1;

// Runs each decoding job at once, on the thread that asks.
class InlineExecutor : public pf::QueueExecutor {
public:
    void enqueue(Closure fn) override { fn(); }
};

enum class Hosts { one, eachItsOwn };

std::string addressOf(std::int64_t picture, Hosts hosts) {
    const std::string n = std::to_string(picture);
    return hosts == Hosts::one ? "https://pictures.example/p/" + n + ".png"
                               : "https://p" + n + ".pictures.example/p.png";
}

void askAtOnce(benchmark::State& state, Hosts hosts, bool dropEveryOther) {
    const std::int64_t count = state.range(0);
    const std::string png = pf::test::solidPng(1, 1);
    std::vector<std::string> addresses;
    for (std::int64_t i = 0; i < count; ++i) {
        addresses.push_back(addressOf(i, hosts));
    }
    const auto dropped = [dropEveryOther](std::int64_t i) { return dropEveryOther && i % 2 == 1; };
    std::int64_t wanted = 0;
    for (std::int64_t i = 0; i < count; ++i) {
        wanted += dropped(i) ? 0 : 1;
    }
    const auto decoding = std::make_shared<InlineExecutor>();
    for (auto _ : state) {
        state.PauseTiming();
        pf::VirtualClock clock;
        auto fetcher = std::make_shared<pf::FakeImageFetcher>();
        pf::ImagePipeline::Configuration configuration;
        configuration.fetcher = fetcher;
        configuration.decodeExecutor = decoding;
        auto pipeline = std::make_shared<pf::ImagePipeline>(configuration);
        std::vector<std::shared_ptr<pf::UIImageView>> views;
        for (std::int64_t i = 0; i < count; ++i) {
            views.push_back(pf::UIView::make<pf::UIImageView>());
        }
        std::int64_t shown = 0;
        std::int64_t failed = 0;
        std::int64_t shownDropped = 0;
        state.ResumeTiming();

        for (std::int64_t i = 0; i < count; ++i) {
            pipeline->load(addresses[static_cast<std::size_t>(i)], {}, views[static_cast<std::size_t>(i)],
                           nullptr, [&, i](pf::Result<pf::ImageResponse> result) {
                               ++(!result ? failed : dropped(i) ? shownDropped : shown);
                           });
        }
        clock.runUntilIdle();
        for (std::int64_t i = 0; i < count; ++i) {
            if (dropped(i)) {
                pipeline->cancelRequest(*views[static_cast<std::size_t>(i)]);
            }
        }
        clock.runUntilIdle();
        // Each round answers every fetch started, and the places they free go to the next ones.
        std::size_t answered = 0;
        while (answered < fetcher->count()) {
            for (; answered < fetcher->count(); ++answered) {
                fetcher->succeed(answered, png);
            }
            clock.advance(kDownloadTime);
            clock.runUntilIdle();
        }
        // The downloads kept for views that left end too.
        clock.advance(pf::ImagePipeline::kKeptWithoutViews);
        clock.runUntilIdle();

        state.PauseTiming();
        const bool settled = pipeline->downloadsUnderWay() == 0 && pipeline->loadsQueued() == 0;
        pipeline.reset();
        views.clear();
        pf::MainLoop::shared().reset(pf::MainLoop::Clock::Virtual);
        pf::ServiceContext::current().reset();
        if (failed != 0 || shownDropped != 0 || shown != wanted) {
            state.SkipWithError(("of " + std::to_string(wanted) + " pictures wanted, " +
                                 std::to_string(shown) + " came and " + std::to_string(failed) + " failed; " +
                                 std::to_string(shownDropped) + " dropped ones came")
                                    .c_str());
            break;
        }
        if (!settled) {
            state.SkipWithError("a download or a load in line was left at the end");
            break;
        }
        state.ResumeTiming();
    }
    state.counters["shown"] = static_cast<double>(wanted);
    state.SetComplexityN(count);
}

void overGrowingCounts(benchmark::internal::Benchmark* benchmark) {
    benchmark->ArgName("pictures")->RangeMultiplier(2)->Range(128, 2048)->Unit(benchmark::kMillisecond);
    benchmark->Complexity(benchmark::oN);
}

void BM_PicturesAskedAtOnceFromOneHost(benchmark::State& state) {
    askAtOnce(state, Hosts::one, false);
}
BENCHMARK(BM_PicturesAskedAtOnceFromOneHost)->Apply(overGrowingCounts);

void BM_PicturesAskedAtOnceFromManyHosts(benchmark::State& state) {
    askAtOnce(state, Hosts::eachItsOwn, false);
}
BENCHMARK(BM_PicturesAskedAtOnceFromManyHosts)->Apply(overGrowingCounts);

void BM_PicturesAskedAtOnceHalfDroppedFromOneHost(benchmark::State& state) {
    askAtOnce(state, Hosts::one, true);
}
BENCHMARK(BM_PicturesAskedAtOnceHalfDroppedFromOneHost)->Apply(overGrowingCounts);

}  // namespace

int main(int argc, char** argv) {
    return bench::runJudged(argc, argv);
}
