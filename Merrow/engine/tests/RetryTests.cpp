// A host's retry of a bot message: it runs again only the host work that failed, or that still
// waits for the host. Any other message is refused with one error line and left as it was,
// in this run and the next; a retry that goes through leaves no error behind.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Merrow/engine/tests/LoggedWarnings.hpp"
#include "Merrow/engine/tests/ProcessFixture.hpp"
#include "platform/runtime/Json.hpp"
#include "platform/testkit/CaptureSinks.hpp"

using namespace engine_test;

namespace {

class RetryTest : public ProcessTest {
protected:
    void startProcess() {
        ASSERT_TRUE(manager()->initialize(delegate, false).ok());
        registerSampleBots();
    }

    // Each message of the conversation as the store holds it: node (or "answer"), status and
    // error message.
    std::vector<std::string> history(const std::string& id) {
        std::vector<std::string> lines;
        for (const auto& message : conversation(id)->allMessages()) {
            lines.push_back(message->nodeId().value_or("answer") + " " + message->status() + " " +
                            message->errorMessage().value_or("-"));
        }
        return lines;
    }

    std::string lastStatus(const std::string& id) {
        auto last = conversation(id)->messages().last();
        return last ? last->status() : std::string();
    }

    // Plays the conversation, answering its questions, until its last message is in error.
    void playUntilFailed(const std::string& id) {
        ASSERT_TRUE(playUntil([&] {
            if (auto question = pendingQuestion(id)) {
                answer(id, sampleAnswer(*question));
            }
            return lastStatus(id) == "error";
        }));
        clock.runAll();
    }

    // A conversation whose host task failed, and the id of its failed message.
    struct FailedTask {
        std::string conversationId;
        std::string messageId;
    };
    // Starts the process with the host task failing, creates the welcome conversation `id` and
    // plays it until the task's message is in error.
    FailedTask playUntilTaskFailed(const std::string& id) {
        delegate->taskAnswer =
            OVWorkflowManagerAsyncTaskResponse::error(pf::Error{"host", 7, "profile service down"});
        startProcess();
        const std::string created = create("welcome", id);
        playUntilFailed(created);
        return {created, conversation(created)->messages().last()->id()};
    }
};

}  // namespace

