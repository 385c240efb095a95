// What a host learns from the README: a bot server of its own, written from the README's account
// of the requests and answers alone, serves a bot that plays; a host task that fails says so at
// once, with the call that runs it again.
#include <gtest/gtest.h>

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Merrow/botmodel/OVBotServerSettings.hpp"
#include "Merrow/engine/tests/EngineFixture.hpp"
#include "Merrow/engine/tests/LoggedWarnings.hpp"
#include "platform/net/HttpClient.hpp"
#include "platform/testkit/CaptureSinks.hpp"
#include "platform/testkit/net/LoopbackServer.hpp"

using namespace engine_test;

namespace {

// A host's bot server as the README describes it, over cpp-httplib: "/bot" answers the address
// of a build above the one the library holds, or {}; the file is served at that address; and
// "/allLatestBots" lists the newest build of every bot. It checks the token it was given.
class HostsOwnBotServer {
public:
    HostsOwnBotServer(std::string token, std::string uuid, std::int64_t build, std::string document)
        : m_token(std::move(token)),
          m_uuid(std::move(uuid)),
          m_build(build),
          m_document(std::move(document)) {
        auto& http = m_server.server();
        http.set_keep_alive_max_count(1);
        http.Get("/bot", [this](const httplib::Request& req, httplib::Response& res) {
            if (!authorized(req, res)) {
                return;
            }
            const std::int64_t held = std::stoll(req.get_param_value("currentLatestBotBuild"));
            if (req.get_param_value("botUuid") != m_uuid || m_build <= held ||
                std::stoll(req.get_param_value("apiVersion")) < 3) {
                res.set_content("{}", "application/json");
                return;
            }
            res.set_content(R"({"url": ")" + m_server.baseUrl() + "/files/" + m_uuid + R"(.json"})",
                            "application/json");
        });
        http.Get("/allLatestBots", [this](const httplib::Request& req, httplib::Response& res) {
            if (!authorized(req, res)) {
                return;
            }
            res.set_content(R"({"bots": [{"uuid": ")" + m_uuid + R"(", "name": "Hello", "build": )" +
                                std::to_string(m_build) + "}]}",
                            "application/json");
        });
        // The file goes to anyone who has its address, as an object store's would.
        http.Get("/files/" + m_uuid + ".json", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(m_document, "application/json");
        });
        m_server.start();
    }

    std::string baseUrl() const { return m_server.baseUrl(); }
    std::vector<pf::test::LoopbackServer::Received> received() const { return m_server.received(); }

private:
    bool authorized(const httplib::Request& req, httplib::Response& res) const {
        if (req.get_header_value("Authorization") == "Bearer " + m_token) {
            return true;
        }
        res.status = 401;
        res.set_content("Who are you?", "text/plain");
        return false;
    }

    std::string m_token;
    std::string m_uuid;
    std::int64_t m_build;
    std::string m_document;
    pf::test::LoopbackServer m_server;
};

// The smallest bot a host writes: one message, one question, one closing message.
const char* kHelloBot = R"({"id": "hello-3", "uuid": "hello", "name": "Hello", "build": 3, "majorVersion": 1,
 "apiVersion": 3, "defaultLanguageCode": "en",
 "nodes": [{"id": "greet", "sequence": 1, "messageId": "m1", "defaultNextNodeId": "ask"},
           {"id": "ask", "sequence": 2, "messageId": "m2", "inputId": "i1", "defaultNextNodeId": "bye"},
           {"id": "bye", "sequence": 3, "messageId": "m3"}],
 "messages": [{"id": "m1", "textId": "s1", "type": "text"}, {"id": "m2", "textId": "s2", "type": "text"},
              {"id": "m3", "textId": "s3", "type": "text"}],
 "abTestingStrings": [{"id": "s1", "localizedStringIds": ["l1"]}, {"id": "s2", "localizedStringIds": ["l2"]},
                      {"id": "s3", "localizedStringIds": ["l3"]}],
 "rules": [],
 "inputs": [{"id": "i1", "type": "text", "contextKey": "name"}],
 "localizedStrings": [{"id": "l1", "stringTranslationIds": ["t1"]}, {"id": "l2", "stringTranslationIds": ["t2"]},
                      {"id": "l3", "stringTranslationIds": ["t3"]}],
 "stringTranslations": [{"id": "t1", "languageCode": "en", "text": "Hello from my own server."},
                        {"id": "t2", "languageCode": "en", "text": "What is your name?"},
                        {"id": "t3", "languageCode": "en", "text": "Goodbye, <name>."}]})";

