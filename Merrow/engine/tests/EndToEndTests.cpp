/*
 * Plays the sample bots through the engine on a virtual clock, with a scripted host delegate and,
 * for the event log, a real HTTP server on loopback. Tests step the main loop with playUntil or
 * drain it with clock.runAll(), answer pending questions, and then compare messages, statuses and
 * host requests with what is expected. Where the host holds its answers, the test completes them
 * by their index in heldTasks or heldOptions, which grow in request order. Placeholder filling and
 * timing arithmetic are tested directly, without playing a bot.
 */
#include <gtest/gtest.h>

#include <map>
#include <thread>

#include "Merrow/botlib/OVBotImportManager.hpp"
#include "Merrow/botlib/OVELManager.hpp"
#include "Merrow/botmodel/BotConstants.hpp"
#include "Merrow/botmodel/OVBotServerSettings.hpp"
#include "Merrow/engine/OVMessageManager.hpp"
#include "Merrow/engine/tests/EngineFixture.hpp"
#include "platform/net/HttpClient.hpp"
#include "platform/runtime/Environment.hpp"
#include "platform/runtime/Excerpt.hpp"
#include "platform/runtime/Json.hpp"
#include "platform/testkit/CaptureSinks.hpp"
#include "platform/testkit/net/LoopbackServer.hpp"
#include "platform/values/Text.hpp"

using namespace engine_test;

namespace {

// Reads the "value" string of a message's JSON content. Content that does not parse, has no
// "value" or holds one of another type gives an empty string, which the timing check then counts
// as zero characters.
std::string valueText(const std::string& content) {
    auto parsed = pf::parseJson(content);
    if (!parsed.ok()) {
        return {};
    }
    auto value = parsed->find("value");
    return value && value->isString() ? *value->asString() : std::string();
}

}  // namespace

// The event-log server of the end-to-end test: a real HTTP server on 127.0.0.1 that records
// every event it receives.
class EndToEndTest : public EngineTest {
protected:
    // The route is in place before the server starts, and the base URL is read after the start,
    // when the server is listening.
    void SetUp() override {
        pf::HttpClient::shared()->setPolicy({.allowInsecureLoopback = true});
        // One request per connection: the server closes each one after its answer, so no idle
        // connection lingers between posts.
        server.server().set_keep_alive_max_count(1);
        server.server().Post(OVELManager::kEventLogPath, [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"ok": true})", "application/json");
        });
        server.start();
        OVBotServerSettings::shared()->setEventLogUrl(server.baseUrl());
        pf::Environment::setInstallationIdProvider([] { return std::optional<std::string>("install-1"); });
    }

    // Parses the bodies received so far, in order of arrival, which need not be the order of the
    // events. Call it once the expected posts have arrived; each call parses them again.
    std::vector<pf::Value> events() const {
        std::vector<pf::Value> out;
        for (const auto& received : server.received()) {
            out.push_back(pf::parseJson(received.body).value());
        }
        return out;
    }

    pf::test::LoopbackServer server;
    // Collects the error lines written during the test. Inside events() a local vector of the same
    // name hides this member.
    pf::test::TraceCapture out;
};

// What the test saw of one message, at the virtual instant it saw it.
struct Seen {
    std::string id;
    std::optional<std::string> nodeId;
    std::string text;
    // Equals the message's index in the conversation and selects the pause expected before it.
    std::size_t messagesBefore = 0;
    // In both times -1 means not seen yet; the virtual clock gives no negative instant, so the
    // playing loop can test for it.
    double typingAt = -1;  // bot messages: appended in "typing"
    double sentAt = -1;    // bot messages: "sent"; user messages: written
};

