/*
 * Checks a conversation: its defaults, the bot context it keeps as JSON text, how it is set up to
 * run a bot, and how its messages are deleted. The context is parsed when read and written back as
 * a whole after an update, with sorted keys, which is why tests can compare exact strings.
 * Unstored conversations can be changed freely, while setting up a stored one needs an open write;
 * deleting the content opens its own write and must not be called inside another. Observers are
 * checked only after the fixture's clock has run until idle.
 */
#include <cmath>
#include <limits>

#include "Merrow/botmodel/OVWMBot.hpp"
#include "Merrow/storemodel/OVBotLookup.hpp"
#include "Merrow/storemodel/tests/StoreModelFixture.hpp"
#include "platform/runtime/Locale.hpp"

namespace ov::test {
namespace {

// Every test gets a fresh in-memory store, although the tests on the context mostly use unstored
// conversations.
class Conversation : public StoreModelTest {
protected:
    void SetUp() override { useMemoryStore(); }

    // A stored conversation with three messages: a choice with three options (and a status
    // record), a keyboard input, and a host-controller input with two options.
    std::shared_ptr<OVChatConversation> storedConversationWithContent(const std::string& id) {
        // One call adds 3 messages, 5 options, one input of each of the three kinds and one status
        // record. The deletion tests count on exactly these numbers.
        auto conversation = std::make_shared<OVChatConversation>("bot", id);
        conversation->setBotContext(R"({"name":{"value":"Ada"}})");
        // The default is true, so false lets the deletion test see that the flag is kept and not
        // reset.
        conversation->setBotRunning(false);
        auto withChoice = std::make_shared<OVChatMessage>();
        auto choice = std::make_shared<OVChatInputChoice>();
        choice->options().append(
            {option("a", R"({"value":1})"), option("b", R"({"value":2})"), option("c", R"({"value":3})")});
        withChoice->setInputChoice(choice);
        auto withKeyboard = std::make_shared<OVChatMessage>();
        withKeyboard->setInputKeyboard(std::make_shared<OVChatInputKeyboard>());
        auto withController = std::make_shared<OVChatMessage>();
        auto controller = std::make_shared<OVChatInputCustomController>();
        controller->options().append(
            {option("open", R"({"value":true})"), option("skip", R"({"value":false})")});
        withController->setInputCustomController(controller);
        // Everything is linked before the conversation is added, so a single add stores the
        // messages, inputs and options with it.
        conversation->messages().append({withChoice, withKeyboard, withController});
        commit([&] { store()->add(conversation); });
        // Called after the commit, outside any write of the test; this is the step that gives the
        // first message its status record.
        EXPECT_TRUE(withChoice->setTreatedByServer(true).ok());
        return conversation;
    }
};

TEST_F(Conversation, aNewConversationHasEveryDefault) {
    // Comparing for equality works because the time comes from the fixture's clock, which the
    // tests move themselves.
    const pf::Date now = pf::Date::now();
    OVChatConversation conversation;
    EXPECT_EQ(conversation.id().size(), 15u);
    EXPECT_EQ(conversation.updatedAt(), now);
    EXPECT_EQ(conversation.avatarUrl(), "");
    EXPECT_EQ(conversation.botUuid(), "");
    EXPECT_EQ(conversation.languageCode(), "en_US");
    EXPECT_EQ(conversation.defaultLanguageCode(), "en_US");
    EXPECT_FALSE(conversation.deleted());
    EXPECT_EQ(conversation.botContext(), "");
    EXPECT_EQ(conversation.botId(), "");
    EXPECT_FALSE(conversation.currentNodeId().has_value());
    EXPECT_TRUE(conversation.botRunning());
    EXPECT_TRUE(conversation.startNewBot());
    EXPECT_FALSE(conversation.isBeingProcessed());
    EXPECT_EQ(conversation.messages().count(), 0u);
    EXPECT_EQ(OVChatConversation::declaredType().ignoredProperties(),
              std::vector<std::string>{"botContextValue"});
}

// The language is taken from the current locale at construction, so the locale is set first. A
// conversation started for a bot has the context "{}", while a default one has an empty text.
// Without a given id a 15-character one is made.
TEST_F(Conversation, startingABotTakesTheLocaleTheIdAndTheInitialContext) {
    pf::Locale::setCurrent(pf::Locale("fr_FR"));
    clock.advance(5);
    OVChatConversation fresh("bot-uuid");
    EXPECT_EQ(fresh.id().size(), 15u);
    EXPECT_EQ(fresh.botUuid(), "bot-uuid");
    EXPECT_EQ(fresh.botContext(), "{}");
    EXPECT_EQ(fresh.languageCode(), "fr_FR");
    EXPECT_EQ(fresh.updatedAt(), pf::Date::now());

    // Two entries share the key "k": the later one replaces the earlier one completely, so 1 is
    // gone and the value is "later" with its base64.
    OVChatConversation named(
        "bot-uuid", std::string("conversation-1"),
        {OVContextObject("k", pf::Value(1)), OVContextObject("k", pf::Value("later"), "b64"),
         OVContextObject("other", pf::Value(true))});
    EXPECT_EQ(named.id(), "conversation-1");
    EXPECT_EQ(named.botContext(), R"({"k":{"base64":"b64","value":"later"},"other":{"value":true}})");
}

// Reading never fails on a bad context; it gives no entries.
TEST_F(Conversation, aContextThatIsNotAnObjectReadsAsEmpty) {
    for (const char* text : {"", "[1,2]", "not json", "\"text\"", "{\"unterminated\":"}) {
        SCOPED_TRACE(text);
        OVChatConversation conversation;
        conversation.setBotContext(text);
        EXPECT_TRUE(conversation.botContextValue().empty());
        EXPECT_TRUE(conversation.botContextObjects().empty());
    }
    // The entry "b" is a plain 7 and not an object with a value, so it is listed with an empty
    // string and its number is not passed on.
    OVChatConversation conversation;
    conversation.setBotContext(R"({"a":{"value":1,"formattedValue":"one"},"b":7})");
    auto entries = conversation.botContextObjects();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0], OVContextObject("a", pf::Value(1), std::nullopt, std::string("one")));
    EXPECT_EQ(entries[1], OVContextObject("b", pf::Value("")));
}

