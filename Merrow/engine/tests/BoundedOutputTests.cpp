// What a bot file makes the engine write is bounded in bytes as well as in messages: a loop of
// large texts, a text whose placeholders multiply a large value, and bots that hand a
// conversation over to each other without a message.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "Merrow/botmodel/Placeholders.hpp"
#include "Merrow/engine/OVMessageManager.hpp"
#include "Merrow/engine/tests/LoggedWarnings.hpp"
#include "Merrow/engine/tests/ProcessFixture.hpp"
#include "platform/runtime/FileManager.hpp"
#include "platform/runtime/Json.hpp"
#include "platform/testkit/CaptureSinks.hpp"

using namespace engine_test;

namespace {

// A bot of two nodes that lead to each other, each writing `text`; `node` and `message` add
// fields to both nodes and to their message, and `inputs` are the bot's inputs.
std::string loopBot(const std::string& uuid, const std::string& text, const std::string& node = "",
                    const std::string& message = "", const std::string& inputs = "[]") {
    return R"({"id": ")" + uuid + R"(-1", "uuid": ")" + uuid +
           R"(", "name": "Loop", "build": 1, "majorVersion": 1, "apiVersion": 3, "defaultLanguageCode": "en",
 "nodes": [
  {"id": "c1", "sequence": 1, "messageId": "m1", "defaultNextNodeId": "c2")" +
           node + R"(},
  {"id": "c2", "sequence": 2, "messageId": "m1", "defaultNextNodeId": "c1")" +
           node + R"(}
 ],
 "messages": [{"id": "m1", "textId": "ab1", "type": "text")" +
           message + R"(}],
 "abTestingStrings": [{"id": "ab1", "localizedStringIds": ["ls1"]}],
 "rules": [], "inputs": )" +
           inputs + R"(,
 "localizedStrings": [{"id": "ls1", "stringTranslationIds": ["t1"]}],
 "stringTranslations": [{"id": "t1", "languageCode": "en", "text": ")" +
           text + R"("}]
})";
}

// The same, asking nothing.
std::string loopOfTextBot(const std::string& uuid, const std::string& text) {
    return loopBot(uuid, text);
}

// "pick": a question whose one option is valued `value`, then a text that names the answer
// `times` times after an "A", and a hand-over to `nextBot` when one is given.
std::string pickingBot(const std::string& value, int times, const std::string& nextBot = "") {
    std::string text = "A";
    for (int i = 0; i < times; ++i) {
        text += "<k.value>";
    }
    return R"({"id": "pick-1", "uuid": "pick", "name": "Pick", "build": 1, "majorVersion": 1, "apiVersion": 3,
 "defaultLanguageCode": "en",
 "nodes": [
  {"id": "p1", "sequence": 1, "messageId": "m1", "inputId": "i1", "defaultNextNodeId": "p2"},
  {"id": "p2", "sequence": 2, "messageId": "m2")" +
           (nextBot.empty() ? std::string() : R"(, "nextBotUuid": ")" + nextBot + "\"") + R"(}
 ],
 "messages": [{"id": "m1", "textId": "ab1", "type": "text"}, {"id": "m2", "textId": "ab2", "type": "text"}],
 "abTestingStrings": [{"id": "ab1", "localizedStringIds": ["ls1"]}, {"id": "ab2", "localizedStringIds": ["ls2"]}],
 "rules": [],
 "inputs": [{"id": "i1", "type": "buttons", "contextKey": "k",
             "options": [{"associatedValue": "{\"value\": \")" +
           value + R"(\"}"}]}],
 "localizedStrings": [{"id": "ls1", "stringTranslationIds": ["t1"]}, {"id": "ls2", "stringTranslationIds": ["t2"]}],
 "stringTranslations": [{"id": "t1", "languageCode": "en", "text": "Pick one."},
                        {"id": "t2", "languageCode": "en", "text": ")" +
           text + R"("}]
})";
}

// A bot whose only node hands the conversation over to `next` with no message.
std::string handingOverBot(const std::string& uuid, const std::string& next) {
    return R"({"id": ")" + uuid + R"(-1", "uuid": ")" + uuid +
           R"(", "name": "Relay", "build": 1, "majorVersion": 1, "apiVersion": 3, "defaultLanguageCode": "en",
 "nodes": [{"id": ")" +
           uuid + R"(-node", "sequence": 1, "nextBotUuid": ")" + next + R"("}],
 "messages": [], "abTestingStrings": [], "rules": [], "inputs": [], "localizedStrings": [], "stringTranslations": []
})";
}

// The "value" text of a bot message's content.
std::string shownText(const OVChatMessage& message) {
    auto parsed = pf::parseJson(message.content());
    EXPECT_TRUE(parsed.ok());
    const pf::Value* value = parsed.ok() ? parsed->find("value") : nullptr;
    return value && value->asString() ? *value->asString() : std::string();
}