TEST_F(EndToEndTest, playsTheSampleBotsFromCreationToTheEndAtTheTimingsGiven) {
    // The task's answer carries a context object, which must turn up in the conversation's context
    // as "level" at the end.
    delegate->taskAnswer =
        OVWorkflowManagerAsyncTaskResponse::default_(std::vector{OVContextObject("level", "gold")});
    delegate->optionsAnswer = OVWorkflowManagerDataSourceResponse::customInputOptions(
        {OVInputOption("Travel", std::nullopt, std::nullopt, OVInputOptionItemValueType::string("travel")),
         OVInputOption("Food", std::nullopt, std::nullopt, OVInputOptionItemValueType::string("food")),
         OVInputOption("Music", std::nullopt, std::nullopt, OVInputOptionItemValueType::string("music"))});
    EXPECT_TRUE(manager()->initialize(delegate, false).ok());
    registerSampleBots();
    const std::string id = create("welcome");
    ASSERT_FALSE(id.empty());

    // Step through the main loop one item at a time; every state change is seen at the
    // virtual instant it happens. Each question is answered 1.5 s after it is sent.
    std::vector<Seen> seen;
    std::vector<std::string> botUuids;
    std::string answering;
    // The predicate both observes and drives: it records new messages and status changes,
    // schedules answers, and returns true once the bot has stopped.
    const bool ended = playUntil([&] {
        auto messages = conversation(id)->allMessages();
        for (std::size_t i = 0; i < messages.size(); ++i) {
            const auto& message = *messages[i];
            // Index i stands for the same message on every step, which holds as long as messages
            // are only appended. The first sight of an index is therefore the instant the message
            // was written.
            if (seen.size() <= i) {
                seen.push_back({message.id(), message.nodeId(), valueText(message.content()), i});
                // A message with a node id was written by the bot; one without is the user's
                // answer and is complete at once.
                if (message.nodeId()) {
                    seen[i].typingAt = clock.now();
                    EXPECT_EQ(message.status(), "typing") << message.nodeId().value_or("");
                } else {
                    seen[i].sentAt = clock.now();
                }
            }
            // Checked on every step and not just at the first sight, as "sent" comes later than
            // "typing". The test on sentAt keeps the first such instant.
            if (message.nodeId() && seen[i].sentAt < 0 && message.status() == "sent") {
                seen[i].sentAt = clock.now();
            }
        }
        // Noted only when it changes, so the hand-over from one bot to the next adds a single
        // entry.
        if (botUuids.empty() || botUuids.back() != conversation(id)->botUuid()) {
            botUuids.push_back(conversation(id)->botUuid());
        }
        // The question stays pending for the 1.5 s until its answer, while the predicate runs many
        // times. Remembering its id keeps a second answer from being scheduled.
        if (auto question = pendingQuestion(id); question && question->id() != answering) {
            answering = question->id();
            // The closure runs after this call of the predicate has returned, so it holds id and
            // question by value.
            pf::postAfter(1.5, [this, id, question] { answer(id, sampleAnswer(*question)); });
            return false;
        }
        return !conversation(id)->botRunning();
    });
    ASSERT_TRUE(ended) << "the bots did not reach their end";
    EXPECT_EQ(botUuids, (std::vector<std::string>{"welcome", "survey"}));

    // Each bot message is written after the pause that follows the previous message's end
    // (its "sent", or the answer's write) and types for the time its text gives.
    const auto& timing = manager()->timingConfiguration();
    std::vector<std::string> nodes;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        if (!seen[i].nodeId) {
            continue;
        }
        nodes.push_back(*seen[i].nodeId);
        // With the default timings the message at index 0 starts typing at 0 + 0.8 s, and a bot
        // message at index 1 starts 0.4 s after the first is sent. After a user's answer the pause
        // counts from the instant the answer was written.
        const double previousEnd = i == 0 ? 0.0 : seen[i - 1].sentAt;
        EXPECT_NEAR(seen[i].typingAt, previousEnd + timing.pauseBeforeMessage(seen[i].messagesBefore), 1e-6)
            << *seen[i].nodeId;
        // At 40 characters per second, a text of 48 graphemes types for 1.2 s; one of 20 would
        // need 0.5 s and is raised to the minimum of 0.6 s.
        EXPECT_NEAR(seen[i].sentAt,
                    seen[i].typingAt + timing.typingDuration(pf::text::graphemeCount(seen[i].text)), 1e-6)
            << *seen[i].nodeId;
    }
    // The mood rule chose "happy" (the first option is "great"); the rule-only node "route"
    // wrote nothing; the survey followed the welcome bot.
    EXPECT_EQ(nodes,
              (std::vector<std::string>{"hello", "name", "mood", "happy", "profile", "topic", "bye", "intro",
                                        "birth", "visit", "distance", "altitude", "duration", "rating",
                                        "newsletter", "hobbies", "photo", "account", "end"}));
    // The text was recorded when the message first appeared, so the name was already filled in
    // while it was still "typing".
    EXPECT_EQ(seen.back().text, "Thank you, Ann! The survey is over.");

    // Every answer is in the context under its input's key, and each was reported once.
    const auto context = conversation(id)->botContextValue();
    // In the order the questions are asked, since the reported keys are compared as a list. A key
    // can differ from its node's id: the node "duration" fills "commute". The host's own "level"
    // is not among them, so its arrival must not be reported as a change.
    const std::vector<std::string> keys{"name",     "mood",     "topic",   "birthdate", "visitDate",
                                        "distance", "altitude", "commute", "rating",    "newsletter",
                                        "hobbies",  "photo",    "account"};
    std::vector<std::string> reported;
    for (const auto& change : delegate->contextChanges) {
        EXPECT_EQ(change.conversationId, id);
        // Must stop the test when it fails, as the next line takes the first element of whichever
        // list is not empty.
        ASSERT_EQ(change.inserts.size() + change.updates.size(), 1u);
        reported.push_back(change.inserts.empty() ? change.updates[0].key() : change.inserts[0].key());
    }
    EXPECT_EQ(reported, keys);
    for (const auto& key : keys) {
        EXPECT_TRUE(context.count(key)) << key;
    }
    EXPECT_EQ(pf::writeJson(*context.at("name").find("value")).value(), R"("Ann")");
    // A choice is stored as an array even when one option is picked, unlike the plain string of a
    // text answer.
    EXPECT_EQ(pf::writeJson(*context.at("mood").find("value")).value(), R"(["great"])");
    EXPECT_EQ(pf::writeJson(*context.at("topic").find("value")).value(), R"(["travel"])");
    EXPECT_EQ(pf::writeJson(*context.at("hobbies").find("value")).value(), R"(["music","sport"])");
    EXPECT_EQ(context.at("level").find("value")->asString(), "gold");
    // Only the type is checked, so the test passes whichever variant the conversation was given.
    EXPECT_TRUE(context.at(std::string(BotConstants::abTestingOptionKey)).find("value")->isBool());
    EXPECT_EQ(delegate->taskRequests, (std::vector<std::string>{"loadProfile"}));
    EXPECT_EQ(delegate->optionRequests, (std::vector<std::string>{"topic"}));
    EXPECT_EQ(conversation(id)->avatarUrl(), "https://bots.example.com/survey.png");
    // Every change of the conversation was forwarded to the host, at least once per message.
    EXPECT_GE(delegate->received.size(), seen.size());
    // The count of this id equals the count of all entries, so no other conversation was reported.
    EXPECT_EQ(std::count(delegate->received.begin(), delegate->received.end(), id),
              static_cast<std::ptrdiff_t>(delegate->received.size()));

    // Every message reached the event-log server in an event of its own once it was "sent"
    // and last; the hand-over reports the welcome bot's last message once more, for the
    // survey. The last event ends the bot.
    const std::size_t expected = seen.size() + 1;
    // The posts travel over real HTTP, so the test waits for their number first. Running on until
    // idle then gives a surplus post the chance to arrive and fail the exact count below.
    ASSERT_TRUE(clock.runUntil([&] { return server.received().size() >= expected; }));
    clock.runUntilIdle();
    auto posted = events();
    ASSERT_EQ(posted.size(), expected);
    // Arrival order can differ from event order, so the events are put in order of their dates;
    // those with equal dates keep the order in which they arrived.
    std::stable_sort(posted.begin(), posted.end(), [](const pf::Value& a, const pf::Value& b) {
        return *a.find("eventDate")->asNumber() < *b.find("eventDate")->asNumber();
    });
    // A multiset, because the last message of the welcome bot must be counted twice.
    std::multiset<std::string> reportedIds;
    for (const auto& event : posted) {
        reportedIds.insert(*event.find("toMessageId")->asString());
        EXPECT_EQ(event.find("conversationId")->asString(), id);
    }
    for (const auto& message : seen) {
        EXPECT_EQ(reportedIds.count(message.id), message.nodeId.value_or("") == "bye" ? 2u : 1u)
            << message.text;
    }
    EXPECT_EQ(posted.front().find("botUuid")->asString(), "welcome");
    EXPECT_EQ(posted.back().find("botUuid")->asString(), "survey");
    EXPECT_EQ(posted.back().find("toMessageId")->asString(), seen.back().id);
    // An event without the field counts as not finished and fails here.
    EXPECT_TRUE(posted.back().find("isFinished")->asBool().value_or(false));
    for (const auto& received : server.received()) {
        EXPECT_EQ(received.method, "POST");
        EXPECT_EQ(received.path, OVELManager::kEventLogPath);
    }
    // The streamed part is evaluated only on failure, when there is at least one line, so front()
    // is not called on an empty list.
    EXPECT_TRUE(out.lines().empty()) << out.lines().front();
}

