// A line about a refusal of credentials names what the request carried when it was sent, not what
// the settings hold when the line is written: a token cleared while the update check is under way
// is still the token the check carried, and the bot file's download is told it went without it.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>

#include "Merrow/botlib/OVAPIManager.hpp"
#include "Merrow/botlib/tests/BotLibFixture.hpp"
#include "Merrow/botlib/tests/ShortTimeoutTransport.hpp"
#include "Merrow/botmodel/OVBotServerSettings.hpp"
#include "platform/testkit/net/LoopbackListener.hpp"
#include "platform/testkit/net/LoopbackServer.hpp"

namespace botlib_test {
namespace {

class CarriedCredentialsTest : public BotLibTest {
protected:
    void SetUp() override {
        BotLibTest::SetUp();
        useLoopbackBotServer(quiet.port(), server);
        // The check is answered once the test lets it: the settings may change meanwhile.
        server.server().Get("/bot", [this](const httplib::Request& req, httplib::Response& res) {
            std::unique_lock lock(mutex);
            checkAuthorization = req.get_header_value("Authorization");
            checkCame = true;
            came.notify_all();
            released.wait(lock, [this] { return release; });
            res.set_content(R"({"url": ")" + server.baseUrl() + R"(/files/private.json"})",
                            "application/json");
        });
        server.server().Get("/files/private.json", [](const httplib::Request&, httplib::Response& res) {
            res.status = 401;
            res.set_content("Unauthorized", "text/plain");
        });
        server.start();
        OVBotServerSettings::shared()->setUrl(server.baseUrl());
    }
    void TearDown() override {
        letTheCheckBeAnswered();
        BotLibTest::TearDown();
    }

    void letTheCheckBeAnswered() {
        {
            std::lock_guard lock(mutex);
            release = true;
        }
        released.notify_all();
    }

    std::mutex mutex;
    std::condition_variable released;
    std::condition_variable came;
    bool release = false;
    bool checkCame = false;
    std::string checkAuthorization;
    pf::test::LoopbackListener quiet;
    pf::test::LoopbackServer server;
};

TEST_F(CarriedCredentialsTest, aTokenClearedDuringTheCheckIsTheOneTheDownloadIsToldItWentWithout) {
    OVBotServerSettings::shared()->setToken("s3cret");
    std::optional<std::optional<pf::Error>> result;
    OVAPIManager::shared()->downloadOrUpdateBot(
        "u", std::nullopt, [&](std::optional<pf::Error> error) { result = std::move(error); });
    // The check is on its way through the transport's own thread: the test waits for the server to
    // hold it, then clears the token before its answer is let through.
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(came.wait_for(lock, std::chrono::seconds(10), [this] { return checkCame; }));
    }
    OVBotServerSettings::shared()->setToken("");
    letTheCheckBeAnswered();
    ASSERT_TRUE(clock.runUntil([&] { return result.has_value(); }));
    {
        std::lock_guard lock(mutex);
        EXPECT_EQ(checkAuthorization, "Bearer s3cret");
    }
    ASSERT_TRUE(result->has_value());
    const std::string& line = (*result)->localizedDescription;
    EXPECT_NE(line.find(" (the request carried no credentials: a bot file is downloaded with a plain GET, "
                        "without the bot server's token; "),
              std::string::npos)
        << line;
}

}  // namespace
}  // namespace botlib_test