constexpr const char* kToken = "Tk0123456789abcdefghijklmnopqrstuvwxyzAB";

class HostGuideTest : public EngineTest {};

}  // namespace

// A host that runs its own bot server from the README: its bot downloads and plays to the end,
// the list of bots reads as the server sent it, and a second conversation downloads nothing more.
TEST_F(HostGuideTest, aBotServerWrittenFromTheReadmeServesABotThatPlays) {
    HostsOwnBotServer server(kToken, "hello", 3, kHelloBot);
    auto policy = pf::HttpClient::shared()->policy();
    policy.insecureLoopbackOrigins = {server.baseUrl()};
    pf::HttpClient::shared()->setPolicy(policy);
    OVBotServerSettings::shared()->setUrl(server.baseUrl());
    OVBotServerSettings::shared()->setToken(kToken);
    ASSERT_TRUE(manager()->registerBot("hello", OVBotFetchingStrategy::online()).ok());
    ASSERT_TRUE(manager()->initialize(delegate, false).ok());
    manager()->timingConfiguration().setAllInstantaneous();
    pf::test::LogCapture logs;

    // The bot check asks the bot server before the conversation is made.
    auto createOnline = [&](const std::string& id) {
        std::optional<std::string> created;
        manager()->createNewChatConversation(
            "hello", id, {}, [&](std::optional<std::string> made, std::optional<pf::Error> error) {
                EXPECT_FALSE(error) << error->localizedDescription;
                created = made.value_or("");
            });
        EXPECT_TRUE(clock.runUntil([&] { return created.has_value(); }));
        return created.value_or("");
    };
    ASSERT_EQ(createOnline("mine"), "mine");
    ASSERT_TRUE(playUntil([&] { return pendingQuestion("mine") != nullptr; }));
    answer("mine", OVMessageContent::text("Ann"));
    ASSERT_TRUE(playUntil([&] { return !conversation("mine")->botRunning(); }));
    std::vector<std::string> texts;
    for (const auto& message : conversation("mine")->allMessages()) {
        texts.push_back(message->messageContent().logDescription());
    }
    EXPECT_EQ(texts.front(), "Hello from my own server.");
    EXPECT_EQ(texts.back(), "Goodbye, Ann.");
    EXPECT_EQ(warningsLogged(logs), std::vector<std::string>{});

    // The list of bots, as the server sent it.
    std::optional<std::vector<pf::Object>> bots;
    manager()->getAllAvailableLastestBotsInfo(
        [&](std::optional<std::vector<pf::Object>> list, std::optional<pf::Error> error) {
            EXPECT_FALSE(error) << error->localizedDescription;
            bots = list.value_or(std::vector<pf::Object>{});
        });
    ASSERT_TRUE(clock.runUntil([&] { return bots.has_value(); }));
    ASSERT_EQ(bots->size(), 1u);
    EXPECT_EQ(bots->front().at("uuid"), pf::Value("hello"));

    // The library now holds build 3: the server has nothing newer, and nothing is downloaded.
    const std::string second = createOnline("again");
    ASSERT_EQ(second, "again");
    ASSERT_TRUE(playUntil([&] { return pendingQuestion(second) != nullptr; }));
    std::size_t downloads = 0;
    for (const auto& request : server.received()) {
        downloads += request.path == "/files/hello.json" ? 1 : 0;
    }
    EXPECT_EQ(downloads, 1u);
}

