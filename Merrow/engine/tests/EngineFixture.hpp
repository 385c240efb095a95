// The engine tests' fixture: virtual time, an in-memory engine store (or a file store in the
// test's sandbox), the sample bots of resources/bots as the host's main bundle, and a
// recording host delegate.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Merrow/content/OVMessageContent.hpp"
#include "Merrow/engine/OVManager.hpp"
#include "Merrow/engine/OVWorkflowManager.hpp"
#include "Merrow/storemodel/OVChatConversation.hpp"
#include "Merrow/storemodel/OVChatInputChoice.hpp"
#include "Merrow/storemodel/OVChatInputOption.hpp"
#include "Merrow/storemodel/OVChatMessage.hpp"
#include "Merrow/storemodel/WorkflowManager.hpp"
#include "platform/runtime/Bundle.hpp"
#include "platform/runtime/MainLoop.hpp"
#include "platform/runtime/RandomSource.hpp"
#include "platform/runtime/Sandbox.hpp"
#include "platform/store/StoreProvider.hpp"
#include "platform/testkit/SeededRandomSource.hpp"
#include "platform/testkit/VirtualClockTest.hpp"

namespace engine_test {

class RecordingDelegate : public OVManagerDelegate {
public:
    std::vector<std::string> received;
    struct ContextChange {
        std::string conversationId;
        std::vector<OVContextObject> inserts, updates, context;
    };
    std::vector<ContextChange> contextChanges;
    std::vector<std::string> optionRequests;
    std::vector<std::string> taskRequests;
    // Answers kept back when `holdAnswers` is set.
    bool holdAnswers = false;
    std::vector<OptionsCompletion> heldOptions;
    std::vector<AsyncTaskCompletion> heldTasks;
    std::optional<OVWorkflowManagerDataSourceResponse> optionsAnswer;
    std::optional<OVWorkflowManagerAsyncTaskResponse> taskAnswer;

    void managerFetchExternalInputOptions(const std::string& contextKey, const std::string&,
                                          OptionsCompletion completion) override {
        optionRequests.push_back(contextKey);
        if (holdAnswers) {
            heldOptions.push_back(std::move(completion));
            return;
        }
        completion(optionsAnswer.value_or(OVWorkflowManagerDataSourceResponse::default_()));
    }
    void managerChatConversationDidReceiveMessage(const std::string& id) override { received.push_back(id); }
    void managerChatConversationContextDidChange(const std::string& id,
                                                 const std::vector<OVContextObject>& inserts,
                                                 const std::vector<OVContextObject>& updates,
                                                 const std::vector<OVContextObject>& context) override {
        contextChanges.push_back({id, inserts, updates, context});
    }
    void managerRunAsyncTask(const std::string& asyncTaskId, AsyncTaskCompletion completion) override {
        taskRequests.push_back(asyncTaskId);
        if (holdAnswers) {
            heldTasks.push_back(std::move(completion));
            return;
        }
        completion(taskAnswer.value_or(OVWorkflowManagerAsyncTaskResponse::default_()));
    }
};

class EngineTest : public pf::test::VirtualClockTest {
protected:
    EngineTest() {
        pf::StoreProvider::shared()->setConfiguration(pf::StoreConfiguration::inMemory(
            "engine-tests", ov::workflowManagerVersion, ov::workflowManagerSchema()));
        pf::Bundle::setMain(
            pf::Bundle::fromDirectory("main", "com.example.host", pf::Bundle::resourcesRoot() / "bots"));
        pf::RandomSource::setCurrent(std::make_shared<pf::test::SeededRandomSource>(7));
        delegate = std::make_shared<RecordingDelegate>();
    }

    // Runs the main loop one item at a time in virtual time until `done()` holds, for at most
    // `limit` virtual seconds. Returns done().
    bool playUntil(const std::function<bool()>& done, double limit = 120) {
        auto& loop = pf::MainLoop::shared();
        const std::int64_t end = loop.nowNanos() + pf::MainLoop::delayNanos(limit);
        while (!done()) {
            if (!loop.runNextUntil(end)) {
                return done();
            }
        }
        return true;
    }

