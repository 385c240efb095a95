// The engine's check of every commit of its store, on what it is given whole: a long
// conversation exported and imported again, a commit that it or the file refuses, a start
// asked for inside the host's own write, and what a start makes of a message whose host task
// failed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Merrow/engine/tests/LoggedWarnings.hpp"
#include "Merrow/engine/tests/ProcessFixture.hpp"
#include "platform/runtime/FileManager.hpp"
#include "platform/runtime/Json.hpp"
#include "platform/testkit/CaptureSinks.hpp"

using namespace engine_test;

namespace {

// A bot that writes `text` nine times and then asks for a text, round and round: a question
// every tenth bot message.
std::string askingEveryTenthBot(const std::string& uuid, const std::string& text) {
    std::string nodes;
    for (int i = 1; i <= 9; ++i) {
        nodes += R"({"id": "t)" + std::to_string(i) + R"(", "sequence": )" + std::to_string(i) +
                 R"(, "messageId": "m1", "defaultNextNodeId": ")" +
                 (i < 9 ? "t" + std::to_string(i + 1) : "q") +
                 R"("},
  )";
    }
    return R"({"id": ")" + uuid + R"(-1", "uuid": ")" + uuid +
           R"(", "name": "Ask", "build": 1, "majorVersion": 1, "apiVersion": 3,
 "defaultLanguageCode": "en",
 "nodes": [
  )" + nodes +
           R"({"id": "q", "sequence": 10, "messageId": "m2", "inputId": "i1", "defaultNextNodeId": "t1"}
 ],
 "messages": [{"id": "m1", "textId": "ab1", "type": "text"}, {"id": "m2", "textId": "ab2", "type": "text"}],
 "abTestingStrings": [{"id": "ab1", "localizedStringIds": ["ls1"]}, {"id": "ab2", "localizedStringIds": ["ls2"]}],
 "rules": [],
 "inputs": [{"id": "i1", "type": "text", "contextKey": "k"}],
 "localizedStrings": [{"id": "ls1", "stringTranslationIds": ["t1"]}, {"id": "ls2", "stringTranslationIds": ["t2"]}],
 "stringTranslations": [{"id": "t1", "languageCode": "en", "text": ")" +
           text + R"("},
                        {"id": "t2", "languageCode": "en", "text": "And then?"}]
})";
}

// The engine over an in-memory store, with the host's bots in a bundle of the test's own.
class WriteCheckTest : public ProcessTest {
protected:
    WriteCheckTest() {
        pf::StoreProvider::shared()->setConfiguration(pf::StoreConfiguration::inMemory(
            "write-check-tests", ov::workflowManagerVersion, ov::workflowManagerSchema()));
        bundleDirectory = sandbox->home() / "HostApp";
        std::filesystem::create_directories(bundleDirectory);
        useMainBundle();
        EXPECT_TRUE(manager()->initialize(delegate, false).ok());
        manager()->timingConfiguration().setAllInstantaneous();
    }

    void addBot(const std::string& uuid, const std::string& document) {
        EXPECT_TRUE(pf::FileManager::writeAtomic(bundleDirectory / (uuid + ".json"), document).ok());
        EXPECT_TRUE(manager()->registerBot(uuid, OVBotFetchingStrategy::offline(uuid + ".json")).ok());
    }

    // The content of a bot message showing `letters` letters, as the engine writes it.
    static std::string textOf(std::size_t letters) {
        return R"({"type":"text","value":")" + std::string(letters, 'w') + R"("})";
    }

    // A bot message (of the node "n", asking nothing) showing `letters` letters.
    static std::shared_ptr<OVChatMessage> botMessage(const std::string& id, std::size_t letters) {
        auto message = std::make_shared<OVChatMessage>();
        message->setId(id);
        message->setNodeId(std::string("n"));
        message->setStatus("sent");
        message->setContent(textOf(letters));
        return message;
    }

    // The user's answer, as the conversation screen writes it.
    static std::shared_ptr<OVChatMessage> userAnswer() {
        auto message = std::make_shared<OVChatMessage>();
        message->setIsFromServer(false);
        message->setContent(OVMessageContent::text("Yes."));
        return message;
    }

    // Stores a conversation whose bot no longer runs (the engine leaves it alone) with
    // `messages`, and returns it.
    std::shared_ptr<OVChatConversation> storeConversation(
        const std::string& id, const std::vector<std::shared_ptr<OVChatMessage>>& messages) {
        auto conversation = std::make_shared<OVChatConversation>("nobot", id);
        conversation->setBotRunning(false);
        conversation->setStartNewBot(false);
        for (const auto& message : messages) {
            conversation->messages().append(message);
        }
        const auto written = store()->write([&] { store()->add(conversation, true); });
        EXPECT_TRUE(written.ok()) << written.error().localizedDescription;
        return conversation;
    }
};

}  // namespace

