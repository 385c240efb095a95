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
};

}  // namespace

// The host keeps the id of a message whose task failed, and the next start takes that message
// as sent and goes on to the next question. A retry of it then, of the question waiting for its
// answer, or of the person's answer runs nothing: each is refused with one error line that
// names the message and why, the conversation is as it was, and the next start finds it so too
// (no message typing amid the history).
TEST_F(RetryTest, aRetryOfAMessageWhoseHostWorkDidNotFailIsRefusedAndChangesNothing) {
    delegate->taskAnswer =
        OVWorkflowManagerAsyncTaskResponse::error(pf::Error{"host", 7, "profile service down"});
    startProcess();
    const std::string id = create("welcome", std::string("kept"));
    playUntilFailed(id);
    const std::string failed = conversation(id)->messages().last()->id();
    ASSERT_EQ(conversation(id)->messages().last()->nodeId(), "profile");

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
    };
    const std::vector<Case> cases{
        {"the failed message, taken as sent by the start", failed,
         "it is not the last message of a conversation"},
        {"the question waiting for its answer", pendingQuestion(id)->id(),
         "its status is \"sent\": its host work did not fail"},
        {"the person's answer", answerId, "it is not a bot message"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        pf::test::LogCapture logs;
        manager()->doRetryOnAChatMessageWithAsyncProcess(c.messageId);
        clock.runAll();
        EXPECT_EQ(warningsLogged(logs),
                  std::vector<std::string>{
                      "The message \"" + c.messageId + "\" cannot be retried: " + c.why +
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
