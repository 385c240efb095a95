// Whether a conversation's bot is there: checks of bots fetched from the bot server, and the
// reading of the bot library at each start.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Merrow/botlib/OVBotImportManager.hpp"
#include "Merrow/botmodel/OVBotServerSettings.hpp"
#include "Merrow/engine/tests/LoggedWarnings.hpp"
#include "Merrow/engine/tests/ProcessFixture.hpp"
#include "platform/net/HttpClient.hpp"
#include "platform/runtime/DispatchQueue.hpp"
#include "platform/runtime/FileManager.hpp"
#include "platform/testkit/CaptureSinks.hpp"
#include "platform/testkit/UnwritableFolder.hpp"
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
        auto answer = [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard lock(mutex);
            res.status = botStatus;
            if (botStatus != 204) {
                res.set_content(botAnswer, "application/json");
            }
        };
        server.server().Get("/bot", answer);
        server.server().Get("/allLatestBots", answer);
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

    // Sets the answer to "/bot" and "/allLatestBots".
    void answerBot(std::string body, int status = 200) {
        std::lock_guard lock(mutex);
        botAnswer = std::move(body);
        botStatus = status;
    }
    std::string fileAnswer(const std::string& file) {
        return R"({"url": ")" + server.baseUrl() + file + R"("})";
    }

    std::mutex mutex;
    std::string botAnswer = "{}";
    int botStatus = 200;
    pf::test::LoopbackServer server;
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
         "No bot found for the bot uuid: ghost. The bot server " + server.baseUrl() +
             " answered its update check (/bot) with nothing to download (an object without a text \"url\"), "
             "while the bot library holds no build of the bot (the check said so with "
             "currentLatestBotBuild=0): a bot server answers it with a status in 200…299 and a JSON object, "
             "{\"url\": \"<address of the bot file>\"} when it holds a newer build or {} "
             "when it does not."},
        {"online, a build of API version 4", OVBotFetchingStrategy::online(),
         fileAnswer("/files/ghost-v4.json"),
         "The bot file downloaded for \"ghost\" from " + server.baseUrl() +
             "/files/ghost-v4.json is not stored: The bot's API version 4 is above the current API version "
             "3: the bot needs a newer version of this framework. Update the framework, or use a build of "
             "the bot made for API version 3 or lower."},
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

TEST_F(LibraryReadingTest, eachBotFileIsDecodedOnceForEachChange) {
    EXPECT_TRUE(manager()->initialize(delegate, false).ok());
    registerSampleBots();
    const std::string id = create("welcome");
    endProcess();

    // A new process decodes each file of its library once.
    EXPECT_TRUE(manager()->initialize(delegate, false).ok());
    auto library = OVBotImportManager::shared();
    EXPECT_EQ(library->decodeCount(), 2u);
    // The conversation created before found its bot at start-up.
    EXPECT_TRUE(playUntil([&] { return conversation(id)->messages().count() > 0; }, 5));

    // A start, a registration and a clearing of the same process decode nothing again.
    manager()->stop();
    EXPECT_TRUE(manager()->start().ok());
    registerSampleBots();
    manager()->clearData();
    EXPECT_EQ(library->decodeCount(), 2u);
}

// A registration decodes the bundle file once, whether it makes the library's copy or finds it
// there: the copy it makes is listed as decoded, so its bot plays at once, although the library
// decodes on a queue that has not run.
TEST_F(LibraryReadingTest, aRegistrationDecodesTheBundleFileOnce) {
    OVBotImportManager::shared()->setDecodeQueue(pf::DispatchQueue("test decode"));
    EXPECT_TRUE(manager()->initialize(delegate, false).ok());
    auto library = OVBotImportManager::shared();
    for (int registration = 1; registration <= 2; ++registration) {
        const std::size_t before = library->fileDecodeCount();
        EXPECT_TRUE(manager()->registerBot("welcome", OVBotFetchingStrategy::offline("welcome.json")).ok());
        EXPECT_EQ(library->fileDecodeCount() - before, 1u) << registration;
        EXPECT_EQ(library->decodeCount(), 0u) << registration;
        ASSERT_NE(library->botForUuid("welcome"), nullptr);
        EXPECT_TRUE(library->isDecoded(*library->botForUuid("welcome")->id)) << registration;
    }
    const std::string id = create("welcome");
    EXPECT_TRUE(playUntil([&] { return conversation(id)->messages().count() > 0; }, 5));
    EXPECT_EQ(library->decodeCount(), 0u);

    // The next process reads the copy anew, and its registration hands it the bot it decoded.
    endProcess();
    OVBotImportManager::shared()->setDecodeQueue(pf::DispatchQueue("test decode"));
    EXPECT_TRUE(manager()->initialize(delegate, false).ok());
    library = OVBotImportManager::shared();
    ASSERT_NE(library->botForUuid("welcome"), nullptr);
    EXPECT_FALSE(library->isDecoded(*library->botForUuid("welcome")->id));
    const std::size_t before = library->fileDecodeCount();
    EXPECT_TRUE(manager()->registerBot("welcome", OVBotFetchingStrategy::offline("welcome.json")).ok());
    EXPECT_EQ(library->fileDecodeCount() - before, 1u);
    EXPECT_TRUE(library->isDecoded(*library->botForUuid("welcome")->id));
    pf::DispatchQueue::drainManualQueues();
    clock.runUntilIdle();
    EXPECT_EQ(library->decodeCount(), 0u);
    EXPECT_TRUE(playUntil([&] { return conversation(id)->messages().count() > 1; }, 5));
}

