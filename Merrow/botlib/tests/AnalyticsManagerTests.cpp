#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "Merrow/botlib/OVAnalyticsManager.hpp"
#include "Merrow/botlib/OVELEvent.hpp"
#include "Merrow/botlib/OVELManager.hpp"
#include "Merrow/botlib/tests/BotLibFixture.hpp"
#include "Merrow/botmodel/OVBotServerSettings.hpp"
#include "Merrow/botmodel/OVLog.hpp"
#include "Merrow/storemodel/OVChatInputKeyboard.hpp"
#include "Merrow/storemodel/OVChatMessage.hpp"
#include "platform/net/CurlTransport.hpp"
#include "platform/net/HttpClient.hpp"
#include "platform/runtime/Environment.hpp"
#include "platform/runtime/Json.hpp"
#include "platform/runtime/MainLoop.hpp"
#include "platform/runtime/UserDefaults.hpp"
#include "platform/runtime/UserDefaultsBackend.hpp"
#include "platform/testkit/CaptureSinks.hpp"
#include "platform/testkit/EnvironmentVariable.hpp"
#include "platform/testkit/net/EasyTransport.hpp"
#include "platform/testkit/net/LoopbackServer.hpp"
#include "platform/testkit/net/LoopbackTlsServer.hpp"

namespace botlib_test {
namespace {

constexpr const char* kBullets = "\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022";
constexpr const char* kDuplicateLine =
    "New analytics event is the same as the previous one, so it will be ignored.";
constexpr double kEpochMillis = pf::Clock::kDefaultVirtualEpoch * 1000;
// The path under which the event-log server's old address lies.
constexpr const char* kMovedBase = "/old";
// How a line about the post names it, after the server's address, and how it ends.
constexpr const char* kPostNamed = " answered the post of the event (/talvane-message-log/event-log) with ";
constexpr const char* kEventLogAdvice =
    ": an event-log server answers it with a status in 200…299 and a JSON body.";

// A real HTTP transport (libcurl's, unless another is given), counting what it is handed, so that
// a test can tell at once that nothing was sent.
class CountingTransport : public pf::HttpTransport {
public:
    explicit CountingTransport(
        std::shared_ptr<pf::HttpTransport> inner = std::make_shared<pf::CurlTransport>())
        : m_inner(std::move(inner)) {}

    void send(const pf::HttpRequest& request, std::function<void(pf::HttpOutcome)> done) override {
        ++m_count;
        m_inner->send(request, [this, done = std::move(done)](pf::HttpOutcome outcome) {
            done(std::move(outcome));
            // Counted on the main loop, after the work that `done` posted there has run.
            pf::MainLoop::shared().post([this] { ++m_completed; });
        });
    }
    int count() const { return m_count; }
    // Requests whose outcome has been handled on the main loop.
    int completed() const { return m_completed; }

private:
    std::atomic<int> m_count{0};
    std::atomic<int> m_completed{0};
    std::shared_ptr<pf::HttpTransport> m_inner;
};

struct MessageSpec {
    std::string id;
    std::string text = "Hello";
    std::string status = "sent";
    std::optional<std::string> nodeId;
    std::optional<std::string> localizedStringId;
    std::optional<std::string> endType;
    std::optional<std::string> answeredValue;
    // A keyboard input of this type, with this privacy note.
    std::optional<std::string> inputType;
    std::optional<std::string> gdpr;
};

// The analytics builder over the in-memory store, with the event-log server played by a real
// HTTP server on 127.0.0.1 and the bot "u1" (build 7, major version 2) in the library.
class AnalyticsTest : public BotLibTest {
protected:
    void SetUp() override {
        BotLibTest::SetUp();
        pf::HttpClient::shared()->setTransport(transport);
        pf::HttpClient::shared()->setPolicy({.allowInsecureLoopback = true});
        server.server().set_keep_alive_max_count(1);
        server.server().Post(OVELManager::kEventLogPath,
                             [this](const httplib::Request&, httplib::Response& res) {
                                 res.status = status.load();
                                 std::lock_guard lock(answerMutex);
                                 res.set_content(answerBody            ? *answerBody
                                                 : status.load() < 300 ? R"({"ok": true})"
                                                                       : "Internal error",
                                                 "application/json");
                             });
        // An event log that moved: its old address sends every post on to the new one.
        server.server().Post(std::string(kMovedBase) + OVELManager::kEventLogPath,
                             [](const httplib::Request&, httplib::Response& res) {
                                 res.status = 307;
                                 res.set_header("Location", OVELManager::kEventLogPath);
                             });
        // One that moved with a redirect of the status its old address names ("/moved/301").
        server.server().Post(std::string(R"(/moved/(\d+))") + OVELManager::kEventLogPath,
                             [](const httplib::Request& req, httplib::Response& res) {
                                 res.set_redirect(OVELManager::kEventLogPath,
                                                  std::stoi(req.matches[1].str()));
                             });
        // What the new address answers a GET with.
        server.server().Get(
            OVELManager::kEventLogPath, [this](const httplib::Request&, httplib::Response& res) {
                res.status = getStatus.load();
                res.set_content(getStatus.load() == 200 ? "{}" : "Method Not Allowed", "text/plain");
            });
        server.start();
        OVBotServerSettings::shared()->setEventLogUrl(server.baseUrl());
        pf::Environment::setInstallationIdProvider([] { return std::optional<std::string>("I9"); });
        ov::setLogsEnabled(true);
        writeBot("u1-7.json", {.id = "u1-7", .uuid = "u1", .build = 7, .majorVersion = 2});
        library()->reloadCache();
    }