// A conversation whose bot asks a question every tenth message holds, in all, more bot messages
// that ask nothing than the bounds allow in a row: its export, imported into an emptied store,
// is taken whole and exports again byte for byte, and the engine leaves it waiting at its
// question.
TEST_F(WriteCheckTest, aLongHistoryWithQuestionsBetweenItsRunsIsImportedWholeAndExportsTheSame) {
    struct Case {
        const char* name;
        std::size_t textBytes;
        std::size_t messages;  // played before the export, up to the next question
    };
    const std::vector<Case> cases{
        // 9 texts in every 11 messages: over 10,000 that ask nothing.
        {"short texts", 12, 12'300},
        // Over 16 MiB of texts that ask nothing.
        {"texts of 2 KB", 2048, 10'100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string uuid = "ask" + std::to_string(c.textBytes);
        addBot(uuid, askingEveryTenthBot(uuid, std::string(c.textBytes, 'w')));
        const std::string id = create(uuid, "long");
        ASSERT_TRUE(playUntil(
            [&] {
                auto question = pendingQuestion(id);
                if (question && conversation(id)->messages().count() >= c.messages) {
                    return true;
                }
                if (question) {
                    answer(id, OVMessageContent::text("Go on."));
                }
                return false;
            },
            1e7));
        const std::size_t count = conversation(id)->messages().count();
        std::size_t askingNothing = 0;
        std::size_t bytes = 0;
        for (const auto& message : conversation(id)->allMessages()) {
            if (message->nodeId() && !message->doesContainAChatInput()) {
                ++askingNothing;
                bytes += OVWorkflowManager::storedBytesOf(*message);
            }
        }
        EXPECT_GT(askingNothing, c.textBytes < 100 ? OVWorkflowManager::kMostMessagesWithoutQuestion : 0u);
        EXPECT_GT(bytes, c.textBytes < 100 ? 0u : OVWorkflowManager::kMostBytesWithoutQuestion);

        const auto exported = manager()->exportChatConversation(id);
        ASSERT_TRUE(exported);
        manager()->clearData();
        ASSERT_EQ(conversation(id), nullptr);
        pf::test::LogCapture logs;
        const auto imported = manager()->importChatConversation(exported);
        ASSERT_TRUE(imported.ok()) << imported.error().localizedDescription;
        EXPECT_EQ(imported.value(), id);
        const auto again = manager()->exportChatConversation(id);
        ASSERT_TRUE(again);
        EXPECT_TRUE(*again == *exported);
        EXPECT_EQ(conversation(id)->messages().count(), count);

        // The engine takes it up as it was: a question waiting for its answer.
        clock.advance(60);
        ASSERT_NE(pendingQuestion(id), nullptr);
        EXPECT_TRUE(*manager()->exportChatConversation(id) == *exported);
        EXPECT_EQ(warningsLogged(logs), std::vector<std::string>{});
        manager()->clearData();
    }
}

// A commit that the check refuses leaves every conversation's counts as they were, also those
// of a conversation the commit changed before the one that passed its bound: a message of a
// run grown, then an answer that ends the run. What the conversation stores then fills the
// bound to the byte, and one byte more is refused.
TEST_F(WriteCheckTest, aRefusedCommitLeavesTheCountsAsTheyWere) {
    const std::size_t sixMiB = std::size_t{6} << 20;
    auto a1 = botMessage("a1", sixMiB);
    auto a2 = botMessage("a2", sixMiB);
    auto a = storeConversation("a", {a1, a2});
    auto b = storeConversation("b", {botMessage("b1", sixMiB)});
    const std::size_t room = OVWorkflowManager::kMostBytesWithoutQuestion -
                             OVWorkflowManager::storedBytesOf(*a1) - OVWorkflowManager::storedBytesOf(*a2);

    auto refused = store()->write([&] {
        a1->setContent(textOf(sixMiB + (1u << 20)));
        a->messages().append(userAnswer());
        b->messages().append(botMessage("b2", sixMiB + sixMiB));
    });
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().domain, OVWorkflowManager::kWithoutQuestionErrorDomain);
    EXPECT_TRUE(refused.error().localizedDescription.starts_with("The conversation \"b\" is stopped: "))
        << refused.error().localizedDescription;
    EXPECT_EQ(a->messages().count(), 2u);
    EXPECT_EQ(OVWorkflowManager::storedBytesOf(*a1) + OVWorkflowManager::storedBytesOf(*a2) + room,
              OVWorkflowManager::kMostBytesWithoutQuestion);

    // a2's text grows by `extra` letters, and what it stores by as many bytes.
    auto growTo = [&](std::size_t extra) {
        return store()->write([&] { a2->setContent(textOf(sixMiB + extra)); });
    };
    ASSERT_TRUE(growTo(room).ok());
    EXPECT_EQ(OVWorkflowManager::storedBytesOf(*a1) + OVWorkflowManager::storedBytesOf(*a2),
              OVWorkflowManager::kMostBytesWithoutQuestion);
    const auto over = growTo(room + 1);
    ASSERT_FALSE(over.ok());
    EXPECT_EQ(over.error().domain, OVWorkflowManager::kWithoutQuestionErrorDomain);
    EXPECT_TRUE(over.error().localizedDescription.starts_with("The conversation \"a\" is stopped: "))
        << over.error().localizedDescription;
}

// A document whose bot messages pass a bound in a row without a question (stored with an answer
// between them, which the document then lost) is refused whole, and its refusal says so as an
// import's: it names the bound and the counts, and neither says that a conversation was stopped
// nor that its messages are kept, nor points to a restart: nothing of the document is stored.
TEST_F(WriteCheckTest, anImportPastABoundIsRefusedInAnImportsTerms) {
    const std::size_t sixMiB = std::size_t{6} << 20;
    const std::size_t most = OVWorkflowManager::kMostMessagesWithoutQuestion;
    // The bytes the first `count` messages store.
    auto bytesOf = [](const std::vector<std::shared_ptr<OVChatMessage>>& messages, std::size_t count) {
        std::size_t bytes = 0;
        for (std::size_t i = 0; i < count; ++i) {
            bytes += OVWorkflowManager::storedBytesOf(*messages[i]);
        }
        return bytes;
    };
    struct Case {
        std::string name;
        std::vector<std::shared_ptr<OVChatMessage>> before, after;  // the answer between them
        // What the refusal says of the counts, given the document's bot messages.
        std::function<std::string(const std::vector<std::shared_ptr<OVChatMessage>>&)> counts;
    };
    std::vector<std::shared_ptr<OVChatMessage>> many;
    for (std::size_t i = 0; i < most + 1; ++i) {
        many.push_back(botMessage("m" + std::to_string(i), 1));
    }
    const std::vector<Case> cases = {
        {"10,001 messages",
         {many.begin(), many.begin() + 5000},
         {many.begin() + 5000, many.end()},
         [&](const auto& run) {
             return "holds 10000 messages in a row without asking anything, " +
                    std::to_string(bytesOf(run, most)) +
                    " bytes in all, going round at the node \"n\", and one more: a conversation stores at "
                    "most "
                    "10000 bot messages and hand-overs in a row without a question";
         }},
        {"18 MiB",
         {botMessage("b1", sixMiB), botMessage("b2", sixMiB)},
         {botMessage("b3", sixMiB)},
         [&](const auto& run) {
             return "holds 2 messages in a row without asking anything, " + std::to_string(bytesOf(run, 2)) +
                    " bytes in all, and the next message of " +
                    std::to_string(OVWorkflowManager::storedBytesOf(*run[2])) +
                    " bytes would pass the 16777216 bytes a conversation writes without a question, going "
                    "round at the node \"n\"";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::shared_ptr<OVChatMessage>> run = c.before;
        run.insert(run.end(), c.after.begin(), c.after.end());
        auto messages = c.before;
        const auto between = userAnswer();
        messages.push_back(between);
        messages.insert(messages.end(), c.after.begin(), c.after.end());
        storeConversation("long", messages);
        const std::string counts = c.counts(run);
        const std::string answerId = between->id();
        const std::string lastId = c.after.back()->id();
        const auto exported = manager()->exportChatConversation("long");
        ASSERT_TRUE(exported);
        manager()->clearData();

        // The document without the answer between the runs.
        auto document =
            pf::parseJson(std::string_view(reinterpret_cast<const char*>(exported->data()), exported->size()),
                          {.maxBytes = std::size_t{1} << 30});
        ASSERT_TRUE(document.ok());
        pf::Array* list = (*document)["chatConversation"]["messages"].asArray();
        ASSERT_NE(list, nullptr);
        pf::Array& elements = *list;
        const auto answerAt = std::find_if(elements.begin(), elements.end(), [&](const pf::Value& element) {
            return element.find("id") != nullptr && *element.find("id") == pf::Value(answerId);
        });
        ASSERT_NE(answerAt, elements.end());
        elements.erase(answerAt);
        const std::string text = pf::writeJson(*document).value();

        pf::test::LogCapture logs;
        const auto imported = manager()->importChatConversation(pf::Data::fromString(text));

        ASSERT_FALSE(imported.ok());
        const std::string said =
            "The conversation cannot be imported: the conversation \"long\" passes a bound on what a "
            "conversation stores without a question: its bot \"nobot\" " +
            counts + ". Nothing of the document is stored.";
        EXPECT_EQ(imported.error().localizedDescription, said);
        for (const std::string& line : logs.messages()) {
            EXPECT_EQ(line.find("restartChatConversation"), std::string::npos) << line;
        }
        EXPECT_EQ(conversation("long"), nullptr);
        EXPECT_EQ(store()->object<OVChatMessage>(lastId), nullptr);
    }
}

namespace {

// The sample bots, over a store file that a new process opens again.
class StartInsideWriteTest : public ProcessTest {};

}  // namespace

// A start asked for inside the host's own write of the store (after stop(), or as the first
// initialize()) is refused with an error that names the call and says what to do; nothing
// ends, and the start goes through once the write has ended.
TEST_F(StartInsideWriteTest, aStartInsideTheHostsWriteIsRefusedWithTheCallNamed) {
    ASSERT_TRUE(manager()->initialize(delegate, false).ok());
    registerSampleBots();
    manager()->stop();
    std::optional<pf::Error> refusedStart;
    std::optional<pf::Error> refusedInitialize;
    ASSERT_TRUE(store()
                    ->write([&] {
                        if (auto started = manager()->start(); !started) {
                            refusedStart = started.error();
                        }
                        if (auto initialized = manager()->initialize(delegate, false); !initialized) {
                            refusedInitialize = initialized.error();
                        }
                    })
                    .ok());
    const std::string rest =
        "() was called inside a write transaction of the engine store (a write of OVManager::defaultStore() "
        "under "
        "way): the start writes the store itself. Call it once that write has ended; the framework is left "
        "as it "
        "was.";
    ASSERT_TRUE(refusedStart);
    EXPECT_EQ(refusedStart->localizedDescription, "OVManager::start" + rest);
    ASSERT_TRUE(refusedInitialize);
    EXPECT_EQ(refusedInitialize->localizedDescription, "OVManager::initialize" + rest);
    EXPECT_FALSE(OVWorkflowManager::shared()->isObserving());

    ASSERT_TRUE(manager()->start().ok());
    const std::string id = create("welcome");
    EXPECT_TRUE(playUntil([&] { return pendingQuestion(id) != nullptr; }));
}

// A message whose host task failed shows as failed until the host retries it; a new process
// takes it as sent and goes on to the next node, without running the task again.
TEST_F(StartInsideWriteTest, aMessageWhoseHostTaskFailedIsTakenAsSentAtTheNextStart) {
    delegate->holdAnswers = true;
    ASSERT_TRUE(manager()->initialize(delegate, false).ok());
    registerSampleBots();
    const std::string id = create("welcome");
    ASSERT_TRUE(playAnsweringUntil(id, [&] { return !delegate->heldTasks.empty(); }));
    const std::string failed = conversation(id)->messages().last()->id();
    ASSERT_EQ(conversation(id)->messages().last()->nodeId(), "profile");
    delegate->heldTasks[0](OVWorkflowManagerAsyncTaskResponse::error(pf::Error{"host", 1, "profile failed"}));
    delegate->heldTasks.clear();
    clock.runAll();
    ASSERT_EQ(store()->object<OVChatMessage>(failed)->status(), "error");
    const std::string content = store()->object<OVChatMessage>(failed)->content();
    endProcess();

    ASSERT_TRUE(manager()->initialize(delegate, false).ok());
    registerSampleBots();
    ASSERT_TRUE(playUntil([&] { return conversation(id)->messages().last()->id() != failed; }));
    const auto message = store()->object<OVChatMessage>(failed);
    EXPECT_EQ(message->status(), "sent");
    EXPECT_EQ(message->content(), content);
    EXPECT_EQ(message->errorMessage(), std::optional<std::string>("profile failed"));
    EXPECT_TRUE(message->isTreatedByServer());
    EXPECT_EQ(delegate->taskRequests, std::vector<std::string>{});
    EXPECT_EQ(conversation(id)->messages().last()->nodeId(), "topic");
    clock.runAll();
    for (auto& completion : delegate->heldOptions) {
        completion(OVWorkflowManagerDataSourceResponse::default_());
    }
    clock.runAll();
}