TEST_F(EngineTest, placeholdersAreFilledInOnePass) {
    // The object is copied out within this statement, because the parse result is a temporary that
    // ends with it.
    const pf::Object context = *pf::parseJson(R"({
        "name": {"value": "Ann", "formattedValue": "Ann B."},
        "list": {"value": ["a", "b"]},
        "num": {"value": 3, "formattedValue": "three"},
        "bare": {"value": 3},
        "odd": 5,
        "evil": {"value": "<name>"}
    })")
                                    ->asObject();
    struct Case {
        std::string text, expected;
    };
    // A bare key takes "formattedValue" and falls back to "value"; ".value" takes the value
    // itself. Arrays are joined with ", ", and a number as value gives nothing, hence "|three|"
    // for the num and bare keys. An unknown key leaves its placeholder as written, while a known
    // key whose entry is no object is replaced by nothing. The text put in for <evil> is "<name>",
    // which stays, since inserted text is not scanned again.
    const Case cases[] = {
        {"<name.value> / <name>", "Ann / Ann B."},
        {"<list> and <list.value>", "a, b and a, b"},
        {"<num.value>|<num>|<bare>", "|three|"},
        {"<missing> stays", "<missing> stays"},
        {"<odd>x<odd.value>", "x"},
        {"<evil>", "<name>"},
        {"a < b <name>", "a < b Ann B."},
        {"unclosed <name", "unclosed <name"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OVMessageManager::fillPlaceholders(c.text, context), c.expected) << c.text;
    }
}