// The host keeps the id of a message whose task failed, and the next start takes that message
// as sent and goes on to the next question. A retry of it then, of the question waiting for its
// answer, of the person's answer, of a message whose conversation was cleared or of an id that
// names no message runs nothing: each is refused with one error line that names the message,
// whole and escaped, and says why, the conversation is as it was, and the next start finds it
// so too (no message typing amid the history).
TEST_F(RetryTest, aRetryOfAMessageWhoseHostWorkDidNotFailIsRefusedAndChangesNothing) {
    const FailedTask kept = playUntilTaskFailed("kept");
    const std::string& id = kept.conversationId;
    const std::string& failed = kept.messageId;
    ASSERT_EQ(conversation(id)->messages().last()->nodeId(), "profile");
    // Another conversation fails the same way and is cleared: its message is gone with it.
    const std::string cleared = create("welcome", std::string("cleared"));
    playUntilFailed(cleared);
    const std::string clearedMessage = conversation(cleared)->messages().last()->id();
    manager()->clearChatConversation(cleared);
    clock.runAll();

    endProcess();
    delegate->optionsAnswer = OVWorkflowManagerDataSourceResponse::customInputOptions({OVInputOption(
        "Weather", std::nullopt, std::nullopt, OVInputOptionItemValueType::string("weather"))});
    startProcess();
    ASSERT_TRUE(playUntil([&] { return pendingQuestion(id) != nullptr; }));
    clock.runAll();
    ASSERT_EQ(pendingQuestion(id)->nodeId(), "topic");
    ASSERT_EQ(store()->object<OVChatMessage>(failed)->status(), "sent");
    std::string answerId;
    for (const auto& message : conversation(id)->allMessages()) {
        if (!message->nodeId()) {
            answerId = message->id();
        }
    }
    ASSERT_FALSE(answerId.empty());

    const std::vector<std::string> before = history(id);
    const auto tasks = delegate->taskRequests.size();
    const auto optionRequests = delegate->optionRequests.size();
    struct Case {
        const char* what;
        std::string messageId;
        std::string why;
        std::string shown;  // the id as the line gives it
    };
    const std::string notStored =
        "no message of that id is stored (a cleared conversation's messages are deleted with it)";
    const std::string longId = "imported-" + std::string(60, '7');
    const std::vector<Case> cases{
        {"the failed message, taken as sent by the start", failed,
         "it is not the last message of a conversation", failed},
        {"the question waiting for its answer", pendingQuestion(id)->id(),
         "its status is \"sent\": its host work did not fail", pendingQuestion(id)->id()},
        {"the person's answer", answerId, "it is not a bot message", answerId},
        {"the failed message of a cleared conversation", clearedMessage, notStored, clearedMessage},
        {"an id longer than an excerpt that names no message", longId, notStored, longId},
        {"an id with a quote, a line break and a bidi control", "m\"1\n\xE2\x80\xAE", notStored,
         "m\\\"1\\n\\u202E"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        pf::test::LogCapture logs;
        manager()->doRetryOnAChatMessageWithAsyncProcess(c.messageId);
        clock.runAll();
        EXPECT_EQ(warningsLogged(logs),
                  std::vector<std::string>{
                      "The message \"" + c.shown + "\" cannot be retried: " + c.why +
                      ". Nothing was changed: a retry runs the host task again, or asks the host for the "
                      "options again, of the bot message that ends its conversation when that work failed "
                      "(status \"error\") or still waits for the host."});
        EXPECT_EQ(history(id), before);
        EXPECT_EQ(delegate->taskRequests.size(), tasks);
        EXPECT_EQ(delegate->optionRequests.size(), optionRequests);
    }

    endProcess();
    startProcess();
    clock.runAll();
    EXPECT_EQ(history(id), before);
    EXPECT_EQ(store()->object<OVChatMessage>(failed)->status(), "sent");
}

// A host task and a host's options that fail, each retried once the host has mended them:
// the retry goes through, the message is sent, and its error message is gone, in this run and
// after a restart.
TEST_F(RetryTest, aRetryThatGoesThroughClearsTheOldError) {
    delegate->taskAnswer =
        OVWorkflowManagerAsyncTaskResponse::error(pf::Error{"host", 7, "profile service down"});
    delegate->optionsAnswer = OVWorkflowManagerDataSourceResponse::customInputOptionsError(
        pf::Error{"host", 8, "no topics today."});
    startProcess();
    const std::string id = create("welcome", std::string("mended"));
    struct Case {
        const char* node;
        std::string error;
        std::function<void()> mend;
    };
    const std::vector<Case> cases{
        {"profile", "profile service down", [&] { delegate->taskAnswer.reset(); }},
        {"topic", "no topics today.",
         [&] {
             delegate->optionsAnswer = OVWorkflowManagerDataSourceResponse::customInputOptions({OVInputOption(
                 "Weather", std::nullopt, std::nullopt, OVInputOptionItemValueType::string("weather"))});
         }},
    };
    std::vector<std::string> retried;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.node);
        playUntilFailed(id);
        auto failed = conversation(id)->messages().last();
        ASSERT_EQ(failed->nodeId(), c.node);
        EXPECT_EQ(failed->errorMessage(), c.error);
        c.mend();
        manager()->doRetryOnAChatMessageWithAsyncProcess(failed->id());
        ASSERT_TRUE(
            playUntil([&] { return store()->object<OVChatMessage>(failed->id())->status() == "sent"; }));
        clock.runAll();
        EXPECT_EQ(store()->object<OVChatMessage>(failed->id())->errorMessage(), std::nullopt);
        retried.push_back(failed->id());
    }
    endProcess();
    startProcess();
    clock.runAll();
    for (const auto& messageId : retried) {
        EXPECT_EQ(store()->object<OVChatMessage>(messageId)->status(), "sent") << messageId;
        EXPECT_EQ(store()->object<OVChatMessage>(messageId)->errorMessage(), std::nullopt) << messageId;
    }
}

