// Decoding a small PNG that carries N compressed texts, each inflating to almost 8 MB, over
// growing N. The texts are passed over unread, so a decoding costs time in proportion to the
// file and the memory of its pixels, whatever the texts hold. Reports the most heap memory
// allocated during one decoding (peak_heap_bytes), counted at malloc so that libpng's and
// zlib's allocations count as well as the program's, beside what the texts would take
// inflated (inflated_bytes) and the file's size (file_bytes).
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "bench/common/LinearReporter.hpp"
#include "platform/gfx/UIImage.hpp"
#include "platform/testkit/images/CraftedImages.hpp"

namespace {

std::atomic<std::int64_t> g_heapNow{0};
std::atomic<std::int64_t> g_heapPeak{0};

void added(void* p) {
    if (p != nullptr) {
        const auto size = static_cast<std::int64_t>(malloc_usable_size(p));
        const std::int64_t now = g_heapNow.fetch_add(size) + size;
        std::int64_t peak = g_heapPeak.load();
        while (now > peak && !g_heapPeak.compare_exchange_weak(peak, now)) {
        }
    }
}

void removed(void* p) {
    if (p != nullptr) {
        g_heapNow.fetch_sub(static_cast<std::int64_t>(malloc_usable_size(p)));
    }
}

void BM_SmallPngOfNLargeCompressedTexts(benchmark::State& state) {
    const auto texts = static_cast<int>(state.range(0));
    constexpr std::size_t kInflated = 7'999'000;
    const std::string png = pf::test::pngWithCompressedChunks(pf::test::solidPng(64, 64),
                                                              pf::test::PngChunkKind::zTXt, texts, kInflated);
    std::int64_t peak = 0;
    bool decoded = true;
    for (auto _ : state) {
        const std::int64_t before = g_heapNow.load();
        g_heapPeak.store(before);
        auto result = pf::UIImage::decode(std::string_view(png));
        decoded = decoded && result.ok();
        benchmark::DoNotOptimize(result);
        peak = std::max(peak, g_heapPeak.load() - before);
    }
    if (!decoded) {
        state.SkipWithError("the PNG was not decoded");
    }
    state.counters["peak_heap_bytes"] = static_cast<double>(peak);
    state.counters["inflated_bytes"] = static_cast<double>(kInflated) * texts;
    state.counters["file_bytes"] = static_cast<double>(png.size());
    state.SetComplexityN(texts);
}
BENCHMARK(BM_SmallPngOfNLargeCompressedTexts)
    ->RangeMultiplier(4)
    ->Range(8, 512)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace

// Every heap allocation of the program and of the libraries it loads goes through these, which
// hand it to the C library's allocator and count it.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void* __libc_valloc(std::size_t size);
void* __libc_pvalloc(std::size_t size);
void __libc_free(void* p);

void* malloc(std::size_t size) {
    void* p = __libc_malloc(size);
    added(p);
    return p;
}
void* calloc(std::size_t count, std::size_t size) {
    void* p = __libc_calloc(count, size);
    added(p);
    return p;
}
void* realloc(void* p, std::size_t size) {
    const auto old = static_cast<std::int64_t>(p != nullptr ? malloc_usable_size(p) : 0);
    void* q = __libc_realloc(p, size);
    if (q != nullptr || size == 0) {
        g_heapNow.fetch_sub(old);
        added(q);
    }
    return q;
}
void free(void* p) {
    removed(p);
    __libc_free(p);
}
void* memalign(std::size_t alignment, std::size_t size) {
    void* p = __libc_memalign(alignment, size);
    added(p);
    return p;
}
void* aligned_alloc(std::size_t alignment, std::size_t size) {
    return memalign(alignment, size);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
    void* p = memalign(alignment, size);
    if (p == nullptr) {
        return ENOMEM;
    }
    *out = p;
    return 0;
}
void* valloc(std::size_t size) {
    void* p = __libc_valloc(size);
    added(p);
    return p;
}
void* pvalloc(std::size_t size) {
    void* p = __libc_pvalloc(size);
    added(p);
    return p;
}
}

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::LinearReporter reporter;
    return bench::runJudged(reporter);
}
