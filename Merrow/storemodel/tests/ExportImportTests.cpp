/*
 * Checks that a stored conversation can be written to a JSON backup document and read back without
 * loss, and that a faulty document changes nothing. Most tests store a sample through the fixture,
 * export it by id, empty the store or edit the parsed document, import the result, and then
 * compare documents, row counts and single records. Everything goes through one in-memory store,
 * so the order of storing, exporting, counting and emptying matters: a count or document needed
 * later has to be taken before the store is emptied. Other tests fix the document's coding, the
 * matching of conversation ids, the size limits and the wording of refusals.
 */
#include "Merrow/botmodel/MerrowObjectID.hpp"
#include "Merrow/botmodel/OVLog.hpp"
#include "Merrow/storemodel/OVJSONSerializer.hpp"
#include "Merrow/storemodel/tests/StoreModelFixture.hpp"
#include "platform/runtime/Json.hpp"
#include "platform/testkit/CaptureSinks.hpp"
#include "platform/testkit/QuotedExcerpts.hpp"

namespace ov::test {
namespace {

// Shared helpers for the tests below. They write through commit and read through store(), both
// inherited, so what a test sees is what the last commit or import left in the store.
class ExportImport : public StoreModelTest {
protected:
    void SetUp() override { useMemoryStore(); }

    // A conversation of three messages: a keyboard question, a choice question with two
    // options, and a user answer without input; two status records, and one of another message.
    std::shared_ptr<OVChatConversation> storeSample(const std::string& id = "conv") {
        // Message, input and option ids are derived from the conversation id, as in "conv-m1",
        // "conv-k1" and "conv-o-Red". Two samples with different ids can therefore stand in one
        // store without sharing a record, and tests can look records up by a fixed name.
        auto conversation = std::make_shared<OVChatConversation>("bot-uuid", id);
        // 1.9995 s is 1999.5 ms, half a millisecond off a whole number, so the coding test can
        // tell truncation (1999) from rounding (2000).
        conversation->setUpdatedAt(pf::Date(1.9995));
        // Left without a value on purpose: the export writes this member as null, whereas absent
        // optional values of messages and inputs are left out.
        conversation->setCurrentNodeId(std::nullopt);
        conversation->setBotContext(R"({"name":{"value":"Ann"}})");

        auto asked = std::make_shared<OVChatMessage>();
        asked->setId(id + "-m1");
        asked->setIsFromServer(true);
        asked->setNodeId("n1");
        // A date before 1970 that is -1.5 ms. The export gives -1, which shows that the fraction
        // is cut toward zero; rounding down would give -2.
        asked->setSendingDate(pf::Date(-0.0015));
        asked->setContent(std::string(R"({"type":"text","value":"Your name?"})"));
        auto keyboard = std::make_shared<OVChatInputKeyboard>();
        keyboard->setId(id + "-k1");
        keyboard->setType("text");
        keyboard->setContextKey("name");
        keyboard->setPlaceholder("Name");
        asked->setInputKeyboard(keyboard);

        auto choice = std::make_shared<OVChatMessage>();
        choice->setId(id + "-m2");
        // 1.005 has no exact binary form, and multiplied by 1000 it comes out just under 1005.
        // Cutting the fraction gives 1004, the value the coding test expects.
        choice->setUpdatedAt(pf::Date(1.005));
        choice->setContent(std::string(R"({"type":"text","value":"Pick"})"));
        auto input = std::make_shared<OVChatInputChoice>();
        input->setId(id + "-c1");
        input->setType("buttons");
        input->setGdpr("notice");
        for (const char* title : {"Red", "Blue"}) {
            // The associated value is JSON text assembled by hand, {"value":"Red"} for the first
            // title. That works because the titles need no escaping.
            auto o = option(title, std::string(R"({"value":")") + title + "\"}");
            o->setId(id + "-o-" + title);
            input->options().append(o);
        }
        choice->setInputChoice(input);

        auto answer = std::make_shared<OVChatMessage>();
        answer->setId(id + "-m3");
        answer->setContent(OVMessageContent::text("Ann"));
        answer->setAsyncTaskId("task");

        // The conversation, its messages and the status records are stored in one commit. A status
        // record has no link to its message; the two belong together because they carry the same
        // id.
        commit([&] {
            store()->add(conversation);
            conversation->messages().append({asked, choice, answer});
            auto s1 = std::make_shared<OVChatMessageStatus>(id + "-m1");
            s1->setTreatedByServer(true);
            store()->add(s1);
            store()->add(std::make_shared<OVChatMessageStatus>(id + "-m3"));
            // No message has this id, so the export leaves the record out. Tests that compare row
            // counts after emptying the store have to allow for this one missing status record.
            store()->add(std::make_shared<OVChatMessageStatus>("elsewhere"));
        });
        return conversation;
    }

    // Counts the rows of each record type in schema order. Because the order is the schema's,
    // indexOf on the schema gives the position of a type in the result, and two results can be
    // compared as whole vectors.
    std::vector<std::size_t> rowCounts() {
        std::vector<std::size_t> counts;
        for (const pf::RecordType* type : workflowManagerSchema()->types()) {
            counts.push_back(store()->objects(*type).count());
        }
        return counts;
    }

    // Parses an export so that tests compare values and not bytes. Missing data is recorded as a
    // failure and then read as the text "null", so the helper still returns a value. The checks
    // here do not stop the calling test, which may go on to look for members in that null value.
    static pf::Value document(const std::optional<pf::Data>& data) {
        EXPECT_TRUE(data.has_value());
        auto parsed = pf::parseJson(data ? data->toString() : std::string("null"));
        EXPECT_TRUE(parsed.ok());
        return parsed ? parsed.value() : pf::Value();
    }

    // Turns an edited document back into import data. value() is taken without a check, so the
    // given value must be one that can be written as JSON.
    static pf::Data bytes(const pf::Value& value) {
        return pf::Data::fromString(pf::writeJson(value).value());
    }

