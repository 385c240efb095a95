// One frame of the conversation screen, against the bare cost of a frame of the same size:
// - Frame: the conversation screen of the sample bot "welcome" after its first messages (the
//   greeting, the name question, the user's answer and the mood question with its choice
//   drawer), opened through the entry point with the default theme, pushed in a navigation
//   controller in a 375 × 667 window and laid out with pango metrics, drawn by ViewRenderer at
//   scale 2 into a new opaque bitmap (750 × 1334 pixels). Against the bare cost (aim: at most
//   10 times).
// - Frame into kept pixels: the same drawn into pixels kept from one frame to the next, as the
//   window host draws into its texture (ViewRenderer::render into a PixelTarget): the frame as
//   shipped. Against the bare cost (aim: at most 10 times).
// - Frame as an image: the same through ViewRenderer::image(), which also converts the picture
//   into a new image of straight RGBA pixels; shown for what that conversion adds, no aim.
// - Bare cairo: a new opaque cairo surface of the same size, filled with one colour and painted
//   over once with a translucent one.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Merrow/chatscreen/OVChatMessageViewController.hpp"
#include "Merrow/content/OVMessageContent.hpp"
#include "Merrow/engine/OVManager.hpp"
#include "Merrow/sdk/MerrowSDK.hpp"
#include "Merrow/storemodel/OVChatConversation.hpp"
#include "Merrow/storemodel/OVChatMessage.hpp"
#include "Merrow/storemodel/WorkflowManager.hpp"
#include "bench/common/BareSqlite.hpp"
#include "bench/common/RatioReporter.hpp"
#include "platform/gfx/TextMetrics.hpp"
#include "platform/render/DrawingContext.hpp"
#include "platform/render/PangoTextMetrics.hpp"
#include "platform/render/ViewRenderer.hpp"
#include "platform/runtime/Bundle.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/runtime/MainLoop.hpp"
#include "platform/runtime/Sandbox.hpp"
#include "platform/runtime/ServiceContext.hpp"
#include "platform/runtime/Trace.hpp"
#include "platform/store/StoreProvider.hpp"
#include "platform/ui/controllers/UINavigationController.hpp"
#include "platform/ui/core/UIApplication.hpp"
#include "platform/ui/core/UIScreen.hpp"
#include "platform/ui/core/UIWindow.hpp"

namespace {

namespace fs = std::filesystem;

constexpr double kWidth = 375;
constexpr double kHeight = 667;
constexpr double kScale = 2;

fs::path benchDirectory() {
    static const fs::path dir = bench::scratchDirectory("merrow-frame-bench");
    return dir;
}

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "frame bench: %s\n", what);
    std::abort();
}

// The host process: its singletons, virtual main loop, window and the conversation on screen,
// made once and kept for every benchmark.
class Host {
public:
    static Host& shared() {
        static Host* host = new Host;
        return *host;
    }

    pf::VirtualClock clock;
    std::shared_ptr<pf::UIWindow> window;
    std::shared_ptr<OVChatMessageViewController> screen;

private:
    // Lets delayed work, store notifications and animations run, then lays the window out.
    void settle(double seconds) {
        clock.advance(seconds);
        window->layoutIfNeeded();
    }

    // Settles in steps of 0.5 s until the conversation holds `count` messages, the last one
    // sent; false when it does not within a minute.
    bool settleUntilMessages(std::size_t count) {
        for (double waited = 0; waited < 60; waited += 0.5) {
            auto last = screen->conversation->messages().last();
            if (screen->conversation->messages().count() >= count && last && last->status() == "sent") {
                return true;
            }
            settle(0.5);
        }
        return false;
    }

