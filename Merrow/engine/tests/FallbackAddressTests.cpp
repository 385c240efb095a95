// An onlineWithDefault bot whose bot server hands out pre-signed download addresses: when the
// download cannot be used, the warning that says the bot plays the library's build, written
// whatever the log switch says, quotes neither the address's query nor its user info, and its
// reason ends as a sentence before the next one begins.
#include <gtest/gtest.h>

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Merrow/botmodel/OVBotServerSettings.hpp"
#include "Merrow/engine/tests/EngineFixture.hpp"
#include "platform/net/HttpClient.hpp"
#include "platform/runtime/FileManager.hpp"
#include "platform/runtime/Json.hpp"
#include "platform/testkit/CaptureSinks.hpp"
#include "platform/testkit/net/LoopbackServer.hpp"

using namespace engine_test;

namespace {

class FallbackAddressTest : public EngineTest {
protected:
    void SetUp() override {
        pf::HttpClient::shared()->setPolicy({.allowInsecureLoopback = true});
        server.server().set_keep_alive_max_count(1);
        server.server().Get("/bot", [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard lock(mutex);
            res.status = botStatus;
            res.set_content(botAnswer, "application/json");
        });
        server.start();
        OVBotServerSettings::shared()->setUrl(server.baseUrl());
        OVBotServerSettings::shared()->setToken("Tk0123456789abcdefghijklmnopqrstuvwxyzAB");
    }

    void answerBot(int status, std::string body) {
        std::lock_guard lock(mutex);
        botStatus = status;
        botAnswer = std::move(body);
    }
    // "/bot"'s answer naming a pre-signed address of `path` on the test's server.
    std::string presignedAnswer(const std::string& path) {
        const std::string address = "http://key:s3cretpw@127.0.0.1:" + std::to_string(server.port()) + path +
                                    "?X-Amz-Credential=AKIDSECRET&X-Amz-Signature=SIGSECRET#FRAGSECRET";
        return pf::writeJson(pf::Value(pf::Object{{"url", address}})).value();
    }

    std::mutex mutex;
    int botStatus = 200;
    std::string botAnswer = "{}";
    pf::test::LoopbackServer server;
};

}  // namespace

TEST_F(FallbackAddressTest, theFallbackWarningQuotesNoSecretOfTheAddressAndEndsItsReasonAsASentence) {
    EXPECT_TRUE(manager()->initialize(delegate, /*enableLogs=*/false).ok());
    ASSERT_TRUE(
        manager()
            ->registerBot("welcome", OVBotFetchingStrategy::onlineWithDefault(std::nullopt, "welcome.json"))
            .ok());
    std::string newer = pf::FileManager::read(pf::Bundle::main()->url("welcome.json", "").value()).value();
    newer.replace(newer.find("\"build\": 1"), 10, "\"build\": 2");
    newer.replace(newer.find("\"apiVersion\": 3"), 15, "\"apiVersion\": 4");
    server.server().Get("/files/big.json", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(std::string((16u << 20) + 1, ' '), "application/json");
    });
    server.server().Get("/files/newer.json", [newer](const httplib::Request&, httplib::Response& res) {
        res.set_content(newer, "application/json");
    });
    const std::string shown = "http://127.0.0.1:" + std::to_string(server.port());
    const std::string opening =
        "The bot \"welcome\" plays build 1 of the bot library (the application's file welcome.json or an "
        "earlier download): its update from the bot server is not used. ";
    const std::string closing =
        " Once the bot server offers a build that can be used, the bot's next check downloads it; until then "
        "the bot plays the library's newest build, which a new build of welcome.json (a higher \"build\") "
        "replaces at its registration.";
    struct Case {
        std::string name;
        int status;
        std::string answer;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"oversized build", 200, presignedAnswer("/files/big.json"),
         "The bot file downloaded for \"welcome\" from " + shown +
             "/files/big.json is not stored: it is larger than allowed (a bot file holds at most 16 MiB: "
             "make it "
             "smaller, for example by letting the messages that show the same text name one text with their "
             "\"textId\")."},
        {"newer API version", 200, presignedAnswer("/files/newer.json"),
         "The bot file downloaded for \"welcome\" from " + shown +
             "/files/newer.json is not stored: The bot's API version 4 is above the current API version 3: "
             "the "
             "bot needs a newer version of this framework. Update the framework, or use a build of the bot "
             "made "
             "for API version 3 or lower."},
        // The bot server's own words, which end without a full stop, quoted in a sentence.
        {"bot server error", 503, "down for maintenance",
         "The bot server " + shown +
             " answered its update check (/bot) with status 503 and the body \"down for maintenance\": a bot "
             "server answers it with a status in 200…299 and a JSON object, {\"url\": \"<address of the bot "
             "file>\"} when it holds a newer build or {} when it does not."},
    };

    int conversations = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answerBot(c.status, c.answer);
        pf::test::LogCapture logs;
        bool done = false;
        manager()->createNewChatConversation("welcome", "c" + std::to_string(++conversations), {},
                                             [&](std::optional<std::string>, std::optional<pf::Error> error) {
                                                 EXPECT_FALSE(error) << error->localizedDescription;
                                                 done = true;
                                             });
        ASSERT_TRUE(clock.runUntil([&] { return done; }));

        std::vector<std::string> warnings;
        for (const auto& entry : logs.entries()) {
            if (entry.level >= pf::LogLevel::Warning) {
                warnings.push_back(entry.message);
            }
        }
        EXPECT_EQ(warnings, std::vector<std::string>{opening + c.reason + closing});
        for (const std::string& line : logs.messages()) {
            for (const char* secret : {"AKIDSECRET", "SIGSECRET", "s3cretpw", "FRAGSECRET", "X-Amz"}) {
                EXPECT_EQ(line.find(secret), std::string::npos) << line;
            }
        }
    }
    EXPECT_EQ(manager()->getLastestBot("welcome")->build, 1);
}
