// The demo window's frame path, frame by frame, at scale 2 with SDL's dummy video driver: the
// work due runs (one 1/60 s step of the main loop's clock), the window is laid out, the frame
// rule looks at the view tree, and the frame is drawn into the window's streaming texture and
// presented, as the window host does in real time. On a stored conversation of 10,000
// messages (text bubbles of one to five lines, taking turns between the bot and the user), its
// last message the bot's typing bubble:
// - Scroll: every frame the wheel turns one notch over the list, upwards from the bottom (and
//   back down once the top is reached).
// - Typing: nothing happens but the typing bubble's animation.
// - ScrollAgain: the wheel turns back and forth over the same stretch of the conversation, which
//   the list and the renderer have seen already: scrolling in steady state.
// Each prints the median and the 90th percentile of its frames, in microseconds, against a
// frame at 60 a second (aim: median at most 16,700) and a dropped frame (aim: 90th percentile
// at most 25,000), and the memory allocations a frame makes (every malloc, calloc, realloc and
// aligned allocation of the process, operator new included: this program replaces them with
// counting ones; not counted in sanitizer builds). Of those, the ones made through operator
// new are the C++ code's: the framework's layout, drawing walk and cells; scrolling in steady
// state aims at none of them (printed with two decimals below ten: the typing bubble's row
// makes some each time it comes back into view, as its set-up installs a new animation view
// pinned by new constraints). The rest are made inside cairo, pixman and pango while they draw
// (a masked fill, a run of glyphs), which no call of theirs lets a caller avoid; they are
// printed beside it.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "Merrow/bubbles/OVBubbleViewController.hpp"
#include "Merrow/chatscreen/OVChatMessageViewController.hpp"
#include "Merrow/content/OVMessageContent.hpp"
#include "Merrow/engine/OVManager.hpp"
#include "Merrow/storemodel/OVChatConversation.hpp"
#include "Merrow/storemodel/OVChatMessage.hpp"
#include "apps/demo_host/DemoHost.hpp"
#include "apps/demo_host/FrameRule.hpp"
#include "apps/demo_host/WindowScreen.hpp"
#include "bench/common/MessageTexts.hpp"
#include "bench/common/RatioReporter.hpp"
#include "platform/components/VectorAnimationView.hpp"
#include "platform/ui/controllers/UINavigationController.hpp"
#include "platform/ui/core/UIWindow.hpp"
#include "platform/ui/lists/UITableView.hpp"
#include "platform/values/Date.hpp"

// ---- counting allocations ----
// The C library's allocator, under the names glibc exports it by, behind counting front ends:
// operator new goes through malloc, and cairo, pango and glib allocate with it too.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define WINDOW_BENCH_COUNTS_ALLOCATIONS 0
#else
#define WINDOW_BENCH_COUNTS_ALLOCATIONS 1
#endif

namespace {
std::atomic<unsigned long long> windowBenchAllocations{0};
std::atomic<unsigned long long> windowBenchNewAllocations{0};
}  // namespace

#if WINDOW_BENCH_COUNTS_ALLOCATIONS
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* pointer);

void* malloc(size_t size) {
    windowBenchAllocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
    windowBenchAllocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}
void* realloc(void* pointer, size_t size) {
    windowBenchAllocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(pointer, size);
}
void free(void* pointer) {
    __libc_free(pointer);
}
void* memalign(size_t alignment, size_t size) {
    windowBenchAllocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(size_t alignment, size_t size) {
    windowBenchAllocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, size_t alignment, size_t size) {
    windowBenchAllocations.fetch_add(1, std::memory_order_relaxed);
    void* made = __libc_memalign(alignment, size);
    if (!made) {
        return ENOMEM;
    }
    *out = made;
    return 0;
}
}

// Operator new through the counting malloc, counted again as the C++ code's. The library's
// array and nothrow forms call this one; the default operator delete frees with free().
void* operator new(std::size_t size) {
    windowBenchNewAllocations.fetch_add(1, std::memory_order_relaxed);
    for (;;) {
        if (void* made = std::malloc(size == 0 ? 1 : size)) {
            return made;
        }
        std::new_handler handler = std::get_new_handler();
        if (!handler) {
            throw std::bad_alloc();
        }
        handler();
    }
}
#endif

namespace {

namespace fs = std::filesystem;

constexpr const char* kBotUuid = "welcome";
constexpr int kMessages = 10000;
constexpr double kScale = 2;
constexpr double kFrame = 1.0 / 60.0;
// Where the wheel turns: over the middle of the list, in window points.
constexpr pf::Point kOverTheList{187, 330};
constexpr double kNotch = 40;

[[noreturn]] void windowBenchFail(const std::string& what) {
    std::fprintf(stderr, "window bench: %s\n", what.c_str());
    std::abort();
}

bool playsAnimation(const pf::UIView& view) {
    if (view.isHidden()) {
        return false;
    }
    if (auto animation = dynamic_cast<const pf::VectorAnimationView*>(&view);
        animation && animation->isAnimationPlaying()) {
        return true;
    }
    return std::any_of(view.subviews().begin(), view.subviews().end(),
                       [](const auto& child) { return playsAnimation(*child); });
}

// The window host: SDL's window and texture, the demo host on its stepped clock, and the
// stored conversation open on screen, made once for every benchmark.
class WindowBenchHost {
public:
    static WindowBenchHost& shared() {
        static WindowBenchHost* made = new WindowBenchHost;
        return *made;
    }

