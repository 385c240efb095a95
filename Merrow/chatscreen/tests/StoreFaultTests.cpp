// The running engine and the conversation screen over a store file whose disk fills up or
// whose device fails a write: nothing committed is lost, the failure is reported, both go on,
// and the conversation moves on once the fault is gone.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "Merrow/botmodel/OVLog.hpp"
#include "Merrow/chatscreen/tests/ChatScreenFixture.hpp"
#include "platform/testkit/CaptureSinks.hpp"
#include "platform/testkit/store/FaultInjectingVfs.hpp"

using namespace chatscreen_test;

namespace {

using Fault = pf::test::FaultInjectingVfs::Fault;

constexpr const char* kStoreFile = "chat.sqlite";

// The file system is in place before the engine opens its store, and goes after it.
struct FaultsFirst {
    pf::test::FaultInjectingVfs faults;
};

class ChatStoreFaultTest : public FaultsFirst, public EngineChatScreenTest {
protected:
    ChatStoreFaultTest() : EngineChatScreenTest(kStoreFile) { ov::setLogsEnabled(true); }

    // The messages of the conversation that another connection finds in the store file.
    static std::int64_t messagesInTheFile(const std::string& conversationId) {
        const auto path = (pf::Sandbox::current()->documents() / kStoreFile).string();
        sqlite3* db = nullptr;
        std::int64_t count = -1;
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* stmt = nullptr;
            const char* sql = "SELECT count(*) FROM \"OVChatConversation_messages\" WHERE \"owner\" = ?1";
            if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK) {
                sqlite3_bind_text(stmt, 1, conversationId.c_str(), -1, SQLITE_TRANSIENT);
                if (sqlite3_step(stmt) == SQLITE_ROW) {
                    count = sqlite3_column_int64(stmt, 0);
                }
            }
            sqlite3_finalize(stmt);
        }
        sqlite3_close_v2(db);
        return count;
    }

    std::shared_ptr<FakeKeyboard> keyboardOf(const std::shared_ptr<OVChatMessageViewController>& screen) {
        return std::dynamic_pointer_cast<FakeKeyboard>(screen->currentKeyboardInput);
    }

    pf::test::TraceCapture output;
};

// The user's answer cannot be saved: the question is offered again, and answering once the
// disk has room moves the conversation on.
TEST_F(ChatStoreFaultTest, anAnswerThatCannotBeSavedIsAskedAgainAndSavedOnceTheDiskHasRoom) {
    for (const Fault fault : {Fault::diskFull, Fault::ioError}) {
        const std::string id = fault == Fault::diskFull ? "full" : "ioerror";
        SCOPED_TRACE(id);
        auto screen = openWelcome(id);
        ASSERT_NE(screen, nullptr);
        ASSERT_TRUE(playUntil([&] { return keyboardOf(screen) != nullptr; }));
        auto conversation = screen->conversation;
        const auto asked = conversation->messages().count();
        ASSERT_EQ(messagesInTheFile(id), static_cast<std::int64_t>(asked));
        const auto answers = std::count(host->calls.begin(), host->calls.end(), "userDidAnswer");

        faults.failWrite(1, fault);
        keyboardOf(screen)->answer(OVMessageContent::text("Ada"));
        EXPECT_GT(faults.failures(), 0);
        EXPECT_EQ(conversation->messages().count(), asked) << "nothing of the answer is kept";
        EXPECT_EQ(std::count(host->calls.begin(), host->calls.end(), "userDidAnswer"), answers)
            << "the host is not told of an answer that was not saved";
        const auto lines = output.lines();
        EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                               [](const std::string& line) {
                                   return line.rfind("The answer could not be saved: ", 0) == 0;
                               }),
                  lines.end());
        settle(2);
        ASSERT_NE(keyboardOf(screen), nullptr) << "the question is shown again";
        EXPECT_EQ(conversation->messages().count(), asked);

        faults.heal();
        EXPECT_EQ(messagesInTheFile(id), static_cast<std::int64_t>(asked)) << "the committed messages stay";
        keyboardOf(screen)->answer(OVMessageContent::text("Ada"));
        EXPECT_EQ(conversation->messages().count(), asked + 1);
        ASSERT_TRUE(playUntil([&] { return screen->currentPulleyDetailController != nullptr; }))
            << "the engine goes on to the next question";
        EXPECT_EQ(conversation->botContextValue().count("name"), 1u);
        EXPECT_EQ(messagesInTheFile(id), static_cast<std::int64_t>(conversation->messages().count()));
        navigation.reset();
        window->setRootViewController(nullptr);
        settle();
    }
}

// The engine's own writes fail while it answers: each failure is logged, what the file holds
// is what the engine sees, and the engine and the screen keep running: once the fault is gone
// a new conversation is played up to its second question. Early to late writes of the engine
// for the answer fail, once (a device error) and from there on (a full disk).
TEST_F(ChatStoreFaultTest, theEnginesFailedWritesAreReportedAndItKeepsRunning) {
    // Opens a new conversation and answers its name question.
    auto answerName = [&](const std::string& id) {
        auto screen = openWelcome(id);
        EXPECT_NE(screen, nullptr);
        EXPECT_TRUE(playUntil([&] { return screen && keyboardOf(screen) != nullptr; }));
        keyboardOf(screen)->answer(OVMessageContent::text("Ada"));
        return screen;
    };
    auto reachesTheSecondQuestion = [&](const std::string& id) {
        auto screen = answerName(id);
        return playUntil([&] { return screen->currentPulleyDetailController != nullptr; });
    };

    for (const Fault fault : {Fault::ioError, Fault::diskFull}) {
        // The engine writes the file some fifty times while it answers: an early, a middle
        // and a late write (each conversation costs the fixture half a second).
        for (const std::int64_t nth : {1, 5, 25}) {
            const std::string id = (fault == Fault::ioError ? "io-" : "full-") + std::to_string(nth);
            SCOPED_TRACE(id);
            auto screen = answerName(id);
            const auto answered = messagesInTheFile(id);
            // The engine's start sets the logger's sinks, so the capture comes after it.
            pf::test::LogCapture logs;
            faults.failWrite(nth, fault);
            settle(5);
            ASSERT_FALSE(faults.armed()) << "the engine made fewer writes";
            faults.heal();
            EXPECT_TRUE(logs.contains("Store write failed")) << "the failed write is reported";
            EXPECT_GE(messagesInTheFile(id), answered) << "nothing committed is lost";
            EXPECT_EQ(messagesInTheFile(id),
                      static_cast<std::int64_t>(screen->conversation->messages().count()))
                << "the engine sees what the file holds";
        }
        EXPECT_TRUE(reachesTheSecondQuestion(fault == Fault::ioError ? "io-after" : "full-after"))
            << "the engine keeps running";
    }
}

}  // namespace
