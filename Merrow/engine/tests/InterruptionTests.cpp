// Conversations whose work is cut short: by the end of the process, by a clear, a restart or a
// re-creation under the same id, or by a host that never answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Merrow/botlib/OVAPIManager.hpp"
#include "Merrow/botmodel/MerrowObjectID.hpp"
#include "Merrow/engine/tests/ProcessFixture.hpp"
#include "platform/runtime/FileManager.hpp"
#include "platform/testkit/CaptureSinks.hpp"

using namespace engine_test;

namespace {

// "timeline": a text (n1), then a question asking a text (n2). "relay": a text (r1), then a
// hand-over to "timeline".
constexpr const char* kTimelineBot = R"({
 "id": "timeline-1", "uuid": "timeline", "name": "Timeline", "build": 1, "majorVersion": 1, "apiVersion": 3,
 "defaultLanguageCode": "en", "avatarUrl": "https://bots.example.com/timeline.png",
 "nodes": [
  {"id": "n1", "sequence": 1, "messageId": "m1", "defaultNextNodeId": "n2"},
  {"id": "n2", "sequence": 2, "messageId": "m2", "inputId": "i2"}
 ],
 "messages": [{"id": "m1", "textId": "ab1", "type": "text"}, {"id": "m2", "textId": "ab2", "type": "text"}],
 "abTestingStrings": [{"id": "ab1", "localizedStringIds": ["ls1"]}, {"id": "ab2", "localizedStringIds": ["ls2"]}],
 "rules": [],
 "inputs": [{"type": "text", "contextKey": "name", "id": "i2"}],
 "localizedStrings": [{"id": "ls1", "stringTranslationIds": ["t1"]}, {"id": "ls2", "stringTranslationIds": ["t2"]}],
 "stringTranslations": [{"id": "t1", "languageCode": "en", "text": "Hello."},
                        {"id": "t2", "languageCode": "en", "text": "Your name?"}]
})";

constexpr const char* kRelayBot = R"({
 "id": "relay-1", "uuid": "relay", "name": "Relay", "build": 1, "majorVersion": 1, "apiVersion": 3,
 "defaultLanguageCode": "en", "avatarUrl": "https://bots.example.com/relay.png",
 "nodes": [{"id": "r1", "sequence": 1, "messageId": "m1", "nextBotUuid": "timeline"}],
 "messages": [{"id": "m1", "textId": "ab1", "type": "text"}],
 "abTestingStrings": [{"id": "ab1", "localizedStringIds": ["ls1"]}],
 "rules": [], "inputs": [],
 "localizedStrings": [{"id": "ls1", "stringTranslationIds": ["t1"]}],
 "stringTranslations": [{"id": "t1", "languageCode": "en", "text": "Over to the timeline."}]
})";

// "circle": two texts (c1, c2) that lead to each other, asking nothing.
constexpr const char* kCircleBot = R"({
 "id": "circle-1", "uuid": "circle", "name": "Circle", "build": 1, "majorVersion": 1, "apiVersion": 3,
 "defaultLanguageCode": "en",
 "nodes": [
  {"id": "c1", "sequence": 1, "messageId": "m1", "defaultNextNodeId": "c2"},
  {"id": "c2", "sequence": 2, "messageId": "m1", "defaultNextNodeId": "c1"}
 ],
 "messages": [{"id": "m1", "textId": "ab1", "type": "text"}],
 "abTestingStrings": [{"id": "ab1", "localizedStringIds": ["ls1"]}],
 "rules": [], "inputs": [],
 "localizedStrings": [{"id": "ls1", "stringTranslationIds": ["t1"]}],
 "stringTranslations": [{"id": "t1", "languageCode": "en", "text": "Round again."}]
})";

// The bot server client of a device whose bot checks wait until the test lets them end.
class HeldAPIManager : public OVAPIManager {
public:
    void downloadOrUpdateBot(const std::string& botUuid, std::optional<std::int64_t>,
                             Completion completion) override {
        checked.push_back(botUuid);
        held.push_back(std::move(completion));
    }
    std::vector<std::string> checked;
    std::vector<Completion> held;
};

