/*
 * Pins down the stored shape of the chat input records: which fields a type declares and in what
 * order, the values a new record starts with, and what comes back after the store file is closed
 * and opened again. The first test reads type descriptions and needs no store; the second builds
 * records in memory; the third sends a whole conversation through the store. The fixture supplies
 * the clock, the store, commit and the option helper. Time moves when a test advances that clock,
 * so timestamps can be compared exactly.
 */
#include "Merrow/storemodel/tests/StoreModelFixture.hpp"
#include "platform/runtime/Sandbox.hpp"

namespace ov::test {
namespace {

using InputRecords = StoreModelTest;

// Keeps the declaration order, so comparing the result with a list checks the position of a field
// as well as its presence.
std::vector<std::string> fieldNames(const pf::RecordType& type) {
    std::vector<std::string> names;
    for (const auto& field : type.fields()) {
        names.push_back(field.name());
    }
    return names;
}

// The six input kinds open with id, contextKey and updatedAt and close with gdpr and deleted, with
// their own fields in between. An option shares just the id at the start and deleted at the end.
// Adding, renaming or moving a field means changing its row here.
TEST_F(InputRecords, eachKindDeclaresTheSharedFieldsFirstThenItsOwn) {
    struct Case {
        const pf::RecordType* type;
        std::vector<std::string> fields;
    };
    const std::vector<Case> cases = {
        {&OVChatInputKeyboard::declaredType(),
         {"id", "contextKey", "updatedAt", "type", "usePrediction", "placeholder", "placeholderId", "gdpr",
          "deleted"}},
        {&OVChatInputDate::declaredType(),
         {"id", "contextKey", "updatedAt", "type", "placeholder", "placeholderId", "allowPastDates",
          "allowFutureDates", "startDateOffsetInDays", "gdpr", "deleted"}},
        {&OVChatInputPicture::declaredType(),
         {"id", "contextKey", "updatedAt", "canSkip", "placeholder", "placeholderId", "maxPictureWidth",
          "isFront", "gdpr", "deleted"}},
        {&OVChatInputNumber::declaredType(),
         {"id", "contextKey", "updatedAt", "type", "placeholder", "placeholderId", "min", "max", "step",
          "unit", "showSeconds", "useKeyboard", "gdpr", "deleted"}},
        {&OVChatInputChoice::declaredType(),
         {"id", "contextKey", "updatedAt", "sortOptionsAlphabetically", "isListWithSearchField",
          "isWithDynamicOptions", "type", "placeholder", "placeholderId", "options", "gdpr", "deleted"}},
        {&OVChatInputCustomController::declaredType(),
         {"id", "contextKey", "updatedAt", "canSkip", "controllerId", "autoDisplay", "displayAfter",
          "options", "gdpr", "deleted"}},
        {&OVChatInputOption::declaredType(),
         {"id", "imageUrl", "title", "subtitle", "associatedValue", "deleted"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type->name());
        EXPECT_EQ(fieldNames(*c.type), c.fields);
    }
    // Ignored properties are missing from the field lists above: minDate, maxDate and currentDate
    // are not declared fields of the date record, and associatedValueValue is not one of the
    // option.
    EXPECT_EQ(OVChatInputDate::declaredType().ignoredProperties(),
              (std::vector<std::string>{"minDate", "maxDate", "currentDate"}));
    EXPECT_EQ(OVChatInputOption::declaredType().ignoredProperties(),
              std::vector<std::string>{"associatedValueValue"});
}

TEST_F(InputRecords, newRecordsHaveTheirDefaults) {
    // Moves the clock before the record is built, so updatedAt has to be taken at construction; a
    // stamp from the start of the test would be two seconds behind.
    clock.advance(2);
    OVChatInputPicture picture;
    EXPECT_EQ(picture.id().size(), 15u);
    EXPECT_FALSE(picture.contextKey().has_value());
    EXPECT_EQ(picture.updatedAt(), pf::Date::now());
    EXPECT_EQ(picture.maxPictureWidth(), 500);
    EXPECT_FALSE(picture.canSkip());
    EXPECT_FALSE(picture.isFront());

    OVChatInputNumber number;
    EXPECT_EQ(number.type(), "");
    EXPECT_EQ(number.min(), 0);
    EXPECT_EQ(number.max(), 0);
    EXPECT_EQ(number.step(), 0);
    // An unset unit is an absent value, unlike type, which starts as an empty string. Callers have
    // to tell the two apart.
    EXPECT_FALSE(number.unit().has_value());
    EXPECT_FALSE(number.useKeyboard());

    OVChatInputDate date;
    EXPECT_FALSE(date.allowPastDates());
    EXPECT_FALSE(date.allowFutureDates());
    EXPECT_EQ(date.startDateOffsetInDays(), 0);

    OVChatInputCustomController controller;
    EXPECT_EQ(controller.controllerId(), "");
    EXPECT_EQ(controller.displayAfter(), 0.0);
    EXPECT_EQ(controller.options().count(), 0u);

    OVChatInputOption option;
    EXPECT_EQ(option.associatedValue(), "");
    EXPECT_FALSE(option.title().has_value());
    EXPECT_FALSE(option.deleted());

    // A copy from a partial field map starts from the defaults too.
    auto copy = pf::Record::initCopy<OVChatInputPicture>(pf::FieldMap{{"canSkip", true}});
    // canSkip comes from the map, while the width is missing there and so has to come from the
    // default of 500.
    EXPECT_TRUE(copy->canSkip());
    EXPECT_EQ(copy->maxPictureWidth(), 500);
}

TEST_F(InputRecords, everyRecordTypeSurvivesTheStoreFile) {
    {
        // Lives in an inner block, so the test's own reference to the conversation is gone before
        // the store is closed.
        auto conversation = std::make_shared<OVChatConversation>("bot", "c");
        // Creates one message, lets the callback hang a single input record on it, and appends it.
        // The order of the add calls fixes the indexes used after reopening: keyboard 0, date 1,
        // picture 2, number 3, choice 4, controller 5.
        auto add = [&](const std::function<void(OVChatMessage&)>& link) {
            auto message = std::make_shared<OVChatMessage>();
            link(*message);
            conversation->messages().append(message);
        };
        add([](OVChatMessage& m) {
            auto k = std::make_shared<OVChatInputKeyboard>();
            k->setType("email");
            k->setContextKey(std::string("mail"));
            m.setInputKeyboard(k);
        });
        add([](OVChatMessage& m) {
            auto d = std::make_shared<OVChatInputDate>();
            d->setStartDateOffsetInDays(-3);
            m.setInputDate(d);
        });
        add([](OVChatMessage& m) {
            auto p = std::make_shared<OVChatInputPicture>();
            p->setIsFront(true);
            m.setInputPicture(p);
        });
        add([](OVChatMessage& m) {
            auto n = std::make_shared<OVChatInputNumber>();
            n->setMax(99);
            n->setUnit(std::string("kg"));
            m.setInputNumber(n);
        });
        add([](OVChatMessage& m) {
            auto c = std::make_shared<OVChatInputChoice>();
            c->setType("buttons");
            c->options().append({option("a", R"({"value":"A"})"), option("b", R"({"value":"B"})")});
            m.setInputChoice(c);
        });
        add([](OVChatMessage& m) {
            auto c = std::make_shared<OVChatInputCustomController>();
            c->setDisplayAfter(2.5);
            c->options().append(option("open", R"({"value":true})"));
            m.setInputCustomController(c);
        });
        // Adds the conversation alone; its messages, their inputs and the options have to be
        // stored along with it.
        commit([&] { store()->add(conversation); });
        // This setter runs outside the commit helper and reports its own result. The flag is read
        // back after reopening, so the change must have reached the file too.
        ASSERT_TRUE(conversation->messages().at(0)->setWasBotRunning(true).ok());
    }
    // Without closing here, the lookup below could be answered by the store that is still open,
    // and the file would not be tested.
    pf::StoreProvider::shared()->close();

    auto reopened = store()->object<OVChatConversation>("c");
    ASSERT_NE(reopened, nullptr);
    EXPECT_TRUE(store()->configuration().filePath.find(kWorkflowManagerFileName) != std::string::npos);
    auto messages = reopened->allMessages();
    ASSERT_EQ(messages.size(), 6u);
    ASSERT_NE(messages[0]->inputKeyboard(), nullptr);
    EXPECT_EQ(messages[0]->inputKeyboard()->type(), "email");
    EXPECT_EQ(messages[0]->inputKeyboard()->contextKey(), std::optional<std::string>("mail"));
    EXPECT_TRUE(messages[0]->wasBotRunning());
    EXPECT_EQ(messages[1]->inputDate()->startDateOffsetInDays(), -3);
    EXPECT_TRUE(messages[2]->inputPicture()->isFront());
    EXPECT_EQ(messages[2]->inputPicture()->maxPictureWidth(), 500);
    EXPECT_EQ(messages[3]->inputNumber()->max(), 99);
    EXPECT_EQ(messages[3]->inputNumber()->unit(), std::optional<std::string>("kg"));
    auto choice = messages[4]->inputChoice();
    ASSERT_EQ(choice->options().count(), 2u);
    EXPECT_EQ(choice->options().at(1)->associatedValue(), R"({"value":"B"})");
    EXPECT_EQ(messages[5]->inputCustomController()->displayAfter(), 2.5);
    EXPECT_EQ(messages[5]->inputCustomController()->options().at(0)->title(),
              std::optional<std::string>("open"));
    // Each type in the schema needs at least one stored record, so a type added to the schema
    // fails here until the block above stores one.
    for (const auto* type : workflowManagerSchema()->types()) {
        EXPECT_GE(store()->objects(*type).count(), 1u) << type->name();
    }
}

}  // namespace
}  // namespace ov::test
