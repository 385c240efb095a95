// Decoding the small files that cost a decoder much, over growing N: a GIF whose N frames are
// each far larger than its 1 × 1 canvas, a progressive JPEG of N scans, and a large PNG of
// N pixels shown as an avatar. The frames and the scans a decoder reads are bounded (the
// GIF's pixels and frames, the JPEG's scans), so the first two cost the same from some N on;
// the PNG costs time in proportion to its pixels but memory near the size shown. Each reports
// the most memory allocated with new during one decoding (peak_heap_bytes), which for the PNG
// stays far below its full size (full_size_bytes). A GIF of N large frames played as an avatar
// keeps its frames near the avatar's size (kept_frame_bytes). A PNG whose image data goes on
// long after its last row costs no more than one without it.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "bench/common/LinearReporter.hpp"
#include "platform/components/GIFAnimator.hpp"
#include "platform/gfx/UIImage.hpp"
#include "platform/testkit/images/CraftedImages.hpp"

namespace {

std::atomic<std::size_t> g_heapNow{0};
std::atomic<std::size_t> g_heapPeak{0};

void* track(std::size_t wanted) {
    void* p = std::malloc(wanted == 0 ? 1 : wanted);
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    const std::size_t size = malloc_usable_size(p);
    const std::size_t now = g_heapNow.fetch_add(size) + size;
    std::size_t peak = g_heapPeak.load();
    while (now > peak && !g_heapPeak.compare_exchange_weak(peak, now)) {
    }
    return p;
}

void untrack(void* p) {
    if (p != nullptr) {
        g_heapNow.fetch_sub(malloc_usable_size(p));
        std::free(p);
    }
}

// Runs `decode` once per iteration and reports the largest rise of the heap during one run.
template <typename Decode>
void measure(benchmark::State& state, Decode decode) {
    std::size_t peak = 0;
    for (auto _ : state) {
        const std::size_t before = g_heapNow.load();
        g_heapPeak.store(before);
        decode();
        peak = std::max(peak, g_heapPeak.load() - before);
    }
    state.counters["peak_heap_bytes"] = static_cast<double>(peak);
}

void BM_GifOfNLargeFramesOnATinyCanvas(benchmark::State& state) {
    const auto frames = static_cast<int>(state.range(0));
    const pf::Data gif = pf::Data::fromString(pf::test::gifWithFrames(1, 1, 500, 500, frames));
    std::size_t decoded = 0;
    measure(state, [&] {
        auto result = pf::decodeGIFFrames(gif);
        decoded = result ? result.value().size() : 0;
        benchmark::DoNotOptimize(result);
    });
    state.counters["frames_decoded"] = static_cast<double>(decoded);
    state.SetComplexityN(frames);
}
BENCHMARK(BM_GifOfNLargeFramesOnATinyCanvas)
    ->RangeMultiplier(4)
    ->Range(8, 512)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

void BM_ProgressiveJpegOfNScans(benchmark::State& state) {
    const auto scans = static_cast<int>(state.range(0));
    const std::string jpeg = pf::test::progressiveJpeg(512, 512, scans);
    measure(state, [&] { benchmark::DoNotOptimize(pf::UIImage::decode(std::string_view(jpeg))); });
    state.SetComplexityN(scans);
}
BENCHMARK(BM_ProgressiveJpegOfNScans)
    ->RangeMultiplier(4)
    ->Range(16, 4096)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

void BM_LargePngOfNPixelsShownAsAnAvatar(benchmark::State& state) {
    const auto side = static_cast<int>(state.range(0));
    const std::string png = pf::test::solidPng(side, side);
    const pf::ImageDecodeTarget avatar{{90, 90}, true};
    measure(state,
            [&] { benchmark::DoNotOptimize(pf::UIImage::decode(std::string_view(png), 3, {}, avatar)); });
    state.counters["full_size_bytes"] = static_cast<double>(side) * side * 4;
    state.SetComplexityN(static_cast<std::int64_t>(side) * side);
}
BENCHMARK(BM_LargePngOfNPixelsShownAsAnAvatar)
    ->RangeMultiplier(2)
    ->Range(512, 4'096)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

// A GIF of N frames of 2,000 × 2,000 played as a 90 × 90 avatar: the frames the player keeps
// (kept_frame_bytes) stay near the avatar's size however many there are, far below what they
// take at the GIF's own size (full_size_bytes); the decoding holds one full-size canvas.
void BM_GifOfNLargeFramesPlayedAsAnAvatar(benchmark::State& state) {
    const auto frames = static_cast<int>(state.range(0));
    const pf::Data gif = pf::Data::fromString(pf::test::gifWithFrames(2'000, 2'000, 2'000, 2'000, frames));
    const pf::ImageDecodeTarget avatar{{90, 90}, false};
    std::size_t kept = 0;
    measure(state, [&] {
        auto result = pf::decodeGIFFrames(gif, {}, avatar);
        kept = 0;
        if (result) {
            for (const auto& frame : result.value()) {
                kept += frame.image.pixels()->byteCount();
            }
        }
        benchmark::DoNotOptimize(result);
    });
    state.counters["kept_frame_bytes"] = static_cast<double>(kept);
    state.counters["full_size_bytes"] = static_cast<double>(frames) * 2'000 * 2'000 * 4;
    state.SetComplexityN(frames);
}
BENCHMARK(BM_GifOfNLargeFramesPlayedAsAnAvatar)
    ->RangeMultiplier(2)
    ->Range(1, 8)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

// A 64 × 64 PNG whose image data goes on for N megabytes after its last row (about N GB once
// inflated): nothing after the last row is inflated, so the decoding costs the same whatever N.
void BM_PngWithNMegabytesAfterItsLastRow(benchmark::State& state) {
    const auto megabytes = static_cast<std::size_t>(state.range(0));
    const std::string png = pf::test::pngWithDataAfterLastRow(64, 64, false, megabytes << 20);
    measure(state, [&] { benchmark::DoNotOptimize(pf::UIImage::decode(std::string_view(png))); });
    state.SetComplexityN(static_cast<std::int64_t>(megabytes));
}
BENCHMARK(BM_PngWithNMegabytesAfterItsLastRow)
    ->RangeMultiplier(4)
    ->Range(1, 64)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace

void* operator new(std::size_t size) {
    return track(size);
}
void* operator new[](std::size_t size) {
    return track(size);
}
void operator delete(void* p) noexcept {
    untrack(p);
}
void operator delete[](void* p) noexcept {
    untrack(p);
}
void operator delete(void* p, std::size_t) noexcept {
    untrack(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    untrack(p);
}

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::LinearReporter reporter;
    return bench::runJudged(reporter);
}