TEST_F(Conversation, aLargeContextReadsAsItIsStoredNowWhateverWasReadBefore) {
    // Contexts of 100 KB and more, read in turns from two conversations and changed between the
    // reads: each read gives what its conversation stores at that moment.
    const std::string filler(100'000, 'x');
    // With one-digit values the texts of both conversations have the same length, so a remembered
    // result cannot be matched by length alone.
    auto contextOf = [&](const std::string& key, int value) {
        return "{\"" + key + "\":{\"value\":" + std::to_string(value) + "},\"filler\":{\"value\":\"" +
               filler + "\"}}";
    };
    OVChatConversation first;
    OVChatConversation second;
    first.setBotContext(contextOf("a", 1));
    second.setBotContext(contextOf("b", 2));
    for (int turn = 0; turn < 3; ++turn) {
        SCOPED_TRACE(turn);
        const pf::Object a = first.botContextValue();
        const pf::Object b = second.botContextValue();
        ASSERT_EQ(a.size(), 2u);
        ASSERT_EQ(b.size(), 2u);
        // Turn 0 reads 1 and then stores 2, turn 1 reads 2 and stores 3, and so on. A result kept
        // from the previous turn would be one too low.
        EXPECT_EQ(*a.at("a").find("value"), pf::Value(1 + turn));
        EXPECT_EQ(*b.at("b").find("value"), pf::Value(2));
        EXPECT_EQ(a.at("filler").find("value")->asString()->size(), filler.size());
        // Reads the unchanged text a second time, which must give the same object as the first
        // read.
        EXPECT_EQ(first.botContextValue(), a);
        first.updateContextWith({OVContextObject("a", pf::Value(2 + turn))});
    }
    // A large text that is not an object reads as empty, read once or twice.
    first.setBotContext("[" + contextOf("a", 1) + "]");
    EXPECT_TRUE(first.botContextValue().empty());
    EXPECT_TRUE(first.botContextValue().empty());
    second.setBotContext(contextOf("b", 3));
    EXPECT_EQ(*second.botContextValue().at("b").find("value"), pf::Value(3));
}

// An entry is replaced as a whole: "name" loses its old formatted value because the new entry has
// none. Keys not mentioned, like "age", stay, and of two entries for "city" the last wins.
TEST_F(Conversation, updateContextWithReplacesWholeEntriesAndKeepsOtherKeys) {
    OVChatConversation conversation;
    conversation.setBotContext(R"({"name":{"value":"Ada","formattedValue":"ADA"},"age":{"value":36}})");
    conversation.updateContextWith({OVContextObject("name", pf::Value("Grace")),
                                    OVContextObject("city", pf::Value("Paris")),
                                    OVContextObject("city", pf::Value("Lyon"))});
    EXPECT_EQ(conversation.botContext(),
              R"({"age":{"value":36},"city":{"value":"Lyon"},"name":{"value":"Grace"}})");

    // Even an update without entries writes the context again, so a text that was no object
    // becomes "{}".
    OVChatConversation notAnObject;
    notAnObject.setBotContext("[]");
    notAnObject.updateContextWith({});
    EXPECT_EQ(notAnObject.botContext(), "{}");
}

// A bad number costs only its own entry, also when it sits inside an array, but a text that is not
// UTF-8 costs the whole update. The second update starts from the result of the first, so "fine"
// must still be there.
TEST_F(Conversation, aContextThatCannotBeWrittenKeepsTheStoredOne) {
    OVChatConversation conversation;
    conversation.setBotContext(R"({"kept":{"value":1}})");
    // A number that is not finite: that entry is left out, the others go in.
    conversation.updateContextWith(
        {OVContextObject("nan", pf::Value(std::nan(""))),
         OVContextObject("inf", pf::Value(pf::Array{std::numeric_limits<double>::infinity()})),
         OVContextObject("fine", pf::Value(2))});
    EXPECT_EQ(conversation.botContext(), R"({"fine":{"value":2},"kept":{"value":1}})");
    // Invalid UTF-8 has no JSON form: the stored context stays as it was.
    conversation.updateContextWith({OVContextObject("bad", pf::Value(std::string("\xff\xfe")))});
    EXPECT_EQ(conversation.botContext(), R"({"fine":{"value":2},"kept":{"value":1}})");
}

// Replacing drops every old entry except "OPTION A/B", which is always present afterwards: a
// stored boolean is kept, and a missing, non-boolean or unreadable one becomes false. Merging
// keeps the old entries and adds the new ones.
TEST_F(Conversation, configureToRunBotMergesOrReplacesTheContextAndResetsTheFlags) {
    struct Case {
        const char* name;
        const char* oldContext;
        bool replace;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"merge", R"({"x":{"value":1},"OPTION A/B":{"value":true}})", false,
         R"({"OPTION A/B":{"value":true},"new":{"value":"n"},"x":{"value":1}})"},
        {"replace keeps A/B true", R"({"x":{"value":1},"OPTION A/B":{"value":true}})", true,
         R"({"OPTION A/B":{"value":true},"new":{"value":"n"}})"},
        {"replace keeps A/B false", R"({"OPTION A/B":{"value":false}})", true,
         R"({"OPTION A/B":{"value":false},"new":{"value":"n"}})"},
        {"replace without A/B", R"({"x":{"value":1}})", true,
         R"({"OPTION A/B":{"value":false},"new":{"value":"n"}})"},
        {"replace with a non-boolean A/B", R"({"OPTION A/B":{"value":"yes"}})", true,
         R"({"OPTION A/B":{"value":false},"new":{"value":"n"}})"},
        {"replace with an unreadable context", "garbage", true,
         R"({"OPTION A/B":{"value":false},"new":{"value":"n"}})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OVChatConversation conversation("old-bot");
        // The bot id and both flags are set away from their expected values first, otherwise a
        // missing reset would go unnoticed. The clock moves on for the same reason, so updatedAt
        // must be set anew.
        conversation.setBotContext(c.oldContext);
        conversation.setBotId("pinned");
        conversation.setBotRunning(false);
        conversation.setStartNewBot(false);
        clock.advance(1);
        conversation.configureToRunBot("new-bot", {OVContextObject("new", pf::Value("n"))}, c.replace);
        EXPECT_EQ(conversation.botContext(), c.expected);
        EXPECT_EQ(conversation.botUuid(), "new-bot");
        EXPECT_EQ(conversation.botId(), "");
        EXPECT_TRUE(conversation.botRunning());
        EXPECT_TRUE(conversation.startNewBot());
        EXPECT_EQ(conversation.updatedAt(), pf::Date::now());
    }
}

// The same call that works freely on an unstored conversation throws once the record is stored and
// no write is open.
TEST_F(Conversation, aStoredConversationIsConfiguredInsideAWrite) {
    auto conversation = std::make_shared<OVChatConversation>("bot", "c");
    commit([&] { store()->add(conversation); });
    EXPECT_THROW(conversation->configureToRunBot("other"), pf::ProgrammingError);
    commit([&] { conversation->configureToRunBot("other", {OVContextObject("k", pf::Value(1))}); });
    EXPECT_EQ(store()->object<OVChatConversation>("c")->botUuid(), "other");
}

// The check goes one way: it asks whether the given entries match the stored ones. Stored entries
// that are not given make no difference, so an empty list reports none.
TEST_F(Conversation, theDifferenceCheckComparesEveryPartOfAnEntry) {
    OVChatConversation conversation;
    conversation.setBotContext(R"({"a":{"value":"x","base64":"b","formattedValue":"f"},"n":{"value":2}})");
    const OVContextObject same("a", pf::Value("x"), std::string("b"), std::string("f"));
    EXPECT_FALSE(conversation.isThereADifferenceInChatConversationFor({}));
    EXPECT_FALSE(
        conversation.isThereADifferenceInChatConversationFor({same, OVContextObject("n", pf::Value(2))}));
    // Each entry differs from the stored "a" in one part only: key, value, base64 or formatted
    // value. A part left out of the comparison would fail its own row.
    const std::vector<OVContextObject> different = {
        OVContextObject("b", pf::Value("x"), std::string("b"), std::string("f")),
        OVContextObject("a", pf::Value("y"), std::string("b"), std::string("f")),
        OVContextObject("a", pf::Value("x"), std::nullopt, std::string("f")),
        OVContextObject("a", pf::Value("x"), std::string("b"), std::string("g")),
    };
    for (const auto& entry : different) {
        // The matching entry comes first, so the check must not stop at the first match.
        EXPECT_TRUE(conversation.isThereADifferenceInChatConversationFor({same, entry}));
    }
}

// The description falls back to the uuid in two situations: before a lookup is set, and when the
// bot found has no name.
TEST_F(Conversation, theDescriptionNamesTheBotOrFallsBack) {
    OVChatConversation conversation("uuid-1");
    EXPECT_EQ(conversation.conversationDescription(), "ChatConversation for bot with uuid: uuid-1");
    auto named = std::make_shared<OVWMBot>();
    named->name = "Helper";
    auto unnamed = std::make_shared<OVWMBot>();
    OVBotLookup::setFunction([&](const std::string& uuid) -> std::shared_ptr<const OVWMBot> {
        return uuid == "uuid-1" ? named : unnamed;
    });
    EXPECT_EQ(conversation.conversationDescription(), "Helper");
    conversation.setBotUuid("uuid-2");
    EXPECT_EQ(conversation.conversationDescription(), "ChatConversation for bot with uuid: uuid-2");
}

// Deleting covers the messages and what they link to: inputs, options and status records. The
// conversation itself stays, with its context and flags. The second conversation has the same
// make-up, so the counts left over must be exactly its own.
TEST_F(Conversation, deletingTheContentRemovesEverythingThatHangsOffTheMessagesInOneCommit) {
    auto conversation = storedConversationWithContent("c1");
    auto untouched = storedConversationWithContent("c2");
    ChangeLog messagesLog;
    ChangeLog conversationsLog;
    auto messagesToken = conversation->messages().observe(messagesLog.handler());
    auto conversationsToken = store()->objects<OVChatConversation>().observe(conversationsLog.handler());
    // Lets anything pending from subscribing arrive before the deletion, so that the logs can be
    // judged on the deletion alone.
    clock.runUntilIdle();

    ASSERT_TRUE(conversation->deleteChatConversationContent().ok());
    clock.runUntilIdle();

    EXPECT_EQ(conversation->messages().count(), 0u);
    EXPECT_EQ(conversation->botContext(), R"({"name":{"value":"Ada"}})");
    EXPECT_FALSE(conversation->botRunning());
    EXPECT_EQ(store()->objects<OVChatMessage>().count(), 3u);
    EXPECT_EQ(store()->objects<OVChatInputOption>().count(), 5u);
    EXPECT_EQ(store()->objects<OVChatInputChoice>().count(), 1u);
    EXPECT_EQ(store()->objects<OVChatInputKeyboard>().count(), 1u);
    EXPECT_EQ(store()->objects<OVChatInputCustomController>().count(), 1u);
    EXPECT_EQ(store()->objects<OVChatMessageStatus>().count(), 1u);
    EXPECT_EQ(untouched->messages().count(), 3u);

    // One update for all the removed records shows that a single commit was used; several commits
    // could show observers a half-deleted conversation.
    ASSERT_EQ(messagesLog.updates(), 1u);
    EXPECT_EQ(messagesLog.last().deletions, (std::vector<std::size_t>{0, 1, 2}));
    ASSERT_EQ(conversationsLog.updates(), 1u);
    // Only the first conversation, at index 0, is reported as modified. The untouched one does not
    // appear.
    EXPECT_EQ(conversationsLog.last().modifications, std::vector<std::size_t>{0});
}

// With no messages there is nothing to commit, so observers hear nothing and the conversation
// remains in the store.
TEST_F(Conversation, deletingTheContentOfAnEmptyConversationChangesNothing) {
    auto conversation = std::make_shared<OVChatConversation>("bot", "empty");
    commit([&] { store()->add(conversation); });
    ChangeLog log;
    auto token = store()->objects<OVChatConversation>().observe(log.handler());
    clock.runUntilIdle();
    ASSERT_TRUE(conversation->clear().ok());
    clock.runUntilIdle();
    EXPECT_EQ(log.updates(), 0u);
    EXPECT_NE(store()->object<OVChatConversation>("empty"), nullptr);
}

TEST_F(Conversation, anUnstoredCopyDeletesTheStoredContent) {
    auto conversation = storedConversationWithContent("c1");
    auto copy = pf::Record::initCopy<OVChatConversation>(*conversation);
    // Deleting the conversation does not delete its messages. They stay in the store, and the
    // unstored copy still lists all three.
    commit([&] { store()->delete_(conversation); });
    EXPECT_FALSE(copy->isManaged());
    ASSERT_EQ(copy->messages().count(), 3u);
    // The copy is not in the store itself, but its messages are, so the deletion must find the
    // store without relying on the conversation being stored.
    ASSERT_TRUE(copy->deleteChatConversationContent().ok());
    EXPECT_EQ(store()->objects<OVChatMessage>().count(), 0u);
    EXPECT_EQ(store()->objects<OVChatInputOption>().count(), 0u);
    EXPECT_EQ(store()->objects<OVChatMessageStatus>().count(), 0u);
}

// The deletion runs its own write, and writes do not nest. The exception comes before anything is
// removed, so all three messages are still there after the cancel.
TEST_F(Conversation, deletingTheContentInsideAWriteIsAProgrammingError) {
    auto conversation = storedConversationWithContent("c1");
    store()->beginWrite();
    EXPECT_THROW((void)conversation->deleteChatConversationContent(), pf::ProgrammingError);
    store()->cancelWrite();
    EXPECT_EQ(conversation->messages().count(), 3u);
}

}  // namespace
}  // namespace ov::test