TEST_F(EngineTest, timingsClampNegativeAndNaNAndComputeTypingDurations) {
    OVTimingConfiguration timing;
    EXPECT_EQ(timing.messageTypingSpeed(), 40.0);
    EXPECT_EQ(timing.messageTypingMinDuration(), 0.6);
    EXPECT_EQ(timing.messageTypingMaxDuration(), 1.4);
    EXPECT_EQ(timing.durationBeforeMessageTyping(), 0.8);
    EXPECT_EQ(timing.durationBeforeFirstMessageTyping(), 0.4);
    struct Case {
        long long characters;
        double expected;
    };
    // Characters divided by the speed of 40, held between 0.6 and 1.4: 10 give 0.25 and are raised
    // to 0.6, 40 give 1.0, and 100 give 2.5 and are cut to 1.4.
    for (const Case c : {Case{0, 0.6}, Case{10, 0.6}, Case{40, 1.0}, Case{100, 1.4}}) {
        EXPECT_DOUBLE_EQ(timing.typingDuration(c.characters), c.expected) << c.characters;
    }
    // The argument is the number of messages already there. The shorter pause of 0.4 applies when
    // exactly one precedes; with none or two it is 0.8.
    EXPECT_EQ(timing.pauseBeforeMessage(0), 0.8);
    EXPECT_EQ(timing.pauseBeforeMessage(1), 0.4);
    EXPECT_EQ(timing.pauseBeforeMessage(2), 0.8);

    timing.setAllTimings(-1);
    EXPECT_EQ(timing.messageTypingSpeed(), 0);
    // NaN as the speed is read back as 0, and the third argument becomes the maximum.
    timing.updateTimings(std::nan(""), std::nullopt, 3);
    EXPECT_EQ(timing.messageTypingSpeed(), 0);
    EXPECT_EQ(timing.messageTypingMaxDuration(), 3);
    EXPECT_EQ(timing.typingDuration(5), 3);  // a speed of 0 types for the maximum
    // With the minimum above the maximum the minimum wins: the speed is still 0, which gives the
    // maximum of 1, and that is raised to 2.
    timing.setMessageTypingMinDuration(2);
    timing.setMessageTypingMaxDuration(1);
    EXPECT_EQ(timing.typingDuration(1000), 2);
    timing.setAllInstantaneous();
    EXPECT_EQ(timing.typingDuration(50), 0);
    timing.setAllTimings(2);
    EXPECT_EQ(timing.messageTypingSpeed(), 2);
    timing.setDefaults();
    EXPECT_EQ(timing.messageTypingSpeed(), 40.0);
    EXPECT_EQ(timing.durationBeforeFirstMessageTyping(), 0.4);
    // Three emoji joined into one grapheme count as one character: 1 / 40 = 0.025 s, raised to the
    // minimum of 0.6 s.
    EXPECT_EQ(OVTimingConfiguration().typingDuration(pf::text::graphemeCount("👨‍👩‍👧")), 0.6);
}

