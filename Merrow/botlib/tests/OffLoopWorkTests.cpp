// The bot library's work on threads of its own (a downloaded document's check, a decode on the
// decode queue) holds a test's virtual clock: however slow its thread, its result comes in
// before time moves on.
#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Merrow/botlib/OVAPIManager.hpp"
#include "Merrow/botlib/OVRegisteredBots.hpp"
#include "Merrow/botlib/tests/BotLibFixture.hpp"
#include "Merrow/botlib/tests/LargeBot.hpp"
#include "Merrow/botmodel/OVBotServerSettings.hpp"
#include "platform/net/HttpClient.hpp"
#include "platform/runtime/DispatchQueue.hpp"
#include "platform/runtime/MainLoop.hpp"
#include "platform/runtime/QueueExecutor.hpp"
#include "platform/testkit/net/LoopbackServer.hpp"

namespace botlib_test {
namespace {

// A slow machine: each check runs on a thread of its own, and only once the test lets the
// checks go. Each one wakes the main loop as it comes.
class SlowChecks : public pf::QueueExecutor {
public:
    ~SlowChecks() override {
        release();
        for (auto& thread : m_threads) {
            thread.join();
        }
    }
    void enqueue(Closure fn) override {
        {
            std::lock_guard lock(m_mutex);
            m_threads.emplace_back([released = m_released, fn = std::move(fn)] {
                released.wait();
                fn();
            });
        }
        pf::post([] {});
    }
    std::size_t started() const {
        std::lock_guard lock(m_mutex);
        return m_threads.size();
    }
    void release() {
        std::call_once(m_once, [this] { m_release.set_value(); });
    }

private:
    std::promise<void> m_release;
    std::shared_future<void> m_released = m_release.get_future().share();
    std::once_flag m_once;
    mutable std::mutex m_mutex;
    std::vector<std::thread> m_threads;
};

class OffLoopWorkTest : public BotLibTest {
protected:
    // Lets `work` go on a later turn of the main loop, then moves time on by 2 seconds past a
    // timer due in 1. Returns what `seen` said when the timer ran.
    bool seenBeforeTheTimer(const std::function<void()>& letGo, const std::function<bool()>& seen) {
        std::optional<bool> atTheTimer;
        pf::post(letGo);
        pf::postAfter(1, [&] { atTheTimer = seen(); });
        clock.advance(2);
        EXPECT_TRUE(atTheTimer.has_value());
        return atTheTimer.value_or(false);
    }
};

// A downloaded document checked on a slow thread: the download ends at the instant its check
// was let go, before the timer that follows it.
TEST_F(OffLoopWorkTest, aDownloadsCheckOnASlowThreadEndsBeforeVirtualTimeMovesOn) {
    pf::test::LoopbackServer server;
    server.server().set_keep_alive_max_count(1);
    server.server().Get("/bot", [&server](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"url": ")" + server.baseUrl() + R"(/files/b7.json"})", "application/json");
    });
    server.server().Get("/files/b7.json", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(botJson({.id = "b7", .uuid = "u", .build = 7, .name = "Seven"}), "application/json");
    });
    server.start();
    pf::HttpClient::shared()->setPolicy({.allowInsecureLoopback = true});
    OVBotServerSettings::shared()->setUrl(server.baseUrl());
    OVBotServerSettings::shared()->setToken(kToken);
    OVRegisteredBots::setQuery([](const std::string& uuid) { return uuid == "u"; });
    auto checks = std::make_shared<SlowChecks>();
    OVAPIManager::shared()->setCheckExecutor(checks);

    std::optional<std::optional<pf::Error>> result;
    OVAPIManager::shared()->downloadOrUpdateBot("u", std::nullopt,
                                                [&](std::optional<pf::Error> error) { result = error; });
    ASSERT_TRUE(clock.runUntil([&] { return checks->started() == 1; }));

    EXPECT_TRUE(seenBeforeTheTimer([&] { checks->release(); }, [&] { return result.has_value(); }));
    ASSERT_TRUE(result.has_value());
    EXPECT_FALSE(result->has_value()) << (*result)->localizedDescription;
    ASSERT_NE(library()->botForUuid("u"), nullptr);
    EXPECT_EQ(library()->botForUuid("u")->name, "Seven");
}

// A document decoded on the library's worker thread, which is busy until the test lets it go:
// the decode is delivered before the timer that follows.
TEST_F(OffLoopWorkTest, aDecodeOnABusyWorkerIsDeliveredBeforeVirtualTimeMovesOn) {
    writeFile(botsDirectory() / "large_1.json", largeBotJson("large", 1, 2'000));
    pf::DispatchQueue::setMode(pf::DispatchQueue::Mode::Threads);
    const pf::DispatchQueue worker("test decode thread");
    pf::DispatchQueue::setMode(pf::DispatchQueue::Mode::Manual);
    library()->setDecodeQueue(worker);
    std::promise<void> release;
    worker.async([released = release.get_future().share()] { released.wait(); });

    library()->reloadCache();
    ASSERT_NE(library()->botForUuid("large"), nullptr);
    ASSERT_FALSE(library()->isDecoded("large-1"));

    EXPECT_TRUE(
        seenBeforeTheTimer([&] { release.set_value(); }, [&] { return library()->isDecoded("large-1"); }));
    EXPECT_EQ(library()->botForUuid("large")->nodes.size(), 2'000u);
}

}  // namespace
}  // namespace botlib_test