    // The id that the import returns, or what its refusal says.
    static std::string imported(const std::optional<pf::Data>& data) {
        // Both outcomes become a string, so a test can compare with the expected id in one line,
        // and a failed comparison prints the reason for the refusal.
        auto id = OVJSONSerializer::importChatConversation(data);
        return id ? id.value() : "refused: " + id.error().localizedDescription;
    }

    // Removes the records of every conversation as well as unrelated status records. Handles
    // obtained earlier stand for deleted records afterwards, so tests look the records up again.
    void emptyStore() {
        commit([&] { store()->deleteAll(); });
    }
};

TEST_F(ExportImport, exportThenImportIntoAnEmptyStoreThenExportGivesTheSameDocument) {
    storeSample();
    auto first = OVJSONSerializer::exportChatConversation("conv");
    const pf::Value exported = document(first);
    // Taken before the store is emptied, as the reference for what the import has to bring back.
    const auto counts = rowCounts();
    emptyStore();
    EXPECT_EQ(imported(first), "conv");
    EXPECT_EQ(document(OVJSONSerializer::exportChatConversation("conv")), exported);
    auto after = rowCounts();
    // Everything came back except the status record of a message of no conversation.
    auto statusIndex = *workflowManagerSchema()->indexOf(OVChatMessageStatus::declaredType());
    // Three status records were stored, two of them for messages of the conversation, so two come
    // back: 3 - 1 = 2.
    EXPECT_EQ(after[statusIndex], counts[statusIndex] - 1);
    // The status count has been checked by itself. Setting it to the old value lets the next line
    // compare the other types in one step.
    after[statusIndex] = counts[statusIndex];
    EXPECT_EQ(after, counts);
    auto message = store()->object<OVChatMessage>("conv-m2");
    ASSERT_TRUE(message && message->inputChoice());
    EXPECT_EQ(message->inputChoice()->options().count(), 2u);
    // The sample sets this flag on the status record with the message's id, not on the message, so
    // a true result shows that the record came back and that the message finds it.
    EXPECT_TRUE(store()->object<OVChatMessage>("conv-m1")->isTreatedByServer());
}

// Every input kind, with settings away from their defaults, survives export and import.
TEST_F(ExportImport, everyInputKindRoundTripsThroughTheDocument) {
    auto conversation = std::make_shared<OVChatConversation>("bot", std::string("kinds"));
    std::vector<std::shared_ptr<OVChatMessage>> messages;
    // Makes a message, remembers it and returns it, so that the caller can link one input to it.
    // The order of the calls fixes the order in the document: keyboard at 0, picture at 1, date at
    // 2, number at 3, choice at 4 and controller at 5. The indexes into the exported list below
    // rely on that order.
    auto message = [&](const std::string& id) {
        auto m = std::make_shared<OVChatMessage>();
        m->setId(id);
        m->setContent(std::string(R"({"type":"text","value":"?"})"));
        messages.push_back(m);
        return m;
    };
    auto keyboard = std::make_shared<OVChatInputKeyboard>();
    keyboard->setId("k");
    keyboard->setType("password");
    keyboard->setUsePrediction(true);
    message("m-keyboard")->setInputKeyboard(keyboard);

    auto picture = std::make_shared<OVChatInputPicture>();
    picture->setId("p");
    picture->setContextKey("photo");
    picture->setCanSkip(true);
    picture->setMaxPictureWidth(800);
    picture->setIsFront(true);
    picture->setGdpr("Kept private");
    message("m-picture")->setInputPicture(picture);

    auto date = std::make_shared<OVChatInputDate>();
    date->setId("d");
    date->setType("birthdate");
    date->setPlaceholder("When?");
    date->setPlaceholderId("ls-when");
    date->setAllowPastDates(true);
    date->setStartDateOffsetInDays(-7);
    message("m-date")->setInputDate(date);

    auto number = std::make_shared<OVChatInputNumber>();
    number->setId("n");
    number->setType("customNumber");
    number->setMin(-5);
    number->setMax(5);
    number->setStep(1);
    number->setUnit("kg");
    number->setShowSeconds(true);
    number->setUseKeyboard(true);  // kept as stored, not worked out again from the bounds
    message("m-number")->setInputNumber(number);

    auto choice = std::make_shared<OVChatInputChoice>();
    choice->setId("c");
    choice->setType("tags");
    choice->setSortOptionsAlphabetically(true);
    choice->setIsWithDynamicOptions(true);
    choice->setPlaceholder("Search");
    auto tag = option("Blue", R"({"value":"blue"})");
    tag->setId("o-blue");
    tag->setImageUrl("https://example.com/b.png");
    tag->setSubtitle("cold");
    auto gone = option("Gone", R"({"value":"x"})");
    gone->setId("o-gone");
    // A deleted option is still part of the stored list. It has to survive the round trip,
    // although getSimpleObjects leaves it out.
    gone->setDeleted(true);
    choice->options().append({tag, gone});
    message("m-choice")->setInputChoice(choice);

    auto controller = std::make_shared<OVChatInputCustomController>();
    controller->setId("h");
    controller->setCanSkip(true);
    controller->setControllerId("Scan");
    controller->setAutoDisplay(true);
    controller->setDisplayAfter(2.5);
    // The value is the JSON literal true and not a text, so the check at the end shows that the
    // type of an associated value is kept too.
    auto open = option("Open", R"({"value":true})");
    open->setId("o-open");
    controller->options().append(open);
    message("m-controller")->setInputCustomController(controller);

    commit([&] {
        store()->add(conversation);
        conversation->messages().append(messages);
    });
    const auto exported = OVJSONSerializer::exportChatConversation("kinds");
    const pf::Value doc = document(exported);
    // A reference into doc, which must therefore outlive it. The find calls return pointers that
    // are followed without a check, so a missing member would crash the test instead of failing
    // it.
    const pf::Array& written = *doc.find("chatConversation")->find("messages")->asArray();
    ASSERT_EQ(written.size(), 6u);
    // Absent optional texts are left out; computed dates are not written.
    EXPECT_EQ(written[0].find("inputKeyboard")->asObject()->size(), 5u);
    // These four texts were not set on this keyboard. find gives a null pointer for a member that
    // is absent, which differs from a member that is present and holds null.
    for (const char* key : {"contextKey", "placeholder", "placeholderId", "gdpr"}) {
        EXPECT_EQ(written[0].find("inputKeyboard")->find(key), nullptr) << key;
    }
    for (const char* key : {"minDate", "maxDate", "currentDate"}) {
        EXPECT_EQ(written[2].find("inputDate")->find(key), nullptr) << key;
    }
    EXPECT_EQ(*written[3].find("inputNumber")->find("useKeyboard"), pf::Value(true));
    EXPECT_EQ(*written[5].find("inputCustomController")->find("displayAfter"), pf::Value(2.5));

    // Nothing unrelated is stored in this test, so the counts after the import have to match
    // without any correction.
    const auto counts = rowCounts();
    emptyStore();
    EXPECT_EQ(imported(exported), "kinds");
    EXPECT_EQ(document(OVJSONSerializer::exportChatConversation("kinds")), doc);
    EXPECT_EQ(rowCounts(), counts);

    // Looks the message up in the store again, because the objects built above belong to the
    // records that emptyStore deleted.
    auto stored = [&](const char* id) { return store()->object<OVChatMessage>(id); };
    auto k = stored("m-keyboard")->inputKeyboard();
    // The expected value combines two stored settings: the type "password" and the prediction
    // flag, which was set to true.
    EXPECT_EQ(k->keyboardType(), OVChatInputKeyboardType::password(true));
    EXPECT_FALSE(k->contextKey() || k->placeholder() || k->placeholderId() || k->gdpr());
    auto p = stored("m-picture")->inputPicture();
    EXPECT_EQ(p->contextKey(), "photo");
    EXPECT_EQ(p->maxPictureWidth(), 800);
    EXPECT_TRUE(p->canSkip() && p->isFront());
    EXPECT_EQ(stored("m-picture")->gdpr(), "Kept private");
    auto d = stored("m-date")->inputDate();
    EXPECT_TRUE(d->allowPastDates());
    EXPECT_FALSE(d->allowFutureDates());
    EXPECT_EQ(d->startDateOffsetInDays(), -7);
    EXPECT_EQ(d->placeholderId(), "ls-when");
    // The date is worked out from the stored offset and the current time: -7 days is -7 * 86400 =
    // -604800 seconds. The comparison is exact, so both readings of the current time have to give
    // the same value.
    EXPECT_EQ(d->currentDate().timeIntervalSince1970(), pf::Date::now().timeIntervalSince1970() - 7 * 86400);
    auto n = stored("m-number")->inputNumber();
    EXPECT_EQ(n->min(), -5);
    EXPECT_EQ(n->unit(), "kg");
    EXPECT_TRUE(n->showSeconds());
    // Follows from the stored useKeyboard flag, which the import takes over as it is in the
    // document.
    EXPECT_EQ(n->numberInputType().description(), "keyboardNumber");
    auto c = stored("m-choice")->inputChoice();
    ASSERT_EQ(c->options().count(), 2u);
    EXPECT_EQ(c->options()[0]->id(), "o-blue");
    EXPECT_EQ(c->options()[0]->subtitle(), "cold");
    EXPECT_EQ(c->options()[0]->getImageUrl()->absoluteString(), "https://example.com/b.png");
    EXPECT_TRUE(c->options()[1]->deleted());
    // Two options are stored, but "Gone" is marked deleted, which leaves one.
    EXPECT_EQ(c->getSimpleObjects().size(), 1u);
    EXPECT_TRUE(c->sortOptionsAlphabetically() && c->isWithDynamicOptions());
    // A "tags" choice does not count as a list with a search field, even with a placeholder set.
    EXPECT_FALSE(c->isListWithSearchField());
    auto h = stored("m-controller")->inputCustomController();
    EXPECT_EQ(h->controllerId(), "Scan");
    EXPECT_EQ(h->displayAfter(), 2.5);
    EXPECT_EQ(h->options()[0]->associatedValueValue(), pf::Value(true));
    // Each message still asks for its one input.
    for (const auto& m : messages) {
        // The pointers in messages date from before the store was emptied. Their ids serve as keys
        // here, and the message being checked is the imported one.
        EXPECT_TRUE(stored(m->id().c_str())->doesContainAChatInput()) << m->id();
    }
}

// A question asked again is a copy of its message that links the same input record, so the
// document holds that input, options included, under both messages. It imports as one record
// that both messages link, and a later document without those messages drops it.
TEST_F(ExportImport, anInputLinkedByTwoMessagesImportsAsOneRecord) {
    auto conversation = storeSample();
    commit([&] {
        for (const char* asked : {"conv-m1", "conv-m2"}) {
            // The copy takes over the link to the input, not a second input. It needs an id of its
            // own before it is appended, because it would otherwise carry the id of the message it
            // was copied from.
            auto again = pf::Record::initCopy<OVChatMessage>(*store()->object<OVChatMessage>(asked));
            again->setId(std::string(asked) + "-again");
            conversation->messages().append(again);
        }
    });
    const auto exported = OVJSONSerializer::exportChatConversation("conv");
    const pf::Value doc = document(exported);
    const pf::Array& written = *doc.find("chatConversation")->find("messages")->asArray();
    // The three sample messages come first and the two copies after them, so index 3 repeats the
    // input of index 0, and index 4 that of index 1.
    ASSERT_EQ(written.size(), 5u);
    EXPECT_EQ(*written[3].find("inputKeyboard"), *written[0].find("inputKeyboard"));
    EXPECT_EQ(*written[4].find("inputChoice"), *written[1].find("inputChoice"));
    const auto counts = rowCounts();
    const auto statusIndex = *workflowManagerSchema()->indexOf(OVChatMessageStatus::declaredType());

    // The order of the two passes matters: the second one imports over the conversation that the
    // first one has just stored, which checks replacement and not creation.
    for (const bool intoAnEmptyStore : {true, false}) {
        SCOPED_TRACE(intoAnEmptyStore ? "into an empty store" : "over the stored conversation");
        if (intoAnEmptyStore) {
            emptyStore();
        }
        EXPECT_EQ(imported(exported), "conv");
        EXPECT_EQ(document(OVJSONSerializer::exportChatConversation("conv")), doc);
        auto after = rowCounts();
        after[statusIndex] = counts[statusIndex];  // the status record of no message is not in the document
        EXPECT_EQ(after, counts);
        auto message = [&](const char* id) { return store()->object<OVChatMessage>(id); };
        // Compares the identity of the records. Equal values would not be enough, since two
        // separate keyboards with the same content would pass such a check.
        EXPECT_TRUE(
            message("conv-m1-again")->inputKeyboard()->isSameObject(*message("conv-m1")->inputKeyboard()));
        EXPECT_TRUE(
            message("conv-m2-again")->inputChoice()->isSameObject(*message("conv-m2")->inputChoice()));
    }

    pf::Value shorter = doc;
    pf::Array& messages = *shorter["chatConversation"]["messages"].asArray();
    // The list is m1, m2, m3, m1-again, m2-again. Erasing the first two and popping the last two
    // leaves m3, which links no input. Both messages of each shared input are gone by then, so the
    // import has to delete the input, and the options with it.
    messages.erase(messages.begin(), messages.begin() + 2);
    messages.pop_back();
    messages.pop_back();
    EXPECT_EQ(imported(bytes(shorter)), "conv");
    EXPECT_EQ(store()->objects<OVChatMessage>().count(), 1u);
    EXPECT_EQ(store()->objects<OVChatInputKeyboard>().count(), 0u);
    EXPECT_EQ(store()->objects<OVChatInputChoice>().count(), 0u);
    EXPECT_EQ(store()->objects<OVChatInputOption>().count(), 0u);
}

TEST_F(ExportImport, theDocumentFollowsTheExportCoding) {
    storeSample();
    const pf::Value doc = document(OVJSONSerializer::exportChatConversation("conv"));
    const pf::Value& conversation = *doc.find("chatConversation");
    // The member has to be there and hold null. With a missing member find would return a null
    // pointer, and this line would follow it.
    EXPECT_TRUE(conversation.find("currentNodeId")->isNull());
    // The expected dates are whole milliseconds with the fraction cut off: 1999.5 becomes 1999
    // here, and further down -1.5 becomes -1.
    EXPECT_EQ(*conversation.find("updatedAt"), pf::Value(1999));
    EXPECT_EQ(*conversation.find("botContext"), pf::Value(R"({"name":{"value":"Ann"}})"));
    const pf::Array& messages = *conversation.find("messages")->asArray();
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(*messages[0].find("sendingDate"), pf::Value(-1));
    EXPECT_EQ(*messages[1].find("updatedAt"), pf::Value(1004));
    EXPECT_EQ(*messages[0].find("inputKeyboard")->find("contextKey"), pf::Value("name"));
    EXPECT_EQ(messages[1].find("inputChoice")->find("options")->size(), 2u);
    EXPECT_EQ(messages[1].find("inputChoice")->find("placeholder"), nullptr);
    // An answer without input: no input member, and absent values are left out, not null.
    for (const char* key :
         {"inputKeyboard", "inputChoice", "inputPicture", "errorMessage", "localizedStringId"}) {
        EXPECT_EQ(messages[2].find(key), nullptr) << key;
    }
    // The choice question has no answered value, so the member is left out. The user's answer,
    // whose content was built with OVMessageContent::text, has one, and it is written as a string.
    EXPECT_EQ(messages[1].find("answeredValue"), nullptr);
    EXPECT_TRUE(messages[2].find("answeredValue")->isString());
    const pf::Array& statuses = *doc.find("chatMessageStatus")->asArray();
    // The sample stores three status records; "elsewhere" belongs to no message of this
    // conversation and is left out.
    ASSERT_EQ(statuses.size(), 2u);
    // Whole objects are compared, so a status entry has exactly these four members. A member added
    // to the export would make this check fail.
    EXPECT_EQ(
        statuses[0],
        pf::Value(pf::Object{
            {"id", "conv-m1"}, {"treatedByServer", true}, {"wasBotRunning", false}, {"deleted", false}}));
}

// Both lists are written even when they are empty. The import refuses a document without the
// status member, so leaving out an empty list would make such a backup unusable.
TEST_F(ExportImport, anEmptyConversationExportsEmptyArrays) {
    commit([&] { store()->add(std::make_shared<OVChatConversation>("bot", std::string("lonely"))); });
    const pf::Value doc = document(OVJSONSerializer::exportChatConversation("lonely"));
    EXPECT_EQ(doc.find("chatConversation")->find("messages")->size(), 0u);
    EXPECT_EQ(doc.find("chatMessageStatus")->size(), 0u);
}

TEST_F(ExportImport, idsMatchExactlyFirstAndWithoutPathExtensionOtherwise) {
    commit([&] {
        store()->add(std::make_shared<OVChatConversation>("bot", std::string("john.doe")));
        store()->add(std::make_shared<OVChatConversation>("bot", std::string("john.smith")));
        store()->add(std::make_shared<OVChatConversation>("bot", std::string("abc")));
        store()->add(std::make_shared<OVChatConversation>("bot", std::string("xyz.json")));
    });
    struct Case {
        const char* asked;
        std::optional<std::string> exported;
    };
    // "john" has no exact match and fits both john.doe and john.smith once the extension is
    // dropped; the expected result is john.doe, which was stored first. "abc.json" finds "abc" and
    // "xyz" finds "xyz.json", so the extension may be missing on either side.
    const Case cases[] = {
        {"john.smith", "john.smith"}, {"john.doe", "john.doe"}, {"john", "john.doe"},     {"abc.json", "abc"},
        {"xyz", "xyz.json"},          {"nobody", std::nullopt}, {"xyz.json", "xyz.json"},
    };
    for (const auto& c : cases) {
        auto data = OVJSONSerializer::exportChatConversation(c.asked);
        if (!c.exported) {
            EXPECT_FALSE(data) << c.asked;
            continue;
        }
        EXPECT_EQ(*document(data).find("chatConversation")->find("id"), pf::Value(*c.exported)) << c.asked;
    }
    // hasId follows the same rule for a single conversation: the same id, or the same name when
    // one of the two has no extension.
    auto doe = store()->object<OVChatConversation>("john.doe");
    EXPECT_TRUE(doe->hasId("john.doe"));
    EXPECT_TRUE(doe->hasId("john"));
    EXPECT_FALSE(doe->hasId("john.other"));
    EXPECT_FALSE(doe->hasId("john.smith"));
    EXPECT_TRUE(store()->object<OVChatConversation>("abc")->hasId("abc.json"));
    EXPECT_FALSE(store()->object<OVChatConversation>("abc")->hasId("abd"));
}

TEST_F(ExportImport, twoIdsWithDifferentExtensionsNeverMatch) {
    storeSample("john.doe");
    auto doe = store()->object<OVChatConversation>("john.doe");
    struct Case {
        const char* asked;
        bool matches;
    };
    // An extension is ignored when just one of the two ids has one. "john.doe.json" has the
    // extension "json" and "john.doe" has "doe", so they do not match, although cutting ".json"
    // would leave the stored id.
    const Case cases[] = {
        {"john.doe", true}, {"john", true},      {"john.smith", false}, {"john.doe.json", false},
        {"john.", false},   {"john/doe", false}, {"doe", false},        {"", false},
    };
    // Asks hasId and the export the same question, so that the two cannot drift apart. The ASSERT
    // inside leaves this lambda, not the test, so the second call of check still runs after a
    // failure in the first.
    auto check = [&](const char* when) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(when) + ": " + c.asked);
            EXPECT_EQ(doe->hasId(c.asked), c.matches);
            auto data = OVJSONSerializer::exportChatConversation(c.asked);
            ASSERT_EQ(data.has_value(), c.matches);
            if (data) {
                EXPECT_EQ(*document(data).find("chatConversation")->find("id"), pf::Value("john.doe"));
            }
        }
    };
    check("stored");
    // Clearing a conversation must keep its record and its id: the same handle has to give the
    // same answers, and the export has to find the conversation as before.
    ASSERT_TRUE(doe->clear().ok());
    check("cleared");
}