    void newConversation(const std::string& id, const std::string& botUuid = "u1", bool startNewBot = false,
                         const std::string& context = "{}") {
        auto conversation = std::make_shared<OVChatConversation>(botUuid, id);
        conversation->setStartNewBot(startNewBot);
        conversation->setBotContext(context);
        ASSERT_TRUE(store()->write([&] { store()->add(conversation); }).ok());
    }

    void addMessage(const std::string& conversationId, const MessageSpec& spec) {
        auto message = std::make_shared<OVChatMessage>();
        message->setId(spec.id);
        message->setContent(R"({"type": "text", "value": ")" + spec.text + R"("})");
        message->setStatus(spec.status);
        message->setNodeId(spec.nodeId);
        message->setLocalizedStringId(spec.localizedStringId);
        message->setEndType(spec.endType);
        message->setAnsweredValue(spec.answeredValue);
        if (spec.inputType) {
            auto input = std::make_shared<OVChatInputKeyboard>();
            input->setType(*spec.inputType);
            input->setGdpr(spec.gdpr);
            message->setInputKeyboard(input);
        }
        auto conversation = this->conversation(conversationId);
        ASSERT_NE(conversation, nullptr);
        ASSERT_TRUE(store()
                        ->write([&] {
                            store()->add(message);
                            conversation->messages().append(message);
                        })
                        .ok());
    }

    void setStartNewBot(const std::string& conversationId, bool value) {
        auto conversation = this->conversation(conversationId);
        ASSERT_TRUE(store()->write([&] { conversation->setStartNewBot(value); }).ok());
    }

    // Sends the event of `conversationId` and waits until the server has `expectedPosts` in all.
    void send(const std::string& conversationId, std::size_t expectedPosts) {
        OVAnalyticsManager::shared()->sendEvent(conversationId);
        ASSERT_TRUE(clock.runUntil([&] { return posts().size() >= expectedPosts; }));
    }

    std::vector<pf::Value> posts() {
        std::vector<pf::Value> bodies;
        for (const auto& r : server.received()) {
            if (r.method == "POST" && r.path == OVELManager::kEventLogPath) {
                bodies.push_back(pf::parseJson(r.body).value());
            }
        }
        return bodies;
    }

    // The event JSON stored under `key`, or null.
    static pf::Value stored(const std::string& key) {
        auto bytes = pf::UserDefaults::suite(OVELEvent::kSuiteName)->data(key);
        if (!bytes) {
            return pf::Value();
        }
        return pf::parseJson(std::string(bytes->begin(), bytes->end())).value();
    }

    static pf::Value json(std::string_view text) { return pf::parseJson(text).value(); }

    static std::string member(const pf::Value& event, std::string_view key) {
        const pf::Value* value = event.find(key);
        return value == nullptr ? "<absent>" : pf::writeJson(*value).value();
    }