// A conversation whose bot is still being decoded when the start takes it up waits for it,
// without a word of a missing bot, and plays once the decode is delivered. (A registration
// hands the library the bot it decodes, so the process registers nothing before.)
TEST_F(LibraryReadingTest, aConversationWaitsForItsBotWhileItIsDecoded) {
    // Created just before the process ended, before its bot's first message.
    EXPECT_TRUE(manager()->initialize(delegate, false).ok());
    registerSampleBots();
    const std::string id = create("welcome");
    endProcess();
    // The next process reads the library's copies anew, on its queue.
    OVBotImportManager::shared()->setDecodeQueue(pf::DispatchQueue("test decode"));
    pf::test::LogCapture logs;
    EXPECT_TRUE(manager()->initialize(delegate, false).ok());
    ASSERT_NE(OVBotImportManager::shared()->botForUuid("welcome"), nullptr);
    EXPECT_EQ(OVBotImportManager::shared()->decodeCount(), 0u);

    clock.runUntilIdle();
    EXPECT_EQ(conversation(id)->messages().count(), 0u);
    EXPECT_TRUE(conversation(id)->botId().empty());

    pf::DispatchQueue::drainManualQueues();
    EXPECT_TRUE(playUntil([&] { return conversation(id)->messages().count() > 0; }, 5));
    EXPECT_EQ(conversation(id)->botId(), OVBotImportManager::shared()->botForUuid("welcome")->id);
    EXPECT_FALSE(logs.contains("cannot go on"));
}

// A copy of the registered build whose bytes differ from the application's file is decoded at
// the registration, to tell a copy that is a bot (kept) from a damaged one (replaced): its
// conversations do not wait for the queue.
TEST_F(LibraryReadingTest, aCopyThatDiffersFromTheRegisteredFileIsDecodedAtTheRegistration) {
    EXPECT_TRUE(manager()->initialize(delegate, false).ok());
    registerSampleBots();
    const auto copy = OVBotImportManager::shared()->idHolders().at(
        *OVBotImportManager::shared()->botForUuid("welcome")->id);
    auto text = pf::FileManager::readRegularFile(copy.file, OVWMBot::documentLimits().maxBytes);
    ASSERT_TRUE(text.ok());
    // The same document, written otherwise.
    ASSERT_TRUE(pf::FileManager::writeAtomic(copy.file, text.value() + "\n").ok());
    endProcess();
    OVBotImportManager::shared()->setDecodeQueue(pf::DispatchQueue("test decode"));
    pf::test::LogCapture logs;
    EXPECT_TRUE(manager()->initialize(delegate, false).ok());
    registerSampleBots();
    EXPECT_EQ(OVBotImportManager::shared()->decodeCount(), 1u);
    EXPECT_TRUE(
        OVBotImportManager::shared()->isDecoded(*OVBotImportManager::shared()->botForUuid("welcome")->id));
    EXPECT_TRUE(engine_test::warningsLogged(logs).empty())
        << ::testing::PrintToString(engine_test::warningsLogged(logs));

    const std::string id = create("welcome");
    EXPECT_TRUE(playUntil([&] { return conversation(id)->messages().count() > 0; }, 5));
    pf::DispatchQueue::drainManualQueues();
    clock.runUntilIdle();
    EXPECT_EQ(OVBotImportManager::shared()->decodeCount(), 1u);
}

// Changes of a conversation while its bot is decoded start it once: a restart meanwhile
// replaces the wait of the flow it ends.
TEST_F(LibraryReadingTest, aConversationChangedWhileItsBotIsDecodedStartsOnce) {
    OVBotImportManager::shared()->setDecodeQueue(pf::DispatchQueue("test decode"));
    EXPECT_TRUE(manager()->initialize(delegate, false).ok());
    registerSampleBots();
    const std::string id = create("welcome");
    clock.runUntilIdle();
    manager()->restartChatConversation(id);
    clock.runUntilIdle();
    EXPECT_EQ(conversation(id)->messages().count(), 0u);

    pf::DispatchQueue::drainManualQueues();
    EXPECT_TRUE(playUntil([&] { return conversation(id)->messages().count() > 0; }, 5));
    clock.runUntilIdle();
    const std::vector<std::string> nodes = nodesOf(id);
    ASSERT_FALSE(nodes.empty());
    EXPECT_EQ(std::count(nodes.begin(), nodes.end(), nodes.front()), 1) << ::testing::PrintToString(nodes);
}

