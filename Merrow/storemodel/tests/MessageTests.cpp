/*
 * Exercises the chat message record against an in-memory store: the defaults and ids of a fresh
 * record, its input relations, the status record kept beside it, the observers that a write wakes,
 * and the number of times a stored content is decoded. Records are made unmanaged and reach the
 * store through the fixture's commit, while the status setters write by themselves. Tests with
 * observers run the virtual clock until idle once before the write under test, so that first
 * callbacks are out of the way, and once after it to deliver the changes.
 */
#include <functional>
#include <string>
#include <vector>

#include "Merrow/storemodel/tests/StoreModelFixture.hpp"
#include "platform/testkit/ScriptedRandomSource.hpp"

namespace ov::test {
namespace {

class Message : public StoreModelTest {
protected:
    // The configuration has to be in place before the first store() of a test body, which would
    // otherwise open the store model's own file in the sandbox.
    void SetUp() override { useMemoryStore(); }
};

TEST_F(Message, aNewMessageHasEveryDefault) {
    // Moves the clock off its starting instant, so that a date taken from the start and not from
    // the present would show.
    clock.advance(3);
    // The virtual clock does not run on between these lines, so the message's dates can be
    // compared for equality, with no tolerance.
    const pf::Date now = pf::Date::now();
    OVChatMessage message;
    EXPECT_EQ(message.id().size(), 15u);
    EXPECT_EQ(message.status(), "sent");
    EXPECT_FALSE(message.isFromServer());
    EXPECT_FALSE(message.showEndButton());
    EXPECT_FALSE(message.deleted());
    EXPECT_EQ(message.content(), "");
    EXPECT_FALSE(message.answeredValue().has_value());
    EXPECT_FALSE(message.localizedStringId().has_value());
    EXPECT_FALSE(message.asyncTaskId().has_value());
    EXPECT_FALSE(message.doesContainAChatInput());
    EXPECT_EQ(message.updatedAt(), now);
    EXPECT_EQ(message.sendingDate(), now);
    EXPECT_NE(OVChatMessage().id(), message.id());
}

// Whatever the random source draws, a new record of the chat never gets the id of a stored
// record: a source seeded the same at every run draws the ids an earlier run stored.
TEST_F(Message, aNewRecordNeverGetsTheIdOfAStoredRecord) {
    // The only stored record is a conversation, yet all four kinds below must avoid its id: a
    // constructor's id has to be free among other record types too, not just its own.
    auto taken = std::make_shared<OVChatConversation>("bot", std::string(15, 'a'));
    commit([&] { store()->add(taken); });
    const std::vector<std::pair<const char*, std::function<std::string()>>> kinds = {
        {"message", [] { return OVChatMessage().id(); }},
        {"conversation", [] { return OVChatConversation().id(); }},
        {"option", [] { return OVChatInputOption().id(); }},
        {"keyboard input", [] { return OVChatInputKeyboard().id(); }},
    };
    for (const auto& [name, make] : kinds) {
        SCOPED_TRACE(name);
        // Fifteen draws make one id, a draw of 0 giving 'a' and a draw of 1 giving 'b'. The first
        // fifteen spell the stored id, so the constructor has to reject it and use the next
        // fifteen.
        std::vector<std::uint32_t> script(15, 0);  // the stored id
        script.insert(script.end(), 15, 1);        // a free one
        // Each kind needs a fresh source, because the one before has had its script used up.
        pf::RandomSource::setCurrent(std::make_shared<pf::test::ScriptedRandomSource>(script));
        EXPECT_EQ(make(), std::string(15, 'b'));
    }
}

TEST_F(Message, aBotMessageIsIncoming) {
    OVChatMessage message;
    EXPECT_FALSE(message.isIncoming());
    message.setIsFromServer(true);
    EXPECT_TRUE(message.isIncoming());
}

TEST_F(Message, setLinkIsAClosedSwitchOverTheSixInputRelations) {
    struct Case {
        const char* relation;
        std::function<std::shared_ptr<OVChatInput>()> make;
        // Reads back as the base record, so that six getters of different types fit one signature.
        std::function<std::shared_ptr<pf::Record>(const OVChatMessage&)> read;
    };
    const std::vector<Case> cases = {
        {"inputKeyboard", [] { return std::make_shared<OVChatInputKeyboard>(); },
         [](const OVChatMessage& m) { return m.inputKeyboard(); }},
        {"inputPicture", [] { return std::make_shared<OVChatInputPicture>(); },
         [](const OVChatMessage& m) { return m.inputPicture(); }},
        {"inputDate", [] { return std::make_shared<OVChatInputDate>(); },
         [](const OVChatMessage& m) { return m.inputDate(); }},
        {"inputNumber", [] { return std::make_shared<OVChatInputNumber>(); },
         [](const OVChatMessage& m) { return m.inputNumber(); }},
        {"inputChoice", [] { return std::make_shared<OVChatInputChoice>(); },
         [](const OVChatMessage& m) { return m.inputChoice(); }},
        {"inputCustomController", [] { return std::make_shared<OVChatInputCustomController>(); },
         [](const OVChatMessage& m) { return m.inputCustomController(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.relation);
        OVChatMessage message;
        auto input = c.make();
        message.setLink(c.relation, input);
        ASSERT_NE(c.read(message), nullptr);
        // Asks whether both are the same record and does not compare pointers, so the test does
        // not depend on which handle the relation gives back.
        EXPECT_TRUE(c.read(message)->isSameObject(*input));
        EXPECT_TRUE(message.doesContainAChatInput());
    }
    OVChatMessage message;
    // Two different refusals: "content" is no input relation at all, while "inputDate" is one but
    // is offered a keyboard input.
    EXPECT_THROW(message.setLink("content", std::make_shared<OVChatInputKeyboard>()), pf::ProgrammingError);
    EXPECT_THROW(message.setLink("inputDate", std::make_shared<OVChatInputKeyboard>()), pf::ProgrammingError);
    // A refused link must leave the message as it was, with no input set halfway.
    EXPECT_FALSE(message.doesContainAChatInput());
}

TEST_F(Message, aMessageWithoutAStatusRecordReadsFalseAndStoresNothing) {
    // The message is never added to the store; its status is looked up by id and does not need the
    // message to be stored.
    OVChatMessage message;
    EXPECT_FALSE(message.isTreatedByServer());
    EXPECT_FALSE(message.isTreatedByServer(*store()));
    EXPECT_FALSE(message.wasBotRunning());
    // With nothing stored, the getter hands out an unmanaged status that carries the message's id
    // and has both flags false.
    auto status = message.getChatMessageStatus();
    EXPECT_FALSE(status->isManaged());
    EXPECT_EQ(status->id(), message.id());
    EXPECT_FALSE(status->treatedByServer());
    EXPECT_FALSE(status->wasBotRunning());
    (void)message.getChatMessageStatus();
    // Asking for the status, even twice, must not create a record: reading stays possible without
    // a write.
    EXPECT_EQ(store()->objects<OVChatMessageStatus>().count(), 0u);
}

TEST_F(Message, theStatusSettersKeepOneRecordPerMessage) {
    OVChatMessage message;
    // The setter runs its own write and creates the status record on first use.
    ASSERT_TRUE(message.setTreatedByServer(true).ok());
    ASSERT_EQ(store()->objects<OVChatMessageStatus>().count(), 1u);
    EXPECT_TRUE(message.isTreatedByServer());
    EXPECT_TRUE(message.isTreatedByServer(*store()));
    EXPECT_FALSE(message.wasBotRunning());

    // The second setter has to find the record the first one made, so the count stays at one and
    // the flag set earlier keeps its value.
    ASSERT_TRUE(message.setWasBotRunning(true).ok());
    EXPECT_EQ(store()->objects<OVChatMessageStatus>().count(), 1u);
    EXPECT_TRUE(message.isTreatedByServer());
    EXPECT_TRUE(message.wasBotRunning());

    ASSERT_TRUE(message.setTreatedByServer(false).ok());
    EXPECT_FALSE(message.isTreatedByServer());
    EXPECT_FALSE(message.isTreatedByServer(*store()));
    // Setting a flag back to false changes the record and does not remove it, so the status is
    // still a stored one.
    EXPECT_TRUE(message.getChatMessageStatus()->isManaged());

    // Because the setters open a write themselves, calling one inside an open write is a
    // programming error. The cancel ends the transaction that the test opened.
    store()->beginWrite();
    EXPECT_THROW((void)message.setWasBotRunning(false), pf::ProgrammingError);
    store()->cancelWrite();
}

TEST_F(Message, aStatusWriteWakesNoConversationOrMessageListObserver) {
    auto conversation = std::make_shared<OVChatConversation>("bot", "c");
    auto message = std::make_shared<OVChatMessage>();
    conversation->messages().append(message);
    commit([&] { store()->add(conversation); });
    // Kept to show at the end that a status write does not count as an update of the message.
    const pf::Date updatedAt = message->updatedAt();

    // Each handler keeps a pointer to its log, so the logs are declared before the results of
    // observe and outlive them.
    ChangeLog conversations;
    ChangeLog messages;
    ChangeLog statuses;
    auto a = store()->objects<OVChatConversation>().observe(conversations.handler());
    auto b = conversation->messages().observe(messages.handler());
    auto c = store()->objects<OVChatMessageStatus>().observe(statuses.handler());
    clock.runUntilIdle();

    // Without this step a renewed updatedAt would equal the old one, and the last check could not
    // tell the difference.
    clock.advance(10);
    ASSERT_TRUE(message->setTreatedByServer(true).ok());
    ASSERT_TRUE(message->setWasBotRunning(true).ok());
    clock.runUntilIdle();
    EXPECT_EQ(conversations.updates(), 0u);
    EXPECT_EQ(messages.updates(), 0u);
    // Both writes happen before the clock runs, so the observer gets them as one update: a single
    // insertion at index 0, the second write having changed the same new record.
    ASSERT_EQ(statuses.updates(), 1u);
    EXPECT_EQ(statuses.last().insertions, std::vector<std::size_t>{0});
    EXPECT_EQ(message->updatedAt(), updatedAt);
}

TEST_F(Message, achangedInputOptionModifiesItsMessageAndConversation) {
    auto conversation = std::make_shared<OVChatConversation>("bot", "c");
    // A plain message takes index 0, which puts the asking message at index 1, so a report that
    // always named the first entry would fail.
    conversation->messages().append(std::make_shared<OVChatMessage>());
    auto asking = std::make_shared<OVChatMessage>();
    auto choice = std::make_shared<OVChatInputChoice>();
    choice->options().append({option("yes", R"({"value":true})"), option("no", R"({"value":false})")});
    asking->setInputChoice(choice);
    conversation->messages().append(asking);
    // Stored first for the same reason: the conversation under test then stands at index 1 of the
    // results.
    commit([&] { store()->add(std::make_shared<OVChatConversation>("bot", "other")); });
    commit([&] { store()->add(conversation); });

    ChangeLog conversations;
    ChangeLog messages;
    auto a = store()
                 ->objects<OVChatConversation>()
                 .where([](const OVChatConversation& c) { return !c.deleted(); })
                 .observe(conversations.handler());
    auto b = conversation->messages().observe(messages.handler());
    clock.runUntilIdle();

    // Only the option is written. The change has to travel from option to choice to message to
    // conversation for both observers to hear of it.
    commit([&] { choice->options().at(1)->setTitle("nope"); });
    clock.runUntilIdle();
    ASSERT_EQ(conversations.updates(), 1u);
    EXPECT_EQ(conversations.last().modifications, std::vector<std::size_t>{1});
    ASSERT_EQ(messages.updates(), 1u);
    EXPECT_EQ(messages.last().modifications, std::vector<std::size_t>{1});
}

// The text a stored message shows. A long one is decoded once while it stays as it is:
// whichever handle reads it, however often, and whatever else of the record is written. A
// new content is decoded anew and shown, and so is an earlier one written back.
TEST_F(Message, aContentIsDecodedOnceForAllItsReadersUntilItChanges) {
    const std::string longText(200'000, 'a');
    const std::string otherText(150'000, 'b');
    auto message = std::make_shared<OVChatMessage>();
    message->setIsFromServer(true);
    commit([&] {
        message->setContent(OVMessageContent::text(longText));
        store()->add(message);
    });
    // The bubble's text, or while typing the waiting content's; then the content's value.
    auto shows = [&](const OVChatMessage& record, const std::string& expected) {
        const auto content = record.messageContent();
        const auto* text = content.as<OVMessageContent::Text>();
        const bool waiting = content.kind() == OVMessageContent::Kind::waiting;
        const auto value = record.jsonValue();
        // While the status is "typing" the content must be of the waiting kind, although the
        // stored value still has to read as the expected text; in any other status both must give
        // that text.
        return (record.status() == "typing" ? waiting : text && text->text == expected) && value &&
               value->stringPtr() && *value->stringPtr() == expected;
    };
    struct Step {
        const char* what;
        std::function<void()> write;
        const std::string& text;
        // The decodes that all reads after the step may add together, not those of one reader.
        std::uint64_t decodes;
    };
    // The steps build on one another and must keep their order: the last one shows that a content
    // decoded earlier is decoded again once another has replaced it.
    const std::vector<Step> steps = {
        {"first read", [] {}, longText, 1},
        {"status written", [&] { message->setStatus("typing"); }, longText, 0},
        {"status back", [&] { message->setStatus("sent"); }, longText, 0},
        {"another field", [&] { message->setNodeId("n1"); }, longText, 0},
        {"new content", [&] { message->setContent(OVMessageContent::text(otherText)); }, otherText, 1},
        {"first content back", [&] { message->setContent(OVMessageContent::text(longText)); }, longText, 1},
    };
    for (const Step& step : steps) {
        commit(step.write);
        // The counter covers all messages and keeps growing, so only the difference counts. It is
        // read after the commit, which leaves out whatever the write itself decodes.
        const std::uint64_t before = OVChatMessage::contentDecodeCount();
        for (int reader = 0; reader < 3; ++reader) {
            auto handle = store()->object<OVChatMessage>(message->id());
            ASSERT_NE(handle, nullptr);
            EXPECT_TRUE(shows(*handle, step.text)) << step.what;
        }
        // With the three looked-up handles this makes four readers, each asking for the content
        // and for its value: eight reads for at most one decode.
        EXPECT_TRUE(shows(*message, step.text)) << step.what;
        EXPECT_EQ(OVChatMessage::contentDecodeCount() - before, step.decodes) << step.what;
    }
}

}  // namespace
}  // namespace ov::test