    std::ostringstream log;
    std::shared_ptr<demo_host::DemoHost> host;
    demo_host::WindowScreen screen;
    demo_host::FrameRule frames;
    std::shared_ptr<OVChatMessageViewController> conversation;

    // One frame of the window's path, after an event (the wheel) or with none; its time in
    // seconds.
    double frame(bool eventCame = true) {
        const auto start = std::chrono::steady_clock::now();
        host->advance(kFrame);
        if (frames.due(*host, eventCame)) {
            screen.present(*host, false, frames.damage());
        }
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

private:
    WindowBenchHost() {
        ::setenv("SDL_VIDEODRIVER", "dummy", 1);
        if (SDL_Init(SDL_INIT_VIDEO) != 0) {
            windowBenchFail(std::string("SDL: ") + SDL_GetError());
        }
        std::string error;
        if (!screen.open(kScale, error)) {
            windowBenchFail("no window: " + error);
        }
        const fs::path home =
            fs::temp_directory_path() / ("merrow-window-bench-" + std::to_string(::getpid()));
        fs::remove_all(home);
        host = std::make_shared<demo_host::DemoHost>(log);
        if (auto started = host->start({home, true, kScale, false}); !started.ok()) {
            windowBenchFail(started.error().localizedDescription);
        }
        store();
        OVManager::shared()->controller(OVChatConversation(kBotUuid, "window-bench"), nullptr, {},
                                        [&](std::shared_ptr<OVChatMessageViewController> made,
                                            std::optional<pf::Error>) { conversation = std::move(made); });
        auto navigation =
            std::dynamic_pointer_cast<pf::UINavigationController>(host->window()->rootViewController());
        if (!conversation || !navigation) {
            windowBenchFail("the conversation could not be opened");
        }
        navigation->pushViewController(conversation, false);
        host->advance(2);
        if (!playsAnimation(*host->window())) {
            windowBenchFail("the typing bubble does not play");
        }
        // The frames before the measured ones: what the window keeps between frames is there.
        for (int i = 0; i < 10; ++i) {
            frame();
        }
    }

    void store() {
        auto store = OVManager::defaultStore();
        const double start = pf::Date::now().timeIntervalSince1970() - 3600.0 * 9;
        const bool written =
            store
                ->write([&] {
                    auto stored = std::make_shared<OVChatConversation>(kBotUuid, "window-bench");
                    stored->setBotRunning(false);
                    stored->setStartNewBot(false);
                    stored->setDefaultLanguageCode("en");
                    for (int i = 0; i <= kMessages; ++i) {
                        auto message = std::make_shared<OVChatMessage>();
                        message->setId("window-bench-" + std::to_string(i));
                        const pf::Date date(start + 3600.0 * 8 * i / kMessages);
                        message->setUpdatedAt(date);
                        message->setSendingDate(date);
                        if (i == kMessages) {
                            // The bot types its next message.
                            message->setIsFromServer(true);
                            message->setContent(OVMessageContent(OVMessageContent::Waiting{}));
                        } else {
                            message->setStatus("sent");
                            message->setIsFromServer(i % 2 == 0);
                            message->setContent(OVMessageContent::text(bench::messageText(i)));
                        }
                        stored->messages().append(message);
                    }
                    store->add(stored);
                })
                .ok();
        if (!written) {
            windowBenchFail("the conversation could not be stored");
        }
    }
};

// Sets the median and the 90th percentile of `times` (seconds) as counters, in microseconds.
void reportFrames(benchmark::State& state, std::vector<double> times) {
    if (times.empty()) {
        return;
    }
    std::sort(times.begin(), times.end());
    auto at = [&](double fraction) {
        const auto index = static_cast<std::size_t>(fraction * static_cast<double>(times.size() - 1) + 0.5);
        return times[index] * 1e6;
    };
    state.counters["medianMicroseconds"] = at(0.5);
    state.counters["p90Microseconds"] = at(0.9);
}

// The allocations counted so far: all of them, and those through operator new.
struct AllocationCount {
    unsigned long long all = windowBenchAllocations.load();
    unsigned long long cpp = windowBenchNewAllocations.load();
};

// Sets the allocations a frame made since `before`, on average over `frames` frames, as
// counters.
void reportAllocations(benchmark::State& state, const AllocationCount& before, std::int64_t frames) {
    if (WINDOW_BENCH_COUNTS_ALLOCATIONS && frames > 0) {
        const AllocationCount now;
        state.counters["allocationsPerFrame"] =
            static_cast<double>(now.all - before.all) / static_cast<double>(frames);
        state.counters["cppAllocationsPerFrame"] =
            static_cast<double>(now.cpp - before.cpp) / static_cast<double>(frames);
    }
}

// One notch of the wheel over the list and the frame after it; its time in seconds. The wheel
// turns upwards, and downwards once the top is reached (`direction`, -1 or 1, follows).
double scrollFrame(WindowBenchHost& bench, double& direction) {
    const auto& table = *bench.conversation->bubbleController->tableView;
    if (direction < 0 && table.contentOffset().y <= 0) {
        direction = 1;
    } else if (direction > 0 &&
               table.contentOffset().y + table.bounds().size.height >= table.contentSize().height) {
        direction = -1;
    }
    const auto start = std::chrono::steady_clock::now();
    bench.host->wheel(kOverTheList, {0, direction * kNotch});
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() + bench.frame();
}

void BM_Window_Scroll(benchmark::State& state) {
    auto& bench = WindowBenchHost::shared();
    std::vector<double> times;
    double direction = -1;  // the wheel turned up shows what is above
    const auto table = bench.conversation->bubbleController->tableView;
    double scrolled = 0;
    times.reserve(static_cast<std::size_t>(state.max_iterations));
    const AllocationCount allocationsBefore;
    for (auto _ : state) {
        const double before = table->contentOffset().y;
        const double seconds = scrollFrame(bench, direction);
        times.push_back(seconds);
        state.SetIterationTime(seconds);
        scrolled += std::abs(table->contentOffset().y - before);
    }
    if (state.iterations() > 0 && scrolled < kNotch * static_cast<double>(state.iterations()) / 2) {
        state.SkipWithError("the wheel did not scroll the list");
        return;
    }
    reportAllocations(state, allocationsBefore, state.iterations());
    state.counters["pointsPerFrame"] = scrolled / static_cast<double>(state.iterations());
    reportFrames(state, std::move(times));
}

// Back and forth over the same 24 notches: the first round trip shows every row of the stretch
// once (rows made, texts laid out); the measured frames come after it.
void BM_Window_ScrollAgain(benchmark::State& state) {
    auto& bench = WindowBenchHost::shared();
    constexpr int kStretch = 24;
    double direction = -1;
    int turned = 0;
    auto step = [&] {
        if (turned == kStretch) {
            direction = -direction;
            turned = 0;
        }
        ++turned;
        return scrollFrame(bench, direction);
    };
    for (int i = 0; i < 2 * kStretch; ++i) {
        step();
    }
    std::vector<double> times;
    times.reserve(static_cast<std::size_t>(state.max_iterations));
    const AllocationCount allocationsBefore;
    for (auto _ : state) {
        const double seconds = step();
        times.push_back(seconds);
        state.SetIterationTime(seconds);
    }
    reportAllocations(state, allocationsBefore, state.iterations());
    reportFrames(state, std::move(times));
}

void BM_Window_Typing(benchmark::State& state) {
    auto& bench = WindowBenchHost::shared();
    // Back at the bottom, where the typing bubble shows.
    bench.conversation->bubbleController->tableView->setContentOffset(
        {0, std::max(0.0, bench.conversation->bubbleController->tableView->contentSize().height -
                              bench.conversation->bubbleController->tableView->bounds().size.height)},
        false);
    for (int i = 0; i < 5; ++i) {
        bench.frame();
    }
    std::vector<double> times;
    times.reserve(static_cast<std::size_t>(state.max_iterations));
    const AllocationCount allocationsBefore;
    for (auto _ : state) {
        const double seconds = bench.frame(false);
        times.push_back(seconds);
        state.SetIterationTime(seconds);
    }
    reportAllocations(state, allocationsBefore, state.iterations());
    reportFrames(state, std::move(times));
}

BENCHMARK(BM_Window_Scroll)->UseManualTime()->Iterations(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Window_Typing)->UseManualTime()->Iterations(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Window_ScrollAgain)->UseManualTime()->Iterations(300)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv("MERROW_SOURCE_DIR") == nullptr && std::getenv("MERROW_RESOURCES_DIR") == nullptr) {
        ::setenv("MERROW_RESOURCES_DIR", WINDOW_BENCH_RESOURCES_DIR, 1);
    }
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter("Window", "window", {});
    for (const char* run :
         {"BM_Window_Scroll/iterations:300/manual_time", "BM_Window_Typing/iterations:300/manual_time",
          "BM_Window_ScrollAgain/iterations:300/manual_time"}) {
        reporter.addValue(run, "medianMicroseconds", "median frame in microseconds", 16700);
        reporter.addValue(run, "p90Microseconds", "90th percentile frame in microseconds", 25000);
    }
    if (WINDOW_BENCH_COUNTS_ALLOCATIONS) {
        reporter.addValue("BM_Window_ScrollAgain/iterations:300/manual_time", "cppAllocationsPerFrame",
                          "allocations per frame by the C++ code, scrolling in steady state", 0);
        reporter.addValue("BM_Window_ScrollAgain/iterations:300/manual_time", "allocationsPerFrame",
                          "allocations per frame in all, cairo's, pixman's and pango's included",
                          std::nan(""));
    }
    const int status = bench::runJudged(reporter);
    return status;
}
