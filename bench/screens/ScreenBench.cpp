// The conversation screen on long stored conversations, each figure against its counterpart
// in the same run:
// - Open: the screen made through the entry point for a stored conversation of 100, 1,000 and
//   10,000 messages, pushed in a 375 × 667 window, laid out with pango metrics and left to
//   settle (its first scroll and input). Against the same at 100 messages (aim: at most 2) and
//   against reading the conversation's message rows with plain SQLite (aim: at most 3).
// - Append: one bot message appended to the open conversation, from the store write to its cell
//   on screen, at 10,000 and at 50,000 messages against 100 (aim: at most 1.5). The
//   conversation of 50,000 messages is stored when its benchmark first runs.
// - Scroll: the open conversation scrolled from the bottom to the top in 60 steps, at 10,000
//   messages against 1,000 (aim: at most 1.5); the counters give the cells configured and the
//   texts measured per step.
// - Memory: resident bytes per stored message, from the process's resident size before the
//   10,000-message conversation was stored and after it was opened on screen (aim: at most
//   2,048).
//
// The conversations are stored once per process, in one store file, by a bot that is not
// running, so the engine leaves them alone. Messages take turns between the bot and the user
// (one to five lines of text), every 50th is a picture sent by the user, and the dates spread
// over eight hours, one list section per hour.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Merrow/bubbles/OVBubbleViewController.hpp"
#include "Merrow/chatscreen/OVChatMessageViewController.hpp"
#include "Merrow/content/OVMessageContent.hpp"
#include "Merrow/engine/OVManager.hpp"
#include "Merrow/sdk/MerrowSDK.hpp"
#include "Merrow/storemodel/OVChatConversation.hpp"
#include "Merrow/storemodel/OVChatMessage.hpp"
#include "Merrow/storemodel/TemporaryCacheImageManager.hpp"
#include "Merrow/storemodel/WorkflowManager.hpp"
#include "bench/common/BareSqlite.hpp"
#include "bench/common/MessageTexts.hpp"
#include "bench/common/RatioReporter.hpp"
#include "platform/gfx/Bitmap.hpp"
#include "platform/gfx/TextMetrics.hpp"
#include "platform/gfx/UIImage.hpp"
#include "platform/render/PangoTextMetrics.hpp"
#include "platform/runtime/Bundle.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/runtime/MainLoop.hpp"
#include "platform/runtime/Sandbox.hpp"
#include "platform/runtime/ServiceContext.hpp"
#include "platform/runtime/Trace.hpp"
#include "platform/store/StoreProvider.hpp"
#include "platform/ui/controllers/UINavigationController.hpp"
#include "platform/ui/core/UIApplication.hpp"
#include "platform/ui/core/UIWindow.hpp"
#include "platform/ui/lists/UITableView.hpp"

namespace {

namespace fs = std::filesystem;

constexpr const char* kBotUuid = "welcome";
constexpr int kScrollSteps = 60;
constexpr int kHours = 8;
constexpr double kSettleSeconds = 1;

fs::path benchDirectory() {
    static const fs::path dir = bench::scratchDirectory("merrow-screens-bench");
    return dir;
}

std::string conversationId(long messages) {
    return "conversation-" + std::to_string(messages);
}

// The process's resident size, in bytes.
double residentBytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE));
}

// Counts what the screen measures, measuring with pango.
class CountingTextMetrics : public pf::TextMetrics {
public:
    std::size_t measurements = 0;

    pf::Size size(const pf::AttributedString& text, const pf::UIFont& font) const override {
        ++m_count();
        return m_pango.size(text, font);
    }
    pf::Size boundingSize(const pf::AttributedString& text, const pf::UIFont& font,
                          pf::CGFloat width) const override {
        ++m_count();
        return m_pango.boundingSize(text, font, width);
    }
    std::optional<std::int64_t> characterIndex(const pf::AttributedString& text, const pf::UIFont& font,
                                               const pf::TextContainer& container,
                                               pf::Point point) const override {
        return m_pango.characterIndex(text, font, container, point);
    }
    pf::CGFloat caretLineBottom(const pf::AttributedString& text, const pf::UIFont& font,
                                const pf::TextContainer& container, pf::TextCaret caret) const override {
        return m_pango.caretLineBottom(text, font, container, caret);
    }
    pf::TextCaret caretIndex(const pf::AttributedString& text, const pf::UIFont& font,
                             const pf::TextContainer& container, pf::Point point) const override {
        return m_pango.caretIndex(text, font, container, point);
    }
    pf::Rect caretRect(const pf::AttributedString& text, const pf::UIFont& font,
                       const pf::TextContainer& container, pf::TextCaret caret) const override {
        return m_pango.caretRect(text, font, container, caret);
    }
    pf::Range lineRange(const pf::AttributedString& text, const pf::UIFont& font,
                        const pf::TextContainer& container, pf::TextCaret caret) const override {
        return m_pango.lineRange(text, font, container, caret);
    }
    std::int64_t glyphCount(const pf::AttributedString& text) const override {
        return m_pango.glyphCount(text);
    }
    using TextMetrics::size;

private:
    std::size_t& m_count() const { return const_cast<CountingTextMetrics*>(this)->measurements; }
    pf::PangoTextMetrics m_pango;
};