// The counts of a stop's error line: the messages it says were stored in a row, the bytes
// stored in all, how many of them are its context's growth, and the bytes of the message (or
// of the context's growth) it refused (none when it stopped on the number of messages).
struct StopCounts {
    std::size_t messages = 0;
    std::size_t bytes = 0;
    std::optional<std::size_t> next;
    std::size_t context = 0;
    bool refusedContext = false;
};
std::optional<StopCounts> stopCounts(const std::string& line) {
    static const std::regex bytesForm(
        R"(wrote (\d+) messages? in a row without asking anything, (\d+) bytes stored in all)"
        R"((?: \((\d+) of them in its context\))?, and (?:the next message of|(?:its messages and )?its context )"
        R"(growing by) (\d+) bytes(?: more)?(?: \(\d+ of them in its context\))? would pass the 16777216 bytes)");
    static const std::regex countForm(
        R"(wrote (\d+) messages? in a row without asking anything, (\d+) bytes stored in all)"
        R"((?: \((\d+) of them in its context\))?, going round)");
    std::smatch found;
    if (std::regex_search(line, found, bytesForm)) {
        return StopCounts{std::stoul(found[1]), std::stoul(found[2]), std::stoul(found[4]),
                          found[3].matched ? std::stoul(found[3]) : 0,
                          line.find(" its context growing by ") != std::string::npos};
    }
    if (std::regex_search(line, found, countForm)) {
        return StopCounts{std::stoul(found[1]), std::stoul(found[2]), std::nullopt,
                          found[3].matched ? std::stoul(found[3]) : 0};
    }
    return std::nullopt;
}

class BoundedOutputTest : public ProcessTest {
protected:
    BoundedOutputTest() {
        bundleDirectory = sandbox->home() / "HostApp";
        std::filesystem::create_directories(bundleDirectory);
        useMainBundle();
        EXPECT_TRUE(manager()->initialize(delegate, false).ok());
    }

    void addBot(const std::string& uuid, const std::string& document) {
        EXPECT_TRUE(pf::FileManager::writeAtomic(bundleDirectory / (uuid + ".json"), document).ok());
        EXPECT_TRUE(manager()->registerBot(uuid, OVBotFetchingStrategy::offline(uuid + ".json")).ok());
    }

    // The bytes of the store's files (the database and its journals).
    std::uintmax_t storeBytes() {
        std::uintmax_t bytes = 0;
        for (const auto& entry : std::filesystem::directory_iterator(sandbox->documents())) {
            if (entry.path().filename().string().starts_with(ov::kWorkflowManagerFileName) &&
                entry.is_regular_file()) {
                bytes += entry.file_size();
            }
        }
        return bytes;
    }

    // Plays until the conversation's bot stops, for at most 200,000 main-loop items: a flow
    // that never stops fails the test, even one that never lets the clock advance.
    bool playUntilStopped(const std::string& id) {
        std::size_t items = 0;
        return playUntil([&] { return !conversation(id)->botRunning() || ++items > 200'000; }, 1e6) &&
               !conversation(id)->botRunning();
    }
};

}  // namespace

// Large texts going round stop the conversation on the bytes they wrote in a row, long before
// the most messages: the store holds about the bound, not the 655 MB of ten thousand of them.
TEST_F(BoundedOutputTest, aLoopOfLargeTextsStopsOnTheBytesItWroteWithTheLoopsError) {
    const std::string text(64 * 1024, 'o');
    addBot("bigloop", loopOfTextBot("bigloop", text));
    const std::string id = create("bigloop", "big");
    pf::test::LogCapture logs;
    ASSERT_TRUE(playUntilStopped(id));

    const auto messages = conversation(id)->allMessages();
    std::size_t bytes = 0;
    for (const auto& message : messages) {
        EXPECT_EQ(shownText(*message), text);
        bytes += OVWorkflowManager::storedBytesOf(*message);
    }
    const std::size_t each = OVWorkflowManager::storedBytesOf(*messages.front());
    // As many as fit in the bound, and not one more (message ids differ in length by a few
    // bytes: the refused one's size is the one the line gives).
    EXPECT_EQ(messages.size(), OVWorkflowManager::kMostBytesWithoutQuestion / each);
    EXPECT_LE(bytes, OVWorkflowManager::kMostBytesWithoutQuestion);
    const auto lines = warningsLogged(logs);
    ASSERT_EQ(lines.size(), 1u);
    const auto counts = stopCounts(lines[0]);
    ASSERT_TRUE(counts && counts->next) << lines[0];
    EXPECT_GT(bytes + *counts->next, OVWorkflowManager::kMostBytesWithoutQuestion);
    EXPECT_NEAR(static_cast<double>(*counts->next), static_cast<double>(each), 16.0);
    EXPECT_GT(storeBytes(), 15u << 20);
    EXPECT_LT(storeBytes(), 24u << 20);
    EXPECT_EQ(
        warningsLogged(logs),
        std::vector<std::string>{
            "The conversation \"big\" is stopped: its bot \"bigloop\" wrote " +
            std::to_string(messages.size()) + " messages in a row without asking anything, " +
            std::to_string(bytes) + " bytes stored in all, and the next message of " +
            std::to_string(*counts->next) +
            " bytes would pass the 16777216 bytes a conversation writes without a question, going round at "
            "the node \"c" +
            std::string(messages.size() % 2 == 0 ? "1" : "2") +
            "\". Its messages are kept; a bot that asks something on the way plays it again "
            "(OVManager::restartChatConversation())."});
    clock.advance(600);
    EXPECT_EQ(conversation(id)->messages().count(), messages.size());

    // A write made elsewhere than in the engine is held to the same bound.
    auto extra = pf::Record::initCopy<OVChatMessage>(*messages.back());
    extra->setId("extra");
    auto written = store()->write([&] { conversation(id)->messages().append(extra); });
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error().domain, OVWorkflowManager::kWithoutQuestionErrorDomain);
    EXPECT_EQ(conversation(id)->messages().count(), messages.size());
    EXPECT_EQ(store()->object<OVChatMessage>("extra"), nullptr);
}