class InterruptionTest : public ProcessTest {
protected:
    InterruptionTest() {
        bundleDirectory = sandbox->home() / "HostApp";
        std::filesystem::create_directories(bundleDirectory);
        EXPECT_TRUE(pf::FileManager::writeAtomic(bundleDirectory / "timeline.json", kTimelineBot).ok());
        EXPECT_TRUE(pf::FileManager::writeAtomic(bundleDirectory / "relay.json", kRelayBot).ok());
        EXPECT_TRUE(pf::FileManager::writeAtomic(bundleDirectory / "circle.json", kCircleBot).ok());
        std::filesystem::copy_file(pf::Bundle::resourcesRoot() / "bots" / "welcome.json",
                                   bundleDirectory / "welcome.json");
        useMainBundle();
    }

    // The host's launch: initialise, then register the bots.
    void startProcess() {
        EXPECT_TRUE(manager()->initialize(delegate, false).ok());
        for (const char* uuid : {"timeline", "relay", "welcome", "circle"}) {
            EXPECT_TRUE(manager()
                            ->registerBot(uuid, OVBotFetchingStrategy::offline(std::string(uuid) + ".json"))
                            .ok());
        }
    }
};

}  // namespace

TEST_F(InterruptionTest, aConversationEndedAnywhereBeforeItsQuestionGoesOnInTheNextProcess) {
    struct Case {
        std::string bot;
        std::vector<std::string> nodes;
    };
    // With the default timings, "timeline" appends n1 at 0.8 s and n2 at 1.8 s; "relay"
    // appends r1 at 0.8 s, hands over at 1.4 s and appends n1 at 1.8 s.
    for (const Case& c : {Case{"timeline", {"n1", "n2"}}, Case{"relay", {"r1", "n1", "n2"}}}) {
        for (int tenth = 0; tenth <= 32; ++tenth) {
            const std::string id = c.bot + "-at-" + std::to_string(tenth);
            startProcess();
            create(c.bot, id);
            clock.runUntil(tenth / 10.0);
            endProcess();

            startProcess();
            EXPECT_TRUE(playUntil([&] { return pendingQuestion(id) != nullptr; }, 30)) << id;
            clock.advance(30);
            EXPECT_EQ(nodesOf(id), c.nodes) << id;
            EXPECT_NE(pendingQuestion(id), nullptr) << id;
            endProcess();
        }
    }
}

// A bot that goes round nodes that ask nothing is stopped once its conversation has written the
// most messages a conversation writes without a question, with one error; its messages are kept.
// Those written before the process ended count in the next one.
TEST_F(InterruptionTest, aLoopWithoutAQuestionIsStoppedAtTheMostMessagesCountedAcrossProcesses) {
    startProcess();
    const std::string id = create("circle", "circling");
    ASSERT_TRUE(playUntil([&] { return conversation(id)->messages().count() >= 6000; }, 1e6));
    endProcess();

    startProcess();
    pf::test::LogCapture logs;
    ASSERT_TRUE(playUntil([&] { return !conversation(id)->botRunning(); }, 1e6));
    EXPECT_EQ(conversation(id)->messages().count(), OVWorkflowManager::kMostMessagesWithoutQuestion);
    std::vector<std::string> errors;
    for (const pf::LogEntry& entry : logs.entries()) {
        if (entry.level >= pf::LogLevel::Warning) {
            errors.push_back(entry.message);
        }
    }
    // The line gives the bytes stored too: the messages', and the context's, all of which
    // counts as grown since the run began when the count is read back from the store.
    std::size_t bytes = 0;
    for (const auto& message : conversation(id)->allMessages()) {
        bytes += OVWorkflowManager::storedBytesOf(*message);
    }
    const std::size_t context = OVWorkflowManager::contextBytesOf(*conversation(id));
    EXPECT_EQ(errors,
              std::vector<std::string>{
                  "The conversation \"circling\" is stopped: its bot \"circle\" wrote 10000 messages in a "
                  "row without asking anything, " +
                  std::to_string(bytes + context) + " bytes stored in all (" + std::to_string(context) +
                  " of them in its context), going round at the node \"c1\". Its messages are kept; a "
                  "bot that asks something on the way plays it again "
                  "(OVManager::restartChatConversation())."});
    clock.advance(600);
    EXPECT_EQ(conversation(id)->messages().count(), OVWorkflowManager::kMostMessagesWithoutQuestion);

    // A restart plays the bot from its start again, with a count of its own.
    bool restarted = false;
    manager()->restartChatConversation(id, std::nullopt, false, {}, false,
                                       [&](std::optional<pf::Error> error) {
                                           EXPECT_FALSE(error);
                                           restarted = true;
                                       });
    ASSERT_TRUE(playUntil([&] { return restarted; }, 60));
    ASSERT_TRUE(playUntil([&] { return conversation(id)->messages().count() >= 10; }, 600));
    EXPECT_TRUE(conversation(id)->botRunning());
}

