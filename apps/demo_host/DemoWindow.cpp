#include "apps/demo_host/DemoWindow.hpp"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "apps/demo_host/DemoHost.hpp"
#include "apps/demo_host/FrameRule.hpp"
#include "apps/demo_host/HomeFolder.hpp"
#include "apps/demo_host/ScriptRunner.hpp"
#include "apps/demo_host/WindowEvents.hpp"
#include "apps/demo_host/WindowScreen.hpp"
#include "platform/runtime/MainLoop.hpp"

namespace demo_host {

namespace {

constexpr double kFrameInterval = 1.0 / 60.0;
// On the stepped clock, how often (clock seconds) a frame that only an animation asks for is
// drawn: a script runs faster than real time, and drawing every step would slow it down.
constexpr double kVirtualAnimationFrame = 0.1;

// The display's scale: 2 on a dense display, else 1.
double displayScale() {
    float dpi = 0;
    if (SDL_GetDisplayDPI(0, &dpi, nullptr, nullptr) == 0 && dpi >= 144) {
        return 2;
    }
    return 1;
}

// Posts made by other threads wake the event wait: a watcher thread waits for them on the main
// loop and pushes one SDL user event at a time.
class Waker {
public:
    Waker() : m_event(SDL_RegisterEvents(1)) {
        m_thread = std::thread([this] {
            while (!m_stop.load()) {
                if (pf::MainLoop::shared().waitForPost(0.25) && !m_pending.exchange(true)) {
                    SDL_Event event{};
                    event.type = m_event;
                    SDL_PushEvent(&event);
                }
            }
        });
    }
    ~Waker() {
        m_stop = true;
        pf::MainLoop::shared().wake();
        m_thread.join();
    }
    bool isWake(const SDL_Event& event) {
        if (event.type != m_event) {
            return false;
        }
        m_pending = false;
        return true;
    }

private:
    std::uint32_t m_event;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_pending{false};
    std::thread m_thread;
};

int finish(const std::optional<ScriptRunner>& runner, std::ostream& log) {
    if (runner && runner->state() == ScriptRunner::State::failed) {
        log << "demo_host: " << runner->failure() << '\n';
        return 1;
    }
    return 0;
}

}  // namespace

int runWindow(const Options& options, std::ostream& log) {
    std::optional<std::vector<Step>> steps;
    if (options.script) {
        auto loaded = loadSteps(options);
        if (!loaded.ok()) {
            log << "demo_host: " << loaded.error().localizedDescription << '\n';
            return 1;
        }
        steps = std::move(*loaded);
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        log << "demo_host: no window can be opened (" << SDL_GetError() << ")\n";
        return 2;
    }
    // Everything SDL made is gone before SDL_Quit.
    const int status = [&]() -> int {
        WindowScreen screen;
        std::string error;
        const double scale = options.scale.value_or(displayScale());
        if (!screen.open(scale, error)) {
            log << "demo_host: no window can be opened (" << error << ")\n";
            return 2;
        }
        const auto home = options.home ? pf::Result<std::filesystem::path>(*options.home) : defaultHome();
        if (!home) {
            log << "demo_host: " << home.error().localizedDescription << '\n';
            return 2;
        }
        auto host = std::make_shared<DemoHost>(log);
        auto started = host->start({*home, options.virtualClock, scale, options.logs});
        if (!started.ok()) {
            log << "demo_host: " << started.error().localizedDescription << '\n';
            return 2;
        }
        const std::filesystem::path out = options.out.value_or(".");
        std::optional<ScriptRunner> runner;
        if (steps) {
            runner.emplace(*host, std::move(*steps), [&](const std::string& name) -> pf::Result<void> {
                auto shown = screen.present(*host, true);
                if (!shown) {
                    return pf::Error{"demo_host", 6, "the window's pixels could not be read"};
                }
                return writeShot(out, name, *shown, host->treeDump());
            });
        }
        SDL_StartTextInput();
        const auto clipboard = Clipboard::system();
        EventRouter router{*host, screen, *clipboard, log};
        bool open = true;
        auto& loop = pf::MainLoop::shared();

        if (options.virtualClock) {
            // One step of the stepped clock per turn; without a script, paced to real time. A
            // frame that only an animation asks for comes at most every kVirtualAnimationFrame.
            FrameRule frames(kVirtualAnimationFrame);
            bool eventCame = true;
            while (open) {
                const auto frameStart = std::chrono::steady_clock::now();
                SDL_Event event;
                while (open && SDL_PollEvent(&event)) {
                    eventCame = true;
                    open = router.handle(event);
                }
                if (runner && runner->tick() != ScriptRunner::State::running) {
                    break;
                }
                if (frames.due(*host, eventCame)) {
                    screen.present(*host, false, frames.damage());
                }
                eventCame = false;
                host->advance(DemoHost::kStep);
                if (!runner) {
                    std::this_thread::sleep_until(frameStart +
                                                  std::chrono::duration<double>(DemoHost::kStep));
                }
            }
        } else {
            Waker waker;
            FrameRule frames;
            double lastFrame = -1;
            bool eventCame = true;
            while (open) {
                while (loop.runNextUntil(loop.nowNanos())) {
                }
                host->settle();
                if (runner && runner->tick() != ScriptRunner::State::running) {
                    break;
                }
                const double now = loop.now();
                const auto next = loop.nextDeadline();
                double wait = next ? std::max(0.0, static_cast<double>(*next) / 1e9 - now) : 1.0;
                // Frames come at most every kFrameInterval: a turn too soon after the last frame
                // looks again once the interval is over, so that what changed meanwhile (an
                // animation's end included) is drawn without waiting for an event.
                const bool looked = now - lastFrame >= kFrameInterval;
                if (looked) {
                    if (frames.due(*host, eventCame)) {
                        screen.present(*host, false, frames.damage());
                        lastFrame = now;
                    }
                    eventCame = false;
                }
                if (!looked || frames.animating() || runner) {
                    wait = std::min(wait, std::max(0.0, lastFrame + kFrameInterval - now));
                }
                SDL_Event event;
                if (SDL_WaitEventTimeout(&event, static_cast<int>(std::ceil(wait * 1000)))) {
                    do {
                        if (!waker.isWake(event)) {
                            eventCame = true;
                            open = router.handle(event);
                        }
                    } while (open && SDL_PollEvent(&event));
                }
            }
        }
        SDL_StopTextInput();
        const int result = finish(runner, log);
        host->stop();
        return result;
    }();
    SDL_Quit();
    return status;
}

}  // namespace demo_host