// A retry asked for again before the engine has taken the first one up (a double click on the
// failed message) is the same retry: nothing is refused, and the host is asked once. A retry
// while the host works on the retried task asks it again, and the first answer, coming late, is
// dropped.
TEST_F(RetryTest, aRetryAskedAgainBeforeTheEngineTakesItUpIsTheSameRetry) {
    const FailedTask twice = playUntilTaskFailed("twice");
    const std::string& id = twice.conversationId;
    const std::string& failed = twice.messageId;
    ASSERT_EQ(conversation(id)->messages().last()->nodeId(), "profile");
    const auto asked = delegate->taskRequests.size();
    delegate->holdAnswers = true;

    pf::test::LogCapture logs;
    manager()->doRetryOnAChatMessageWithAsyncProcess(failed);
    manager()->doRetryOnAChatMessageWithAsyncProcess(failed);
    clock.runAll();
    EXPECT_EQ(warningsLogged(logs), std::vector<std::string>{});
    ASSERT_EQ(delegate->taskRequests.size(), asked + 1);
    EXPECT_EQ(store()->object<OVChatMessage>(failed)->status(), "typing");

    manager()->doRetryOnAChatMessageWithAsyncProcess(failed);
    clock.runAll();
    ASSERT_EQ(delegate->taskRequests.size(), asked + 2);
    ASSERT_EQ(delegate->heldTasks.size(), 2u);
    delegate->heldTasks[0](OVWorkflowManagerAsyncTaskResponse::error(pf::Error{"host", 7, "too late"}));
    clock.runAll();
    EXPECT_EQ(store()->object<OVChatMessage>(failed)->status(), "typing");
    delegate->heldTasks[1](OVWorkflowManagerAsyncTaskResponse::default_());
    ASSERT_TRUE(playUntil([&] { return store()->object<OVChatMessage>(failed)->status() == "sent"; }));
    EXPECT_EQ(store()->object<OVChatMessage>(failed)->errorMessage(), std::nullopt);
    EXPECT_EQ(warningsLogged(logs), std::vector<std::string>{});
    clock.runAll();
    for (auto& completion : delegate->heldOptions) {
        completion(OVWorkflowManagerDataSourceResponse::default_());
    }
    clock.runAll();
}

// The retry call as a host writes it, with an id longer than an excerpt that holds a quote, a
// backslash and a bidi control, as an imported document can. The line logged must give the call
// as the same text: what a host pastes from the line is the code compiled here.
#define RETRY_TEST_IMPORTED_ID "imported-\"profile\"-message-\\-\u202E-from-a-document-of-another-program"
#define RETRY_TEST_CALL(messageId) OVManager::shared()->doRetryOnAChatMessageWithAsyncProcess(messageId)
#define RETRY_TEST_TEXT(code) #code
#define RETRY_TEST_SPELLING(code) RETRY_TEST_TEXT(code)

// A host task fails for a message whose id came from an imported document: the line names the
// whole id, and the retry call it gives, pasted, retries that message.
TEST_F(RetryTest, theFailedTaskLineGivesTheWholeIdInACallThatRetriesTheMessage) {
    const FailedTask imported = playUntilTaskFailed("imported");
    const std::string& id = imported.conversationId;
    const std::string& generated = imported.messageId;

    // The conversation comes back from a document in which the message has the imported id.
    const std::string importedId = RETRY_TEST_IMPORTED_ID;
    const std::string inJson = pf::writeJson(pf::Value(importedId)).value();
    std::string document = manager()->exportChatConversation(id)->toString();
    const std::string written = "\"" + generated + "\"";
    std::size_t replaced = 0;
    for (auto at = document.find(written); at != std::string::npos; at = document.find(written, at)) {
        document.replace(at, written.size(), inJson);
        at += inJson.size();
        ++replaced;
    }
    ASSERT_GE(replaced, 2u);
    manager()->clearChatConversation(id);
    clock.runAll();
    ASSERT_TRUE(manager()->importChatConversation(pf::Data::fromString(document)).ok());
    clock.runAll();
    ASSERT_EQ(conversation(id)->messages().last()->id(), importedId);
    ASSERT_EQ(lastStatus(id), "error");

    pf::test::LogCapture logs;
    RETRY_TEST_CALL(RETRY_TEST_IMPORTED_ID);
    EXPECT_EQ(lastStatus(id), "typing");
    ASSERT_TRUE(playUntil([&] { return lastStatus(id) == "error"; }));
    clock.runAll();
    EXPECT_EQ(
        warningsLogged(logs),
        std::vector<std::string>{
            "The host task \"loadProfile\" of the message " +
            std::string(RETRY_TEST_SPELLING(RETRY_TEST_IMPORTED_ID)) +
            " of the conversation \"imported\" failed: profile service down. The message shows as failed "
            "and the conversation waits: " +
            RETRY_TEST_SPELLING(RETRY_TEST_CALL(RETRY_TEST_IMPORTED_ID)) +
            " runs the task again; the next start goes on from the message without running the task."});
}

#undef RETRY_TEST_SPELLING
#undef RETRY_TEST_TEXT
#undef RETRY_TEST_CALL
#undef RETRY_TEST_IMPORTED_ID