    Host() {
        pf::ServiceContext::current().reset();
        pf::MainLoop::shared().reset(pf::MainLoop::Clock::Virtual);
        pf::setTraceRedirect([](std::string_view) {});
        pf::Sandbox::setHome(benchDirectory() / "home");
        pf::Bundle::setMain(
            pf::Bundle::fromDirectory("main", "com.example.host", pf::Bundle::resourcesRoot() / "bots"));
        pf::StoreProvider::shared()->setConfiguration(pf::StoreConfiguration::inMemory(
            "frame-bench", ov::workflowManagerVersion, ov::workflowManagerSchema()));
        pf::UIScreen::main().setBounds({0, 0, kWidth, kHeight});
        pf::UIScreen::main().setScale(kScale);
        pf::TextMetrics::install(std::make_shared<pf::PangoTextMetrics>());
        ov::installScreens();
        if (auto done = OVManager::shared()->initialize({}, false); !done) {
            pf::fatal("bench set-up: " + done.error().localizedDescription);
        }
        if (auto done =
                OVManager::shared()->registerBot("welcome", OVBotFetchingStrategy::offline("welcome.json"));
            !done) {
            pf::fatal("bench set-up: " + done.error().localizedDescription);
        }

        window = pf::UIView::make<pf::UIWindow>(pf::Rect{0, 0, kWidth, kHeight});
        pf::UIApplication::shared().setDelegateWindow(window);
        window->makeKeyAndVisible();
        OVManager::shared()->controller(OVChatConversation("welcome", "frame"), nullptr, {},
                                        [this](std::shared_ptr<OVChatMessageViewController> made,
                                               std::optional<pf::Error>) { screen = std::move(made); });
        if (!screen) {
            fail("the entry point made no conversation screen");
        }
        window->setRootViewController(std::make_shared<pf::UINavigationController>(screen));
        window->layoutIfNeeded();
        // The greeting and the name question; the user answers; the mood question and its
        // drawer come, and every animation ends.
        if (!settleUntilMessages(2)) {
            fail("the bot did not ask for the name");
        }
        screen->userDidInput(OVMessageContent::text("Ann"), {}, nullptr);
        if (!settleUntilMessages(4)) {
            fail("the bot did not ask the mood question");
        }
        settle(3);
        // A window has drawn frames before: what the renderer keeps between frames is there.
        auto warm = pf::DrawingContext::makeImageContext({kWidth, kHeight}, true, kScale);
        pf::ViewRenderer::render(*window, *warm);
    }
};

void BM_Frame_Screen(benchmark::State& state) {
    auto& host = Host::shared();
    for (auto _ : state) {
        auto context = pf::DrawingContext::makeImageContext({kWidth, kHeight}, true, kScale);
        pf::ViewRenderer::render(*host.window, *context);
        benchmark::DoNotOptimize(context.get());
    }
}

void BM_Frame_ScreenKept(benchmark::State& state) {
    auto& host = Host::shared();
    const int width = static_cast<int>(std::ceil(kWidth * kScale));
    const int height = static_cast<int>(std::ceil(kHeight * kScale));
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
    const pf::PixelTarget target{pixels.data(), width, height, width * 4};
    for (auto _ : state) {
        if (!pf::ViewRenderer::render(*host.window, target, kScale, true)) {
            state.SkipWithError("the window could not be drawn");
            break;
        }
        benchmark::DoNotOptimize(pixels.data());
    }
}

void BM_Frame_ScreenImage(benchmark::State& state) {
    auto& host = Host::shared();
    for (auto _ : state) {
        auto picture = pf::ViewRenderer::image(*host.window, kScale, true);
        if (!picture) {
            state.SkipWithError("the window gave no picture");
            break;
        }
        benchmark::DoNotOptimize(picture->size());
    }
}

void BM_Frame_BareCairo(benchmark::State& state) {
    const int width = static_cast<int>(std::ceil(kWidth * kScale));
    const int height = static_cast<int>(std::ceil(kHeight * kScale));
    for (auto _ : state) {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
        cairo_t* cr = cairo_create(surface);
        cairo_set_source_rgb(cr, 0.95, 0.95, 0.97);
        cairo_rectangle(cr, 0, 0, width, height);
        cairo_fill(cr);
        cairo_set_source_rgba(cr, 0.2, 0.4, 0.6, 0.5);
        cairo_paint(cr);
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
}

BENCHMARK(BM_Frame_Screen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Frame_ScreenKept)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Frame_ScreenImage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Frame_BareCairo)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv("MERROW_SOURCE_DIR") == nullptr && std::getenv("MERROW_RESOURCES_DIR") == nullptr) {
        ::setenv("MERROW_RESOURCES_DIR", FRAME_BENCH_RESOURCES_DIR, 1);
    }
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter("Screen", "screen", {});
    reporter.addRatio("BM_Frame_Screen", "BM_Frame_BareCairo", "frame / bare cairo", 10);
    reporter.addRatio("BM_Frame_ScreenKept", "BM_Frame_BareCairo", "frame into kept pixels / bare cairo", 10);
    const int status = bench::runJudged(reporter);
    std::error_code ec;
    fs::remove_all(benchDirectory(), ec);
    return status;
}
