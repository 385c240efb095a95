#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>

#include "Merrow/engine/tests/ProcessFixture.hpp"

using namespace engine_test;

namespace {

class StartupRepairTest : public ProcessTest {};

// Whether another connection to the engine's store file finds a reader holding it: a checkpoint
// that must empty the log waits for every reader.
bool startupRepairReaderHolds() {
    const std::string path = (pf::Sandbox::current()->documents() / ov::kWorkflowManagerFileName).string();
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, "PRAGMA wal_checkpoint(TRUNCATE)", -1, &stmt, nullptr), SQLITE_OK);
    EXPECT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    const bool busy = sqlite3_column_int(stmt, 0) != 0;
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return busy;
}

}  // namespace

TEST_F(StartupRepairTest, interruptedConversationsContinueInANewProcess) {
    delegate->holdAnswers = true;
    EXPECT_TRUE(manager()->initialize(delegate, false).ok());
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
    EXPECT_TRUE(manager()->initialize(delegate, false).ok());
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
    EXPECT_TRUE(manager()->initialize(delegate, false).ok());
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
    EXPECT_TRUE(manager()->initialize(delegate, false).ok());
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
    // The start-up's reads of the messages shared one read transaction, ended with them.
    EXPECT_FALSE(startupRepairReaderHolds());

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

// What the host writes between the start and the main loop's first turn (an answer, a new
// conversation) reaches the engine only through the comparison with what the start saw:
// both are taken up on the first turns.
TEST_F(StartupRepairTest, whatIsWrittenBeforeTheFirstTurnAfterTheStartIsTakenUp) {
    EXPECT_TRUE(manager()->initialize(delegate, false).ok());
    registerSampleBots();
    const std::string answered = create("welcome");
    ASSERT_TRUE(playUntil([&] { return pendingQuestion(answered) != nullptr; }));
    ASSERT_EQ(pendingQuestion(answered)->nodeId(), "name");
    const auto countBefore = conversation(answered)->messages().count();

    endProcess();

    EXPECT_TRUE(manager()->initialize(delegate, false).ok());
    registerSampleBots();
    answer(answered, OVMessageContent::text("Zoe"));
    const std::string created = create("welcome");

    ASSERT_TRUE(playUntil([&] { return pendingQuestion(answered) != nullptr; }));
    EXPECT_EQ(pendingQuestion(answered)->nodeId(), "mood");
    EXPECT_EQ(conversation(answered)->messages().count(), countBefore + 2);
    ASSERT_TRUE(playUntil([&] { return pendingQuestion(created) != nullptr; }));
    EXPECT_EQ(pendingQuestion(created)->nodeId(), "name");
}