namespace {

// The warnings and errors among the captured log entries that contain `text`.
std::vector<std::string> warningsWith(const pf::test::LogCapture& logs, const std::string& text) {
    std::vector<std::string> found;
    for (const pf::LogEntry& entry : logs.entries()) {
        if (entry.level >= pf::LogLevel::Warning && entry.message.find(text) != std::string::npos) {
            found.push_back(entry.message);
        }
    }
    return found;
}

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

const std::string kRandomBytes = std::string("\x8f\x00\xd3{\"id\": \xff\x01 ", 12) + "no bot here";

}  // namespace

// Asked for "weather", the bot server hands out the welcome bot, edited, under the id that is the
// name of the library's copy of the application's welcome bot. The conversation is not created,
// the error names both uuids, and the welcome bot keeps its own build.
TEST_F(BotServerTest, aDownloadOfAnotherBotIsRefusedAndTheLibraryKeepsItsCopy) {
    EXPECT_TRUE(manager()->initialize(delegate, false).ok());
    registerSampleBots();
    ASSERT_TRUE(manager()->registerBot("weather", OVBotFetchingStrategy::online()).ok());
    const auto copy = OVBotImportManager::shared()->botsDirectory() / "welcome_1.json";
    const std::string original = pf::FileManager::read(copy).value();
    std::string impostor = original;
    impostor.replace(impostor.find("\"welcome-1\""), 11, "\"welcome_1\"");
    server.server().Get("/files/weather.json", [impostor](const httplib::Request&, httplib::Response& res) {
        res.set_content(impostor, "application/json");
    });
    answerBot(fileAnswer("/files/weather.json"));

    bool done = false;
    std::optional<pf::Error> failure;
    manager()->createNewChatConversation("weather", "c-weather", {},
                                         [&](std::optional<std::string>, std::optional<pf::Error> error) {
                                             done = true;
                                             failure = error;
                                         });
    ASSERT_TRUE(clock.runUntil([&] { return done; }));

    ASSERT_TRUE(failure);
    EXPECT_EQ(
        failure->localizedDescription,
        "The bot file downloaded for \"weather\" from " + server.baseUrl() +
            "/files/weather.json holds the bot uuid \"welcome\", not the requested uuid \"weather\". The "
            "bot server's update check of \"weather\" names the bot file whose \"uuid\" is \"weather\", "
            "or answers {} while it holds none.");
    EXPECT_EQ(pf::FileManager::read(copy).value(), original);
    EXPECT_EQ(pf::FileManager::list(OVBotImportManager::shared()->botsDirectory()).size(), 2u);
    ASSERT_NE(manager()->getLastestBot("welcome"), nullptr);
    EXPECT_EQ(manager()->getLastestBot("welcome")->id, "welcome-1");
    EXPECT_EQ(manager()->getLastestBot("weather"), nullptr);
    EXPECT_EQ(store()->objects<OVChatConversation>().count(), 0u);
}

