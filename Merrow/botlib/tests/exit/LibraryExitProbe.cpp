// Ends the bot library while it decodes a 16 MB bot file on its worker, as hosts do (the library
// released, exit(), a return from main()), and checks that every run ends with its own status
// (7): no abort, no sanitizer report, and an end that does not wait for the decode.
//
// Run as `ov_botlib_exit_probe <scenario> [runs]`, it runs itself `runs` times (6 by default),
// two at a time, each run a variant of the scenario (see `kScenarios`), and fails when a run does
// not end with status 7. A run that hangs is ended by an alarm and fails.
//
// Each run first times one whole decode of the document on its own thread, then lets the library
// decode it and a second file behind it, and ends the library once the decode has run for 0, 40
// or 80 % of that time (by variant). The end, timed from the release or the call to exit() to the
// last exit hook, must take less than half the whole decode: a library that waited for its decode
// would take the rest of it, nearly the whole time when it is ended at once, while a stopped
// decode ends in a few hundredths of it. The measure is the run's own decode, so a loaded machine
// slows both alike.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "Merrow/botlib/OVBotImportManager.hpp"
#include "Merrow/botlib/tests/LargeBot.hpp"
#include "Merrow/botmodel/OVWMBot.hpp"
#include "platform/runtime/FileManager.hpp"
#include "platform/runtime/MainLoop.hpp"
#include "platform/runtime/Sandbox.hpp"
#include "platform/testkit/ExitProbe.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kStatus = 7;
constexpr unsigned kRunBoundSeconds = 120;

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "ov_botlib_exit_probe: %s\n", what.c_str());
    std::fflush(stderr);
    _exit(1);
}

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The run's home, removed by the last exit hook or before the run returns.
fs::path g_home;
// How long one whole decode of the document took in this run.
double g_wholeDecode = 0;
// When the library was told to end: the release began, or exit() was called.
Clock::time_point g_endStarted;
bool g_ending = false;

// Whether the end took less than half a whole decode; fails the run otherwise.
void judgeTheEnd(const char* how) {
    const double took = secondsSince(g_endStarted);
    if (took >= g_wholeDecode / 2) {
        fail(std::string(how) + " took " + std::to_string(took) + " s, while a whole decode takes " +
             std::to_string(g_wholeDecode) + " s: it waited for the decode");
    }
}

// Registered first, so that it runs last, once the library has ended with the process.
void judgeTheExit() {
    if (g_ending) {
        judgeTheEnd("the exit");
    }
    std::error_code ignored;
    fs::remove_all(g_home, ignored);
}

// A home of the run's own with two bot files in its library: a 16 MB document (38,500 nodes)
// and a smaller one, decoded after it. Times a whole decode of the large one.
void prepare() {
    // The main loop runs on real time, as a host's does: the library decodes on its worker.
    pf::RealTimeDriver driver;
    char path[] = "/tmp/ov_botlib_exit_probe_XXXXXX";
    if (mkdtemp(path) == nullptr) {
        fail("no temporary folder");
    }
    g_home = path;
    pf::Sandbox::setHome(g_home);
    const std::string large = botlib_test::largeBotJson("large", 1, 38'500);
    const fs::path bots = pf::Sandbox::current()->library() / "bots";
    if (!pf::FileManager::createDirectories(bots).ok() ||
        !pf::FileManager::writeAtomic(bots / "a_large_1.json", large).ok() ||
        !pf::FileManager::writeAtomic(bots / "b_small_1.json", botlib_test::largeBotJson("small", 1, 2'000))
             .ok()) {
        fail("the bot files were not written");
    }
    // On a thread, as the library decodes.
    std::thread([&large] {
        const Clock::time_point start = Clock::now();
        if (!OVWMBot::decode(large).ok()) {
            fail("the large bot does not decode");
        }
        g_wholeDecode = secondsSince(start);
    }).join();
}

// Lets `library` decode its files, and returns once its large decode has run for the variant's
// share of a whole decode.
void decodeFor(OVBotImportManager& library, int variant) {
    library.reloadCache();
    if (library.isDecoded("large-1") || library.availableBots().size() != 2) {
        fail("the library did not list its two files, or decoded on the main thread");
    }
    while (library.decodeCount() == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const double share = (variant % 3) * 0.4;
    std::this_thread::sleep_for(std::chrono::duration<double>(share * g_wholeDecode));
}

// The host releases its library while it decodes.
int releaseWhileDecoding(int variant) {
    prepare();
    auto library = std::make_shared<OVBotImportManager>();
    decodeFor(*library, variant);
    g_endStarted = Clock::now();
    library.reset();
    judgeTheEnd("the release");
    std::error_code ignored;
    fs::remove_all(g_home, ignored);
    return kStatus;
}

// The process ends by exit() or a return from main() while the service context's library decodes.
int exitWhileDecoding(int variant) {
    std::atexit(&judgeTheExit);
    prepare();
    decodeFor(*OVBotImportManager::shared(), variant);
    g_ending = true;
    g_endStarted = Clock::now();
    if ((variant / 3) % 2) {
        std::exit(kStatus);
    }
    return kStatus;
}

constexpr pf::test::ExitProbeScenario kScenarios[] = {
    {"release-while-decoding", &releaseWhileDecoding},
    {"exit-while-decoding", &exitWhileDecoding},
};

}  // namespace

int main(int argc, char** argv) {
    return pf::test::runExitProbe(argc, argv,
                                  {.tool = "ov_botlib_exit_probe",
                                   .defaultRuns = 6,
                                   .atOnce = 2,
                                   .runBoundSeconds = kRunBoundSeconds,
                                   .status = kStatus},
                                  kScenarios);
}