TEST_F(ExportImport, aDeletedConversationExportsLikeAnyOther) {
    auto conversation = storeSample();
    commit([&] { conversation->setDeleted(true); });
    // Exports through the conversation itself instead of by id. The name ends in an underscore
    // because export is a C++ keyword.
    auto data = conversation->export_();
    EXPECT_EQ(*document(data).find("chatConversation")->find("deleted"), pf::Value(true));
}

// A backup the framework writes can be stored again, however large: here 40 MB, more than
// a JSON document of outside data may otherwise be.
TEST_F(ExportImport, aFortyMegabyteExportImportsAgain) {
    auto conversation = storeSample();
    // Each content is a little over 100,000 bytes, so 400 messages take the document past
    // 40,000,000 bytes.
    const std::string content = R"({"type":"text","value":")" + std::string(100'000, 'x') + "\"}";
    commit([&] {
        for (int i = 0; i < 400; ++i) {
            auto message = std::make_shared<OVChatMessage>();
            message->setId("big-" + std::to_string(i));
            message->setContent(content);
            conversation->messages().append(message);
        }
    });
    auto exported = OVJSONSerializer::exportChatConversation("conv");
    ASSERT_TRUE(exported);
    EXPECT_GT(exported->size(), std::size_t{40'000'000});
    // The document is larger than the default limit of the JSON parser, so the import has to parse
    // with a limit of its own for this test to pass.
    EXPECT_GT(exported->size(), pf::JsonLimits{}.maxBytes);
    EXPECT_LE(exported->size(), OVJSONSerializer::kMaxDocumentBytes);
    emptyStore();
    EXPECT_EQ(imported(exported), "conv");
    // Three messages from the sample plus the 400 added here.
    EXPECT_EQ(store()->object<OVChatConversation>("conv")->messages().count(), 403u);
    auto again = OVJSONSerializer::exportChatConversation("conv");
    ASSERT_TRUE(again);
    // Compares raw bytes, which also requires the export to write its members in a stable order.
    // The document helper is no use here, because it calls the parser without raising the limit.
    EXPECT_TRUE(*again == *exported);
}