TEST_F(EngineTest, withoutDelegateTheAsyncTaskIsAnsweredAtOnceWithTheDefault) {
    // The empty first argument leaves the manager without a delegate, so nobody can answer the
    // task of the "profile" node.
    EXPECT_TRUE(manager()->initialize({}, false).ok());
    registerSampleBots();
    const std::string id = create("welcome");
    ASSERT_TRUE(playAnswering(id));
    EXPECT_EQ(conversation(id)->botUuid(), "survey");
    std::vector<std::string> nodes;
    for (const auto& message : conversation(id)->allMessages()) {
        EXPECT_EQ(message->status(), "sent");
        if (message->nodeId()) {
            nodes.push_back(*message->nodeId());
        }
    }
    // Shows that the flow really passed through the node with the task and did not go around it.
    EXPECT_NE(std::find(nodes.begin(), nodes.end(), "profile"), nodes.end());
    EXPECT_EQ(nodes.back(), "end");
}

TEST_F(EngineTest, hostCompletionsFromAnotherThreadArePostedAndASecondOneIsIgnored) {
    delegate->holdAnswers = true;
    EXPECT_TRUE(manager()->initialize(delegate, false).ok());
    registerSampleBots();
    const std::string id = create("welcome");
    playUntil([&] {
        if (auto question = pendingQuestion(id)) {
            answer(id, sampleAnswer(*question));
        }
        return !delegate->heldTasks.empty();
    });
    // Runs everything left in the queue, to show that the message stays in "typing" for as long as
    // the host is silent.
    clock.runAll();
    ASSERT_EQ(delegate->heldTasks.size(), 1u);
    auto last = conversation(id)->messages().last();
    EXPECT_EQ(last->status(), "typing");
    const std::string messageId = last->id();
    auto completion = delegate->heldTasks[0];
    // Both calls are made off the main thread, the error first. After join() they are over, but
    // their effect waits for the main loop, which the test runs next. Had the second call counted,
    // the status would end as "sent" and not "error".
    std::thread([completion] {
        completion(OVWorkflowManagerAsyncTaskResponse::error(pf::Error{"host", 1, "profile failed"}));
        completion(OVWorkflowManagerAsyncTaskResponse::default_());
    }).join();
    // The message is fetched from the store again by its id on each step, so the status is the
    // current one.
    ASSERT_TRUE(playUntil([&] { return store()->object<OVChatMessage>(messageId)->status() != "typing"; }));
    clock.runAll();
    auto message = store()->object<OVChatMessage>(messageId);
    EXPECT_EQ(message->status(), "error");
    EXPECT_EQ(message->errorMessage(), "profile failed");
    // A failed task holds the flow at its message without ending the bot, which is what makes the
    // retry below possible.
    EXPECT_TRUE(conversation(id)->botRunning());
    EXPECT_EQ(conversation(id)->messages().last()->id(), messageId);

    // A retry runs the typing phase again and asks the host again.
    manager()->doRetryOnAChatMessageWithAsyncProcess(messageId);
    playUntil([&] { return delegate->heldTasks.size() == 2; });
    ASSERT_EQ(delegate->heldTasks.size(), 2u);
    delegate->heldTasks[1](OVWorkflowManagerAsyncTaskResponse::default_());
    clock.runAll();
    EXPECT_EQ(store()->object<OVChatMessage>(messageId)->status(), "sent");
    // The bot went on: the next question waits for the host's options.
    EXPECT_EQ(delegate->optionRequests, (std::vector<std::string>{"topic"}));
    EXPECT_EQ(conversation(id)->messages().last()->nodeId(), "topic");
    ASSERT_EQ(delegate->heldOptions.size(), 1u);
    // The options request was held as well; completing it lets the flow go on from "topic".
    delegate->heldOptions[0](OVWorkflowManagerDataSourceResponse::default_());
    clock.runAll();
}

