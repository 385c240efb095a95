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