    std::shared_ptr<OVManager> manager() { return OVManager::shared(); }
    std::shared_ptr<pf::Store> store() { return OVManager::defaultStore(); }

    void registerSampleBots() {
        EXPECT_TRUE(manager()->registerBot("welcome", OVBotFetchingStrategy::offline("welcome.json")).ok());
        EXPECT_TRUE(manager()->registerBot("survey", OVBotFetchingStrategy::offline("survey.json")).ok());
    }

    // Creates a conversation of `botUuid` and returns its id.
    std::string create(const std::string& botUuid, std::optional<std::string> id = std::nullopt) {
        std::optional<std::string> created;
        std::optional<pf::Error> failure;
        manager()->createNewChatConversation(
            botUuid, std::move(id), {}, [&](std::optional<std::string> cid, std::optional<pf::Error> error) {
                created = cid;
                failure = error;
            });
        EXPECT_FALSE(failure) << failure->localizedDescription;
        return created.value_or("");
    }

    std::shared_ptr<OVChatConversation> conversation(const std::string& id) {
        return manager()->getChatConversation(id);
    }

    // Writes the user's answer as the conversation screen does: a new user message with the
    // content, appended in one write that also merges the input's context entries.
    void answer(const std::string& id, const OVMessageContent& content,
                const std::vector<OVContextObject>& contextUpdate = {}) {
        auto message = std::make_shared<OVChatMessage>();
        message->setIsFromServer(false);
        const pf::Date now = pf::Date::now();
        message->setUpdatedAt(now);
        message->setSendingDate(now);
        auto stored = conversation(id);
        ASSERT_NE(stored, nullptr);
        ASSERT_TRUE(store()
                        ->write([&] {
                            message->setContent(content);
                            stored->messages().append(message);
                            stored->updateContextWith(contextUpdate);
                            stored->setUpdatedAt(now);
                        })
                        .ok());
    }

    // The last message of the conversation when it is a "sent" bot message waiting for an
    // answer; else null.
    std::shared_ptr<OVChatMessage> pendingQuestion(const std::string& id) {
        auto stored = conversation(id);
        auto last = stored ? stored->messages().last() : nullptr;
        if (!last || !last->nodeId() || last->status() != "sent" || !last->doesContainAChatInput() ||
            last->isTreatedByServer()) {
            return nullptr;
        }
        return last;
    }

    // A plausible answer to what `question` asks: a text, the first option (the first two
    // for tags), a date, a number, a skipped photo or a host screen's result.
    static OVMessageContent sampleAnswer(const OVChatMessage& question) {
        if (auto choice = question.inputChoice()) {
            auto options = choice->options().toVector();
            if (options.empty()) {
                return OVMessageContent::text("none");
            }
            if (choice->type() == "boolean") {
                return OVMessageContent::Boolean{true, options[0]->toSimpleObject()};
            }
            std::vector<std::shared_ptr<OVSimpleObject>> chosen{options[0]->toSimpleObject()};
            if (choice->type() == "tags" && options.size() > 1) {
                chosen.push_back(options[1]->toSimpleObject());
            }
            return OVMessageContent::MultipleObject{chosen};
        }
        if (question.inputDate()) {
            return OVMessageContent::Date{pf::Date(631152000), "1 January 1990"};
        }
        if (auto number = question.inputNumber()) {
            return OVMessageContent::Number{4, "4"};
        }
        if (question.inputPicture()) {
            return OVMessageContent::Skip{"No photo"};
        }
        if (question.inputCustomController()) {
            return OVMessageContent::Custom{pf::Object{{"account", "linked"}}, "accountCell"};
        }
        return OVMessageContent::text("Ann");
    }

    // Plays the conversation in virtual time, answering every question at once with
    // sampleAnswer(), until its bot stops or `limit` virtual seconds pass. Returns whether
    // the bot stopped.
    bool playAnswering(const std::string& id, double limit = 300) {
        return playUntil(
            [&] {
                if (auto question = pendingQuestion(id)) {
                    answer(id, sampleAnswer(*question));
                }
                auto stored = conversation(id);
                return !stored || !stored->botRunning();
            },
            limit);
    }

    std::shared_ptr<RecordingDelegate> delegate;
};

}  // namespace engine_test