// The bytes count across processes, as the messages do: a new process reads them back from the
// store and stops the loop at the same place.
TEST_F(BoundedOutputTest, theBytesALoopWroteCountInTheNextProcess) {
    const std::string text(64 * 1024, 'o');
    addBot("bigloop", loopOfTextBot("bigloop", text));
    const std::string id = create("bigloop", "big");
    ASSERT_TRUE(playUntil([&] { return conversation(id)->messages().count() >= 100; }, 1e6));
    endProcess();

    EXPECT_TRUE(manager()->initialize(delegate, false).ok());
    EXPECT_TRUE(manager()->registerBot("bigloop", OVBotFetchingStrategy::offline("bigloop.json")).ok());
    ASSERT_TRUE(playUntilStopped(id));
    const auto messages = conversation(id)->allMessages();
    EXPECT_EQ(messages.size(), OVWorkflowManager::kMostBytesWithoutQuestion /
                                   OVWorkflowManager::storedBytesOf(*messages.front()));
}

namespace {

class StoredBoundTest : public BoundedOutputTest {
protected:
    // The conversation was stopped with one error line whose counts are those of its stored
    // messages and of its context's growth: all the messages, or all but a last one whose
    // content was refused and that is left in error (one whose context's growth was refused
    // counts as it was stored). Returns the counted messages.
    // `before` is the size of the store's files before the conversation began.
    std::vector<std::shared_ptr<OVChatMessage>> expectStoppedWithTrueCounts(const std::string& id,
                                                                            const pf::test::LogCapture& logs,
                                                                            std::uintmax_t before = 0) {
        const auto lines = warningsLogged(logs);
        EXPECT_EQ(lines.size(), 1u);
        auto messages = conversation(id)->allMessages();
        if (lines.empty() || messages.empty()) {
            return {};
        }
        EXPECT_TRUE(lines[0].starts_with("The conversation \"" + id + "\" is stopped: ")) << lines[0];
        const auto counts = stopCounts(lines[0]);
        EXPECT_TRUE(counts) << lines[0];
        if (!counts) {
            return {};
        }
        std::shared_ptr<OVChatMessage> refused;
        if (messages.back()->status() == "error") {
            refused = messages.back();
            if (!counts->refusedContext) {
                messages.pop_back();
            }
        }
        std::size_t bytes = 0;
        for (const auto& message : messages) {
            EXPECT_EQ(message->status(), message == refused ? "error" : "sent");
            bytes += OVWorkflowManager::storedBytesOf(*message);
        }
        if (refused && counts->refusedContext) {
            // Counted as it was stored when its commit was refused, "typing" (a byte longer
            // than "error").
            bytes += 1;
        }
        EXPECT_EQ(counts->messages, messages.size());
        if (counts->next) {
            EXPECT_EQ(counts->bytes, bytes + counts->context);
            bytes += counts->context;
            EXPECT_LE(bytes, OVWorkflowManager::kMostBytesWithoutQuestion);
            EXPECT_GT(bytes + *counts->next, OVWorkflowManager::kMostBytesWithoutQuestion);
            // The store holds about the bound: what was counted, and little beside it. A record
            // that grows is written whole at each commit: the store's log keeps the pages of the
            // last commits until its checkpoint, and its file the freed pages for reuse.
            EXPECT_GT(storeBytes() - before, 15u << 20);
            EXPECT_LT(storeBytes() - before, counts->context > 0 ? 64u << 20 : 24u << 20);
        } else {
            EXPECT_EQ(counts->messages, OVWorkflowManager::kMostMessagesWithoutQuestion);
            EXPECT_EQ(counts->bytes, bytes + counts->context);
        }
        clock.advance(600);
        EXPECT_FALSE(conversation(id)->botRunning());
        return messages;
    }

