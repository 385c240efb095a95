// A new build of a bot that keeps the id of its older build: the newest build is the one played,
// whatever its file is named, both for a bundled file registered at a later start and for a
// download of the bot server. Its arrival says once that the conversations pinned to that id
// move to it, and a moved conversation that stands at a node the new build does not have says
// so rather than waiting in silence.
#include <gtest/gtest.h>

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
#include "platform/runtime/FileManager.hpp"
#include "platform/testkit/CaptureSinks.hpp"
#include "platform/testkit/net/LoopbackServer.hpp"

using namespace engine_test;

namespace {

// A bot whose id is its uuid in every build: a text (hello), a question asking a name (ask),
// and a closing text (bye). `suffix` renames the nodes, as a build that reworked its flow.
std::string sameIdBot(const std::string& uuid, std::int64_t build, const std::string& suffix) {
    const std::string b = std::to_string(build);
    return R"({"id": ")" + uuid + R"(", "uuid": ")" + uuid + R"(", "name": "Kay", "build": )" + b +
           R"(, "majorVersion": 1, "apiVersion": 3, "defaultLanguageCode": "en",
 "nodes": [
  {"id": "hello)" +
           suffix + R"(", "sequence": 1, "messageId": "m1", "defaultNextNodeId": "ask)" + suffix + R"("},
  {"id": "ask)" +
           suffix + R"(", "sequence": 2, "messageId": "m2", "inputId": "i2", "defaultNextNodeId": "bye)" +
           suffix + R"("},
  {"id": "bye)" +
           suffix + R"(", "sequence": 3, "messageId": "m3"}
 ],
 "messages": [{"id": "m1", "textId": "ab1", "type": "text"}, {"id": "m2", "textId": "ab2", "type": "text"},
              {"id": "m3", "textId": "ab3", "type": "text"}],
 "abTestingStrings": [{"id": "ab1", "localizedStringIds": ["ls1"]}, {"id": "ab2", "localizedStringIds": ["ls2"]},
                      {"id": "ab3", "localizedStringIds": ["ls3"]}],
 "rules": [],
 "inputs": [{"type": "text", "contextKey": "name", "id": "i2"}],
 "localizedStrings": [{"id": "ls1", "stringTranslationIds": ["t1"]}, {"id": "ls2", "stringTranslationIds": ["t2"]},
                      {"id": "ls3", "stringTranslationIds": ["t3"]}],
 "stringTranslations": [{"id": "t1", "languageCode": "en", "text": "Hello from build )" +
           b + R"(."},
                        {"id": "t2", "languageCode": "en", "text": "What is your name?"},
                        {"id": "t3", "languageCode": "en", "text": "Bye."}]
})";
}

struct BuildCase {
    std::string uuid;
    std::int64_t older;
    std::int64_t newer;
    bool downloaded;
};

// The host's bundle is a folder the test writes; the bot server is a real HTTP server on
// 127.0.0.1 that offers, for each uuid, the build `offered` names.
class NewBuildTest : public ProcessTest {
protected:
    NewBuildTest() {
        bundleDirectory = sandbox->documents() / "host-bots";
        std::filesystem::create_directories(bundleDirectory);
        useMainBundle();
        server.server().set_keep_alive_max_count(1);
        server.server().Get("/bot", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex);
            const std::string uuid = req.get_param_value("botUuid");
            const std::int64_t held = std::stoll(req.get_param_value("currentLatestBotBuild"));
            const std::int64_t build = offered[uuid];
            res.set_content(held < build ? R"({"url": ")" + server.baseUrl() + "/files/" + uuid + "/" +
                                               std::to_string(build) + R"("})"
                                         : std::string("{}"),
                            "application/json");
        });
        server.server().Get(
            R"(/files/(\w+)/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
                const std::int64_t build = std::stoll(req.matches[2].str());
                std::lock_guard lock(mutex);
                res.set_content(sameIdBot(req.matches[1].str(), build, suffixes[build]), "application/json");
            });
        server.start();
    }

    // Starts a new process of the host: the framework initialised, the bot registered (from the
    // bundle file, which holds `build`, or from the bot server, which offers `build`).
    void startProcess(const BuildCase& c, std::int64_t build, const std::string& suffix) {
        pf::HttpClient::shared()->setPolicy({.allowInsecureLoopback = true});
        OVBotServerSettings::shared()->setUrl(server.baseUrl());
        OVBotServerSettings::shared()->setToken("Tk0123456789abcdefghijklmnopqrstuvwxyzAB");
        {
            std::lock_guard lock(mutex);
            suffixes[build] = suffix;
            if (c.downloaded) {
                offered[c.uuid] = build;
            }
        }
        if (!c.downloaded) {
            ASSERT_TRUE(pf::FileManager::writeAtomic(bundleDirectory / (c.uuid + ".json"),
                                                     sameIdBot(c.uuid, build, suffix))
                            .ok());
        }
        ASSERT_TRUE(manager()->initialize(delegate, false).ok());
        logs.emplace();
        const auto strategy =
            c.downloaded ? OVBotFetchingStrategy::online() : OVBotFetchingStrategy::offline(c.uuid + ".json");
        ASSERT_TRUE(manager()->registerBot(c.uuid, strategy).ok());
    }

    // Creates the conversation `id` of `uuid` (after its bot check) and plays it until it asks
    // its question.
    void createAndPlayToTheQuestion(const std::string& uuid, const std::string& id) {
        bool done = false;
        std::optional<pf::Error> failure;
        manager()->createNewChatConversation(uuid, id, {},
                                             [&](std::optional<std::string>, std::optional<pf::Error> error) {
                                                 done = true;
                                                 failure = error;
                                             });
        ASSERT_TRUE(clock.runUntil([&] { return done; }));
        ASSERT_FALSE(failure) << failure->localizedDescription;
        ASSERT_TRUE(playUntil([&] { return pendingQuestion(id) != nullptr; }));
    }

    std::size_t downloadsOf(const std::string& uuid) {
        std::size_t count = 0;
        for (const auto& request : server.received()) {
            count += request.path.starts_with("/files/" + uuid + "/");
        }
        return count;
    }

    std::mutex mutex;
    std::map<std::string, std::int64_t> offered;
    std::map<std::int64_t, std::string> suffixes;
    pf::test::LoopbackServer server;
    std::optional<pf::test::LogCapture> logs;
};

}  // namespace

