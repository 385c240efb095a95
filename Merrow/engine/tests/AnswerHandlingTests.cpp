// The handling of a user's answer cut short: by a restart of the engine at any moment, by the
// end of the process, or by a store file whose writes fail while the engine saves the answer
// and moves on. Each bot message is written once, the saved answer is the one used, and the
// conversation goes on once the fault is gone.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Merrow/botmodel/OVLog.hpp"
#include "Merrow/engine/OVWorkflowManager.hpp"
#include "Merrow/engine/tests/ProcessFixture.hpp"
#include "platform/runtime/Json.hpp"
#include "platform/testkit/CaptureSinks.hpp"
#include "platform/testkit/store/FaultInjectingVfs.hpp"

using namespace engine_test;

namespace {

using Fault = pf::test::FaultInjectingVfs::Fault;

// The file system is in place before the engine opens its store, and goes after it.
struct FaultsFirst {
    pf::test::FaultInjectingVfs faults;
};

class AnswerHandlingTest : public FaultsFirst, public ProcessTest {
protected:
    void startProcess() {
        EXPECT_TRUE(manager()->initialize(delegate, false).ok());
        registerSampleBots();
    }

    // Ends the process and removes its store file, so that each case starts on an empty store.
    void endProcessOnNewStore() {
        endProcess();
        const auto file = sandbox->documents() / ov::kWorkflowManagerFileName;
        for (const char* suffix : {"", "-wal", "-shm"}) {
            std::filesystem::remove(file.string() + suffix);
        }
    }

    // The ways the engine goes on after an interruption: in the same run, after a restart in
    // the same process, after the end of the process.
    std::vector<std::pair<std::string, std::function<void()>>> continuations() {
        return {
            {"same-run", [] {}},
            {"stop-start",
             [&] {
                 manager()->stop();
                 EXPECT_TRUE(manager()->start().ok());
             }},
            {"process",
             [&] {
                 endProcess();
                 startProcess();
             }},
        };
    }

    // A new "welcome" conversation played up to its name question, answered "Ada".
    std::string answerName(const std::string& id) {
        create("welcome", id);
        EXPECT_TRUE(playUntil([&] { return pendingQuestion(id) != nullptr; })) << id;
        EXPECT_EQ(pendingQuestion(id) ? pendingQuestion(id)->nodeId() : std::nullopt, "name") << id;
        answer(id, OVMessageContent::text("Ada"));
        return id;
    }

    // The texts of the conversation's bot messages asked at `nodeId`.
    std::vector<std::string> textsAt(const std::string& id, const std::string& nodeId) {
        std::vector<std::string> texts;
        if (auto stored = conversation(id)) {
            for (const auto& message : stored->allMessages()) {
                if (message->nodeId() == nodeId) {
                    auto parsed = pf::parseJson(message->content());
                    const pf::Value* value = parsed.ok() ? parsed->find("value") : nullptr;
                    texts.push_back(value && value->isString() ? *value->asString() : std::string());
                }
            }
        }
        return texts;
    }

    // The conversation went on from the name answer "Ada" to the mood question, each bot
    // message once.
    void expectWentOnToTheMoodQuestion(const std::string& id) {
        ASSERT_TRUE(playUntil([&] { return pendingQuestion(id) != nullptr; }, 60)) << id;
        clock.advance(30);
        EXPECT_EQ(nodesOf(id), (std::vector<std::string>{"hello", "name", "mood"})) << id;
        EXPECT_EQ(textsAt(id, "mood"),
                  (std::vector<std::string>{"Nice to meet you, Ada. How do you feel today?"}))
            << id;
        ASSERT_NE(pendingQuestion(id), nullptr) << id;
        EXPECT_EQ(pendingQuestion(id)->nodeId(), "mood") << id;
        const auto context = conversation(id)->botContextValue();
        ASSERT_EQ(context.count("name"), 1u) << id;
        EXPECT_EQ(context.at("name").find("value")->asString(), "Ada") << id;
    }
};

}  // namespace

// The engine restarted (in the same process, or in a new one) at every tenth of a second of
// the answer's handling: saving it, the pause before the next message, its typing.
TEST_F(AnswerHandlingTest, aRestartAnyTimeAfterAnAnswerWritesEachBotMessageOnce) {
    auto restarts = continuations();
    restarts.erase(restarts.begin());
    restarts.emplace_back("initialize", [&] { EXPECT_TRUE(manager()->initialize(delegate, false).ok()); });
    for (const auto& [name, restart] : restarts) {
        for (int tenth = 0; tenth <= 25; ++tenth) {
            const std::string id = name + "-" + std::to_string(tenth);
            SCOPED_TRACE(id);
            startProcess();
            answerName(id);
            clock.advance(tenth / 10.0);
            restart();
            expectWentOnToTheMoodQuestion(id);
            endProcessOnNewStore();
        }
    }
}