TEST_F(ExportImport, aDateOutsideTheMillisecondRangeMakesNoDocument) {
    auto conversation = storeSample();
    // 1e300 seconds cannot be expressed as a 64-bit count of milliseconds. The export then gives
    // no document at all, instead of one with a clamped or wrong date.
    commit([&] { conversation->setUpdatedAt(pf::Date(1e300)); });
    EXPECT_FALSE(OVJSONSerializer::exportChatConversation("conv"));
}

TEST_F(ExportImport, everyRejectedImportLeavesTheStoreUntouched) {
    storeSample("other");
    const pf::Value good = document(OVJSONSerializer::exportChatConversation("other"));
    // A valid document of a new conversation, then changed one fault at a time.
    auto fresh = [&] {
        // Works on a copy, so each case starts from the same document. Every id is renamed,
        // because "other" is still stored and an id that belongs to another conversation is itself
        // a reason for refusal. Without the renaming, a case could be refused for that reason and
        // not for the fault it is about.
        pf::Value doc = good;
        doc["chatConversation"]["id"] = "new";
        pf::Array& messages = *doc["chatConversation"]["messages"].asArray();
        int n = 0;
        for (pf::Value& message : messages) {
            message["id"] = "new-m" + std::to_string(++n);
            if (message.find("inputKeyboard")) {
                message["inputKeyboard"]["id"] = "new-k";
            }
            if (message.find("inputChoice")) {
                message["inputChoice"]["id"] = "new-c";
                int o = 0;
                for (pf::Value& option : *message["inputChoice"]["options"].asArray()) {
                    option["id"] = "new-o" + std::to_string(++o);
                }
            }
        }
        // The exported status entries carry the old message ids, so the list is emptied; cases
        // about status records put in their own.
        doc["chatMessageStatus"] = pf::Array{};
        return doc;
    };
    struct Case {
        const char* name;
        std::function<std::optional<pf::Data>()> data;
        // What the refusal's warning names, where the case checks it.
        const char* said = "";
    };
    auto edited = [&](std::function<void(pf::Value&)> edit) {
        // Captures by value, because edit is a parameter that is gone once this function has
        // returned. The document is built when the case runs, not when the table is made.
        return [=]() -> std::optional<pf::Data> {
            pf::Value doc = fresh();
            edit(doc);
            return bytes(doc);
        };
    };
    // Returns a reference into the document, so that an edit through it changes the document
    // itself. The index has to be one of the three sample messages.
    auto message = [](pf::Value& doc, std::size_t i) -> pf::Value& {
        return (*doc["chatConversation"]["messages"].asArray())[i];
    };
    // Each case holds one fault. The last one uses 9223372036854775808, which is 2 to the power of
    // 63 and so one more than the largest signed 64-bit number. The other two date cases lie far
    // outside the range, one on each side.
    const std::vector<Case> cases = {
        {"no data", [] { return std::nullopt; }},
        {"not json", [] { return pf::Data::fromString("{\"chatConversation\":"); }},
        {"an array", [] { return pf::Data::fromString("[]"); }},
        {"a scalar", [] { return pf::Data::fromString("3"); }},
        {"no status member", edited([](pf::Value& d) { d.asObject()->erase("chatMessageStatus"); })},
        {"status member is an object", edited([](pf::Value& d) { d["chatMessageStatus"] = pf::Object{}; })},
        {"status list holds a number", edited([](pf::Value& d) { d["chatMessageStatus"] = pf::Array{1}; })},
        {"status deleted is a string", edited([](pf::Value& d) {
             // The other three members have the right types, so the text in "deleted" is the one
             // reason to refuse this entry.
             d["chatMessageStatus"] = pf::Array{pf::Object{
                 {"id", "new-m1"}, {"treatedByServer", true}, {"wasBotRunning", true}, {"deleted", "no"}}};
         })},
        {"conversation is a string", edited([](pf::Value& d) { d["chatConversation"] = "x"; })},
        {"conversation id is a number", edited([](pf::Value& d) { d["chatConversation"]["id"] = 5; })},
        {"message without status", edited([&](pf::Value& d) { message(d, 0).asObject()->erase("status"); })},
        {"date as text", edited([&](pf::Value& d) { message(d, 0)["updatedAt"] = "1999"; })},
        {"boolean as number", edited([&](pf::Value& d) { message(d, 1)["deleted"] = 0; })},
        {"input without updatedAt",
         edited([&](pf::Value& d) { message(d, 0)["inputKeyboard"].asObject()->erase("updatedAt"); })},
        {"option without associatedValue", edited([&](pf::Value& d) {
             (*message(d, 1)["inputChoice"]["options"].asArray())[0].asObject()->erase("associatedValue");
         })},
        {"message id of another conversation",
         edited([&](pf::Value& d) { message(d, 2)["id"] = "other-m3"; })},
        {"input id of another conversation",
         edited([&](pf::Value& d) { message(d, 0)["inputKeyboard"]["id"] = "other-k1"; })},
        {"option id of another conversation", edited([&](pf::Value& d) {
             (*message(d, 1)["inputChoice"]["options"].asArray())[1]["id"] = "other-o-Blue";
         })},
        {"two messages with one id", edited([&](pf::Value& d) { message(d, 2)["id"] = "new-m1"; }),
         "OVChatMessage \"new-m1\" appears twice"},
        {"two options with one id", edited([&](pf::Value& d) {
             (*message(d, 1)["inputChoice"]["options"].asArray())[1]["id"] = "new-o1";
         }),
         "OVChatInputOption \"new-o1\" appears twice"},
        {"one input linked by two messages with different values", edited([&](pf::Value& d) {
             // Two messages may link the same input if the values agree, so the keyboard is first
             // copied whole. The refusal then comes from the changed placeholder alone.
             message(d, 2)["inputKeyboard"] = message(d, 0)["inputKeyboard"];
             message(d, 2)["inputKeyboard"]["placeholder"] = "Surname";
         }),
         "OVChatInputKeyboard \"new-k\" appears twice in the document with different values"},
        {"one choice input whose options differ between its two messages", edited([&](pf::Value& d) {
             // The choice's own members stay equal and just one option title differs. The
             // comparison has to reach into the options, and the refusal names the choice and not
             // the option.
             message(d, 2)["inputChoice"] = message(d, 1)["inputChoice"];
             (*message(d, 2)["inputChoice"]["options"].asArray())[1]["title"] = "Green";
         }),
         "OVChatInputChoice \"new-c\" appears twice in the document with different values"},
        {"two status records with one id", edited([](pf::Value& d) {
             const pf::Value status = pf::Object{
                 {"id", "new-m1"}, {"treatedByServer", true}, {"wasBotRunning", true}, {"deleted", false}};
             // The two entries are identical and are still refused. Repeating a record with equal
             // values is accepted for inputs, which messages can share, but not for status
             // records.
             d["chatMessageStatus"] = pf::Array{status, status};
         }),
         "OVChatMessageStatus \"new-m1\" appears twice"},
        {"conversation date beyond the millisecond range",
         edited([](pf::Value& d) { d["chatConversation"]["updatedAt"] = 1e300; }),
         "\"updatedAt\" is outside the range of dates"},
        {"message date below the millisecond range",
         edited([&](pf::Value& d) { message(d, 0)["sendingDate"] = -1e300; }),
         "\"sendingDate\" is outside the range of dates"},
        {"input date just past the millisecond range",
         edited([&](pf::Value& d) { message(d, 0)["inputKeyboard"]["updatedAt"] = 9223372036854775808.0; }),
         "\"updatedAt\" is outside the range of dates"},
    };
    // Logging has to be on for the warnings to reach the capture, which is set up before the first
    // import.
    ov::setLogsEnabled(true);
    pf::test::LogCapture logs;
    const auto before = rowCounts();
    const auto context = store()->object<OVChatConversation>("other")->botContext();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto data = c.data();
        // Drops the messages of the previous case, so that an earlier warning cannot satisfy the
        // check of this one.
        logs.clear();
        EXPECT_FALSE(OVJSONSerializer::importChatConversation(data));
        if (*c.said != '\0') {
            EXPECT_TRUE(logs.contains(c.said)) << (logs.messages().empty() ? "" : logs.messages().back());
        }
        // createFrom takes data and not an optional, so the case without data is left out. Its
        // error is the same for every fault; the specific reason is found in the logged warning.
        if (data) {
            auto created = OVChatConversation::createFrom(*data);
            EXPECT_FALSE(created.ok());
            if (created.ok()) {
                continue;
            }
            EXPECT_EQ(created.error().domain, ov::kMerrowBundleIdentifier);
            EXPECT_EQ(created.error().code, 0);
            EXPECT_EQ(created.error().localizedDescription,
                      "The provided data is malformed or is not a chat conversation export data.");
        }
        // Checked after each case, so the failing case is known. Equal counts mean that no record
        // was added or removed, even where the fault lies behind valid messages.
        EXPECT_EQ(rowCounts(), before);
    }
    // Row counts would not show a value that was overwritten, so one value of the stored
    // conversation is compared as well.
    EXPECT_EQ(store()->object<OVChatConversation>("other")->botContext(), context);
    // The unchanged fresh document is accepted.
    EXPECT_EQ(imported(bytes(fresh())), "new");
}