TEST_F(NewBuildTest, theNewestBuildOfOneIdPlaysWhateverItsFileIsNamedAndItsPinnedConversationsAreTold) {
    const std::vector<BuildCase> cases = {
        {"kayone", 1, 2, false}, {"kaynine", 9, 10, false}, {"kayhundred", 99, 100, false},
        {"webone", 1, 2, true},  {"webnine", 9, 10, true},  {"webhundred", 99, 100, true},
    };
    for (const BuildCase& c : cases) {
        SCOPED_TRACE(c.uuid + " " + std::to_string(c.older) + " -> " + std::to_string(c.newer));
        const std::string older = std::to_string(c.older);
        const std::string newer = std::to_string(c.newer);
        const std::string pinned = "pinned-" + c.uuid;

        // A conversation on the older build, waiting for its answer at "ask".
        startProcess(c, c.older, "");
        createAndPlayToTheQuestion(c.uuid, pinned);
        EXPECT_EQ(conversation(pinned)->botId(), c.uuid);
        logs.reset();
        endProcess();

        // The newer build, whose nodes are renamed, arrives at a later start.
        startProcess(c, c.newer, "-" + newer);
        const std::string fresh = "fresh-" + c.uuid;
        createAndPlayToTheQuestion(c.uuid, fresh);
        EXPECT_EQ(manager()->getLastestBot(c.uuid)->build, c.newer);
        EXPECT_EQ(OVBotImportManager::shared()->lastBotBuild(c.uuid), c.newer);
        EXPECT_EQ(nodesOf(fresh), (std::vector<std::string>{"hello-" + newer, "ask-" + newer}));
        EXPECT_NE(conversation(fresh)->messages().at(0)->content().find("Hello from build " + newer + "."),
                  std::string::npos);
        const std::string movedLine =
            "Build " + newer + " of the bot \"" + c.uuid + "\" has the id \"" + c.uuid + "\" of its build " +
            older + ": build " + newer +
            " is played in its place from now on, and the conversations pinned to \"" + c.uuid +
            "\" move to build " + newer + " (one that stands at a node build " + newer +
            " does not have cannot go on). To keep each conversation on the build it started with, give each "
            "build an id of its own, as the sample bots do: \"<uuid>-<build>\" (here \"" +
            c.uuid + "-" + newer + "\").";
        EXPECT_EQ(warningsLogged(*logs), std::vector<std::string>{movedLine});

        // The pinned conversation moved to the newer build, which has no node "ask": its answer
        // is taken, and one line says why it goes no further.
        logs->clear();
        answer(pinned, OVMessageContent::text("Ann"));
        playUntil([&] { return !warningsLogged(*logs).empty(); });
        clock.advance(30);
        EXPECT_EQ(
            warningsLogged(*logs),
            std::vector<std::string>{
                "The conversation \"" + pinned + "\" stands at the node \"ask\", which build " + newer +
                " of the bot \"" + c.uuid + "\" (id \"" + c.uuid +
                "\") does not have: it cannot go on. Restart it with OVManager::restartChatConversation(); "
                "so "
                "that a new build does not take over the conversations of an older one, give each build an "
                "id of its own (\"<uuid>-<build>\") or keep the ids of its nodes."});
        EXPECT_EQ(nodesOf(pinned), (std::vector<std::string>{"hello", "ask"}));
        logs.reset();
        endProcess();

        // The start after: the newer build is the one played, it is not downloaded again, and
        // nothing more is said.
        const std::size_t downloads = downloadsOf(c.uuid);
        EXPECT_EQ(downloads, c.downloaded ? 2u : 0u);
        startProcess(c, c.newer, "-" + newer);
        const std::string third = "third-" + c.uuid;
        createAndPlayToTheQuestion(c.uuid, third);
        EXPECT_EQ(nodesOf(third), (std::vector<std::string>{"hello-" + newer, "ask-" + newer}));
        EXPECT_EQ(downloadsOf(c.uuid), downloads);
        EXPECT_TRUE(warningsLogged(*logs).empty()) << ::testing::PrintToString(warningsLogged(*logs));
        logs.reset();
        endProcess();
    }
}

