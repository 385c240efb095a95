// A picture's download as the image pipeline follows it, a byte a piece, over growing N: a
// JPEG's start, N stray bytes (which a JPEG decoder passes over, as the size read does), then
// its frame header. Each piece is offered to the download's arrival, as the HTTP transport
// offers them, and the size read goes on from where the last piece left it, so that the whole
// download costs in proportion to N: a stray byte costs the same whether a thousand or a million
// came before it. Also reports the picture bytes the pipeline counts for it (held_bytes): those
// that came and the pixels its header gives (the pixel limit's, 160 MB, when the header comes
// after the first megabyte, past which its size is not looked for).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/common/LinearReporter.hpp"
#include "platform/components/FakeImageFetcher.hpp"
#include "platform/components/ImagePipeline.hpp"
#include "platform/runtime/MainLoop.hpp"
#include "platform/runtime/ServiceContext.hpp"

namespace {

void BM_PictureHeaderAByteAPieceAfterNStrayBytes(benchmark::State& state) {
    const auto stray = static_cast<std::size_t>(state.range(0));
    pf::VirtualClock clock;
    const std::string start("\xFF\xD8", 2);
    // A baseline frame header of 640 × 480 pixels.
    const std::string frame("\xFF\xC0\x00\x11\x08\x01\xE0\x02\x80\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01",
                            19);
    std::size_t held = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto fetcher = std::make_shared<pf::FakeImageFetcher>();
        pf::ImagePipeline::Configuration configuration;
        configuration.fetcher = fetcher;
        auto pipeline = std::make_shared<pf::ImagePipeline>(configuration);
        auto task =
            pipeline->loadImage(pf::ImageRequest::fromUrl("https://img.example/stray.jpg"), nullptr, nullptr);
        state.ResumeTiming();
        bool taken = fetcher->arrive(0, start);
        for (std::size_t i = 0; i < stray; ++i) {
            taken = fetcher->arrive(0, "x") && taken;
        }
        for (const char byte : frame) {
            taken = fetcher->arrive(0, std::string_view(&byte, 1)) && taken;
        }
        state.PauseTiming();
        if (!taken) {
            state.SkipWithError("a piece was held");
            break;
        }
        held = pipeline->bytesHeld();
        pipeline.reset();
        clock.runUntilIdle();
        pf::ServiceContext::current().reset();
        state.ResumeTiming();
    }
    state.counters["held_bytes"] = static_cast<double>(held);
    state.SetComplexityN(static_cast<std::int64_t>(stray));
}
BENCHMARK(BM_PictureHeaderAByteAPieceAfterNStrayBytes)
    ->RangeMultiplier(4)
    ->Range(16 << 10, 1 << 20)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::LinearReporter reporter;
    return bench::runJudged(reporter);
}