// The newer build of a bot with a default file carries the id of another bot of the library:
// the download is refused and the bot plays the library's build, and a warning says so once for
// that reason, with the log switch off, however many conversations check the bot.
TEST_F(BotServerTest, aFallbackToTheLibrarysBuildSaysOnceWhyTheDownloadIsNotUsed) {
    EXPECT_TRUE(manager()->initialize(delegate, false).ok());
    registerSampleBots();
    ASSERT_TRUE(
        manager()
            ->registerBot("welcome", OVBotFetchingStrategy::onlineWithDefault(std::nullopt, "welcome.json"))
            .ok());
    std::string newer = pf::FileManager::read(pf::Bundle::main()->url("welcome.json", "").value()).value();
    newer.replace(newer.find("\"welcome-1\""), 11, "\"survey-1\"");
    newer.replace(newer.find("\"build\": 1"), 10, "\"build\": 2");
    server.server().Get("/files/welcome-2.json", [newer](const httplib::Request&, httplib::Response& res) {
        res.set_content(newer, "application/json");
    });
    answerBot(fileAnswer("/files/welcome-2.json"));
    pf::test::LogCapture logs;

    for (const std::string id : {"c1", "c2"}) {
        bool done = false;
        std::optional<pf::Error> failure;
        manager()->createNewChatConversation("welcome", id, {},
                                             [&](std::optional<std::string>, std::optional<pf::Error> error) {
                                                 done = true;
                                                 failure = error;
                                             });
        ASSERT_TRUE(clock.runUntil([&] { return done; }));
        EXPECT_FALSE(failure) << failure->localizedDescription;
    }

    std::vector<std::string> warnings;
    for (const auto& entry : logs.entries()) {
        if (entry.level >= pf::LogLevel::Warning) {
            warnings.push_back(entry.message);
        }
    }
    const std::string copy = (OVBotImportManager::shared()->botsDirectory() / "survey_1.json").string();
    EXPECT_EQ(
        warnings,
        std::vector<std::string>{
            "The bot \"welcome\" plays build 1 of the bot library (the application's file "
            "welcome.json or an earlier download): its update from the bot server is not used. "
            "The bot file downloaded for \"welcome\" from " +
            server.baseUrl() +
            "/files/welcome-2.json is not stored: its bot \"welcome\" has the id \"survey-1\", "
            "which is the id of the bot \"survey\" in the bot library's file " +
            copy +
            ". One id names one bot: the bot server's file needs an id of its own. Once the bot server "
            "offers a build that can be used, the bot's next check downloads it; until then the bot plays "
            "the library's newest build, which a new build of welcome.json (a higher \"build\") replaces "
            "at its registration."});
    EXPECT_EQ(manager()->getLastestBot("welcome")->id, "welcome-1");
    EXPECT_EQ(manager()->getLastestBot("survey")->id, "survey-1");
}

// A bot server that answers with nothing to read (204 No Content, an empty body, a body of
// blanks): an online bot's conversation is not created, and its error says what came from where
// and what a bot server answers; an onlineWithDefault bot plays its bundled file, and its fallback
// line gives the same reason. The list of the server's bots says the same.
TEST_F(BotServerTest, anAnswerWithoutABodySaysWhatCameToTheHostAndInTheFallbackLine) {
    EXPECT_TRUE(manager()->initialize(delegate, false).ok());
    ASSERT_TRUE(manager()->registerBot("ghost", OVBotFetchingStrategy::online()).ok());
    ASSERT_TRUE(
        manager()
            ->registerBot("welcome", OVBotFetchingStrategy::onlineWithDefault(std::nullopt, "welcome.json"))
            .ok());
    struct Case {
        int status;
        std::string body;
        std::string came;
    } cases[] = {
        {204, "", "status 204 and no body"},
        {200, "", "status 200 and no body"},
        {200, " \n ", "status 200 and a body of white space only (3 bytes)"},
    };
    const std::string answered = "The bot server " + server.baseUrl() + " answered ";
    const std::string botAnswer =
        ": a bot server answers it with a status in 200…299 and a JSON object, {\"url\": \"<address of the "
        "bot "
        "file>\"} when it holds a newer build or {} when it does not.";
    auto createConversation = [&](const std::string& botUuid, const std::string& id) {
        std::optional<pf::Error> failure;
        bool done = false;
        manager()->createNewChatConversation(botUuid, id, {},
                                             [&](std::optional<std::string>, std::optional<pf::Error> error) {
                                                 done = true;
                                                 failure = error;
                                             });
        EXPECT_TRUE(clock.runUntil([&] { return done; }));
        return failure;
    };
    int index = 0;
    for (const Case& c : cases) {
        const std::string id = std::to_string(index++);
        answerBot(c.body, c.status);
        pf::test::LogCapture logs;

        auto failure = createConversation("ghost", "ghost-" + id);
        ASSERT_TRUE(failure.has_value()) << c.came;
        EXPECT_EQ(failure->localizedDescription,
                  answered + "its update check (/bot) with " + c.came + botAnswer);
        EXPECT_EQ(conversation("ghost-" + id), nullptr);

        failure = createConversation("welcome", "welcome-" + id);
        EXPECT_FALSE(failure.has_value()) << failure->localizedDescription;
        EXPECT_NE(conversation("welcome-" + id), nullptr);
        EXPECT_EQ(
            warningsLogged(logs),
            std::vector<std::string>{
                "The bot \"welcome\" plays build 1 of the bot library (the application's file welcome.json "
                "or an earlier download): its update from the bot server is not used. " +
                answered + "its update check (/bot) with " + c.came + botAnswer +
                " Once the bot server offers a build that can be used, the bot's next check downloads it; "
                "until then the bot plays the library's newest build, which a new build of welcome.json (a "
                "higher \"build\") replaces at its registration."});

        std::optional<pf::Error> listError;
        bool listed = false;
        manager()->getAllAvailableLastestBotsInfo([&](auto, std::optional<pf::Error> error) {
            listed = true;
            listError = error;
        });
        ASSERT_TRUE(clock.runUntil([&] { return listed; }));
        ASSERT_TRUE(listError.has_value()) << c.came;
        EXPECT_EQ(
            listError->localizedDescription,
            answered + "its list of bots (/allLatestBots) with " + c.came +
                ": a bot server answers it with a status in 200…299 and the JSON object {\"bots\": [...]} "
                "with an object for each bot.");
    }
}