TEST_F(InterruptionTest, aBotMessageInItsPauseNeverReachesTheConversationThatReplacedItsOwn) {
    const std::vector<std::pair<std::string, std::function<void()>>> operations = {
        {"clear, then create again",
         [&] {
             manager()->clearChatConversation("cz");
             create("timeline", "cz");
         }},
        {"create again over it", [&] { create("timeline", "cz"); }},
        {"restart", [&] { manager()->restartChatConversation("cz"); }},
        {"clear all data, then create again",
         [&] {
             manager()->clearData();
             create("timeline", "cz");
         }},
    };
    for (const auto& [name, operation] : operations) {
        startProcess();
        create("timeline", "cz");
        // 1.6 s: n1 is stored, n2 waits for its pause.
        clock.runUntil(1.6);
        ASSERT_EQ(nodesOf("cz"), (std::vector<std::string>{"n1"})) << name;
        operation();
        clock.advance(10);
        EXPECT_EQ(nodesOf("cz"), (std::vector<std::string>{"n1", "n2"})) << name;
        endProcess();
    }
}

TEST_F(InterruptionTest, aBotCheckEndingAfterTheConversationWasReplacedChangesNothing) {
    startProcess();
    auto api = std::make_shared<HeldAPIManager>();
    pf::ServiceContext::current().set<OVAPIManager>(api);
    EXPECT_TRUE(manager()->registerBot("timeline", OVBotFetchingStrategy::online()).ok());

    // The hand-over of "relay" waits for the check of "timeline" when the conversation is
    // cleared and created again on "welcome".
    create("relay", "cz");
    ASSERT_TRUE(playUntil([&] { return !api->held.empty(); }, 10));
    manager()->clearChatConversation("cz");
    create("welcome", "cz");
    api->held[0](std::nullopt);
    clock.advance(10);
    EXPECT_EQ(conversation("cz")->botUuid(), "welcome");
    EXPECT_EQ(nodesOf("cz").front(), "hello");
    for (const auto& node : nodesOf("cz")) {
        EXPECT_NE(node, "n1");
    }

    // A run of "timeline" waits for its check when the conversation is cleared and created
    // again: the run reports that its conversation is gone and leaves the new one alone.
    std::optional<pf::Error> failure;
    bool called = false;
    manager()->runBotOnChatConversation("cz", "timeline", {}, false, [&](std::optional<pf::Error> error) {
        called = true;
        failure = error;
    });
    ASSERT_EQ(api->held.size(), 2u);
    manager()->clearChatConversation("cz");
    create("welcome", "cz");
    api->held[1](std::nullopt);
    ASSERT_TRUE(called);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->localizedDescription,
              "The chat conversation object with id: cz has been invalidated.");
    clock.advance(10);
    EXPECT_EQ(conversation("cz")->botUuid(), "welcome");
    EXPECT_FALSE(conversation("cz")->startNewBot());
    EXPECT_EQ(nodesOf("cz").front(), "hello");

    // Two runs asked one after the other on the same conversation both take place, in the
    // order their checks end.
    std::vector<std::optional<pf::Error>> results;
    for (int i = 0; i < 2; ++i) {
        manager()->runBotOnChatConversation(
            "cz", "timeline", {}, false, [&](std::optional<pf::Error> error) { results.push_back(error); });
    }
    ASSERT_EQ(api->held.size(), 4u);
    api->held[2](std::nullopt);
    api->held[3](std::nullopt);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_FALSE(results[0]);
    EXPECT_FALSE(results[1]);
    clock.advance(10);
    EXPECT_EQ(conversation("cz")->botUuid(), "timeline");
    const auto nodes = nodesOf("cz");
    EXPECT_EQ(std::vector<std::string>(nodes.end() - 2, nodes.end()), (std::vector<std::string>{"n1", "n2"}));
    EXPECT_EQ(std::count(nodes.begin(), nodes.end(), "n1"), 1);
}