// A document larger than an import takes is called too large, whatever it holds, and is not
// read: a valid document padded past the limit with spaces.
TEST_F(ExportImport, aDocumentLargerThanAnImportTakesIsRefusedAsTooLarge) {
    storeSample("other");
    auto exported = OVJSONSerializer::exportChatConversation("other");
    ASSERT_TRUE(exported);
    std::vector<std::uint8_t> padded(exported->bytes().begin(), exported->bytes().end());
    // JSON allows spaces after the document, so the padded text is still valid and its size is the
    // one reason to refuse it. The limit is 256 * 1024 * 1024 = 268435456 bytes, and the data is
    // one byte longer.
    padded.resize(OVJSONSerializer::kMaxDocumentBytes + 1, ' ');
    const auto before = rowCounts();
    auto refused = OVJSONSerializer::importChatConversation(pf::Data(std::move(padded)));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().localizedDescription,
              "The conversation cannot be imported: the document of 268435457 bytes is too large (an import "
              "takes 268435456 bytes at most).");
    EXPECT_EQ(rowCounts(), before);
}

// The document is outside data: a refusal, and its warning, quote it as a short excerpt, escaped,
// on one line and in valid UTF-8, however long or odd the document's text.
TEST_F(ExportImport, aRefusalQuotesTheDocumentAsAShortValidExcerpt) {
    storeSample("conv");
    const std::string good =
        pf::writeJson(document(OVJSONSerializer::exportChatConversation("conv"))).value();
    // The store is emptied so that the final check of each case can expect no conversation at all:
    // a refused document must not have created one.
    commit([&] { store()->deleteAll(); });
    const std::string longText(100000, 'a');
    // The document with the user's answer "Ann" replaced by `answer`, written as it stands.
    auto answered = [&](const std::string& answer) {
        // Replaces the first "Ann" in the raw text without any escaping, so a bad byte reaches the
        // parser as it is. Going through a parsed value would not allow that.
        std::string text = good;
        return text.replace(text.find("Ann"), 3, answer);
    };
    // The document with the ids of its first two messages set to `id`.
    auto twoMessagesWithId = [&](const std::string& id) {
        pf::Value doc = pf::parseJson(good).value();
        // Two messages with one id are enough for a refusal, and its text has to quote that id.
        for (std::size_t i = 0; i < 2; ++i) {
            (*doc["chatConversation"]["messages"].asArray())[i]["id"] = id;
        }
        return pf::writeJson(doc).value();
    };
    // The expected excerpts of the long texts are 40 characters with the ellipsis included: 1 + 35
    // + 4 for the escaped bad byte, 1 + 39 for the unfinished answer and 39 + 1 for the id. What
    // was last read keeps its end, an id keeps its start. The unfinished answer is cut right after
    // its last letter, before the closing quote.
    struct Case {
        const char* name;
        std::string document;
        std::string quoted;  // what the refusal shows of the document
    } cases[] = {
        {"a long answer ending in a bad byte", answered(longText + "\xFF"),
         "last read: '…" + std::string(35, 'a') + "\\xFF'"},
        {"a short document with a bad byte", "{\"chatConversation\": \"\xFF\"}", "last read: '\"\\xFF'"},
        {"a long unfinished answer", answered(longText).substr(0, good.find("Ann") + longText.size()),
         "last read: '…" + std::string(39, 'a') + "'"},
        {"a long id, twice", twoMessagesWithId(longText),
         "OVChatMessage \"" + std::string(39, 'a') + "…\" appears twice"},
        {"an id with control characters, twice", twoMessagesWithId("m\x1B\r\n"),
         "OVChatMessage \"m\\u001B\\r\\n\" appears twice"},
    };
    ov::setLogsEnabled(true);
    pf::test::LogCapture logs;
    for (const Case& c : cases) {
        logs.clear();
        auto id = OVJSONSerializer::importChatConversation(pf::Data::fromString(c.document));
        ASSERT_FALSE(id.ok()) << c.name;
        std::vector<std::string> texts = logs.messages();
        // One refusal logs exactly one warning. The error text is then added to the list, so both
        // texts have to meet the same rules.
        ASSERT_EQ(texts.size(), 1u) << c.name;
        texts.push_back(id.error().localizedDescription);
        for (const std::string& text : texts) {
            EXPECT_TRUE(pf::test::isShortLineQuoting(text, c.quoted)) << c.name;
        }
        EXPECT_EQ(store()->objects<OVChatConversation>().count(), 0u) << c.name;
    }
}