namespace {

// The error line of a conversation that stands at `node`, which build `build` of `uuid` (whose
// id is its uuid) does not have.
std::string lostNodeLine(const std::string& conversationId, const std::string& node, const std::string& uuid,
                         std::int64_t build) {
    return "The conversation \"" + conversationId + "\" stands at the node \"" + node + "\", which build " +
           std::to_string(build) + " of the bot \"" + uuid + "\" (id \"" + uuid +
           "\") does not have: it cannot go on. Restart it with OVManager::restartChatConversation(); so "
           "that a "
           "new build does not take over the conversations of an older one, give each build an id of its own "
           "(\"<uuid>-<build>\") or keep the ids of its nodes.";
}

}  // namespace

// A conversation waiting for the answer to a question at a node that its new build does not
// have is told at the start that takes it up, once, not only once the person answers.
TEST_F(NewBuildTest, aConversationAtANodeItsNewBuildLacksIsToldAtTheStart) {
    const BuildCase c{"kaystart", 1, 2, false};
    startProcess(c, 1, "");
    createAndPlayToTheQuestion(c.uuid, "pinned");
    logs.reset();
    endProcess();

    // The host registers its bots before the start, as the README says.
    ASSERT_TRUE(
        pf::FileManager::writeAtomic(bundleDirectory / "kaystart.json", sameIdBot(c.uuid, 2, "-2")).ok());
    std::optional<pf::test::LogCapture> registration(std::in_place);
    ASSERT_TRUE(manager()->registerBot(c.uuid, OVBotFetchingStrategy::offline("kaystart.json")).ok());
    const std::vector<std::string> registered = warningsLogged(*registration);
    ASSERT_EQ(registered.size(), 1u) << ::testing::PrintToString(registered);
    EXPECT_TRUE(
        registered[0].starts_with("Build 2 of the bot \"kaystart\" has the id \"kaystart\" of its build 1"))
        << registered[0];
    registration.reset();
    // The start sets up its own console output, which is where its lines go.
    testing::internal::CaptureStderr();
    ASSERT_TRUE(manager()->initialize(delegate, false).ok());
    clock.runUntilIdle();
    const std::string console = testing::internal::GetCapturedStderr();
    const std::string lost = lostNodeLine("pinned", "ask", c.uuid, 2);
    std::size_t told = 0;
    for (std::size_t at = console.find(lost); at != std::string::npos; at = console.find(lost, at + 1)) {
        ++told;
    }
    EXPECT_EQ(told, 1u) << console;

    // A change of the conversation in the same start says nothing more; its answer says it once.
    pf::test::LogCapture captured;
    auto stored = conversation("pinned");
    ASSERT_TRUE(store()->write([&] { stored->setUpdatedAt(pf::Date::now()); }).ok());
    clock.runUntilIdle();
    EXPECT_TRUE(warningsLogged(captured).empty()) << ::testing::PrintToString(warningsLogged(captured));
    answer("pinned", OVMessageContent::text("Ann"));
    clock.advance(30);
    EXPECT_EQ(warningsLogged(captured), std::vector<std::string>{lost});
    EXPECT_EQ(nodesOf("pinned"), (std::vector<std::string>{"hello", "ask"}));
}