// The retry call as a host writes it. The test makes the call through RETRY_CALL, and the line
// logged must give it as the same text, with the message's id as a string literal: what a host
// pastes from the line is the code compiled here.
#define RETRY_CALL(messageId) OVManager::shared()->doRetryOnAChatMessageWithAsyncProcess(messageId)
#define RETRY_TEXT(call) #call
#define RETRY_CALL_TEXT(call) RETRY_TEXT(call)

namespace {

std::string retryCallAsLogged(const std::string& messageId) {
    std::string call = RETRY_CALL_TEXT(RETRY_CALL(MESSAGE_ID));
    const std::string placeholder = "MESSAGE_ID";
    return call.replace(call.find(placeholder), placeholder.size(), "\"" + messageId + "\"");
}

}  // namespace

// A host task that fails leaves its message failed and the conversation waiting: one error
// line, whatever the log switch says, names the task, the message, the conversation and the
// host's error, and gives the call that runs the task again. The retry then plays on, and says
// nothing more. A choice whose options the host failed to give says the same of them.
TEST_F(HostGuideTest, aFailedHostTaskLogsOneLineThatNamesTheMessageAndTheRetryCall) {
    delegate->taskAnswer =
        OVWorkflowManagerAsyncTaskResponse::error(pf::Error{"host", 7, "profile service down"});
    delegate->optionsAnswer = OVWorkflowManagerDataSourceResponse::customInputOptionsError(
        pf::Error{"host", 8, "no topics today."});
    ASSERT_TRUE(manager()->initialize(delegate, /*enableLogs=*/false).ok());
    manager()->timingConfiguration().setAllInstantaneous();
    registerSampleBots();
    pf::test::LogCapture logs;
    const std::string id = create("welcome", std::string("c1"));
    auto lastStatus = [&] {
        auto last = conversation(id)->messages().last();
        return last ? last->status() : std::string();
    };
    ASSERT_TRUE(playUntil([&] {
        if (auto question = pendingQuestion(id)) {
            answer(id, sampleAnswer(*question));
        }
        return lastStatus() == "error";
    }));
    clock.runAll();
    const auto failed = conversation(id)->messages().last();
    ASSERT_EQ(failed->nodeId(), "profile");
    const std::string messageId = failed->id();
    EXPECT_EQ(
        warningsLogged(logs),
        std::vector<std::string>{
            "The host task \"loadProfile\" of the message \"" + messageId +
            "\" of the conversation \"c1\" failed: profile service down. The message shows as failed and "
            "the conversation waits: " +
            retryCallAsLogged(messageId) +
            " runs the task again; the next start goes on from the message without running the task."});
    EXPECT_EQ(conversation(id)->messages().last()->id(), messageId);

    // The host mends its task and retries: the bot goes on to the question whose options it
    // fails to give.
    logs.clear();
    delegate->taskAnswer.reset();
    RETRY_CALL(messageId);
    ASSERT_TRUE(playUntil([&] { return conversation(id)->messages().last()->id() != messageId; }));
    ASSERT_TRUE(playUntil([&] { return lastStatus() == "error"; }));
    clock.runAll();
    const auto topic = conversation(id)->messages().last();
    EXPECT_EQ(topic->nodeId(), "topic");
    EXPECT_EQ(store()->object<OVChatMessage>(messageId)->status(), "sent");
    EXPECT_EQ(store()->object<OVChatMessage>(messageId)->errorMessage(), std::nullopt)
        << "the retry that went through leaves no error behind";
    EXPECT_EQ(
        warningsLogged(logs),
        std::vector<std::string>{
            "The host's options for the message \"" + topic->id() +
            "\" of the conversation \"c1\" failed: no topics today. The message shows as failed and the "
            "conversation waits: " +
            retryCallAsLogged(topic->id()) +
            " asks the host for the options again; the next start asks the host again."});
}