TEST_F(ExportImport, reimportingReplacesTheConversationAndDropsWhatTheDocumentNoLongerHolds) {
    storeSample();
    const pf::Value doc = document(OVJSONSerializer::exportChatConversation("conv"));
    // This import already runs over the stored conversation. The counts are taken after it, and
    // the second import must not change them, which shows that records are replaced and not added.
    EXPECT_EQ(imported(bytes(doc)), "conv");
    const auto counts = rowCounts();
    EXPECT_EQ(imported(bytes(doc)), "conv");
    EXPECT_EQ(rowCounts(), counts);
    EXPECT_EQ(store()->objects<OVChatConversation>().count(), 1u);

    // Keep only the answer message, now without status records.
    pf::Value shorter = doc;
    pf::Array& messages = *shorter["chatConversation"]["messages"].asArray();
    // Removes the two questions and leaves conv-m3. Their inputs and options have no other message
    // that links them and have to go too.
    messages.erase(messages.begin(), messages.begin() + 2);
    shorter["chatMessageStatus"] = pf::Array{};
    EXPECT_EQ(imported(bytes(shorter)), "conv");
    auto conversation = store()->object<OVChatConversation>("conv");
    ASSERT_EQ(conversation->messages().count(), 1u);
    EXPECT_EQ(conversation->messages()[0]->id(), "conv-m3");
    EXPECT_EQ(store()->objects<OVChatMessage>().count(), 1u);
    EXPECT_EQ(store()->objects<OVChatInputKeyboard>().count(), 0u);
    EXPECT_EQ(store()->objects<OVChatInputChoice>().count(), 0u);
    EXPECT_EQ(store()->objects<OVChatInputOption>().count(), 0u);
    // The status record goes with its message. Its absence from the document is not the reason,
    // since conv-m3 is missing from the status list as well and keeps its record.
    EXPECT_FALSE(store()->object<OVChatMessageStatus>("conv-m1"));
    // The kept message's status record and the unrelated one stay.
    EXPECT_TRUE(store()->object<OVChatMessageStatus>("conv-m3"));
    EXPECT_TRUE(store()->object<OVChatMessageStatus>("elsewhere"));
}

