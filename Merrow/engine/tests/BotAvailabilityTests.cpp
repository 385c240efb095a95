// Whether a conversation's bot is there: checks of bots fetched from the bot server, and the
// reading of the bot library at each start.
#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <string>

#include "Merrow/botlib/OVBotImportManager.hpp"
#include "Merrow/botmodel/OVBotServerSettings.hpp"
#include "Merrow/engine/tests/ProcessFixture.hpp"
#include "platform/net/HttpClient.hpp"
#include "platform/testkit/CaptureSinks.hpp"
#include "platform/testkit/net/LoopbackServer.hpp"

using namespace engine_test;

namespace {

std::string ghostBot(int apiVersion) {
    return R"({"id": "ghost-1", "uuid": "ghost", "build": 1, "apiVersion": )" + std::to_string(apiVersion) +
           R"(, "nodes": [], "messages": [], "abTestingStrings": [], "rules": [], "inputs": [],
              "localizedStrings": [], "stringTranslations": []})";
}

// The bot server, a real HTTP server on 127.0.0.1, whose "/bot" answer each case sets.
class BotServerTest : public EngineTest {
protected:
    void SetUp() override {
        pf::HttpClient::shared()->setPolicy({.allowInsecureLoopback = true});
        server.server().set_keep_alive_max_count(1);
        server.server().Get("/bot", [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard lock(mutex);
            res.set_content(botAnswer, "application/json");
        });
        server.server().Get("/files/ghost-v4.json", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(ghostBot(4), "application/json");
        });
        server.server().Get("/files/ghost-v3.json", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(ghostBot(3), "application/json");
        });
        server.start();
        OVBotServerSettings::shared()->setUrl(server.baseUrl());
        OVBotServerSettings::shared()->setToken("Tk0123456789abcdefghijklmnopqrstuvwxyzAB");
    }

    void answerBot(std::string body) {
        std::lock_guard lock(mutex);
        botAnswer = std::move(body);
    }
    std::string fileAnswer(const std::string& file) {
        return R"({"url": ")" + server.baseUrl() + file + R"("})";
    }

    std::mutex mutex;
    std::string botAnswer = "{}";
    pf::test::LoopbackServer server;
};

// A bot library that counts the bot files it decodes.
class CountingLibrary : public OVBotImportManager {
public:
    BotPtr botFromFile(const Path& file) const override {
        ++decodes[file.filename().string()];
        return OVBotImportManager::botFromFile(file);
    }
    mutable std::map<std::string, int> decodes;
};

class LibraryReadingTest : public ProcessTest {};

}  // namespace

TEST_F(BotServerTest, aCheckThatLeavesNoBuildOfTheBotFailsAndStoresNothing) {
    EXPECT_TRUE(manager()->initialize(delegate, false).ok());
    struct Case {
        std::string name;
        OVBotFetchingStrategy strategy;
        std::string answer;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"online, nothing to download", OVBotFetchingStrategy::online(), "{}",
         "No bot found for the bot uuid: ghost."},
        {"online, a build of API version 4", OVBotFetchingStrategy::online(),
         fileAnswer("/files/ghost-v4.json"), "No bot found for the bot uuid: ghost."},
        {"with default, nothing to download",
         OVBotFetchingStrategy::onlineWithDefault(std::nullopt, "ghost.json"), "{}",
         "No bot found for the given file name."},
        {"with default, a build of API version 4",
         OVBotFetchingStrategy::onlineWithDefault(std::nullopt, "ghost.json"),
         fileAnswer("/files/ghost-v4.json"), "No bot found for the given file name."},
        {"online, a playable build", OVBotFetchingStrategy::online(), fileAnswer("/files/ghost-v3.json"), ""},
    };
    for (const Case& c : cases) {
        // A fallback file that is gone since its registration.
        manager()->registeredBots().insert_or_assign("ghost", c.strategy);
        answerBot(c.answer);
        bool done = false;
        std::optional<std::string> created;
        std::optional<pf::Error> failure;
        manager()->createNewChatConversation(
            "ghost", "c-ghost", {}, [&](std::optional<std::string> id, std::optional<pf::Error> error) {
                done = true;
                created = id;
                failure = error;
            });
        ASSERT_TRUE(clock.runUntil([&] { return done; })) << c.name;
        if (c.error.empty()) {
            EXPECT_FALSE(failure) << c.name;
            EXPECT_EQ(created, "c-ghost") << c.name;
            EXPECT_NE(conversation("c-ghost"), nullptr) << c.name;
        } else {
            ASSERT_TRUE(failure) << c.name;
            EXPECT_EQ(failure->localizedDescription, c.error) << c.name;
            EXPECT_EQ(created, std::nullopt) << c.name;
            EXPECT_EQ(store()->objects<OVChatConversation>().count(), 0u) << c.name;
        }
    }
}

TEST_F(LibraryReadingTest, eachStartDecodesEveryBotFileOnce) {
    EXPECT_TRUE(manager()->initialize(delegate, false).ok());
    registerSampleBots();
    const std::string id = create("welcome");
    endProcess();

    auto library = std::make_shared<CountingLibrary>();
    pf::ServiceContext::current().set<OVBotImportManager>(library);
    const std::map<std::string, int> once = {{"survey_1.json", 1}, {"welcome_1.json", 1}};
    EXPECT_TRUE(manager()->initialize(delegate, false).ok());
    EXPECT_EQ(library->decodes, once);
    // The conversation created before found its bot at start-up.
    EXPECT_TRUE(playUntil([&] { return conversation(id)->messages().count() > 0; }, 5));

    library->decodes.clear();
    manager()->stop();
    EXPECT_TRUE(manager()->start().ok());
    EXPECT_EQ(library->decodes, once);

    library->decodes.clear();
    manager()->clearData();
    EXPECT_EQ(library->decodes, once);
}
