#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "Merrow/engine/tests/EngineFixture.hpp"
#include "platform/runtime/MainLoop.hpp"
#include "platform/runtime/ServiceContext.hpp"
#include "platform/store/StoreProvider.hpp"

using namespace engine_test;

namespace {

// The engine over a store file in the test's sandbox, with a way to end the "process" (every
// singleton, the open store and all queued work dropped) and start a new one on the same
// sandbox and file.
class StartupRepairTest : public EngineTest {
protected:
    StartupRepairTest() : sandbox(pf::Sandbox::current()) { useFileStore(); }

    void useFileStore() {
        std::filesystem::create_directories(sandbox->documents());
        pf::StoreProvider::shared()->setConfiguration(
            pf::StoreConfiguration::file((sandbox->documents() / ov::kWorkflowManagerFileName).string(),
                                         ov::workflowManagerVersion, ov::workflowManagerSchema()));
    }

    // Ends the process as a crash would: nothing queued runs. The old delegate is kept with
    // the host answers it never gave, so that they can be dropped after the test.
    void endProcess() {
        previous = delegate;
        pf::ServiceContext::current().reset();
        pf::MainLoop::shared().reset(pf::MainLoop::Clock::Virtual);
        pf::Sandbox::setCurrent(sandbox);
        pf::Bundle::setMain(
            pf::Bundle::fromDirectory("main", "com.example.host", pf::Bundle::resourcesRoot() / "bots"));
        useFileStore();
        delegate = std::make_shared<RecordingDelegate>();
    }

    // Plays, answering every question of `id` (and every asynchronous task but the first held
    // one), until `done()` holds.
    bool playAnsweringUntil(const std::string& id, const std::function<bool()>& done) {
        return playUntil([&] {
            if (auto question = pendingQuestion(id)) {
                answer(id, sampleAnswer(*question));
            }
            while (delegate->heldTasks.size() > 1) {
                auto completion = delegate->heldTasks.back();
                delegate->heldTasks.pop_back();
                completion(OVWorkflowManagerAsyncTaskResponse::default_());
            }
            return done();
        });
    }

    ~StartupRepairTest() override {
        // Late answers of the ended process: their work is queued on a loop that the fixture
        // empties.
        if (previous) {
            for (auto& completion : previous->heldTasks) {
                completion(OVWorkflowManagerAsyncTaskResponse::default_());
            }
            for (auto& completion : previous->heldOptions) {
                completion(OVWorkflowManagerDataSourceResponse::default_());
            }
        }
    }

    std::shared_ptr<RecordingDelegate> previous;
    std::shared_ptr<pf::Sandbox> sandbox;
};

}  // namespace