    std::shared_ptr<CountingTransport> transport = std::make_shared<CountingTransport>();
    pf::test::LoopbackServer server;
    std::atomic<int> status{200};
    std::atomic<int> getStatus{405};
    // When set, the body of every answer of the event-log server.
    std::mutex answerMutex;
    std::optional<std::string> answerBody;
    pf::test::LogCapture logs;
    pf::test::TraceCapture out;
};

const std::string kFirst = "first-u1-7-2-c1-A-I9";
const std::string kPrevious = "previous-u1-7-2-c1-A-I9";

TEST_F(AnalyticsTest, theFirstEventIsPostedAsJsonAndStoredAsFirstAndPrevious) {
    newConversation("c1");
    addMessage("c1", {.id = "m1", .nodeId = "welcome_retry_2", .localizedStringId = "hello_b"});

    send("c1", 1);

    const pf::Value expected = json(
        R"({"abTesting": "A", "botBuild": 7, "botMajorVersion": 2, "botUuid": "u1", "conversationId": "c1",
                 "eventDate": 1609459200000, "installationId": "I9", "isFinished": false,
                 "toMessageContent": "Hello", "toMessageId": "m1", "toMessageLocalizedStringId": "hello",
                 "toNodeId": "welcome"})");
    EXPECT_EQ(posts()[0], expected);
    auto received = server.received();
    EXPECT_EQ(received[0].headers.find("Content-Type")->second, "application/json; charset=UTF-8");
    EXPECT_EQ(received[0].headers.count("Authorization"), 0u);
    EXPECT_EQ(stored(kFirst), expected);
    EXPECT_EQ(stored(kPrevious), expected);
    EXPECT_TRUE(out.lines().empty());
}

TEST_F(AnalyticsTest, laterEventsCarryTheirOriginAndTheSecondsSinceTheFirstAndThePrevious) {
    newConversation("c1");
    addMessage("c1", {.id = "m1", .nodeId = "ask", .inputType = "text"});
    send("c1", 1);

    clock.advance(3.5);
    addMessage("c1", {.id = "m2", .text = "Bob", .answeredValue = R"({"value": "Bob"})"});
    send("c1", 2);

    clock.advance(1.5);
    addMessage("c1", {.id = "m3", .text = "Thanks", .nodeId = "thanks"});
    send("c1", 3);

    const auto bodies = posts();
    EXPECT_EQ(member(bodies[1], "fromMessageId"), R"("m1")");
    EXPECT_EQ(member(bodies[1], "durationElapsedSinceBeginning"), "3.5");
    EXPECT_EQ(member(bodies[1], "durationElpasedSinceLastMessage"), "3.5");
    EXPECT_EQ(member(bodies[1], "answerType"), R"("text")");
    EXPECT_EQ(member(bodies[1], "toMessageContent"), R"("Bob")");
    EXPECT_EQ(member(bodies[1], "eventDate"), "1609459203500");
    EXPECT_EQ(member(bodies[1], "toNodeId"), "<absent>");

    EXPECT_EQ(member(bodies[2], "fromMessageId"), R"("m2")");
    EXPECT_EQ(member(bodies[2], "durationElapsedSinceBeginning"), "5");
    EXPECT_EQ(member(bodies[2], "durationElpasedSinceLastMessage"), "1.5");
    EXPECT_EQ(member(bodies[2], "answerType"), "<absent>");

    EXPECT_EQ(member(stored(kFirst), "toMessageId"), R"("m1")");
    EXPECT_EQ(member(stored(kFirst), "eventDate"), std::to_string(static_cast<std::int64_t>(kEpochMillis)));
    EXPECT_EQ(stored(kPrevious), bodies[2]);
}

TEST_F(AnalyticsTest, theSameLastMessageTwiceIsSentOnceAndLogsAnError) {
    newConversation("c1");
    addMessage("c1", {.id = "m1"});
    send("c1", 1);
    const pf::Value previous = stored(kPrevious);
    logs.clear();

    clock.advance(2);
    OVAnalyticsManager::shared()->sendEvent("c1");

    EXPECT_EQ(transport->count(), 1);
    EXPECT_EQ(logs.messages(), std::vector<std::string>{kDuplicateLine});
    EXPECT_EQ(logs.entries().at(0).level, pf::LogLevel::Error);
    EXPECT_EQ(stored(kPrevious), previous);
}

TEST_F(AnalyticsTest, anAnswerToAQuestionWithAPrivacyNoteIsMasked) {
    struct Case {
        std::optional<std::string> gdpr;
        std::string content;
    } cases[] = {
        {"We keep your answer to ourselves.", kBullets},
        {"", "\"secret\""},
        {std::nullopt, "\"secret\""},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string id = "c" + std::to_string(++n);
        newConversation(id);
        addMessage(id, {.id = id + "q", .text = "Your code?", .inputType = "password", .gdpr = c.gdpr});
        send(id, posts().size() + 1);
        addMessage(id, {.id = id + "a", .text = "secret", .answeredValue = R"({"value": "secret"})"});
        send(id, posts().size() + 1);

        const pf::Value last = posts().back();
        EXPECT_EQ(member(last, "toMessageContent"),
                  c.content == kBullets ? "\"" + c.content + "\"" : c.content)
            << c.gdpr.value_or("<none>");
        EXPECT_EQ(member(last, "answerType"), R"("password")");
    }
}

TEST_F(AnalyticsTest, nodeIdsVariantsAndEndsAreReportedAsTheirCasesSay) {
    struct Case {
        std::string context;
        std::optional<std::string> nodeId;
        std::optional<std::string> endType;
        std::string toNodeId;
        std::string abTesting;
        std::string isFinished;
    } cases[] = {
        {"{}", "welcome_retry_2", std::nullopt, R"("welcome")", R"("A")", "false"},
        {"{}", "plain", std::nullopt, R"("plain")", R"("A")", "false"},
        {"{}", "_x", std::nullopt, R"("")", R"("A")", "false"},
        {"{}", std::nullopt, "end", "<absent>", R"("A")", "true"},
        {R"({"OPTION A/B": {"value": true}})", "n", std::nullopt, R"("n")", R"("B")", "false"},
        {R"({"OPTION A/B": {"value": false}})", "n", std::nullopt, R"("n")", R"("A")", "false"},
        {R"({"OPTION A/B": {"value": "true"}})", "n", std::nullopt, R"("n")", R"("A")", "false"},
        {R"({"OPTION A/B": true})", "n", std::nullopt, R"("n")", R"("A")", "false"},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string id = "c" + std::to_string(++n);
        newConversation(id, "u1", false, c.context);
        addMessage(id, {.id = id + "m", .nodeId = c.nodeId, .endType = c.endType});
        send(id, posts().size() + 1);

        const pf::Value event = posts().back();
        EXPECT_EQ(member(event, "toNodeId"), c.toNodeId) << id;
        EXPECT_EQ(member(event, "abTesting"), c.abTesting) << id;
        EXPECT_EQ(member(event, "isFinished"), c.isFinished) << id;
    }
}

TEST_F(AnalyticsTest, theBotFieldsComeFromTheNewestBuildAndAMissingMajorVersionIsZero) {
    writeBot("v1.json", {.id = "v1", .uuid = "v", .build = 1, .majorVersion = 1});
    writeBot("v3.json", {.id = "v3", .uuid = "v", .build = 3});
    library()->reloadCache();
    newConversation("c1", "v");
    ASSERT_TRUE(store()->write([&] { conversation("c1")->setBotId("v1"); }).ok());
    addMessage("c1", {.id = "m1"});

    send("c1", 1);

    EXPECT_EQ(member(posts()[0], "botBuild"), "3");
    EXPECT_EQ(member(posts()[0], "botMajorVersion"), "0");
    EXPECT_FALSE(stored("first-v-3-0-c1-A-I9").isNull());
}

TEST_F(AnalyticsTest, conversationsWithoutASentLastMessageOrAKnownBotGiveNoEvent) {
    newConversation("typing");
    addMessage("typing", {.id = "t1", .status = "typing"});
    newConversation("empty");
    newConversation("unknown-bot", "nobody");
    addMessage("unknown-bot", {.id = "k1"});

    for (const char* id : {"typing", "empty", "unknown-bot", "not-stored"}) {
        OVAnalyticsManager::shared()->sendEvent(id);
    }

    EXPECT_EQ(transport->count(), 0);
    EXPECT_TRUE(stored("first-u1-7-2-typing-A-I9").isNull());
    EXPECT_TRUE(stored("previous-u1-7-2-typing-A-I9").isNull());
    ASSERT_EQ(logs.entries().size(), 1u);
    EXPECT_EQ(logs.entries()[0].level, pf::LogLevel::Debug);
    EXPECT_TRUE(logs.contains("not-stored"));
}

TEST_F(AnalyticsTest, aNewBotDropsTheDatesOfTheStoredEventsAndStartsAFreshReference) {
    newConversation("c1");
    addMessage("c1", {.id = "m1"});
    send("c1", 1);
    clock.advance(2);
    addMessage("c1", {.id = "m2"});
    send("c1", 2);

    // The same last message: the duplicate stops after the dates were dropped.
    setStartNewBot("c1", true);
    clock.advance(1);
    OVAnalyticsManager::shared()->sendEvent("c1");
    EXPECT_EQ(transport->count(), 2);
    EXPECT_EQ(member(stored(kFirst), "eventDate"), "<absent>");
    EXPECT_EQ(member(stored(kFirst), "toMessageId"), R"("m1")");
    EXPECT_EQ(member(stored(kPrevious), "eventDate"), "<absent>");
    EXPECT_EQ(member(stored(kPrevious), "toMessageId"), R"("m2")");

    // A new last message: no durations, and it becomes the first event.
    addMessage("c1", {.id = "m3"});
    send("c1", 3);
    const pf::Value event = posts().back();
    EXPECT_EQ(member(event, "fromMessageId"), R"("m2")");
    EXPECT_EQ(member(event, "durationElapsedSinceBeginning"), "<absent>");
    EXPECT_EQ(member(event, "durationElpasedSinceLastMessage"), "<absent>");
    EXPECT_EQ(stored(kFirst), event);
    EXPECT_EQ(stored(kPrevious), event);
}

// An event-log server whose certificate this machine does not trust: the line says that its
// certificate was not accepted, which authority is not trusted and how it is trusted, not what an
// event-log server answers.
TEST_F(AnalyticsTest, aCertificateNotAcceptedIsSaidSoWithHowToTrustAnAuthority) {
    pf::test::LoopbackTlsServer tls;
    OVBotServerSettings::shared()->setEventLogUrl(tls.url(""));
    newConversation("c1");
    addMessage("c1", {.id = "m1"});

    OVAnalyticsManager::shared()->sendEvent("c1");
    ASSERT_TRUE(clock.runUntil([&] { return !out.lines().empty(); }));
    clock.runUntilIdle();

    ASSERT_EQ(out.lines().size(), 1u);
    EXPECT_TRUE(matches(
        out.lines()[0],
        "The analytics event was not sent. The event-log server " + tls.url("") +
            " did not answer the post of the event (/talvane-message-log/event-log) as asked: SSL "
            "certificate "
            "problem: *. The server's certificate was not accepted: it is signed, through the chain the "
            "server "
            "sent, by the authority \"Merrow Test Root\", which is not among this machine's trusted "
            "certificates (/etc/ssl/certs); to trust that authority, copy its certificate (PEM) as a .crt "
            "file "
            "into /usr/local/share/ca-certificates and run update-ca-certificates as root, and the next "
            "connection trusts it."))
        << out.lines()[0];
    EXPECT_EQ(tls.handshakes(), 0);
}

TEST_F(AnalyticsTest, aFailedPostPrintsOneLineAndNothingElse) {
    newConversation("c1");
    addMessage("c1", {.id = "m1"});
    status = 500;
    logs.clear();

    OVAnalyticsManager::shared()->sendEvent("c1");
    ASSERT_TRUE(clock.runUntil([&] { return !out.lines().empty(); }));
    clock.runUntilIdle();

    EXPECT_EQ(out.lines(), std::vector<std::string>{
                               "The analytics event was not sent. The event-log server " + server.baseUrl() +
                               kPostNamed + "status 500 and the body \"Internal error\"" + kEventLogAdvice});
    EXPECT_EQ(transport->count(), 1);
    EXPECT_TRUE(logs.entries().empty());
    EXPECT_EQ(member(stored(kPrevious), "toMessageId"), R"("m1")");

    // Unreachable: one more line, which names the server and the post, still no retry.
    server.stop();
    addMessage("c1", {.id = "m2"});
    OVAnalyticsManager::shared()->sendEvent("c1");
    ASSERT_TRUE(clock.runUntil([&] { return out.lines().size() == 2; }));
    EXPECT_TRUE(
        matches(out.lines()[1], "The analytics event was not sent. The event-log server " + server.baseUrl() +
                                    " did not answer the post of the event "
                                    "(/talvane-message-log/event-log) as asked: *. An event-log server "
                                    "answers it with a status in 200…299 and a JSON body."))
        << out.lines()[1];
    EXPECT_EQ(transport->count(), 2);
    EXPECT_TRUE(logs.entries().empty());
}

TEST_F(AnalyticsTest, withoutAnEventLogAddressAnalyticsAreOffAndSilent) {
    unsetenv(OVBotServerSettings::kEventLogUrlEnvironmentVariable);
    OVBotServerSettings::shared()->setEventLogUrl("");
    newConversation("c1");
    addMessage("c1", {.id = "m1"});
    logs.clear();

    EXPECT_FALSE(OVAnalyticsManager::shared()->isEnabled());
    OVAnalyticsManager::shared()->sendEvent("c1");
    addMessage("c1", {.id = "m2"});
    OVAnalyticsManager::shared()->sendEvent("c1");
    clock.runUntilIdle();

    EXPECT_TRUE(out.lines().empty());
    EXPECT_TRUE(logs.entries().empty());
    EXPECT_EQ(transport->count(), 0);
    EXPECT_EQ(stored(kFirst), pf::Value());
    EXPECT_EQ(stored(kPrevious), pf::Value());

    // One line at start-up says why.
    OVAnalyticsManager::shared()->reportStartupState();
    EXPECT_EQ(out.lines(), std::vector<std::string>{"Analytics are off: no event-log address is set."});
}

TEST_F(AnalyticsTest, theHostSwitchesAnalyticsOffEvenWithAnAddress) {
    newConversation("c1");
    addMessage("c1", {.id = "m1"});
    OVAnalyticsManager::shared()->setEnabled(false);

    EXPECT_FALSE(OVAnalyticsManager::shared()->isEnabled());
    OVAnalyticsManager::shared()->sendEvent("c1");
    clock.runUntilIdle();
    EXPECT_EQ(transport->count(), 0);
    EXPECT_EQ(stored(kFirst), pf::Value());
    EXPECT_TRUE(out.lines().empty());
    OVAnalyticsManager::shared()->reportStartupState();
    EXPECT_EQ(out.lines(), std::vector<std::string>{"Analytics are off: the host switched them off."});

    OVAnalyticsManager::shared()->setEnabled(true);
    out.clear();
    send("c1", 1);
    EXPECT_EQ(member(stored(kFirst), "toMessageId"), R"("m1")");
    OVAnalyticsManager::shared()->reportStartupState();
    EXPECT_TRUE(out.lines().empty());
}

TEST_F(AnalyticsTest, anEventLogAddressThatIsNotHttpsIsRefusedAndNamedWithoutItsUserInfo) {
    OVBotServerSettings::shared()->setEventLogUrl("http://logger:s3cret@example.invalid:9201/?key=k3y");
    newConversation("c1");
    addMessage("c1", {.id = "m1"});

    OVAnalyticsManager::shared()->sendEvent("c1");
    ASSERT_TRUE(clock.runUntil([&] { return !out.lines().empty(); }));

    EXPECT_EQ(
        out.lines(),
        std::vector<std::string>{
            "Only https addresses are loaded. The event-log server's address http://example.invalid:9201/ "
            "is not one, so the analytics event is not sent: give the event-log server an https address "
            "with OVBotServerSettings::shared()->setEventLogUrl() (plain http is loaded only from a server "
            "on this machine whose origin the HTTP client's policy (pf::HttpPolicy::insecureLoopbackOrigins) "
            "names)."});
    EXPECT_EQ(transport->count(), 0);
}

// An event log on this machine whose address writes it in a form that the HTTP client does not
// take for it ("127.1", "0.0.0.0", "app.localhost", "localhost."), though the policy names that
// very origin, is refused with the form to write and the origin to name; followed as the line
// says, the event is delivered.
TEST_F(AnalyticsTest, anEventLogAddressOfThisMachineInAnotherFormSaysTheFormToWriteAndThatLoads) {
    const std::string port = std::to_string(server.port());
    const std::string usual = "http://127.0.0.1:" + port;
    const std::string named = "http://localhost:" + port;
    const struct Case {
        std::string address;
        std::string host;
        std::string write;
    } cases[] = {
        {"http://127.1:" + port, "127.1", usual},
        {"http://0.0.0.0:" + port, "0.0.0.0", usual},
        {"http://app.localhost:" + port, "app.localhost", named},
        {"http://localhost.:" + port, "localhost.", named},
    };
    int delivered = 0;
    int message = 0;
    newConversation("c1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        pf::HttpClient::shared()->setPolicy({.insecureLoopbackOrigins = {c.address}});
        OVBotServerSettings::shared()->setEventLogUrl(c.address);
        out.clear();
        addMessage("c1", {.id = "m" + std::to_string(++message)});
        const int before = transport->count();

        OVAnalyticsManager::shared()->sendEvent("c1");
        ASSERT_TRUE(clock.runUntil([&] { return !out.lines().empty(); }));

        EXPECT_EQ(
            out.lines(),
            std::vector<std::string>{
                "Only https addresses are loaded. The event-log server's address " + c.address +
                " is not one, so the analytics event is not sent: its host " + c.host +
                " is this machine written in a form that the HTTP client does not take for it: write "
                "the address " +
                c.write + " with OVBotServerSettings::shared()->setEventLogUrl(), and name the origin " +
                c.write + " in the HTTP client's policy (pf::HttpPolicy::insecureLoopbackOrigins)."});
        EXPECT_EQ(transport->count(), before);

        // Written as the line says, the event is delivered.
        pf::HttpClient::shared()->setPolicy({.insecureLoopbackOrigins = {c.address, c.write}});
        OVBotServerSettings::shared()->setEventLogUrl(c.write);
        out.clear();
        addMessage("c1", {.id = "m" + std::to_string(++message)});
        send("c1", ++delivered);
        ASSERT_TRUE(clock.runUntil([&] { return transport->completed() == delivered; }));
        EXPECT_TRUE(out.lines().empty()) << out.lines().front();
    }
}

// An event-log address the host gave through MERROW_EVENT_LOG_URL is mended there: the line names
// the variable, and the address it says to write, set in the variable, takes the event.
TEST_F(AnalyticsTest, aRefusedEventLogAddressFromTheEnvironmentNamesTheVariableAndItsRemedyLoads) {
    const std::string port = std::to_string(server.port());
    const std::string usual = "http://127.0.0.1:" + port;
    const struct Case {
        std::string address;
        std::string host;
    } cases[] = {
        {"http://0.0.0.0:" + port, "0.0.0.0"},
        {"http://127.1:" + port, "127.1"},
    };
    OVBotServerSettings::shared()->setEventLogUrl("");
    int delivered = 0;
    int message = 0;
    newConversation("c1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        pf::HttpClient::shared()->setPolicy({});
        std::optional<pf::test::EnvironmentVariable> variable;
        variable.emplace(OVBotServerSettings::kEventLogUrlEnvironmentVariable, c.address);
        out.clear();
        addMessage("c1", {.id = "m" + std::to_string(++message)});
        const int before = transport->count();

        OVAnalyticsManager::shared()->sendEvent("c1");
        ASSERT_TRUE(clock.runUntil([&] { return !out.lines().empty(); }));

        EXPECT_EQ(out.lines(),
                  std::vector<std::string>{
                      "Only https addresses are loaded. The event-log server's address " + c.address +
                      " is not one, so the analytics event is not sent: its host " + c.host +
                      " is this machine written in a form that the HTTP client does not take for it: write "
                      "the address " +
                      usual + " with the environment variable MERROW_EVENT_LOG_URL, and name the origin " +
                      usual + " in the HTTP client's policy (pf::HttpPolicy::insecureLoopbackOrigins)."});
        EXPECT_EQ(transport->count(), before);

        // Written in the variable as the line says, the event is delivered.
        pf::HttpClient::shared()->setPolicy({.insecureLoopbackOrigins = {usual}});
        variable.reset();
        variable.emplace(OVBotServerSettings::kEventLogUrlEnvironmentVariable, usual);
        out.clear();
        addMessage("c1", {.id = "m" + std::to_string(++message)});
        send("c1", ++delivered);
        ASSERT_TRUE(clock.runUntil([&] { return transport->completed() == delivered; }));
        EXPECT_TRUE(out.lines().empty()) << out.lines().front();
    }
}

// Each line names the server, the post and the status, and what came. An answer within 200…299
// says the server took the event: a body that is not JSON is told as such, not as a lost event.
TEST_F(AnalyticsTest, onlyA2xxAnswerWithAJsonBodyCountsAsDeliveredAndEachOtherAnswerIsToldAsItCame) {
    const std::string notSent =
        "The analytics event was not sent. The event-log server " + server.baseUrl() + kPostNamed;
    const std::string taken =
        "The analytics event was taken, but its answer had no JSON to read. The event-log server " +
        server.baseUrl() + kPostNamed;
    const std::string badGateway =
        "<html>\r\n<head><title>502 Bad Gateway</title></head>\r\n<body>\r\n<center><h1>502 Bad "
        "Gateway</h1></center>\r\n</body>\r\n</html>\r\n";
    struct Case {
        int status;
        std::string body;
        std::optional<std::string> line;  // none: nothing printed
    } cases[] = {
        {200, R"({"ok": true})", std::nullopt},
        {201, "42", std::nullopt},
        {200, R"("stored")", std::nullopt},
        {204, "", taken + "status 204 and no body" + kEventLogAdvice},
        {200, "", taken + "status 200 and no body" + kEventLogAdvice},
        {200, "<html>ok</html>", taken + "status 200 and the body \"<html>ok</html>\"" + kEventLogAdvice},
        {404, "", notSent + "status 404 and no body" + kEventLogAdvice},
        {502, badGateway,
         notSent + "status 502 and the body \"<html>\\r\\n<head><title>502 Bad Gateway<…\"" +
             kEventLogAdvice},
        {503, std::string(3000, 'x'),
         notSent + "status 503 and the body \"" + std::string(39, 'x') + "…\"" + kEventLogAdvice},
        {500, "a\xFF\nb",
         notSent + "status 500 and a body that is not UTF-8 text (4 bytes)" + kEventLogAdvice},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string id = "c" + std::to_string(++n);
        status = c.status;
        {
            std::lock_guard lock(answerMutex);
            answerBody = c.body;
        }
        out.clear();
        newConversation(id);
        addMessage(id, {.id = id + "m"});

        OVAnalyticsManager::shared()->sendEvent(id);
        ASSERT_TRUE(clock.runUntil([&] { return transport->completed() == n; }));

        EXPECT_EQ(out.lines(), c.line ? std::vector<std::string>{*c.line} : std::vector<std::string>{})
            << c.status << " " << c.body.substr(0, 20);
        // Delivered or not, the event stays the context's first and previous one.
        EXPECT_EQ(member(stored("previous-u1-7-2-" + id + "-A-I9"), "toMessageId"), "\"" + id + "m\"");
    }
    EXPECT_EQ(posts().size(), std::size(cases));
}

// A line about an answer that came after a redirect names where the redirect led.
TEST_F(AnalyticsTest, anAnswerAfterARedirectNamesWhereTheRedirectLed) {
    OVBotServerSettings::shared()->setEventLogUrl(server.baseUrl() + kMovedBase);
    status = 204;
    {
        std::lock_guard lock(answerMutex);
        answerBody = "";
    }
    newConversation("c1");
    addMessage("c1", {.id = "m1"});

    send("c1", 1);
    // The redirect and the answer it led to: the client sends each hop through the transport.
    ASSERT_TRUE(clock.runUntil([&] { return transport->completed() == 2; }));

    EXPECT_EQ(
        out.lines(),
        std::vector<std::string>{
            "The analytics event was taken, but its answer had no JSON to read. The event-log server " +
            server.baseUrl() + kMovedBase + kPostNamed + "a redirect to " + server.baseUrl() +
            OVELManager::kEventLogPath + ", which answered with status 204 and no body" + kEventLogAdvice});
    EXPECT_EQ(member(posts()[0], "toMessageId"), R"("m1")");
}

// An event log that moved with a 301, 302 or 303 loses the event: the client sends the post on as
// a GET without its body, as a redirect of those statuses asks. Whatever that GET is answered with,
// a 200 with JSON included, the line says the event was not delivered and what a moved event log
// answers instead; a 307 or 308 keeps the post, and the event is delivered. So through either
// transport.
TEST_F(AnalyticsTest, aRedirectThatTurnsThePostIntoAGetIsToldAsAnEventNotDelivered) {
    const struct Case {
        int redirect;
        int getStatus;
        std::string came;  // none: the event is delivered, and nothing is printed
    } cases[] = {
        {301, 200, "status 200 and the body \"{}\""},
        {302, 200, "status 200 and the body \"{}\""},
        {303, 200, "status 200 and the body \"{}\""},
        {301, 405, "status 405 and the body \"Method Not Allowed\""},
        {302, 405, "status 405 and the body \"Method Not Allowed\""},
        {303, 405, "status 405 and the body \"Method Not Allowed\""},
        {307, 405, ""},
        {308, 405, ""},
    };
    const std::string newAddress = server.baseUrl() + OVELManager::kEventLogPath;
    int n = 0;
    for (const bool hostsOwn : {false, true}) {
        transport = hostsOwn
                        ? std::make_shared<CountingTransport>(std::make_shared<pf::test::EasyTransport>())
                        : std::make_shared<CountingTransport>();
        pf::HttpClient::shared()->setTransport(transport);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.redirect) + " then " + std::to_string(c.getStatus) +
                         (hostsOwn ? ", a host's transport" : ", libcurl"));
            const std::string base = server.baseUrl() + "/moved/" + std::to_string(c.redirect);
            OVBotServerSettings::shared()->setEventLogUrl(base);
            getStatus = c.getStatus;
            out.clear();
            const std::size_t delivered = posts().size();
            const int handled = transport->completed();
            const std::string id = "c" + std::to_string(++n);
            newConversation(id);
            addMessage(id, {.id = id + "m"});