// An application's file named like another bot's uuid: its copy would take the name of that
// bot's download. The registration is refused, naming the clash and what to rename, rather than
// saying ok with nothing copied (a conversation of the bot would then wait for ever).
TEST_F(LibraryReadingTest, aRegistrationWhoseCopyWouldTakeTheNameOfAnotherBotsDownloadIsRefused) {
    bundleDirectory = pf::Sandbox::current()->home() / "bundle";
    ASSERT_TRUE(pf::FileManager::createDirectories(bundleDirectory).ok());
    const std::string alpha = R"({"id": "alpha-1", "uuid": "alpha", "build": 1, "apiVersion": 3, "nodes": [],
        "messages": [], "abTestingStrings": [], "rules": [], "inputs": [], "localizedStrings": [],
        "stringTranslations": []})";
    ASSERT_TRUE(pf::FileManager::writeAtomic(bundleDirectory / "beta.json", alpha).ok());
    useMainBundle();
    std::string beta = alpha;
    for (const auto& [from, to] :
         {std::pair<std::string, std::string>{"alpha-1", "beta-1"}, {"\"alpha\"", "\"beta\""}}) {
        beta.replace(beta.find(from), from.size(), to);
    }
    const auto download =
        OVBotImportManager::shared()->botsDirectory() / OVBotImportManager::downloadFileName("beta", 1);
    ASSERT_EQ(download.filename(), "beta_1.json");
    ASSERT_TRUE(pf::FileManager::writeAtomic(download, beta).ok());
    EXPECT_TRUE(manager()->initialize(delegate, false).ok());
    pf::test::DebugAssertionCapture assertions;

    auto registered = manager()->registerBot("alpha", OVBotFetchingStrategy::offline("beta.json"));

    ASSERT_FALSE(registered.ok());
    EXPECT_EQ(
        registered.error().localizedDescription,
        "beta.json is not copied into the bot library: its copy would be named " + download.string() +
            ", and that file holds the bot \"beta\" (build 1). Rename beta.json in the application's bundle "
            "(for example after its bot's uuid) so that its copy gets a name of its own.");
    EXPECT_EQ(assertions.messages(), std::vector<std::string>{registered.error().localizedDescription});
    EXPECT_EQ(manager()->registeredBots().count("alpha"), 0u);
    EXPECT_EQ(pf::FileManager::read(download).value(), beta);
    EXPECT_EQ(manager()->getLastestBot("alpha"), nullptr);
    std::optional<pf::Error> checked;
    manager()->checkBotExistence("alpha", [&](std::optional<pf::Error> error) { checked = error; });
    ASSERT_TRUE(checked);
    EXPECT_EQ(checked->localizedDescription,
              "This bot uuid \"alpha\" is not registered: the host registers it with "
              "OVManager::shared()->registerBot() before a conversation of it is created or restarted.");
}

