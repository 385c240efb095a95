// The handling of a user's answer cut short: by a restart of the engine at any moment, by the
// end of the process, or by a store file whose writes fail while the engine saves the answer
// and moves on. Each bot message is written once, the saved answer is the one used, and the
// conversation goes on once the fault is gone.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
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
#include "platform/store/StoreError.hpp"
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
        for (const char* suffix : {"", "-wal", "-shm"}) {
            std::filesystem::remove(storeFile() + suffix);
        }
    }

    // Starts the engine and plays a new "welcome" conversation `id` until its first bot message
    // is stored; false when it does not get there.
    bool startWithItsFirstMessage(const std::string& id) {
        startProcess();
        return create("welcome", id) == id &&
               playUntil([&] { return conversation(id)->messages().count() == 1; });
    }

    // How many writes of the conversation failed since the last that went through.
    static std::size_t writeFailureCount(const std::string& id) {
        auto failures = OVWorkflowManager::shared()->writeFailures(id);
        return failures ? failures->count : 0;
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

// Runs `sql` on the store file with a plain connection, as another program would.
void runSql(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// The ids as an SQL list of texts.
std::string sqlList(const std::vector<std::string>& ids) {
    std::string list;
    for (const auto& id : ids) {
        list += (list.empty() ? "'" : ", '") + id + "'";
    }
    return list;
}

// The lines captured that say a store write failed, with `conversationId` quoted in them
// when one is given.
std::size_t failedWriteLines(const pf::test::LogCapture& logs, const std::string& conversationId = {}) {
    const std::string quoted = "\"" + conversationId + "\"";
    const auto messages = logs.messages();
    return static_cast<std::size_t>(
        std::count_if(messages.begin(), messages.end(), [&](const std::string& m) {
            return m.find("Store write failed") != std::string::npos &&
                   (conversationId.empty() || m.find(quoted) != std::string::npos);
        }));
}

}  // namespace

// Another program put a bot message row into the store file under the row number the
// engine's store gives its next message: the store gives the message the next free number, the
// conversation goes on to its question in the same run, and no write fails. At the next start
// the conversation is as it was left; the other program's row is in no conversation.
TEST_F(AnswerHandlingTest, aMessageRowNumberAnotherProgramTookLeavesItsConversationGoingOn) {
    const std::string id = "taken";
    ASSERT_TRUE(startWithItsFirstMessage(id));
    const std::string path = storeFile();
    pf::test::LogCapture logs;
    ov::setLogsEnabled(true);
    runSql(path,
           "INSERT INTO \"OVChatMessage\" (\"_seq\", \"id\") "
           "SELECT coalesce(max(\"_seq\"), 0) + 1, 'foreign' FROM \"OVChatMessage\"");

    ASSERT_TRUE(playUntil([&] { return pendingQuestion(id) != nullptr; }, 10));
    EXPECT_EQ(nodesOf(id), (std::vector<std::string>{"hello", "name"}));
    auto engine = OVWorkflowManager::shared();
    EXPECT_FALSE(engine->writeFailures(id));
    EXPECT_FALSE(engine->isSetAside(id));
    EXPECT_EQ(failedWriteLines(logs), 0u);

    endProcess();
    pf::test::LogCapture restartLogs;
    startProcess();
    ov::setLogsEnabled(true);
    ASSERT_TRUE(playUntil([&] { return pendingQuestion(id) != nullptr; }, 10));
    EXPECT_EQ(nodesOf(id), (std::vector<std::string>{"hello", "name"}));
    EXPECT_EQ(failedWriteLines(restartLogs), 0u);
}

// A bot message whose append keeps failing with an error that may pass (a rule of the file
// fails every new message row as a full disk would, not as a refusal), while the round that
// takes the conversation up writes what it needs first: the conversation is not set aside, and
// the pause before each round grows, from 1 s towards 30 s, so that a minute of virtual time
// sees a handful of attempts; once the append goes through, the conversation goes on in the
// same run and the pause is back at 1 s.
TEST_F(AnswerHandlingTest, theRetryPauseGrowsWhileABotMessagesAppendKeepsFailing) {
    const std::string id = "stuck";
    ASSERT_TRUE(startWithItsFirstMessage(id));
    const std::string path = storeFile();
    // json() of a text that is none fails the insert with SQLite's plain error.
    runSql(path,
           "CREATE TRIGGER fail_messages BEFORE INSERT ON \"OVChatMessage\" "
           "BEGIN SELECT json('not json'); END");

    auto engine = OVWorkflowManager::shared();
    const auto failures = [&] { return writeFailureCount(id); };
    auto& loop = pf::MainLoop::shared();
    ASSERT_TRUE(playUntil([&] { return failures() == 1; }, 10));
    const auto error = engine->writeFailures(id)->lastError.value_or(pf::Error{});
    EXPECT_EQ(error.domain, pf::kStoreErrorDomain);
    EXPECT_EQ(error.code, static_cast<std::int64_t>(pf::StoreErrorCode::CommitFailed))
        << error.localizedDescription;
    std::vector<double> times{loop.now()};
    const std::int64_t end = loop.nowNanos() + pf::MainLoop::delayNanos(60);
    while (loop.runNextUntil(end)) {
        EXPECT_FALSE(engine->isSetAside(id));
        if (failures() > times.size()) {
            times.push_back(loop.now());
        }
    }
    EXPECT_LE(times.size(), 7u) << "failed appends in 60 s";
    EXPECT_GE(times.size(), 4u) << "the append is tried again";
    for (std::size_t i = 2; i < times.size(); ++i) {
        EXPECT_GT(times[i] - times[i - 1], times[i - 1] - times[i - 2]) << "attempt " << i;
    }
    EXPECT_EQ(nodesOf(id), (std::vector<std::string>{"hello"}));
    EXPECT_EQ(engine->pendingRetryCount(), 1u);

    runSql(path, "DROP TRIGGER fail_messages");
    ASSERT_TRUE(playUntil([&] { return pendingQuestion(id) != nullptr; }, 40));
    EXPECT_EQ(nodesOf(id), (std::vector<std::string>{"hello", "name"}));
    EXPECT_FALSE(engine->writeFailures(id)) << "the pause is back at its first length";
    EXPECT_EQ(engine->pendingRetryCount(), 0u);
}

// A rule that another program put into the store file refuses the conversation's next bot
// message, and would however often it is written, while the engine's other writes go through.
// The conversation is set aside with one line and not tried again, whatever time passes; once
// the rule is gone, the next start takes it up and it goes on.
TEST_F(AnswerHandlingTest, aBotMessageTheFileRefusesSetsItsConversationAsideUntilTheNextStart) {
    const std::string id = "stuck";
    ASSERT_TRUE(startWithItsFirstMessage(id));
    const std::string path = storeFile();
    pf::test::LogCapture logs;
    runSql(path,
           "CREATE TRIGGER refuse_messages BEFORE INSERT ON \"OVChatConversation_messages\" WHEN "
           "NEW.\"owner\" = 'stuck' BEGIN SELECT RAISE(ABORT, 'refused by a rule of the file'); END");

    auto engine = OVWorkflowManager::shared();
    const auto failures = [&] { return writeFailureCount(id); };
    ASSERT_TRUE(playUntil([&] { return failures() == 1; }, 10));
    EXPECT_TRUE(engine->isSetAside(id));
    EXPECT_EQ(engine->pendingRetryCount(), 0u);
    const auto error = engine->writeFailures(id)->lastError.value_or(pf::Error{});
    EXPECT_EQ(error.domain, pf::kStoreErrorDomain);
    EXPECT_EQ(error.code, static_cast<std::int64_t>(pf::StoreErrorCode::Refused));
    clock.advance(120);
    EXPECT_EQ(failures(), 1u) << "the append is not tried again";
    ASSERT_EQ(failedWriteLines(logs), 1u);
    const std::string line = logs.messages().back();
    for (const char* part :
         {"bot message", "\"stuck\"", "refused by a rule of the file", "set aside", "start() after stop()"}) {
        EXPECT_NE(line.find(part), std::string::npos) << part << " in: " << line;
    }
    EXPECT_EQ(nodesOf(id), (std::vector<std::string>{"hello"}));

    runSql(path, "DROP TRIGGER refuse_messages");
    manager()->stop();
    ASSERT_TRUE(manager()->start().ok());
    ASSERT_TRUE(playUntil([&] { return pendingQuestion(id) != nullptr; }, 40));
    EXPECT_EQ(nodesOf(id), (std::vector<std::string>{"hello", "name"}));
    EXPECT_FALSE(engine->writeFailures(id));
    EXPECT_FALSE(engine->isSetAside(id));
}

// Another program deleted the row of the last message of some conversations and left its list
// row: the mood question of every fourth of 24 conversations that answered the name question.
// At the next start each of them handles the answer again, storing its context first, and
// asks the mood question anew: the list row left behind does not stand in the way of the
// append, no write fails, the main loop settles, and the file holds what was written.
TEST_F(AnswerHandlingTest, conversationsWhoseLastMessageRowIsGoneGoOnAtTheNextStart) {
    startProcess();
    std::vector<std::string> ids;
    std::vector<std::string> damaged;
    for (int i = 0; i < 24; ++i) {
        ids.push_back(answerName("gone-" + std::to_string(i)));
        if (i % 4 == 0) {
            damaged.push_back(ids.back());
        }
    }
    for (const auto& id : ids) {
        expectWentOnToTheMoodQuestion(id);
    }
    endProcess();
    const std::string path = storeFile();
    runSql(path,
           "DELETE FROM \"OVChatMessage\" WHERE \"id\" IN (SELECT \"target\" FROM "
           "\"OVChatConversation_messages\" AS m WHERE \"owner\" IN (" +
               sqlList(damaged) +
               ") AND \"position\" = (SELECT max(\"position\") FROM \"OVChatConversation_messages\" "
               "WHERE \"owner\" = m.\"owner\"))");

    startProcess();
    pf::test::LogCapture logs;
    ov::setLogsEnabled(true);
    ASSERT_NO_THROW(clock.runAll(20'000)) << "the main loop settles";
    EXPECT_EQ(failedWriteLines(logs), 0u);
    for (const auto& id : ids) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(OVWorkflowManager::shared()->writeFailures(id));
        expectWentOnToTheMoodQuestion(id);
    }
    endProcess();
    startProcess();
    for (const auto& id : damaged) {
        expectWentOnToTheMoodQuestion(id);
    }
}

// A rule that another program put into the store file refuses the messages of every fourth of
// 24 conversations, once they have answered the name question: their next bot message cannot
// be stored however often it is written. Each of them is set aside with one line that names
// it; nothing takes them up again, though the others go on and change the store meanwhile, and
// the main loop settles. Once the rule is gone, the next start takes them up.
TEST_F(AnswerHandlingTest, conversationsWhoseMessagesTheFileRefusesAreSetAsideWithOneLineEach) {
    startProcess();
    std::vector<std::string> ids;
    std::vector<std::string> refused;
    for (int i = 0; i < 24; ++i) {
        ids.push_back(create("welcome", "rule-" + std::to_string(i)));
        if (i % 4 == 0) {
            refused.push_back(ids.back());
        }
    }
    ASSERT_TRUE(playUntil([&] {
        return std::all_of(ids.begin(), ids.end(),
                           [&](const auto& id) { return pendingQuestion(id) != nullptr; });
    }));
    pf::test::LogCapture logs;
    ov::setLogsEnabled(true);
    for (const auto& id : ids) {
        answer(id, OVMessageContent::text("Ada"));
    }
    const std::string path = storeFile();
    runSql(path,
           "CREATE TRIGGER refuse_messages BEFORE INSERT ON \"OVChatConversation_messages\" WHEN "
           "NEW.\"owner\" IN (" +
               sqlList(refused) + ") BEGIN SELECT RAISE(ABORT, 'refused by a rule of the file'); END");

    ASSERT_NO_THROW(clock.runAll(20'000)) << "the main loop settles";
    auto engine = OVWorkflowManager::shared();
    EXPECT_EQ(failedWriteLines(logs), refused.size());
    for (const auto& id : ids) {
        SCOPED_TRACE(id);
        if (std::find(refused.begin(), refused.end(), id) != refused.end()) {
            EXPECT_TRUE(engine->isSetAside(id));
            EXPECT_EQ(failedWriteLines(logs, id), 1u);
            EXPECT_EQ(nodesOf(id), (std::vector<std::string>{"hello", "name"}));
        } else {
            EXPECT_FALSE(engine->writeFailures(id));
            expectWentOnToTheMoodQuestion(id);
        }
    }
    EXPECT_EQ(engine->pendingRetryCount(), 0u);

    runSql(path, "DROP TRIGGER refuse_messages");
    manager()->stop();
    ASSERT_TRUE(manager()->start().ok());
    for (const auto& id : refused) {
        expectWentOnToTheMoodQuestion(id);
        EXPECT_FALSE(engine->isSetAside(id)) << id;
    }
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