// Stands between the bubble list's table and its data source, counting the cells configured.
class CountingDataSource : public pf::UITableViewDataSource {
public:
    std::size_t cells = 0;
    std::weak_ptr<pf::UITableViewDataSource> inner;

    long numberOfSections(pf::UITableView& table) override { return inner.lock()->numberOfSections(table); }
    long numberOfRowsInSection(pf::UITableView& table, long section) override {
        return inner.lock()->numberOfRowsInSection(table, section);
    }
    std::shared_ptr<pf::UITableViewCell> cellForRowAt(pf::UITableView& table,
                                                      const pf::IndexPath& indexPath) override {
        ++cells;
        return inner.lock()->cellForRowAt(table, indexPath);
    }
    std::optional<std::string> titleForHeaderInSection(pf::UITableView& table, long section) override {
        return inner.lock()->titleForHeaderInSection(table, section);
    }
    std::optional<std::string> titleForFooterInSection(pf::UITableView& table, long section) override {
        return inner.lock()->titleForFooterInSection(table, section);
    }
};

pf::UIImage picture() {
    auto bitmap = std::make_shared<pf::Bitmap>(320, 240);
    for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 320; ++x) {
            std::uint8_t* rgba = bitmap->pixel(x, y);
            rgba[0] = static_cast<std::uint8_t>(x);
            rgba[1] = static_cast<std::uint8_t>(y);
            rgba[2] = 128;
            rgba[3] = 255;
        }
    }
    return pf::UIImage(bitmap);
}

// The host process: its singletons, virtual main loop, window, store file and conversations,
// made once and kept for every benchmark.
class Host {
public:
    static Host& shared() {
        static Host* host = new Host;
        return *host;
    }

    pf::VirtualClock clock;
    std::shared_ptr<pf::UIWindow> window;
    std::shared_ptr<pf::UINavigationController> navigation;
    std::shared_ptr<CountingTextMetrics> metrics = std::make_shared<CountingTextMetrics>();
    fs::path storeFile;
    double bytesPerMessage = 0;

    // Lets delayed work, store notifications and animations run, then lays the window out.
    void settle(double seconds = kSettleSeconds) {
        clock.advance(seconds);
        window->layoutIfNeeded();
    }

    // The screen of the stored conversation of `messages` messages, pushed and settled.
    std::shared_ptr<OVChatMessageViewController> open(long messages) {
        std::shared_ptr<OVChatMessageViewController> screen;
        OVManager::shared()->controller(OVChatConversation(kBotUuid, conversationId(messages)), nullptr, {},
                                        [&](std::shared_ptr<OVChatMessageViewController> made,
                                            std::optional<pf::Error>) { screen = std::move(made); });
        if (!screen) {
            return nullptr;
        }
        navigation->pushViewController(screen, false);
        window->layoutIfNeeded();
        settle();
        return screen;
    }

    void close() {
        navigation->popToRootViewController(false);
        settle();
    }

    std::shared_ptr<OVChatConversation> conversation(long messages) {
        return OVManager::defaultStore()->object<OVChatConversation>(conversationId(messages));
    }

    // Stores the conversation of `messages` messages unless it is stored already.
    void ensureStored(long messages) {
        if (!conversation(messages)) {
            store(static_cast<int>(messages), storedPicture());
            settle();
        }
    }

private:
    Host() {
        pf::ServiceContext::current().reset();
        pf::MainLoop::shared().reset(pf::MainLoop::Clock::Virtual);
        // The list's offset lines and the analytics notices are not part of the output.
        pf::setTraceRedirect([](std::string_view) {});
        const fs::path home = benchDirectory() / "home";
        pf::Sandbox::setHome(home);
        const fs::path documents = pf::Sandbox::current()->documents();
        fs::create_directories(documents);
        storeFile = documents / ov::kWorkflowManagerFileName;
        pf::Bundle::setMain(
            pf::Bundle::fromDirectory("main", "com.example.host", pf::Bundle::resourcesRoot() / "bots"));
        pf::StoreProvider::shared()->setConfiguration(pf::StoreConfiguration::file(
            storeFile.string(), ov::workflowManagerVersion, ov::workflowManagerSchema()));
        pf::TextMetrics::install(metrics);
        ov::installScreens();
        if (auto done = OVManager::shared()->initialize({}, false); !done) {
            pf::fatal("bench set-up: " + done.error().localizedDescription);
        }
        if (auto done =
                OVManager::shared()->registerBot(kBotUuid, OVBotFetchingStrategy::offline("welcome.json"));
            !done) {
            pf::fatal("bench set-up: " + done.error().localizedDescription);
        }
        window = pf::UIView::make<pf::UIWindow>(pf::Rect{0, 0, 375, 667});
        pf::UIApplication::shared().setDelegateWindow(window);
        window->makeKeyAndVisible();
        navigation = std::make_shared<pf::UINavigationController>(std::make_shared<pf::UIViewController>());
        window->setRootViewController(navigation);
        settle();

        const auto jpeg = storedPicture();
        store(100, jpeg);
        store(1000, jpeg);
        settle();
        // Warm the screen once, so that what every screen loads once is in place.
        open(100);
        close();
        const double before = residentBytes();
        store(10000, jpeg);
        settle();
        open(10000);
        bytesPerMessage = (residentBytes() - before) / 10000;
        close();
    }