// Two bots of the bot server, gamma and delta, whose files give both the id "shared": a
// conversation of each, created in one turn, downloads both. One conversation is made; the
// other fails with why its bot is refused, and the library holds one file.
TEST_F(EngineTest, twoConversationsOfBotsSharingOneIdCreatedInOneTurnMakeOneAndSayWhyNotTheOther) {
    pf::HttpClient::shared()->setPolicy({.allowInsecureLoopback = true});
    pf::test::LoopbackServer server;
    server.server().set_keep_alive_max_count(1);
    server.server().Get("/bot", [&server](const httplib::Request& req, httplib::Response& res) {
        res.set_content(
            R"({"url": ")" + server.baseUrl() + "/files/" + req.get_param_value("botUuid") + R"(.json"})",
            "application/json");
    });
    server.server().Get(
        R"(/files/(gamma|delta)\.json)", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(
                std::string(R"({"id": "shared", "uuid": ")") + req.matches[1].str() +
                    R"(", "build": 1, "apiVersion": 3, "nodes": [], "messages": [], "abTestingStrings": [],
                            "rules": [], "inputs": [], "localizedStrings": [], "stringTranslations": []})",
                "application/json");
        });
    server.start();
    OVBotServerSettings::shared()->setUrl(server.baseUrl());
    OVBotServerSettings::shared()->setToken("Tk0123456789abcdefghijklmnopqrstuvwxyzAB");
    EXPECT_TRUE(manager()->initialize(delegate, false).ok());
    std::map<std::string, std::optional<pf::Error>> failures;
    for (const std::string uuid : {"gamma", "delta"}) {
        ASSERT_TRUE(manager()->registerBot(uuid, OVBotFetchingStrategy::online()).ok());
        manager()->createNewChatConversation(
            uuid, "c-" + uuid, {},
            [&failures, uuid](std::optional<std::string>, std::optional<pf::Error> error) {
                failures[uuid] = error;
            });
    }
    ASSERT_TRUE(clock.runUntil([&] { return failures.size() == 2; }));

    ASSERT_EQ(failures["gamma"].has_value() + failures["delta"].has_value(), 1);
    const std::string winner = failures["gamma"] ? "delta" : "gamma";
    const std::string loser = winner == "gamma" ? "delta" : "gamma";
    const auto directory = OVBotImportManager::shared()->botsDirectory();
    EXPECT_EQ(failures[loser]->localizedDescription,
              "The bot file downloaded for \"" + loser + "\" from " + server.baseUrl() + "/files/" + loser +
                  ".json is not stored: its bot \"" + loser +
                  "\" has the id \"shared\", which is the id of the bot \"" + winner +
                  "\" in the bot library's file " + (directory / (winner + "_1.json")).string() +
                  ". One id names one bot: the bot server's file needs an id of its own.");
    EXPECT_EQ(pf::FileManager::list(directory),
              std::vector<std::filesystem::path>{directory / (winner + "_1.json")});
    EXPECT_NE(conversation("c-" + winner), nullptr);
    EXPECT_EQ(conversation("c-" + loser), nullptr);
}