    // Plays the conversation, answering each host task as it is asked with a new context key
    // of `keyBytes` bytes (and `content` as the message's content, when given), until its bot
    // stops or its context passes `most` bytes (a loop that never stops fails the test there).
    // Returns whether the bot stopped.
    bool playTasksAddingContext(const std::string& id, std::size_t keyBytes, std::size_t most,
                                const std::optional<std::string>& content = std::nullopt) {
        delegate->holdAnswers = true;
        return playUntil(
                   [&] {
                       while (!delegate->heldTasks.empty()) {
                           auto completion = std::move(delegate->heldTasks.front());
                           delegate->heldTasks.erase(delegate->heldTasks.begin());
                           std::vector<OVContextObject> update{OVContextObject(
                               "key" + std::to_string(++keysAdded), pf::Value(std::string(keyBytes, 'x')))};
                           completion(content
                                          ? OVWorkflowManagerAsyncTaskResponse::custom(
                                                std::make_shared<const OVMessageContent>(
                                                    OVMessageContent::text(*content)),
                                                std::move(update))
                                          : OVWorkflowManagerAsyncTaskResponse::default_(std::move(update)));
                       }
                       return !conversation(id)->botRunning() || conversation(id)->botContext().size() > most;
                   },
                   1e6) &&
               !conversation(id)->botRunning();
    }

    // The context keys added by the tasks so far, in all processes.
    std::size_t keysAdded = 0;
};

}  // namespace

// Loops of nodes that ask nothing stop at the bounds on what their messages store, whatever
// makes them large: the text of a node whose input has no type (which asks nothing), or a
// field beside the text. Small texts stop on the number of messages.
TEST_F(StoredBoundTest, loopsThatAskNothingStopOnWhatTheirMessagesStore) {
    const std::string inputWithoutType = R"([{"id": "i1", "contextKey": "k"}])";
    struct Case {
        const char* name;
        std::string text;
        std::string node;
        std::string message;
        std::size_t expectedMessages;  // 0: as many as fit in the bytes
    };
    const std::vector<Case> cases{
        {"64 KiB texts asking through an input without a type", std::string(64 * 1024, 'o'),
         R"(, "inputId": "i1")", "", 0},
        {"8-byte texts asking through an input without a type", "12345678", R"(, "inputId": "i1")", "",
         OVWorkflowManager::kMostMessagesWithoutQuestion},
        {"a 2 MB animation beside a short text", "hi", "",
         R"(, "foregroundAnimation": ")" + std::string(2'000'000, 'a') + "\"", 8},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string uuid = "loop" + std::to_string(++round);
        addBot(uuid, loopBot(uuid, c.text, c.node, c.message, inputWithoutType));
        const auto before = storeBytes();
        const std::string id = create(uuid, "c-" + uuid);
        pf::test::LogCapture logs;
        ASSERT_TRUE(playUntilStopped(id));
        const auto messages = expectStoppedWithTrueCounts(id, logs, before);
        if (c.expectedMessages != 0) {
            EXPECT_EQ(messages.size(), c.expectedMessages);
        }
        for (const auto& message : messages) {
            EXPECT_FALSE(message->doesContainAChatInput());
        }
        // Nothing is written after the stop.
        EXPECT_EQ(conversation(id)->messages().count(), messages.size());
    }
}

// What a host's task puts into a message counts when it is stored: a loop of task nodes whose
// task answers 32 KiB each time stops at the bound, and the message whose content would pass
// it keeps the bot's text and shows as failed.
TEST_F(StoredBoundTest, aLoopOfTaskContentsStopsOnWhatTheTasksStored) {
    const std::string answer(32 * 1024, 't');
    delegate->taskAnswer = OVWorkflowManagerAsyncTaskResponse::custom(
        std::make_shared<const OVMessageContent>(OVMessageContent::text(answer)));
    addBot("tasks", loopBot("tasks", "Working.", R"(, "asyncTaskId": "fill")"));
    const std::string id = create("tasks", "tasks");
    pf::test::LogCapture logs;
    ASSERT_TRUE(playUntilStopped(id));
    const auto counted = expectStoppedWithTrueCounts(id, logs);
    ASSERT_GT(counted.size(), 400u);
    for (const auto& message : counted) {
        EXPECT_TRUE(shownText(*message) == answer) << shownText(*message).substr(0, 40);
    }
    // The bot's short texts fit; the task's answer to the last one is what would pass.
    const auto last = conversation(id)->messages().last();
    EXPECT_EQ(last->status(), "error");
    EXPECT_EQ(shownText(*last), "Working.");
    EXPECT_EQ(conversation(id)->messages().count(), counted.size() + 1);
}