TEST_F(EngineTest, atZeroTimingsEachTypingPhaseAsksTheHostOnce) {
    delegate->holdAnswers = true;
    EXPECT_TRUE(manager()->initialize(delegate, false).ok());
    // With no typing time or pauses, steps that are normally apart in time fall on the same
    // instant, where a phase could most easily be started twice.
    manager()->timingConfiguration().setAllInstantaneous();
    registerSampleBots();
    const std::string id = create("welcome");
    playUntil([&] {
        if (auto question = pendingQuestion(id)) {
            answer(id, sampleAnswer(*question));
        }
        return !delegate->heldTasks.empty();
    });
    clock.runAll();
    ASSERT_EQ(delegate->taskRequests, (std::vector<std::string>{"loadProfile"}));
    const std::string profileId = conversation(id)->messages().last()->id();
    EXPECT_EQ(conversation(id)->messages().last()->status(), "typing");

    // A later change of the conversation while the host works starts no second phase.
    ASSERT_TRUE(store()->write([&] { conversation(id)->setUpdatedAt(pf::Date::now()); }).ok());
    clock.runAll();
    EXPECT_EQ(delegate->taskRequests.size(), 1u);

    delegate->heldTasks[0](OVWorkflowManagerAsyncTaskResponse::error(pf::Error{"host", 1, "profile failed"}));
    clock.runAll();
    EXPECT_EQ(store()->object<OVChatMessage>(profileId)->status(), "error");

    // The phase has ended: a retry runs a new one, which asks the host again, once.
    manager()->doRetryOnAChatMessageWithAsyncProcess(profileId);
    clock.runAll();
    ASSERT_EQ(delegate->taskRequests.size(), 2u);
    delegate->heldTasks[1](OVWorkflowManagerAsyncTaskResponse::default_());
    clock.runAll();
    EXPECT_EQ(store()->object<OVChatMessage>(profileId)->status(), "sent");
    ASSERT_EQ(delegate->optionRequests, (std::vector<std::string>{"topic"}));
    delegate->heldOptions[0](OVWorkflowManagerDataSourceResponse::default_());
    clock.runAll();
    // The final counts cover the whole run: one request for the options, and two for the task, the
    // first and the retry.
    EXPECT_EQ(delegate->optionRequests.size(), 1u);
    EXPECT_EQ(delegate->taskRequests.size(), 2u);
    EXPECT_EQ(conversation(id)->messages().last()->status(), "sent");
}

// Zero timings and a host that keeps its answers back until the test gives them.
class TypingPhaseTest : public EngineTest {
protected:
    // The manager is initialized first; then its timings are set to zero, before any conversation
    // is created.
    void SetUp() override {
        delegate->holdAnswers = true;
        EXPECT_TRUE(manager()->initialize(delegate, false).ok());
        manager()->timingConfiguration().setAllInstantaneous();
        registerSampleBots();
    }

    // Plays the conversation, answering its questions, until the host holds `count` task
    // requests; returns the id of the message waiting for the last one.
    std::string playUntilHeldTasks(const std::string& id, std::size_t count) {
        playUntil([&] {
            if (auto question = pendingQuestion(id)) {
                answer(id, sampleAnswer(*question));
            }
            return delegate->heldTasks.size() >= count;
        });
        clock.runAll();
        EXPECT_EQ(delegate->heldTasks.size(), count);
        auto last = conversation(id)->messages().last();
        EXPECT_EQ(last->nodeId(), "profile");
        return last->id();
    }

    // Read from the shared workflow manager, so it covers all conversations and not just the one
    // under test.
    static std::size_t phases() { return OVWorkflowManager::shared()->typingPhaseCount(); }
};

TEST_F(TypingPhaseTest, aContentPuttingTheMessageBackToTypingStartsANewPhase) {
    const std::string id = create("welcome");
    const std::string profileId = playUntilHeldTasks(id, 1);
    // The host completes the task with a waiting content, so the message is "typing" again and
    // needs another answer.
    delegate->heldTasks[0](OVWorkflowManagerAsyncTaskResponse::custom(
        std::make_shared<OVMessageContent>(OVMessageContent::Waiting{false})));
    clock.runAll();
    EXPECT_EQ(store()->object<OVChatMessage>(profileId)->status(), "typing");
    // The second request proves the new phase; the count of 1 below shows that it took the place
    // of the old one and was not added to it.
    ASSERT_EQ(delegate->taskRequests.size(), 2u);
    EXPECT_EQ(phases(), 1u);

    delegate->heldTasks[1](OVWorkflowManagerAsyncTaskResponse::default_());
    clock.runAll();
    EXPECT_EQ(store()->object<OVChatMessage>(profileId)->status(), "sent");
    EXPECT_EQ(delegate->taskRequests.size(), 2u);
}