            OVAnalyticsManager::shared()->sendEvent(id);
            // The redirect and the hop it led to.
            ASSERT_TRUE(clock.runUntil([&] { return transport->completed() == handled + 2; }));

            if (c.came.empty()) {
                EXPECT_TRUE(out.lines().empty()) << out.lines()[0];
                ASSERT_EQ(posts().size(), delivered + 1);
                EXPECT_EQ(member(posts().back(), "toMessageId"), "\"" + id + "m\"");
                continue;
            }
            EXPECT_EQ(
                out.lines(),
                std::vector<std::string>{
                    "The analytics event was not delivered. The event-log server " + base + kPostNamed +
                    "a redirect to " + newAddress + ", which answered with " + c.came +
                    ": the redirect of status " + std::to_string(c.redirect) +
                    " sent the post on as a GET without its body, so the event never reached the "
                    "event-log server; an event-log server that moved answers the post with a redirect of "
                    "status 307 or 308, which keeps the post and its body."});
            EXPECT_EQ(posts().size(), delivered);
            const auto received = server.received();
            EXPECT_EQ(received.back().method, "GET");
            EXPECT_EQ(received.back().body, "");
        }
    }
}

TEST_F(AnalyticsTest, storedValuesThatAreNoEventsCountAsNoEventAndAreReplaced) {
    auto suite = pf::UserDefaults::suite(OVELEvent::kSuiteName);
    ASSERT_NE(suite, nullptr);
    const std::string notJson = "not json";
    suite->setData(kFirst, pf::UserDefaults::Bytes(notJson.begin(), notJson.end()));
    // A JSON text, but not a data value.
    suite->set(kPrevious, pf::Value(R"({"isFinished": false, "toMessageId": "m0"})"));
    newConversation("c1");
    addMessage("c1", {.id = "m1"});

    send("c1", 1);

    const pf::Value event = posts()[0];
    EXPECT_EQ(member(event, "fromMessageId"), "<absent>");
    EXPECT_EQ(member(event, "durationElapsedSinceBeginning"), "<absent>");
    EXPECT_EQ(member(event, "durationElpasedSinceLastMessage"), "<absent>");
    EXPECT_EQ(stored(kFirst), event);
    EXPECT_EQ(stored(kPrevious), event);

    // An object without "isFinished" is no event either.
    const std::string partial = R"({"toMessageId": "m1", "eventDate": 1})";
    suite->setData(kPrevious, pf::UserDefaults::Bytes(partial.begin(), partial.end()));
    clock.advance(2);
    send("c1", 2);

    const pf::Value again = posts()[1];
    EXPECT_EQ(member(again, "toMessageId"), R"("m1")");
    EXPECT_EQ(member(again, "fromMessageId"), "<absent>");
    EXPECT_EQ(member(again, "durationElpasedSinceLastMessage"), "<absent>");
    EXPECT_EQ(member(again, "durationElapsedSinceBeginning"), "2");
}