// The counts of a loop go on across processes from what is stored, so the stop comes at the
// same place and its line gives the true counts, also when the next process's first write
// changes a message already counted (the one whose task the end of the first interrupted).
TEST_F(StoredBoundTest, theCountsOfTaskContentsAreReadBackByTheNextProcess) {
    const std::string answer(32 * 1024, 't');
    auto answerTasks = [&] {
        delegate->taskAnswer = OVWorkflowManagerAsyncTaskResponse::custom(
            std::make_shared<const OVMessageContent>(OVMessageContent::text(answer)));
    };
    answerTasks();
    addBot("tasks", loopBot("tasks", "Working.", R"(, "asyncTaskId": "fill")"));
    const std::string id = create("tasks", "tasks");
    // Ended while a task's message is still typing, its content not yet stored.
    ASSERT_TRUE(playUntil([&] { return conversation(id)->messages().count() >= 200; }, 1e6));
    delegate->holdAnswers = true;
    ASSERT_TRUE(playUntil([&] { return !delegate->heldTasks.empty(); }, 1e6));
    ASSERT_EQ(conversation(id)->messages().last()->status(), "typing");
    endProcess();

    answerTasks();
    EXPECT_TRUE(manager()->initialize(delegate, false).ok());
    EXPECT_TRUE(manager()->registerBot("tasks", OVBotFetchingStrategy::offline("tasks.json")).ok());
    // The start sets its loggers up: the capture begins after it.
    pf::test::LogCapture logs;
    ASSERT_TRUE(playUntilStopped(id));
    const auto counted = expectStoppedWithTrueCounts(id, logs);
    ASSERT_GT(counted.size(), 400u);
    // The message interrupted at the end of the first process was taken up as sent, without
    // its task: it keeps the bot's text and counts as it is stored.
    std::size_t interrupted = 0;
    for (const auto& message : counted) {
        if (shownText(*message) == "Working.") {
            ++interrupted;
        } else {
            EXPECT_TRUE(shownText(*message) == answer) << shownText(*message).substr(0, 40);
        }
    }
    EXPECT_EQ(interrupted, 1u);
}

// What a host's task merges into the conversation's context counts with the messages: a loop of
// task nodes that ask nothing, each adding a new context key, stops on the bound with its line,
// and the change that would pass it is not stored. The line's context bytes are what the
// context grew by since the conversation began.
TEST_F(StoredBoundTest, aLoopOfTasksAddingContextStopsOnWhatTheContextStored) {
    struct Case {
        const char* name;
        std::size_t keyBytes;
        std::optional<std::string> content;
        bool contextRefused;  // else the task's content is
    };
    const std::vector<Case> cases{
        {"4 MiB keys", 4u << 20, std::nullopt, true},
        {"3 MiB keys, each task also answering 1 MiB of content", 3u << 20, std::string(1u << 20, 'c'), true},
        {"1 MiB keys, each task also answering 2 MiB of content", 1u << 20, std::string(2u << 20, 'c'),
         false},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string uuid = "ctx" + std::to_string(++round);
        addBot(uuid, loopBot(uuid, "Working.", R"(, "asyncTaskId": "fill")"));
        const auto before = storeBytes();
        const std::string id = create(uuid, "c-" + uuid);
        const std::size_t contextAtStart = conversation(id)->botContext().size();
        const std::size_t keysAtStart = conversation(id)->botContextValue().size();
        pf::test::LogCapture logs;
        ASSERT_TRUE(playTasksAddingContext(id, c.keyBytes, 24u << 20, c.content));
        const auto counted = expectStoppedWithTrueCounts(id, logs, before);
        const auto counts = stopCounts(warningsLogged(logs).at(0));
        ASSERT_TRUE(counts && counts->next);
        const std::size_t context = conversation(id)->botContext().size();
        // Each task but the refused one, the last, added its key.
        const auto messages = conversation(id)->allMessages();
        ASSERT_EQ(messages.back()->status(), "error");
        EXPECT_EQ(counted.size(), c.contextRefused ? messages.size() : messages.size() - 1);
        EXPECT_EQ(shownText(*messages.back()), "Working.");
        EXPECT_EQ(conversation(id)->botContextValue().size(), keysAtStart + messages.size() - 1);
        EXPECT_EQ(counts->context, context - contextAtStart);
        EXPECT_LE(context, OVWorkflowManager::kMostBytesWithoutQuestion);
        EXPECT_EQ(counts->refusedContext, c.contextRefused);
        const std::size_t contentBytes = c.content ? c.content->size() : 0;
        EXPECT_NEAR(static_cast<double>(*counts->next),
                    static_cast<double>(c.contextRefused ? c.keyBytes + contentBytes : contentBytes), 256.0);

        // A write made elsewhere, as a host's, is held to the same bound from what is stored:
        // every message as it is now and the context (nothing of the refused commit). Context
        // that fits is taken, a little more is not.
        std::size_t stored = 0;
        for (const auto& message : messages) {
            stored += OVWorkflowManager::storedBytesOf(*message);
        }
        const std::size_t room = OVWorkflowManager::kMostBytesWithoutQuestion - stored - counts->context;
        auto addHostKey = [&](std::size_t bytes) {
            return store()->write([&] {
                conversation(id)->updateContextWith(
                    {OVContextObject("host", pf::Value(std::string(bytes, 'h')))});
            });
        };
        EXPECT_TRUE(addHostKey(room - 64).ok());
        const auto refused = addHostKey(room);
        ASSERT_FALSE(refused.ok());
        EXPECT_EQ(refused.error().domain, OVWorkflowManager::kWithoutQuestionErrorDomain);
        const auto hostCounts = stopCounts(refused.error().localizedDescription);
        ASSERT_TRUE(hostCounts && hostCounts->next) << refused.error().localizedDescription;
        EXPECT_TRUE(hostCounts->refusedContext);
        EXPECT_EQ(*hostCounts->next, 64u);
        EXPECT_EQ(hostCounts->bytes - hostCounts->context, stored);
        EXPECT_EQ(conversation(id)->botContextValue().at("host").find("value")->asString()->size(),
                  room - 64);
    }
}