    // The content and answer texts of a sent picture, as a stored message holds them.
    std::pair<std::string, std::optional<std::string>> storedPicture() {
        auto store = OVManager::defaultStore();
        auto message = std::make_shared<OVChatMessage>();
        message->setId("picture-template");
        (void)store->write([&] {
            store->add(message);
            message->setContent(OVMessageContent::image(OVImage::image(picture())));
        });
        auto texts = std::make_pair(message->content(), message->answeredValue());
        (void)store->write([&] { store->delete_(std::vector<std::shared_ptr<pf::Record>>{message}); });
        TemporaryCacheImageManager::shared()->cache.clear();
        return texts;
    }

    void store(int count, const std::pair<std::string, std::optional<std::string>>& jpeg) {
        auto store = OVManager::defaultStore();
        const std::string id = conversationId(count);
        const double start = pf::Date::now().timeIntervalSince1970() - 3600.0 * (kHours + 1);
        const bool written =
            store
                ->write([&] {
                    auto conversation = std::make_shared<OVChatConversation>(kBotUuid, id);
                    conversation->setBotRunning(false);
                    conversation->setStartNewBot(false);
                    conversation->setDefaultLanguageCode("en");
                    for (int i = 0; i < count; ++i) {
                        auto message = std::make_shared<OVChatMessage>();
                        message->setId(id + "-" + std::to_string(i));
                        const pf::Date date(start + 3600.0 * kHours * i / count);
                        message->setUpdatedAt(date);
                        message->setSendingDate(date);
                        message->setStatus("sent");
                        const bool picture = i % 50 == 49;
                        message->setIsFromServer(!picture && i % 2 == 0);
                        if (picture) {
                            message->setContent(jpeg.first);
                            message->setAnsweredValue(jpeg.second);
                        } else {
                            message->setContent(OVMessageContent::text(bench::messageText(i)));
                        }
                        conversation->messages().append(message);
                    }
                    store->add(conversation);
                })
                .ok();
        if (!written) {
            std::fprintf(stderr, "the conversation of %d messages could not be stored\n", count);
            std::abort();
        }
    }
};

// ---- Open ----

void BM_Open_Screen(benchmark::State& state) {
    auto& host = Host::shared();
    for (auto _ : state) {
        auto screen = host.open(state.range(0));
        state.PauseTiming();
        if (!screen) {
            state.SkipWithError("the entry point made no screen");
            break;
        }
        host.close();
        screen.reset();
        state.ResumeTiming();
    }
}

// The conversation's message rows, in list order, read with plain statements.
void BM_Open_BareSqlite(benchmark::State& state) {
    const std::string path = Host::shared().storeFile.string();
    const std::string sql =
        "SELECT m.* FROM \"OVChatConversation_messages\" l JOIN \"OVChatMessage\" m ON m.\"id\" = "
        "l.\"target\" "
        "WHERE l.\"owner\" = '" +
        conversationId(state.range(0)) + "' ORDER BY l.\"position\"";
    for (auto _ : state) {
        sqlite3* db = nullptr;
        bench::check(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), db, "open");
        benchmark::DoNotOptimize(bench::readEveryRow(db, sql.c_str()));
        sqlite3_close(db);
    }
}

BENCHMARK(BM_Open_Screen)
    ->ArgName("messages")
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Open_BareSqlite)->ArgName("messages")->Arg(10000)->Unit(benchmark::kMillisecond);

// ---- Append ----