TEST_F(ExportImport, statusRecordsOfOtherMessagesAreIgnoredAndUnknownMembersToo) {
    storeSample("src");
    pf::Value doc = document(OVJSONSerializer::exportChatConversation("src"));
    emptyStore();
    doc["chatConversation"]["futureMember"] = pf::Array{1, 2};
    // The entry is well formed, apart from an extra member, but its id is that of no message in
    // the document. Such an entry is skipped and does not make the import fail.
    doc["chatMessageStatus"].push_back(pf::Object{{"id", "stranger"},
                                                  {"treatedByServer", true},
                                                  {"wasBotRunning", true},
                                                  {"deleted", false},
                                                  {"x", 1}});
    EXPECT_EQ(imported(bytes(doc)), "src");
    EXPECT_FALSE(store()->object<OVChatMessageStatus>("stranger"));
    // The records of src-m1 and src-m3. The sample's "elsewhere" was not exported and went when
    // the store was emptied.
    EXPECT_EQ(store()->objects<OVChatMessageStatus>().count(), 2u);
}

TEST_F(ExportImport, importedValuesAreStoredAsTheyStand) {
    storeSample("src");
    pf::Value doc = document(OVJSONSerializer::exportChatConversation("src"));
    emptyStore();
    // 1500.5 ms has to come back as 1.5005 s. The export writes whole milliseconds, but the import
    // keeps a fraction that the document holds.
    doc["chatConversation"]["updatedAt"] = 1500.5;
    doc["chatConversation"]["currentNodeId"] = "node-7";
    doc["chatConversation"]["botRunning"] = false;
    doc["chatConversation"]["isBeingProcessed"] = true;
    auto created = OVChatConversation::createFrom(bytes(doc));
    ASSERT_TRUE(created.ok());
    auto conversation = created.value();
    // The returned conversation is the stored record and not a detached copy, so its values are
    // those in the store.
    ASSERT_TRUE(conversation && conversation->isManaged());
    EXPECT_DOUBLE_EQ(conversation->updatedAt().timeIntervalSince1970(), 1.5005);
    EXPECT_EQ(conversation->currentNodeId(), "node-7");
    EXPECT_FALSE(conversation->botRunning());
    EXPECT_TRUE(conversation->isBeingProcessed());
    auto answer = store()->object<OVChatMessage>("src-m3");
    EXPECT_EQ(answer->asyncTaskId(), "task");
    EXPECT_FALSE(answer->doesContainAChatInput());
    EXPECT_FALSE(store()->object<OVChatMessage>("src-m1")->answeredValue());
    EXPECT_EQ(answer->messageContent().logDescription(), "Ann");

    // The conversation now has "node-7" stored. Importing null over it has to remove the value,
    // not keep the old one.
    doc["chatConversation"]["currentNodeId"] = nullptr;
    ASSERT_TRUE(OVChatConversation::createFrom(bytes(doc)).ok());
    EXPECT_FALSE(store()->object<OVChatConversation>("src")->currentNodeId());
}

}  // namespace
}  // namespace ov::test