// The context a loop of tasks stored counts in the next process too: the loop, taken up after
// a restart, stops before its context passes the bound, with the line's true message count.
TEST_F(StoredBoundTest, theContextALoopOfTasksStoredCountsInTheNextProcess) {
    const std::size_t keyBytes = 4u << 20;
    addBot("ctx", loopBot("ctx", "Working.", R"(, "asyncTaskId": "fill")"));
    const std::string id = create("ctx", "ctx");
    const std::size_t contextAtStart = conversation(id)->botContext().size();
    EXPECT_FALSE(playTasksAddingContext(id, keyBytes, 6u << 20));
    const std::size_t messagesBefore = conversation(id)->messages().count();
    endProcess();

    EXPECT_TRUE(manager()->initialize(delegate, false).ok());
    EXPECT_TRUE(manager()->registerBot("ctx", OVBotFetchingStrategy::offline("ctx.json")).ok());
    pf::test::LogCapture logs;
    ASSERT_TRUE(playTasksAddingContext(id, keyBytes, 24u << 20));
    const auto counted = expectStoppedWithTrueCounts(id, logs);
    EXPECT_GT(counted.size(), messagesBefore);
    const auto counts = stopCounts(warningsLogged(logs).at(0));
    ASSERT_TRUE(counts && counts->next);
    // What the next process counts is the whole stored context: what the loop added and the
    // little the conversation began with.
    const std::size_t context = conversation(id)->botContext().size();
    EXPECT_GT(contextAtStart, 0u);
    EXPECT_EQ(counts->context, context);
    EXPECT_LE(context, OVWorkflowManager::kMostBytesWithoutQuestion);
}

namespace {

// The picking bot with a task node before its question and a task on the node after it.
std::string tasksAroundAQuestionBot(const std::string& value) {
    std::string document = pickingBot(value, 0);
    const std::string question = R"({"id": "p1", "sequence": 1,)";
    const std::string after = R"({"id": "p2", "sequence": 2, "messageId": "m2")";
    document.replace(document.find(after), after.size(), after + R"(, "asyncTaskId": "fill")");
    document.replace(document.find(question), question.size(),
                     R"({"id": "t1", "sequence": 0, "messageId": "m2", "asyncTaskId": "fill", )"
                     R"("defaultNextNodeId": "p1"},
  )" + question);
    return document;
}

}  // namespace

// A question starts the count anew, for the context as for the messages: a task that adds
// 5 MiB of context before a question and one that adds 12 MiB after it play to the end, and
// the 5 MiB of context the answer stores are not counted either.
TEST_F(StoredBoundTest, aQuestionBetweenTasksAddingContextLetsThemGoOn) {
    addBot("pick", tasksAroundAQuestionBot(std::string(5u << 20, 'n')));
    const std::string id = create("pick", "around");
    const std::size_t keysAtStart = conversation(id)->botContextValue().size();
    pf::test::LogCapture logs;
    EXPECT_FALSE(playTasksAddingContext(id, 5u << 20, 24u << 20));
    ASSERT_NE(pendingQuestion(id), nullptr);
    answer(id, sampleAnswer(*pendingQuestion(id)));
    ASSERT_TRUE(playTasksAddingContext(id, 12u << 20, 30u << 20));
    EXPECT_EQ(warningsLogged(logs), std::vector<std::string>{});
    EXPECT_EQ(nodesOf(id), (std::vector<std::string>{"t1", "p1", "p2"}));
    EXPECT_EQ(conversation(id)->messages().last()->status(), "sent");
    const pf::Object context = conversation(id)->botContextValue();
    EXPECT_EQ(context.size(), keysAtStart + 3);
    EXPECT_EQ(context.count("k"), 1u);
    EXPECT_GT(conversation(id)->botContext().size(), 22u << 20);
}