// Every write the engine makes for an answer (the answer's running mark, the saved context and
// the treated marks, the next message and the end of its typing) fails in turn, once (a
// device error) or until the disk has room again. The failure is reported, what was
// committed stays, and once the fault is gone the conversation goes on from the saved answer
// with each bot message once: in the same run without anything else happening, after a
// restart of the engine, and in a new process.
TEST_F(AnswerHandlingTest, aConversationGoesOnFromTheSavedAnswerOnceAFailedWriteCanBeMade) {
    for (const auto& [name, continuation] : continuations()) {
        for (const Fault fault : {Fault::ioError, Fault::diskFull}) {
            for (std::int64_t nth = 1;; ++nth) {
                const std::string id =
                    name + (fault == Fault::ioError ? "-io-" : "-full-") + std::to_string(nth);
                SCOPED_TRACE(id);
                startProcess();
                answerName(id);
                const auto answered = conversation(id)->messages().count();
                pf::test::LogCapture logs;
                ov::setLogsEnabled(true);
                faults.failWrite(nth, fault);
                clock.advance(5);
                if (faults.armed()) {
                    // The engine made fewer writes: every one of them has failed once.
                    faults.heal();
                    EXPECT_GT(nth, 3);
                    endProcessOnNewStore();
                    break;
                }
                faults.heal();
                ov::setLogsEnabled(false);
                EXPECT_TRUE(logs.contains("Store write failed")) << "the failed write is reported";
                EXPECT_GE(conversation(id)->messages().count(), answered) << "nothing committed is lost";
                continuation();
                expectWentOnToTheMoodQuestion(id);
                endProcessOnNewStore();
            }
        }
    }
}

// While the disk is full every round of taking the conversation up again fails, and the
// pauses between rounds grow; once the disk has room, the next change of the store (here a
// new conversation) takes it up at once, without waiting for the next round.
TEST_F(AnswerHandlingTest, aStoreChangeTakesUpAConversationWhoseWriteFailedAtOnce) {
    startProcess();
    answerName("full");
    faults.failWrite(1, Fault::diskFull);
    clock.advance(20);
    const auto failures = faults.failures();
    EXPECT_GT(failures, 3) << "the conversation is taken up again in rounds";
    clock.advance(5);
    EXPECT_LT(faults.failures() - failures, 3) << "the rounds grow further apart";
    faults.heal();
    create("welcome", "other");
    clock.advance(3);
    ASSERT_NE(pendingQuestion("full"), nullptr);
    expectWentOnToTheMoodQuestion("full");
}

// An answer leaves every message before the next question treated: the question, every
// answer written since it and the messages of the earlier steps; only the new question waits.
// Two answers written before the engine's turn (the first without its running mark) have the
// question asked again; a third answer then moves on to the next question.
TEST_F(AnswerHandlingTest, anAnswerLeavesEveryMessageBeforeTheNextQuestionTreated) {
    startProcess();
    const std::string id = "two-answers";
    create("welcome", id);
    ASSERT_TRUE(playUntil([&] { return pendingQuestion(id) != nullptr; }));
    answer(id, OVMessageContent::text("Ada"));
    answer(id, OVMessageContent::text("Ada, again"));
    const auto expectAllTreatedButTheQuestion = [&](const std::vector<std::string>& nodes) {
        ASSERT_TRUE(playUntil([&] { return pendingQuestion(id) != nullptr; }));
        EXPECT_EQ(nodesOf(id), nodes);
        const auto messages = conversation(id)->allMessages();
        for (std::size_t i = 0; i + 1 < messages.size(); ++i) {
            EXPECT_TRUE(messages[i]->isTreatedByServer()) << "message " << i << " of " << messages.size();
        }
        EXPECT_FALSE(messages.back()->isTreatedByServer()) << "the new question waits";
    };
    expectAllTreatedButTheQuestion({"hello", "name", "name"});
    answer(id, OVMessageContent::text("Ada"));
    expectAllTreatedButTheQuestion({"hello", "name", "name", "mood"});
}