// A registered file that the library does not play says so, in one warning at each
// registration: a bundle that went down a build (with the id of the higher build, or an id of its
// own), and one of two different files of one build; the other of the two, registered after the
// first, says that it takes the first one's place.
TEST_F(NewBuildTest, aRegisteredFileTheLibraryDoesNotPlayIsSaidOnce) {
    ASSERT_TRUE(manager()->initialize(delegate, false).ok());
    pf::test::LogCapture captured;
    const auto bots = OVBotImportManager::shared()->botsDirectory();
    // Registers the bundle file `file`, written with `text`, and gives the warnings it logged.
    auto registerFile = [&](const std::string& uuid, const std::string& file, const std::string& text) {
        EXPECT_TRUE(pf::FileManager::writeAtomic(bundleDirectory / file, text).ok());
        captured.clear();
        EXPECT_TRUE(manager()->registerBot(uuid, OVBotFetchingStrategy::offline(file)).ok());
        return warningsLogged(captured);
    };
    // The bot of `uuid` with the id `id` instead of its uuid.
    auto withId = [](std::string text, const std::string& uuid, const std::string& id) {
        return text.replace(0, 9 + uuid.size(), R"({"id": ")" + id + "\"");
    };

    // Down a build, one id: build 10 plays on, for every conversation.
    EXPECT_TRUE(registerFile("kay", "kay.json", sameIdBot("kay", 10, "")).empty());
    const std::vector<std::string> lower = {
        "kay.json holds build 9 of the bot \"kay\", but the bot library holds its build 10 (" +
        (bots / "kay_10.json").string() +
        "), which stays the one played: raise \"build\" in the file above 10 to replace it."};
    for (int registration = 0; registration < 2; ++registration) {
        EXPECT_EQ(registerFile("kay", "kay.json", sameIdBot("kay", 9, "")), lower);
        EXPECT_EQ(manager()->getLastestBot("kay")->build, 10);
    }

    // A newer download beside the file an onlineWithDefault bot falls back on is what that file
    // is for.
    ASSERT_TRUE(pf::FileManager::writeAtomic(bots / "zed_10.json", sameIdBot("zed", 10, "")).ok());
    ASSERT_TRUE(pf::FileManager::writeAtomic(bundleDirectory / "zed.json", sameIdBot("zed", 9, "")).ok());
    captured.clear();
    EXPECT_TRUE(manager()
                    ->registerBot("zed", OVBotFetchingStrategy::onlineWithDefault(std::nullopt, "zed.json"))
                    .ok());
    EXPECT_TRUE(warningsLogged(captured).empty()) << ::testing::PrintToString(warningsLogged(captured));
    EXPECT_EQ(manager()->getLastestBot("zed")->build, 10);

    // Down a build, each build an id of its own: build 9 plays only where it is pinned.
    EXPECT_TRUE(registerFile("lee", "lee.json", withId(sameIdBot("lee", 10, ""), "lee", "lee-10")).empty());
    EXPECT_EQ(
        registerFile("lee", "lee.json", withId(sameIdBot("lee", 9, ""), "lee", "lee-9")),
        std::vector<std::string>{"lee.json holds build 9 of the bot \"lee\", but the bot library holds its "
                                 "build 10 (" +
                                 (bots / "lee_10.json").string() +
                                 "), which stays the one played in new conversations (those pinned to "
                                 "\"lee-9\" play build 9): raise \"build\" in the file above 10 to replace "
                                 "it."});

    // Two different files of build 3, registered in either order: the library plays the copy
    // whose name sorts last, b_3.json.
    struct Order {
        std::string uuid;
        std::vector<std::string> files;
    };
    for (const Order& order :
         {Order{"pairab", {"a.json", "b.json"}}, Order{"pairba", {"b.json", "a.json"}}}) {
        SCOPED_TRACE(order.uuid);
        auto text = [&](const std::string& file) {
            return sameIdBot(order.uuid, 3, file == "a.json" ? "" : "-b");
        };
        const std::string differs =
            order.uuid +
            "_a.json differs from the bot library's copy of build 3, which stays the one "
            "played: raise \"build\" in the file to replace it.";
        const std::string replaces =
            order.uuid + "_b.json is played from now on in the place of the bot library's " +
            (bots / (order.uuid + "_a_3.json")).string() +
            ", another file of build 3 of "
            "the bot \"" +
            order.uuid +
            "\" with other contents: which of two different "
            "files of one build plays depends on their names. Raise \"build\" in the "
            "newer file so that each has a build of its own.";
        const std::string first = order.files[0];
        const std::string second = order.files[1];
        EXPECT_TRUE(registerFile(order.uuid, order.uuid + "_" + first, text(first)).empty());
        EXPECT_EQ(registerFile(order.uuid, order.uuid + "_" + second, text(second)),
                  std::vector<std::string>{second == "b.json" ? replaces : differs});
        // At the next start, each file again: only the file that is not played says so.
        EXPECT_EQ(registerFile(order.uuid, order.uuid + "_a.json", text("a.json")),
                  std::vector<std::string>{differs});
        EXPECT_TRUE(registerFile(order.uuid, order.uuid + "_b.json", text("b.json")).empty());
        EXPECT_EQ(manager()->getLastestBot(order.uuid)->getNode("ask-b") != nullptr, true);
    }
}