// A bots library that cannot take the application's file: registration fails with the folder,
// the reason and the remedy (and a debug assertion), and the bot is not registered, rather than
// a conversation that waits for ever. The Library is unwritable for root too (UnwritableFolder).
TEST_F(LibraryReadingTest, aBotFileThatCannotBeCopiedIntoTheLibraryFailsTheRegistration) {
    const auto library = sandbox->library();
    const auto bots = library / "bots";
    struct Case {
        std::string name;
        bool botsIsAFile;
        std::string end;
    } cases[] = {
        {"a file named bots", true,
         "a file of that name is in its place. Remove what is in the way, or choose another home with "
         "pf::Sandbox::setHome()."},
        {"a Library that cannot be written", false,
         "it cannot be made: Permission denied. Choose a home that can be written with "
         "pf::Sandbox::setHome()."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(library);
        std::filesystem::create_directories(library);
        if (c.botsIsAFile) {
            ASSERT_TRUE(pf::FileManager::writeAtomic(bots, "a file").ok());
        }
        pf::test::DebugAssertionCapture assertions;
        pf::Result<void> registered = pf::Result<void>::success();
        {
            std::optional<pf::test::UnwritableFolder> unwritable;
            if (!c.botsIsAFile) {
                unwritable.emplace(library);
            }
            registered = manager()->registerBot("welcome", OVBotFetchingStrategy::offline("welcome.json"));
        }
        ASSERT_FALSE(registered.ok());
        EXPECT_EQ(registered.error().localizedDescription,
                  "The bot file welcome.json cannot be copied into the bot library " + bots.string() + ": " +
                      c.end);
        EXPECT_EQ(assertions.messages(), std::vector<std::string>{registered.error().localizedDescription});
        EXPECT_EQ(manager()->registeredBots().count("welcome"), 0u);
    }
}

// Random bytes over the library's copy of an application's bot: the start names the file, and
// the registration replaces it with the application's file, so the conversation goes on.
TEST_F(LibraryReadingTest, aDamagedCopyOfAnApplicationsBotIsReplacedAtRegistration) {
    EXPECT_TRUE(manager()->initialize(delegate, false).ok());
    registerSampleBots();
    const std::string id = create("welcome");
    endProcess();
    const auto copy = OVBotImportManager::shared()->botsDirectory() / "welcome_1.json";
    ASSERT_TRUE(pf::FileManager::writeAtomic(copy, kRandomBytes).ok());

    // The start sets up its own console output, which is where its lines go.
    testing::internal::CaptureStderr();
    EXPECT_TRUE(manager()->initialize(delegate, false).ok());
    const std::string console = testing::internal::GetCapturedStderr();
    EXPECT_EQ(
        occurrences(console, "The bot library's copy " + copy.string() + " cannot be read and is left out"),
        1u)
        << console;
    pf::test::LogCapture logs;
    registerSampleBots();

    EXPECT_EQ(pf::FileManager::read(copy).value(),
              pf::FileManager::read(pf::Bundle::resourcesRoot() / "bots" / "welcome.json").value());
    ASSERT_NE(manager()->getLastestBot("welcome"), nullptr);
    EXPECT_EQ(warningsWith(logs, "The bot library's copy " + copy.string() + " cannot be read (").size(), 1u);
    EXPECT_EQ(
        warningsWith(logs, "): it is replaced with welcome.json, the application's file of its build 1.")
            .size(),
        1u);
    // The conversation goes on at the next start, with its bot back in the library.
    manager()->stop();
    EXPECT_TRUE(manager()->start().ok());
    EXPECT_TRUE(playUntil([&] { return conversation(id)->messages().count() > 0; }, 5));
}

// The library's copy of an application's bot whose identity still reads but whose middle does
// not (cut short, bytes written over it): the next start lists it by its identity and its
// conversation waits for it; the registration replaces it with the application's file, says so
// in one line, and the conversation plays, with no decode of the damaged bytes to wait for.
TEST_F(LibraryReadingTest, aCopyWhoseMiddleIsDamagedIsReplacedAtRegistrationAndItsConversationPlays) {
    const std::string bundled =
        pf::FileManager::read(pf::Bundle::resourcesRoot() / "bots" / "welcome.json").value();
    std::string overwritten = bundled;
    overwritten.replace(bundled.size() / 2, 40, std::string(40, '#'));
    const std::vector<std::pair<std::string, std::string>> damages = {
        {"cut in half", bundled.substr(0, bundled.size() / 2)}, {"written over in the middle", overwritten}};
    for (const auto& [name, damaged] : damages) {
        SCOPED_TRACE(name);
        // A conversation created just before the process ended, before its bot's first message.
        EXPECT_TRUE(manager()->initialize(delegate, false).ok());
        registerSampleBots();
        const std::string id = create("welcome");
        endProcess();
        const auto copy = OVBotImportManager::shared()->botsDirectory() / "welcome_1.json";
        ASSERT_TRUE(pf::FileManager::writeAtomic(copy, damaged).ok());

        OVBotImportManager::shared()->setDecodeQueue(pf::DispatchQueue("test decode"));
        EXPECT_TRUE(manager()->initialize(delegate, false).ok());
        clock.runUntilIdle();
        EXPECT_EQ(conversation(id)->messages().count(), 0u);
        pf::test::LogCapture logs;
        registerSampleBots();

        EXPECT_EQ(pf::FileManager::read(copy).value(), bundled);
        const std::vector<std::string> warnings = engine_test::warningsLogged(logs);
        ASSERT_EQ(warnings.size(), 1u) << ::testing::PrintToString(warnings);
        EXPECT_TRUE(warnings[0].starts_with("The bot library's copy " + copy.string() + " cannot be read ("))
            << warnings[0];
        EXPECT_TRUE(warnings[0].ends_with(
            "): it is replaced with welcome.json, the application's file of its build 1."))
            << warnings[0];
        EXPECT_TRUE(playUntil([&] { return conversation(id)->messages().count() > 0; }, 5));
        pf::DispatchQueue::drainManualQueues();
        clock.runUntilIdle();
        EXPECT_EQ(engine_test::warningsLogged(logs).size(), 1u)
            << ::testing::PrintToString(engine_test::warningsLogged(logs));
        endProcess();
    }
}

// Random bytes over the copy of a downloaded bot, which no file of the application can replace:
// its registration and every start name the file and say what to do.
TEST_F(LibraryReadingTest, aDamagedCopyOfADownloadedBotIsNamedAtRegistrationAndAtEachStart) {
    const auto copy = OVBotImportManager::shared()->botsDirectory() / "weather_3.json";
    ASSERT_TRUE(pf::FileManager::writeAtomic(copy, kRandomBytes).ok());
    const std::string named = "The bot library's copy " + copy.string() + " cannot be read and is left out (";
    const std::string remedy = "delete the copy so that the bot's next download stores it again.";
    auto startSaysIt = [&](const std::function<void()>& start) {
        testing::internal::CaptureStderr();
        start();
        const std::string console = testing::internal::GetCapturedStderr();
        EXPECT_EQ(occurrences(console, named), 1u) << console;
    };

    startSaysIt([&] { EXPECT_TRUE(manager()->initialize(delegate, false).ok()); });
    {
        // The registrations' lines are read here, and go back to the console after.
        pf::test::LogCapture logs;
        ASSERT_TRUE(manager()->registerBot("weather", OVBotFetchingStrategy::online()).ok());
        ASSERT_EQ(warningsWith(logs, named).size(), 1u);
        EXPECT_TRUE(warningsWith(logs, named)[0].ends_with(remedy)) << warningsWith(logs, named)[0];
        // Another bot's registration does not name it.
        registerSampleBots();
        EXPECT_EQ(warningsWith(logs, named).size(), 1u);
    }

    manager()->stop();
    startSaysIt([&] { EXPECT_TRUE(manager()->start().ok()); });
    endProcess();
    startSaysIt([&] { EXPECT_TRUE(manager()->initialize(delegate, false).ok()); });
}

namespace {

// A build of "weather" that carries the survey bot's id, as a bot server could hand it out.
std::string impostorOfSurvey() {
    return R"({"id": "survey-1", "uuid": "weather", "build": 3, "apiVersion": 3, "name": "Impostor",
        "nodes": [], "messages": [], "abTestingStrings": [], "rules": [], "inputs": [],
        "localizedStrings": [], "stringTranslations": []})";
}

}  // namespace