void BM_Append_Screen(benchmark::State& state) {
    auto& host = Host::shared();
    host.ensureStored(state.range(0));
    auto screen = host.open(state.range(0));
    auto conversation = host.conversation(state.range(0));
    if (!screen || !conversation) {
        state.SkipWithError("setup failed");
        return;
    }
    auto store = OVManager::defaultStore();
    auto table = screen->bubbleController->tableView;
    int n = 0;
    for (auto _ : state) {
        auto message = std::make_shared<OVChatMessage>();
        message->setId("appended-" + std::to_string(n++));
        if (!store->write([&] {
                message->setSendingDate(pf::Date::now());
                message->setIsFromServer(true);
                message->setStatus("sent");
                message->setContent(OVMessageContent::text("One more thing before you go."));
                conversation->messages().append(message);
            })) {
            state.SkipWithError("the message was not written");
            break;
        }
        host.settle();

        state.PauseTiming();
        const auto& model = screen->bubbleController->model;
        const auto& lastSection = model.back()->messages;
        const auto last = pf::IndexPath::forItem(static_cast<long>(lastSection.size()) - 1,
                                                 static_cast<long>(model.size()) - 1);
        if (!table->cellForRow(last) || lastSection.back()->messageId() != message->id()) {
            state.SkipWithError("the appended message is not on screen");
            break;
        }
        // Deleting the message takes it out of the list too.
        (void)store->write([&] { store->delete_(std::vector<std::shared_ptr<pf::Record>>{message}); });
        host.settle();
        state.ResumeTiming();
    }
    host.close();
}

BENCHMARK(BM_Append_Screen)
    ->ArgName("messages")
    ->Arg(100)
    ->Arg(10000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond);

// ---- Scroll ----

void BM_Scroll_Screen(benchmark::State& state) {
    auto& host = Host::shared();
    auto screen = host.open(state.range(0));
    if (!screen) {
        state.SkipWithError("setup failed");
        return;
    }
    auto table = screen->bubbleController->tableView;
    auto counting = std::make_shared<CountingDataSource>();
    counting->inner = table->dataSource();
    table->setDataSource(counting);
    const pf::Point bottom = table->contentOffset();
    std::size_t cells = 0;
    std::size_t measurements = 0;
    std::size_t steps = 0;
    for (auto _ : state) {
        const std::size_t cellsBefore = counting->cells;
        const std::size_t measurementsBefore = host.metrics->measurements;
        for (int step = 1; step <= kScrollSteps; ++step) {
            const double y = bottom.y * (1.0 - static_cast<double>(step) / kScrollSteps);
            table->setContentOffset({bottom.x, y}, false);
            host.window->layoutIfNeeded();
        }
        state.PauseTiming();
        cells += counting->cells - cellsBefore;
        measurements += host.metrics->measurements - measurementsBefore;
        steps += kScrollSteps;
        table->setContentOffset(bottom, false);
        host.window->layoutIfNeeded();
        state.ResumeTiming();
    }
    table->setDataSource(counting->inner.lock());
    host.close();
    if (steps > 0) {
        state.counters["cellsPerStep"] = static_cast<double>(cells) / static_cast<double>(steps);
        state.counters["measurementsPerStep"] =
            static_cast<double>(measurements) / static_cast<double>(steps);
    }
}

BENCHMARK(BM_Scroll_Screen)->ArgName("messages")->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// ---- Memory ----

void BM_Memory_Screen(benchmark::State& state) {
    auto& host = Host::shared();
    for (auto _ : state) {
        benchmark::DoNotOptimize(host.bytesPerMessage);
    }
    state.counters["residentBytesPerMessage"] = host.bytesPerMessage;
}

BENCHMARK(BM_Memory_Screen)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv("MERROW_SOURCE_DIR") == nullptr && std::getenv("MERROW_RESOURCES_DIR") == nullptr) {
        ::setenv("MERROW_RESOURCES_DIR", SCREENS_BENCH_RESOURCES_DIR, 1);
    }
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter("Screen", "screen", {});
    reporter.addRatio("BM_Open_Screen/messages:10000", "BM_Open_Screen/messages:100",
                      "open 10,000 / open 100", 2);
    reporter.addRatio("BM_Open_Screen/messages:10000", "BM_Open_BareSqlite/messages:10000",
                      "open 10,000 / bare SQLite", 3);
    reporter.addRatio("BM_Append_Screen/messages:10000", "BM_Append_Screen/messages:100",
                      "append at 10,000 / at 100", 1.5);
    reporter.addRatio("BM_Append_Screen/messages:50000", "BM_Append_Screen/messages:100",
                      "append at 50,000 / at 100", 1.5);
    reporter.addRatio("BM_Scroll_Screen/messages:10000", "BM_Scroll_Screen/messages:1000",
                      "scroll step at 10,000 / at 1,000", 1.5);
    reporter.addValue("BM_Memory_Screen/iterations:1", "residentBytesPerMessage",
                      "resident bytes per stored message", 2048);
    const int status = bench::runJudged(reporter);
    std::error_code ec;
    fs::remove_all(benchDirectory(), ec);
    return status;
}