TEST_F(AnalyticsTest, withoutTheEventStoreEventsAreSentWithoutOriginOrDurations) {
    auto backend = std::make_shared<pf::MemoryDefaultsBackend>();
    backend->setUnavailable(OVELEvent::kSuiteName);
    pf::UserDefaults::setBackend(backend);
    ASSERT_EQ(pf::UserDefaults::suite(OVELEvent::kSuiteName), nullptr);
    newConversation("c1");
    addMessage("c1", {.id = "m1"});
    send("c1", 1);

    clock.advance(3);
    addMessage("c1", {.id = "m2"});
    send("c1", 2);
    // Without a previous event nothing tells a repeat apart: it is sent again.
    send("c1", 3);

    const auto bodies = posts();
    for (const pf::Value& event : bodies) {
        EXPECT_EQ(member(event, "fromMessageId"), "<absent>");
        EXPECT_EQ(member(event, "durationElapsedSinceBeginning"), "<absent>");
        EXPECT_EQ(member(event, "durationElpasedSinceLastMessage"), "<absent>");
    }
    EXPECT_EQ(member(bodies[1], "toMessageId"), R"("m2")");
    EXPECT_EQ(member(bodies[1], "eventDate"), std::to_string(static_cast<std::int64_t>(kEpochMillis) + 3000));
    EXPECT_FALSE(backend->stored(OVELEvent::kSuiteName).has_value());
}