TEST_F(InterruptionTest, aRetryOfAMessageWaitingForTheHostAsksAgainAndTheLateFirstAnswerIsDropped) {
    delegate->holdAnswers = true;
    startProcess();
    const std::string id = create("welcome");
    ASSERT_TRUE(playAnsweringUntil(id, [&] { return !delegate->heldTasks.empty(); }));
    clock.advance(10);
    const std::string profile = conversation(id)->messages().last()->id();
    ASSERT_EQ(conversation(id)->messages().last()->nodeId(), "profile");
    ASSERT_EQ(delegate->taskRequests, (std::vector<std::string>{"loadProfile"}));

    // The host never answered: the retry asks it again.
    manager()->doRetryOnAChatMessageWithAsyncProcess(profile);
    clock.advance(10);
    ASSERT_EQ(delegate->taskRequests, (std::vector<std::string>{"loadProfile", "loadProfile"}));
    EXPECT_EQ(store()->object<OVChatMessage>(profile)->status(), "typing");

    // The first answer comes after all: it is dropped, and the message waits for the second.
    delegate->heldTasks[0](OVWorkflowManagerAsyncTaskResponse::error(pf::Error{"host", 1, "too late"}));
    clock.advance(10);
    EXPECT_EQ(store()->object<OVChatMessage>(profile)->status(), "typing");
    EXPECT_EQ(store()->object<OVChatMessage>(profile)->errorMessage(), std::nullopt);

    delegate->heldTasks[1](OVWorkflowManagerAsyncTaskResponse::default_());
    clock.advance(10);
    EXPECT_EQ(store()->object<OVChatMessage>(profile)->status(), "sent");
    EXPECT_EQ(conversation(id)->messages().last()->nodeId(), "topic");
    EXPECT_EQ(delegate->taskRequests.size(), 2u);
}