namespace {

// Inserts, with a plain connection as another program would, a bot message row that takes the
// row number the engine's store gives its next message: every append of a message then fails
// (a unique row number), while the engine's other writes go through.
void takeTheNextMessageRow(const std::string& path) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db,
                           "INSERT INTO \"OVChatMessage\" (\"_seq\", \"id\") "
                           "SELECT coalesce(max(\"_seq\"), 0) + 1, 'foreign' FROM \"OVChatMessage\"",
                           nullptr, nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(db);
    sqlite3_close(db);
}

void giveTheRowBack(const std::string& path) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(
        sqlite3_exec(db, "DELETE FROM \"OVChatMessage\" WHERE \"id\" = 'foreign'", nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(db);
}

}  // namespace

// A bot message whose append keeps failing (its pause comes after the round that took the
// conversation up, and the round's own writes go through): the pause before each round still
// grows, from 1 s towards 30 s, so that a minute of virtual time sees a handful of attempts;
// once the append goes through, the conversation goes on and the pause is back at 1 s.
TEST_F(AnswerHandlingTest, theRetryPauseGrowsWhileABotMessagesAppendKeepsFailing) {
    startProcess();
    const std::string id = create("welcome", "stuck");
    ASSERT_TRUE(playUntil([&] { return conversation(id)->messages().count() == 1; }));
    const std::string path = (sandbox->documents() / ov::kWorkflowManagerFileName).string();
    takeTheNextMessageRow(path);

    auto engine = OVWorkflowManager::shared();
    auto failures = [&] {
        auto f = engine->writeFailures(id);
        return f ? f->count : 0;
    };
    auto& loop = pf::MainLoop::shared();
    ASSERT_TRUE(playUntil([&] { return failures() == 1; }, 10));
    std::vector<double> times{loop.now()};
    const std::int64_t end = loop.nowNanos() + pf::MainLoop::delayNanos(60);
    while (loop.runNextUntil(end)) {
        if (failures() > times.size()) {
            times.push_back(loop.now());
        }
    }
    EXPECT_LE(times.size(), 7u) << "failed appends in 60 s";
    EXPECT_GE(times.size(), 4u) << "the append is tried again";
    for (std::size_t i = 2; i < times.size(); ++i) {
        EXPECT_GT(times[i] - times[i - 1], times[i - 1] - times[i - 2]) << "attempt " << i;
    }
    ASSERT_TRUE(engine->writeFailures(id));
    EXPECT_EQ(engine->writeFailures(id)->lastError.value_or(pf::Error{}).domain, pf::kStoreErrorDomain);

    giveTheRowBack(path);
    ASSERT_TRUE(playUntil([&] { return pendingQuestion(id) != nullptr; }, 40));
    EXPECT_EQ(nodesOf(id), (std::vector<std::string>{"hello", "name"}));
    EXPECT_FALSE(engine->writeFailures(id)) << "the pause is back at its first length";
}

// A store file that another user has open is reported when the entry point starts, and
// nothing runs; once it is free, the next start runs as ever.
TEST_F(AnswerHandlingTest, aStoreInUseIsReportedAtStartAndNothingRuns) {
    const auto config = *pf::StoreProvider::shared()->configuration();
    std::promise<void> opened;
    std::promise<void> release;
    std::thread holder([&] {
        auto store = pf::Store::open(config);
        EXPECT_TRUE(store.ok());
        opened.set_value();
        release.get_future().wait();
    });
    opened.get_future().wait();
    pf::test::TraceCapture traces;
    auto started = manager()->initialize(delegate, false);
    ASSERT_FALSE(started.ok());
    EXPECT_NE(started.error().localizedDescription.find("in use"), std::string::npos)
        << started.error().localizedDescription;
    registerSampleBots();
    std::optional<pf::Error> creation;
    manager()->createNewChatConversation(
        "welcome", std::nullopt, {},
        [&](std::optional<std::string>, std::optional<pf::Error> error) { creation = error; });
    ASSERT_TRUE(creation) << "a conversation is refused while the store is closed";
    EXPECT_EQ(creation->localizedDescription, started.error().localizedDescription);
    const std::string said = testing::PrintToString(traces.lines());
    EXPECT_NE(said.find("The conversations cannot run: the store cannot be opened"), std::string::npos)
        << said;
    EXPECT_NE(said.find("in use"), std::string::npos) << said;
    EXPECT_FALSE(OVWorkflowManager::shared()->isObserving());
    release.set_value();
    holder.join();

    startProcess();
    EXPECT_TRUE(OVWorkflowManager::shared()->isObserving());
    const std::string id = create("welcome", "free");
    EXPECT_TRUE(playUntil([&] { return pendingQuestion(id) != nullptr; }));
}