// One tap on an option with a 1 MiB value, named a hundred times by the next text: the text is
// cut to the bound on a character boundary, with one warning, and the store grows by a few
// megabytes (the option, the context and the cut text), not by the hundred copies.
TEST_F(BoundedOutputTest, aTextWhosePlaceholdersMultiplyALargeValueIsCutWithOneWarning) {
    std::string value;
    for (std::size_t i = 0; i < ov::kLongestFilledText / 2; ++i) {
        value += "\xC3\xA9";  // "é", two bytes
    }
    {
        pf::test::LogCapture registration;
        addBot("pick", pickingBot(value, 100));
        EXPECT_EQ(
            warningsLogged(registration),
            std::vector<std::string>{
                "pick.json: message \"m2\" has the text \"A<k.value><k.value><k.value><k.value><k…\", which "
                "the answers its placeholders name can fill to 104857601 bytes: a bot message holds at most "
                "1048576, and the rest is cut."});
    }
    const std::string id = create("pick", "picked");
    ASSERT_TRUE(playUntil([&] { return pendingQuestion(id) != nullptr; }));
    const auto before = storeBytes();

    pf::test::LogCapture logs;
    answer(id, sampleAnswer(*pendingQuestion(id)));
    ASSERT_TRUE(playUntilStopped(id));

    const auto last = conversation(id)->messages().last();
    ASSERT_EQ(last->nodeId(), std::optional<std::string>("p2"));
    const std::string text = shownText(*last);
    // "A" and the value's first characters: the byte at the bound is the middle of an "é".
    EXPECT_EQ(text.size(), ov::kLongestFilledText - 1);
    EXPECT_TRUE(pf::isValidUtf8(text));
    EXPECT_EQ(text, "A" + value.substr(0, ov::kLongestFilledText - 2));
    EXPECT_EQ(warningsLogged(logs),
              std::vector<std::string>{
                  "The text of the message \"m2\" of the bot \"pick\" is 104857601 bytes long once "
                  "its placeholders are filled; it is cut to its first 1048575 bytes, as a bot "
                  "message holds at most 1048576."});
    EXPECT_LT(storeBytes() - before, 8u << 20);
}

// A filled text is cut within its bound on a character boundary, whatever piece the bound falls
// in; a placeholder of a key the context lacks stays as written and counts as such.
TEST(FilledTextBound, cutsOnACharacterBoundaryAndCountsTheUncutSize) {
    const pf::Object context{{"k", pf::Value(pf::Object{{"value", pf::Value("\xC3\xA9\xC3\xA9")}})}};
    struct Case {
        const char* text;
        std::size_t limit;
        std::string expected;
        std::size_t fullSize;
    };
    const std::vector<Case> cases{
        {"ab<k.value>", 100, "ab\xC3\xA9\xC3\xA9", 6},
        {"ab<k.value>", 6, "ab\xC3\xA9\xC3\xA9", 6},
        {"ab<k.value>", 5, "ab\xC3\xA9", 6},
        {"ab<k.value>", 3, "ab", 6},
        {"<k.value><k.value>xyz", 7, "\xC3\xA9\xC3\xA9\xC3\xA9", 11},
        {"<k.value><k.value>xyz", 9, "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9x", 11},
        {"ab<z>cd", 4, "ab<z", 7},
        {"\xC3\xA9<k>", 1, "", 6},
        {"", 0, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " within " + std::to_string(c.limit));
        const auto filled = OVMessageManager::fillPlaceholdersWithin(c.text, context, c.limit);
        EXPECT_EQ(filled.text, c.expected);
        EXPECT_EQ(filled.fullSize, c.fullSize);
        EXPECT_EQ(filled.cut(), c.expected.size() < c.fullSize);
        EXPECT_TRUE(pf::isValidUtf8(filled.text));
    }
}

// Two bots whose only node hands the conversation over to the other spin without a message: the
// hand-overs count toward the stop as messages do, and the loop ends with its error while the
// clock is driven.
TEST_F(BoundedOutputTest, botsHandingAConversationOverToEachOtherStopWithTheLoopsError) {
    addBot("ping", handingOverBot("ping", "pong"));
    addBot("pong", handingOverBot("pong", "ping"));
    const std::string id = create("ping", "spin");
    pf::test::LogCapture logs;
    ASSERT_TRUE(playUntilStopped(id));
    EXPECT_EQ(conversation(id)->messages().count(), 0u);
    EXPECT_EQ(
        warningsLogged(logs),
        std::vector<std::string>{
            "The conversation \"spin\" is stopped: its bot \"ping\" handed the conversation over 10000 "
            "times in a row without asking anything, going round at the node \"ping-node\". Its messages "
            "are kept; a bot that asks something on the way plays it again "
            "(OVManager::restartChatConversation())."});
    clock.advance(600);
    EXPECT_FALSE(conversation(id)->botRunning());
    EXPECT_EQ(conversation(id)->botUuid(), "ping");
}