TEST_F(TypingPhaseTest, restartClearAndClearDataForgetThePhasesUnderWay) {
    const std::string id = create("welcome");
    const std::string first = playUntilHeldTasks(id, 1);
    EXPECT_EQ(phases(), 1u);

    // Restarted while the host works: the new flow's message gets a phase and a request of
    // its own, and the host's late answer for the deleted message changes nothing.
    std::optional<pf::Error> failure{pf::Error{"", 0, "not called"}};
    manager()->restartChatConversation(id, std::nullopt, false, {}, false,
                                       [&](std::optional<pf::Error> e) { failure = e; });
    EXPECT_FALSE(failure);
    EXPECT_EQ(phases(), 0u);
    const std::string second = playUntilHeldTasks(id, 2);
    EXPECT_NE(second, first);
    EXPECT_EQ(phases(), 1u);
    // Index 0 is the request of the message deleted by the restart; the phase of the second
    // message must stay open.
    delegate->heldTasks[0](OVWorkflowManagerAsyncTaskResponse::default_());
    clock.runAll();
    EXPECT_EQ(phases(), 1u);
    EXPECT_EQ(store()->object<OVChatMessage>(second)->status(), "typing");
    EXPECT_EQ(delegate->taskRequests.size(), 2u);

    manager()->clearChatConversation(id);
    EXPECT_EQ(phases(), 0u);

    const std::string other = create("welcome");
    // The total is 3 by now: one request before the restart, one after it and one for this new
    // conversation.
    playUntilHeldTasks(other, 3);
    EXPECT_EQ(phases(), 1u);
    manager()->clearData();
    EXPECT_EQ(phases(), 0u);
    // Work still queued after the data is cleared must not lead to a fourth request.
    clock.runAll();
    EXPECT_EQ(delegate->taskRequests.size(), 3u);
}

// A conversation id the host gives that is not UTF-8 cannot be written in an analytics event:
// its events are dropped, each said on one error line, while the conversation plays to its
// end and another conversation's events still reach the server.
TEST_F(EndToEndTest, anEventThatCannotBeWrittenAsJsonIsDroppedAndTheConversationGoesOn) {
    EXPECT_TRUE(manager()->initialize(delegate, false).ok());
    registerSampleBots();
    // The byte 0xFF occurs nowhere in valid UTF-8, so this id cannot be written as a JSON string.
    const std::string bad = create("survey", std::string("conv-\xFF"));
    ASSERT_EQ(bad, "conv-\xFF");
    ASSERT_TRUE(playAnswering(bad)) << "the survey did not reach its end";
    clock.runUntilIdle();
    EXPECT_TRUE(server.received().empty());
    // Each message that was sent and last when the conversation changed is said once: the
    // first bot message, each answer, and the end.
    const auto messages = conversation(bad)->allMessages();
    // Bot messages between the first and the last are left out, because an answer or another
    // message follows them. The survey takes ten answers, so 1 + 10 + 1 = 12 lines are expected.
    std::vector<std::string> expected{messages.front()->id()};
    for (const auto& message : messages) {
        if (!message->nodeId()) {
            expected.push_back(message->id());
        }
    }
    expected.push_back(messages.back()->id());
    const auto dropped = out.lines();
    ASSERT_EQ(dropped.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // In this raw string \xFF is four characters, the way the log shows the byte; in the id
        // above it is the single byte itself.
        EXPECT_NE(dropped[i].find(
                      "The analytics event of the message " + pf::quotedExcerpt(expected[i]) +
                      R"( of the conversation "conv-\xFF" was not sent: a string that is not valid UTF-8)"),
                  std::string::npos)
            << dropped[i];
    }

    const std::string good = create("survey", std::string("conv-ok"));
    ASSERT_TRUE(playAnswering(good));
    // One event is enough here. As the first conversation posted nothing, the front event must
    // belong to this one.
    ASSERT_TRUE(clock.runUntil([&] { return !server.received().empty(); }));
    EXPECT_EQ(events().front().find("conversationId")->asString(), "conv-ok");
}