TEST_F(StartupRepairTest, interruptedConversationsContinueInANewProcess) {
    delegate->holdAnswers = true;
    manager()->initialize(delegate, false);
    registerSampleBots();

    // "profile": typing, waiting for an asynchronous task the host never answered.
    const std::string profile = create("welcome");
    ASSERT_TRUE(playAnsweringUntil(profile, [&] { return !delegate->heldTasks.empty(); }));
    const std::string profileMessage = conversation(profile)->messages().last()->id();
    ASSERT_EQ(conversation(profile)->messages().last()->nodeId(), "profile");

    // "topic": typing, waiting for dynamic options the host never supplied.
    const std::string topic = create("welcome");
    ASSERT_TRUE(playAnsweringUntil(topic, [&] { return !delegate->heldOptions.empty(); }));
    const std::string topicMessage = conversation(topic)->messages().last()->id();
    ASSERT_EQ(conversation(topic)->messages().last()->nodeId(), "topic");

    // "answered": the user's answer is written, and the process ends before the engine sees it.
    const std::string answered = create("welcome");
    ASSERT_TRUE(playUntil([&] { return pendingQuestion(answered) != nullptr; }));
    ASSERT_EQ(pendingQuestion(answered)->nodeId(), "name");
    answer(answered, OVMessageContent::text("Zoe"));
    const auto answeredCount = conversation(answered)->messages().count();
    ASSERT_EQ(store()->object<OVChatMessage>(profileMessage)->status(), "typing");
    ASSERT_EQ(store()->object<OVChatMessage>(topicMessage)->status(), "typing");

    endProcess();

    // The new process: the host initialises and registers its bots again.
    delegate->optionsAnswer = OVWorkflowManagerDataSourceResponse::customInputOptions(
        {OVInputOption("Travel", std::nullopt, std::nullopt, OVInputOptionItemValueType::string("travel"))});
    manager()->initialize(delegate, false);
    registerSampleBots();
    EXPECT_EQ(store()->objects<OVChatConversation>().count(), 3u);

    // The profile message, without dynamic options, was made "sent"; the flow went on to
    // the next question, whose options the host now supplied.
    ASSERT_TRUE(playUntil([&] { return pendingQuestion(profile) != nullptr; }));
    EXPECT_EQ(store()->object<OVChatMessage>(profileMessage)->status(), "sent");
    EXPECT_EQ(pendingQuestion(profile)->nodeId(), "topic");

    // The message with dynamic options stayed "typing" and asked the host again.
    ASSERT_TRUE(playUntil([&] { return store()->object<OVChatMessage>(topicMessage)->status() == "sent"; }));
    EXPECT_EQ(store()->object<OVChatMessage>(topicMessage)->inputChoice()->options().count(), 1u);
    EXPECT_EQ(delegate->optionRequests, (std::vector<std::string>{"topic", "topic"}));

    // The unprocessed answer was taken up: saved under its key, reported to the new
    // delegate, and the next question written.
    ASSERT_TRUE(playUntil([&] { return pendingQuestion(answered) != nullptr; }));
    EXPECT_EQ(pendingQuestion(answered)->nodeId(), "mood");
    EXPECT_EQ(conversation(answered)->messages().count(), answeredCount + 1);
    const auto context = conversation(answered)->botContextValue();
    ASSERT_TRUE(context.count("name"));
    EXPECT_EQ(context.at("name").find("value")->asString(), "Zoe");
    ASSERT_EQ(delegate->contextChanges.size(), 1u);
    EXPECT_EQ(delegate->contextChanges[0].conversationId, answered);
    ASSERT_EQ(delegate->contextChanges[0].inserts.size(), 1u);
    EXPECT_EQ(delegate->contextChanges[0].inserts[0].key(), "name");
}

TEST_F(StartupRepairTest, questionsWaitingForAnAnswerAreDatedAgainAtStartUp) {
    manager()->initialize(delegate, false);
    registerSampleBots();
    std::vector<std::string> ids;
    std::vector<std::string> questions;
    for (int i = 0; i < 3; ++i) {
        ids.push_back(create("welcome"));
        ASSERT_TRUE(playUntil([&] { return pendingQuestion(ids.back()) != nullptr; }));
        questions.push_back(pendingQuestion(ids.back())->id());
    }

    endProcess();
    clock.advance(3600);

    // The messages' observer, as a conversation screen holds it, from before start-up.
    std::vector<pf::CollectionChange> changes;
    auto opened = store();
    auto messages = opened->objects<OVChatMessage>();
    auto token = messages.observe([&](const pf::CollectionChange& change) { changes.push_back(change); });
    ASSERT_TRUE(playUntil([&] { return !changes.empty(); }));

    const pf::Date startedAt = pf::Date::now();
    manager()->initialize(delegate, false);
    registerSampleBots();
    for (std::size_t i = 0; i < questions.size(); ++i) {
        auto question = store()->object<OVChatMessage>(questions[i]);
        ASSERT_NE(question, nullptr);
        EXPECT_EQ(question->status(), "sent");
        EXPECT_EQ(question->updatedAt().timeIntervalSince1970(), startedAt.timeIntervalSince1970());
        auto pending = pendingQuestion(ids[i]);
        ASSERT_NE(pending, nullptr);
        EXPECT_EQ(pending->id(), questions[i]);
    }

    // One change set on the next turn names every repaired message, and nothing else.
    ASSERT_TRUE(playUntil([&] { return changes.size() > 1; }, 0));
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[1].kind, pf::CollectionChange::Kind::Update);
    EXPECT_TRUE(changes[1].insertions.empty());
    EXPECT_TRUE(changes[1].deletions.empty());
    std::vector<std::string> modified;
    for (std::size_t index : changes[1].modifications) {
        modified.push_back(messages.at(index)->id());
    }
    std::sort(modified.begin(), modified.end());
    std::sort(questions.begin(), questions.end());
    EXPECT_EQ(modified, questions);
}