TEST_F(InterruptionTest, aHandOverToABotTheLibraryDoesNotHoldIsReportedOncePerStartNamingTheBotAndTheCall) {
    // "relay" hands over to "timeline", which is at first neither registered nor in the library.
    pf::test::TraceCapture traces;
    EXPECT_TRUE(manager()->initialize(delegate, false).ok());
    // Each start of the engine puts the console sink back: the capture comes after it.
    std::optional<pf::test::LogCapture> logs;
    logs.emplace();
    EXPECT_TRUE(manager()->registerBot("relay", OVBotFetchingStrategy::offline("relay.json")).ok());
    auto attempts = [&] {
        const auto lines = traces.lines();
        return std::count(lines.begin(), lines.end(), "An error occurred.");
    };
    auto reports = [&] {
        std::vector<pf::LogEntry> found;
        for (const pf::LogEntry& entry : logs->entries()) {
            if (entry.message.find("next bot \"timeline\"") != std::string::npos) {
                found.push_back(entry);
            }
        }
        return found;
    };

    create("relay", "c1");
    create("relay", "c2");
    ASSERT_TRUE(playUntil([&] { return attempts() == 2; }, 30));
    clock.advance(10);
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0].level, pf::LogLevel::Error);
    EXPECT_EQ(
        reports()[0].message,
        "The conversation \"c1\" cannot be handed over to the next bot \"timeline\": the bot library holds "
        "no build of it. The hand-over is tried again only at the next start (OVManager::initialize() or "
        "start()): register the bot with OVManager::registerBot() before that start, or let its strategy "
        "download it then. Its bot check said: This bot uuid \"timeline\" is not registered: the host "
        "registers it "
        "with OVManager::shared()->registerBot() before a conversation of it is created or restarted.");
    EXPECT_TRUE(conversation("c1")->botRunning());
    EXPECT_EQ(conversation("c1")->botUuid(), "relay");

    // The next start hands both conversations over again, and says so once more. Now that
    // "timeline" is downloaded, the hand-overs wait for its checks, which find nothing.
    auto api = std::make_shared<HeldAPIManager>();
    pf::ServiceContext::current().set<OVAPIManager>(api);
    EXPECT_TRUE(manager()->registerBot("timeline", OVBotFetchingStrategy::online()).ok());
    manager()->stop();
    ASSERT_TRUE(manager()->start().ok());
    logs.emplace();
    ASSERT_TRUE(playUntil([&] { return api->held.size() == 2; }, 30));
    for (const auto& completion : api->held) {
        completion(ov::localizedError("The bot server cannot be reached."));
    }
    clock.advance(10);
    EXPECT_EQ(attempts(), 4);
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(
        reports()[0].message,
        "The conversation \"c1\" cannot be handed over to the next bot \"timeline\": the bot library "
        "holds no build of it. The hand-over is tried again only at the next start "
        "(OVManager::initialize() or start()): register the bot with OVManager::registerBot() before "
        "that start, or let its strategy download it then. Its bot check said: The bot server cannot be "
        "reached.");
}

// A conversation left waiting on a hand-over to a bot the library does not hold: a bot
// registered after the start does not take it up in that run, whatever the time; registered
// before initialize(), it takes it up at the start, even when the bot library was removed since.
TEST_F(InterruptionTest, aWaitingHandOverGoesOnAtTheStartWhenItsBotIsRegisteredBeforeInitializeOnly) {
    auto registerBots = [&](std::vector<const char*> uuids) {
        for (const char* uuid : uuids) {
            EXPECT_TRUE(manager()
                            ->registerBot(uuid, OVBotFetchingStrategy::offline(std::string(uuid) + ".json"))
                            .ok());
        }
    };
    // The first run knows only "relay": the hand-over fails.
    EXPECT_TRUE(manager()->initialize(delegate, false).ok());
    registerBots({"relay"});
    create("relay", "c1");
    clock.advance(30);
    ASSERT_EQ(nodesOf("c1"), std::vector<std::string>{"r1"});
    endProcess();

    // Registered after the start: the start's hand-over has failed already, and none follows.
    {
        pf::test::TraceCapture traces;
        auto attempts = [&] {
            const auto lines = traces.lines();
            return std::count(lines.begin(), lines.end(), "An error occurred.");
        };
        EXPECT_TRUE(manager()->initialize(delegate, false).ok());
        EXPECT_EQ(attempts(), 1);
        registerBots({"relay", "timeline"});
        ASSERT_TRUE(manager()->getLastestBot("timeline"));
        clock.advance(120);
        EXPECT_EQ(attempts(), 1);
        EXPECT_EQ(conversation("c1")->botUuid(), "relay");
        EXPECT_TRUE(conversation("c1")->botRunning());
        EXPECT_EQ(nodesOf("c1"), std::vector<std::string>{"r1"});
    }
    endProcess();

    // Registered before initialize(), on a bot library removed since the last run.
    std::filesystem::remove_all(sandbox->library() / "bots");
    registerBots({"relay", "timeline"});
    EXPECT_TRUE(manager()->initialize(delegate, false).ok());
    ASSERT_TRUE(playUntil([&] { return pendingQuestion("c1") != nullptr; }, 30));
    EXPECT_EQ(conversation("c1")->botUuid(), "timeline");
    EXPECT_EQ(nodesOf("c1"), (std::vector<std::string>{"r1", "n1", "n2"}));
}