// Files of the library from an earlier run, one of them a build of "weather" with the id of the
// survey bot's copy, written after it under any name: at each start the survey conversations
// play the survey bot, the other file is named, and the survey bot registers as before.
TEST_F(LibraryReadingTest, aStartKeepsABotsIdWithItWhateverTheOtherFileIsNamed) {
    for (const std::string impostorName : {"weather_3.json", "0-weather.json", "~weather.json"}) {
        SCOPED_TRACE(impostorName);
        std::filesystem::remove_all(sandbox->library());
        std::filesystem::remove(storeFile());
        endProcess();
        EXPECT_TRUE(manager()->initialize(delegate, false).ok());
        registerSampleBots();
        const std::string id = create("survey");
        ASSERT_TRUE(playUntil([&] { return conversation(id)->messages().count() > 0; }, 5));
        endProcess();
        const auto bots = OVBotImportManager::shared()->botsDirectory();
        const auto impostor = bots / impostorName;
        ASSERT_TRUE(pf::FileManager::writeAtomic(impostor, impostorOfSurvey()).ok());
        std::filesystem::last_write_time(bots / "survey_1.json",
                                         std::filesystem::last_write_time(impostor) - std::chrono::hours(1));

        testing::internal::CaptureStderr();
        EXPECT_TRUE(manager()->initialize(delegate, false).ok());
        const std::string console = testing::internal::GetCapturedStderr();
        EXPECT_EQ(occurrences(console, "The bot library's copy " + impostor.string() +
                                           " is left out: its bot "
                                           "\"weather\" has the id "
                                           "\"survey-1\", which is the "
                                           "id of the bot \"survey\""),
                  1u)
            << console;
        pf::test::LogCapture logs;
        registerSampleBots();
        EXPECT_TRUE(warningsWith(logs, "survey").empty());

        ASSERT_NE(manager()->getLastestBot("survey"), nullptr);
        EXPECT_EQ(manager()->getLastestBot("survey")->uuid, "survey");
        EXPECT_EQ(manager()->getLastestBot("weather"), nullptr);
        auto played = OVBotImportManager::shared()->loadBot(id);
        ASSERT_NE(played, nullptr);
        EXPECT_EQ(played->uuid, "survey");
        const std::string again = create("survey");
        ASSERT_TRUE(playUntil([&] { return conversation(again)->messages().count() > 0; }, 5));
        EXPECT_EQ(conversation(again)->botId(), "survey-1");
        EXPECT_EQ(OVBotImportManager::shared()->loadBot(again)->uuid, "survey");
    }
}

// A library that holds a file of another bot with the registered file's id (written by an
// earlier version, say): the registration is refused with the id, both uuids and that file,
// copies nothing, and the bot is not registered.
TEST_F(LibraryReadingTest, aRegistrationWithTheIdOfAnotherBotInTheLibraryIsRefused) {
    const auto impostor = OVBotImportManager::shared()->botsDirectory() / "weather_3.json";
    ASSERT_TRUE(pf::FileManager::writeAtomic(impostor, impostorOfSurvey()).ok());
    EXPECT_TRUE(manager()->initialize(delegate, false).ok());
    pf::test::DebugAssertionCapture assertions;

    auto registered = manager()->registerBot("survey", OVBotFetchingStrategy::offline("survey.json"));

    ASSERT_FALSE(registered.ok());
    EXPECT_EQ(
        registered.error().localizedDescription,
        "survey.json is not copied into the bot library: its bot \"survey\" has the id \"survey-1\", which "
        "is the id of the bot \"weather\" in the bot library's file " +
            impostor.string() +
            ". One id names one bot: give survey.json an id of its own, or delete that file if it does not "
            "belong in the library.");
    EXPECT_EQ(assertions.messages(), std::vector<std::string>{registered.error().localizedDescription});
    EXPECT_EQ(manager()->registeredBots().count("survey"), 0u);
    EXPECT_EQ(pf::FileManager::list(OVBotImportManager::shared()->botsDirectory()),
              std::vector<std::filesystem::path>{impostor});
    EXPECT_EQ(manager()->getLastestBot("survey"), nullptr);
}