// The messages since the last question count with the hand-overs, and a question starts the
// count anew.
TEST_F(BoundedOutputTest, messagesSinceTheQuestionCountWithTheHandOvers) {
    addBot("ping", handingOverBot("ping", "pong"));
    addBot("pong", handingOverBot("pong", "ping"));
    addBot("pick", pickingBot("blue", 1, "ping"));
    const std::string id = create("pick", "asked");
    ASSERT_TRUE(playUntil([&] { return pendingQuestion(id) != nullptr; }));
    pf::test::LogCapture logs;
    answer(id, sampleAnswer(*pendingQuestion(id)));
    ASSERT_TRUE(playUntilStopped(id));
    EXPECT_EQ(shownText(*conversation(id)->messages().last()), "Ablue");
    const std::size_t bytes = OVWorkflowManager::storedBytesOf(*conversation(id)->messages().last());
    EXPECT_EQ(warningsLogged(logs),
              std::vector<std::string>{
                  "The conversation \"asked\" is stopped: its bot \"ping\" wrote 1 message and handed the "
                  "conversation over 9999 times in a row without asking anything, " +
                  std::to_string(bytes) +
                  " bytes stored in all, going round at the node "
                  "\"ping-node\". Its messages are kept; a bot that asks something on the way plays it again "
                  "(OVManager::restartChatConversation())."});
}

// Registration warns of a text that is, or that the values of the bot's own options can fill,
// beyond the bound; placeholders of keys no input of the bot answers count as written.
TEST(BotTextBound, registrationWarnsOfATextThatCanFillBeyondTheBound) {
    const std::string half(ov::kLongestFilledText / 2, 'h');
    auto renamed = [](std::string document, const std::string& from, const std::string& to) {
        for (std::size_t at = document.find(from); at != std::string::npos;
             at = document.find(from, at + to.size())) {
            document.replace(at, from.size(), to);
        }
        return document;
    };
    struct Case {
        const char* name;
        std::string document;
        std::vector<std::string> warnings;  // what follows the text's excerpt
    };
    const std::vector<Case> cases{
        {"a short value named often", pickingBot("blue", 100), {}},
        {"half the bound named once", pickingBot(half, 1), {}},
        {"half the bound named twice",
         pickingBot(half, 2),
         {", which the answers its placeholders name can fill to 1048577 bytes: a bot message holds at most "
          "1048576, and the rest is cut"}},
        // "<k>" shows the chosen option's title, which this option does not have.
        {"the shown value", renamed(pickingBot(half, 2), "<k.value>", "<k>"), {}},
        {"a key no input answers", renamed(pickingBot(half, 100), "<k.value>", "<q.value>"), {}},
        {"a text beyond the bound",
         loopOfTextBot("long", std::string(ov::kLongestFilledText + 1, 'o')),
         {", which holds 1048577 bytes: a bot message holds at most 1048576, and the rest is cut"}},
        {"a text at the bound", loopOfTextBot("long", std::string(ov::kLongestFilledText, 'o')), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto bot = OVWMBot::decode(c.document);
        ASSERT_TRUE(bot.ok()) << bot.error().localizedDescription;
        std::vector<std::string> found;
        for (const std::string& value : bot.value()->unsupportedValues()) {
            if (value.find(" has the text ") != std::string::npos) {
                found.push_back(value.substr(value.find("\", which") + 1));
            }
        }
        EXPECT_EQ(found, c.warnings);
    }
}

// Words of eight letters and a space, `size` bytes in all.
static std::string longWords(std::size_t size) {
    std::string text;
    text.reserve(size);
    while (text.size() < size) {
        text += text.size() % 9 == 8 ? ' ' : static_cast<char>('a' + text.size() % 26);
    }
    return text;
}

// A long bot text is decoded once over its send, however many read it: the engine reads its
// length for the typing time, and an observer of the message list reads every message the list
// inserts or changes as the conversation screen does, through handles of its own, over the
// turns from its first write until it shows. It shows whole.
TEST_F(BoundedOutputTest, aLongTextIsDecodedOnceFromItsWriteUntilItShows) {
    const std::string text = longWords(300'000);
    addBot("longask", loopBot("longask", text, R"(, "inputId": "i1")", "",
                              R"([{"id": "i1", "type": "text", "contextKey": "k"}])"));
    const std::uint64_t before = OVChatMessage::contentDecodeCount();
    const std::string id = create("longask", "long");
    auto messages = conversation(id)->messages();
    std::size_t reads = 0;
    bool shown = false;
    auto token = messages.observe([&](const pf::CollectionChange& change) {
        std::vector<std::size_t> changed = change.insertions;
        changed.insert(changed.end(), change.modifications.begin(), change.modifications.end());
        for (std::size_t index : changed) {
            auto read = store()->object<OVChatMessage>(messages[index]->id());
            ASSERT_NE(read, nullptr);
            (void)read->messageContent();
            ++reads;
            shown = shown || read->status() == "sent";
        }
    });
    ASSERT_TRUE(playUntil([&] { return shown; }, 30));

    EXPECT_GE(reads, 2u);  // written typing, then shown
    EXPECT_EQ(OVChatMessage::contentDecodeCount() - before, 1u);
    ASSERT_EQ(messages.count(), 1u);
    const auto content = messages[0]->messageContent();
    const auto* shownText = content.as<OVMessageContent::Text>();
    ASSERT_NE(shownText, nullptr);
    EXPECT_TRUE(shownText->text == text);
}