TEST_F(AnalyticsTest, theEventsOfAMomentReachTheDefaultsFileInOneWrite) {
    struct CountingBackend : pf::MemoryDefaultsBackend {
        pf::Result<void> save(const std::string& domain, const std::string& text) override {
            ++saves;
            return pf::MemoryDefaultsBackend::save(domain, text);
        }
        std::atomic<int> saves{0};
    };
    auto backend = std::make_shared<CountingBackend>();
    pf::UserDefaults::setBackend(backend);
    newConversation("c1");
    newConversation("c2");
    addMessage("c1", {.id = "m1"});
    addMessage("c2", {.id = "n1"});
    send("c1", 1);
    send("c2", 2);
    addMessage("c1", {.id = "m2"});
    send("c1", 3);
    EXPECT_EQ(backend->saves, 0);

    clock.advance(pf::UserDefaults::kWriteDelay);
    EXPECT_EQ(backend->saves, 1);
    const pf::Value file = json(backend->stored(OVELEvent::kSuiteName).value());
    const pf::Value* data = file.find("data");
    ASSERT_NE(data, nullptr);
    for (const char* key : {"first-u1-7-2-c1-A-I9", "previous-u1-7-2-c1-A-I9", "first-u1-7-2-c2-A-I9",
                            "previous-u1-7-2-c2-A-I9"}) {
        EXPECT_NE(data->find(key), nullptr) << key;
    }
}

TEST_F(AnalyticsTest, anEventChangedInTheSuiteAfterItWasReadIsReadAfresh) {
    newConversation("c1");
    addMessage("c1", {.id = "m1"});
    send("c1", 1);
    clock.advance(2);
    addMessage("c1", {.id = "m2"});
    send("c1", 2);  // reads the first event
    EXPECT_EQ(member(posts()[1], "durationElapsedSinceBeginning"), "2");

    // The first event now says it happened one second later.
    pf::Value first = stored(kFirst);
    first["eventDate"] = kEpochMillis + 1000;
    const std::string text = pf::writeJson(first).value();
    pf::UserDefaults::suite(OVELEvent::kSuiteName)
        ->setData(kFirst, pf::UserDefaults::Bytes(text.begin(), text.end()));
    clock.advance(2);
    addMessage("c1", {.id = "m3"});
    send("c1", 3);
    EXPECT_EQ(member(posts()[2], "durationElapsedSinceBeginning"), "3");
    EXPECT_EQ(member(posts()[2], "durationElpasedSinceLastMessage"), "2");
}

}  // namespace
}  // namespace botlib_test
