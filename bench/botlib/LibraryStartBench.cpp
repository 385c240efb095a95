// The bot library's start over N bot files of about 210 KB each (500 nodes, their identity
// written last, as a writer that sorts its keys puts "uuid"): a fresh library reads them all.
//
// - Listed: what the main loop spends, the decodes being queued: each file is read for its
//   identity alone, so the start costs in proportion to the library's bytes.
// - Decoded: the same start with every document decoded as it is read (as the decode queue
//   does off the main loop), also in proportion to the bytes.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "Merrow/botlib/OVBotImportManager.hpp"
#include "Merrow/botlib/tests/LargeBot.hpp"
#include "bench/common/LinearReporter.hpp"
#include "platform/runtime/DispatchQueue.hpp"
#include "platform/runtime/FileManager.hpp"
#include "platform/runtime/MainLoop.hpp"
#include "platform/runtime/Sandbox.hpp"
#include "platform/runtime/ServiceContext.hpp"

namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kNodesPerFile = 500;

// A home whose bots directory holds `files` bots, made once for each count.
fs::path homeWith(std::int64_t files) {
    const fs::path home =
        fs::temp_directory_path() / ("botlib-bench-" + std::to_string(::getpid())) / std::to_string(files);
    pf::ServiceContext::current().reset();
    pf::Sandbox::setHome(home);
    const fs::path bots = pf::Sandbox::current()->library() / "bots";
    if (!fs::exists(bots / ("bot" + std::to_string(files - 1) + "_1.json"))) {
        fs::create_directories(bots);
        for (std::int64_t i = 0; i < files; ++i) {
            const std::string uuid = "bot" + std::to_string(i);
            (void)pf::FileManager::writeAtomic(bots / (uuid + "_1.json"),
                                               botlib_test::largeBotJson(uuid, 1, kNodesPerFile, false));
        }
    }
    return home;
}

void start(benchmark::State& state, bool queued) {
    const std::int64_t files = state.range(0);
    (void)homeWith(files);
    pf::DispatchQueue::setMode(pf::DispatchQueue::Mode::Manual);
    for (auto _ : state) {
        auto library = std::make_shared<OVBotImportManager>();
        if (queued) {
            library->setDecodeQueue(pf::DispatchQueue("bench decode"));
        }
        library->reloadCache();
        if (library->availableBots().size() != static_cast<std::size_t>(files)) {
            state.SkipWithError("the library did not list every file");
            break;
        }
        state.PauseTiming();
        library.reset();
        state.ResumeTiming();
    }
    state.SetComplexityN(files);
    pf::ServiceContext::current().reset();
}

// From 4 to 64 files, with the complexity fitted over them.
void overGrowingLibraries(benchmark::internal::Benchmark* benchmark) {
    benchmark->ArgName("files")->RangeMultiplier(2)->Range(4, 64)->Unit(benchmark::kMillisecond);
    benchmark->Complexity(benchmark::oN);
}

void BM_LibraryStart_Listed(benchmark::State& state) {
    start(state, true);
}
BENCHMARK(BM_LibraryStart_Listed)->Apply(overGrowingLibraries);

void BM_LibraryStart_Decoded(benchmark::State& state) {
    start(state, false);
}
BENCHMARK(BM_LibraryStart_Decoded)->Apply(overGrowingLibraries);

}  // namespace

int main(int argc, char** argv) {
    const int status = bench::runJudged(argc, argv);
    std::error_code ec;
    fs::remove_all(fs::temp_directory_path() / ("botlib-bench-" + std::to_string(::getpid())), ec);
    return status;
}
