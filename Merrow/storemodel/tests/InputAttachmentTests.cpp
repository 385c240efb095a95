/*
 * Checks how a bot's input description becomes a record linked to a chat message. Tests build an
 * OVWMInput, hand it to addChatInputToChatMessage with the conversation's language, the default
 * language and the bot, then look at the returned record and at the relations set on the message.
 * The record stays in memory until the message itself is added to the store inside a commit.
 * Separate tests cover the draw of a free id and the base class's refusal to configure.
 */
#include "Merrow/storemodel/tests/InputFixture.hpp"
#include "platform/runtime/RandomSource.hpp"
#include "platform/testkit/ScriptedRandomSource.hpp"

namespace ov::test {
namespace {

using InputAttachment = InputTest;

// The names come out in this fixed order, so comparing the result with a one-name vector proves
// two things at once: the expected relation is set, and none of the other five is.
std::vector<std::string> setLinks(const OVChatMessage& message) {
    std::vector<std::string> links;
    if (message.inputKeyboard())
        links.push_back("inputKeyboard");
    if (message.inputPicture())
        links.push_back("inputPicture");
    if (message.inputDate())
        links.push_back("inputDate");
    if (message.inputNumber())
        links.push_back("inputNumber");
    if (message.inputChoice())
        links.push_back("inputChoice");
    if (message.inputCustomController())
        links.push_back("inputCustomController");
    return links;
}

TEST_F(InputAttachment, everyTypeTextLinksOneRecordOfItsKind) {
    struct Case {
        const char* type;
        const char* relation;
        const pf::RecordType* kind;
    };
    // Several types share one kind, and the keyboard is the fallback: "Picture" with a capital P
    // and the empty type both end there, so type names are matched with their case.
    const Case cases[] = {
        {"picture", "inputPicture", &OVChatInputPicture::declaredType()},
        {"date", "inputDate", &OVChatInputDate::declaredType()},
        {"birthdate", "inputDate", &OVChatInputDate::declaredType()},
        {"distance", "inputNumber", &OVChatInputNumber::declaredType()},
        {"altitude", "inputNumber", &OVChatInputNumber::declaredType()},
        {"duration", "inputNumber", &OVChatInputNumber::declaredType()},
        {"customNumber", "inputNumber", &OVChatInputNumber::declaredType()},
        {"boolean", "inputChoice", &OVChatInputChoice::declaredType()},
        {"buttons", "inputChoice", &OVChatInputChoice::declaredType()},
        {"tags", "inputChoice", &OVChatInputChoice::declaredType()},
        {"list", "inputChoice", &OVChatInputChoice::declaredType()},
        {"customController", "inputCustomController", &OVChatInputCustomController::declaredType()},
        {"email", "inputKeyboard", &OVChatInputKeyboard::declaredType()},
        {"text", "inputKeyboard", &OVChatInputKeyboard::declaredType()},
        {"Picture", "inputKeyboard", &OVChatInputKeyboard::declaredType()},
        {"", "inputKeyboard", &OVChatInputKeyboard::declaredType()},
    };
    for (const auto& c : cases) {
        OVWMInput in = input(c.type);
        in.contextKey = "answer";
        // Relation name, record class and attached record are checked against the same row,
        // because the three answers have to agree for each type.
        EXPECT_EQ(chatInputKey(in), c.relation) << c.type;
        EXPECT_EQ(&chatInputClass(in), c.kind) << c.type;
        OVChatMessage message;
        auto record = addChatInputToChatMessage(in, "en", "en", message, *bot);
        ASSERT_NE(record, nullptr) << c.type;
        EXPECT_EQ(&record->recordType(), c.kind) << c.type;
        EXPECT_EQ(setLinks(message), std::vector<std::string>{c.relation}) << c.type;
        EXPECT_EQ(record->contextKey(), "answer");
        // Exact equality holds only while the clock stands still between the attachment and this
        // read.
        EXPECT_EQ(record->updatedAt().timeIntervalSince1970(), pf::Date::now().timeIntervalSince1970());
        EXPECT_FALSE(record->isManaged()) << c.type;
    }
}

TEST_F(InputAttachment, theInputIsStoredTogetherWithItsMessageInOneWrite) {
    OVWMInput in = input("buttons");
    in.options = std::vector<OVWMInputOption>{botOption("ab-yes", R"({"value":"a"})"),
                                              botOption("ab-no", R"({"value":"b"})")};
    auto message = std::make_shared<OVChatMessage>();
    auto record = addChatInputToChatMessage(in, "en", "en", *message, *bot);
    EXPECT_EQ(store()->objects(OVChatInputChoice::declaredType()).count(), 0u);
    // Only the message is added; the choice and its two options reach the store through it, so the
    // counts below become 1 and 2 without an add of their own.
    commit([&] { store()->add(message); });
    auto stored = store()->object<OVChatMessage>(message->id());
    ASSERT_NE(stored, nullptr);
    ASSERT_NE(stored->inputChoice(), nullptr);
    EXPECT_EQ(stored->inputChoice()->id(), record->id());
    EXPECT_EQ(stored->inputChoice()->options().count(), 2u);
    EXPECT_EQ(store()->objects(OVChatInputChoice::declaredType()).count(), 1u);
    EXPECT_EQ(store()->objects(OVChatInputOption::declaredType()).count(), 2u);
}

TEST_F(InputAttachment, anInputWithoutTypeLinksNothing) {
    // The type is left unset, which differs from the empty type above: that one gets a keyboard
    // record, this one gets no record and no link.
    OVWMInput in;
    in.id = "i-untyped";
    OVChatMessage message;
    EXPECT_EQ(addChatInputToChatMessage(in, "en", "en", message, *bot), nullptr);
    EXPECT_TRUE(setLinks(message).empty());
}

TEST_F(InputAttachment, aNewIdIsDrawnAgainWhileAStoredRecordOfTheKindHasIt) {
    // This record is built and committed before the script is installed, since building a record
    // draws a default id and would use up scripted numbers.
    auto taken = std::make_shared<OVChatInputKeyboard>();
    taken->setId(std::string(15, 'a'));
    commit([&] { store()->add(taken); });
    // An id takes fifteen draws, with 0 giving 'a' and 1 giving 'b'. The blocks must stay in this
    // order, or the collision with the stored record would not fall on the store-unique draw.
    std::vector<std::uint32_t> script(15, 2);  // the record's default id (free)
    script.insert(script.end(), 15, 0);        // the first store-unique draw: taken
    script.insert(script.end(), 15, 1);        // the second: free
    pf::RandomSource::setCurrent(std::make_shared<pf::test::ScriptedRandomSource>(script));
    auto record = OVChatInput::create<OVChatInputKeyboard>(input("text"));
    EXPECT_EQ(record->id(), std::string(15, 'b'));
}

TEST_F(InputAttachment, theBaseConfigurationIsAProgrammingError) {
    struct Unconfigurable : OVChatInputKeyboard {
        void configureFor(const OVWMInput& i, std::string_view l, std::string_view d,
                          const OVWMBot& b) override {
            // The qualified call skips the keyboard's own configuration and reaches the base
            // version, which has to throw.
            OVChatInput::configureFor(i, l, d, b);
        }
    } record;
    EXPECT_THROW(record.configureFor(input("text"), "en", "en", *bot), pf::ProgrammingError);
}

// Placeholders and privacy notices are resolved for the conversation's language, with the
// bot's default language as fallback.
TEST_F(InputAttachment, placeholdersAndPrivacyNoticesFollowTheLanguage) {
    struct Case {
        const char* language;
        const char* placeholder;
        const char* gdpr;
    };
    // A regional language such as fr_CA takes the French texts, while de finds none and falls back
    // to the default language en passed below.
    const Case cases[] = {
        {"en", "Your answer", "We keep your answer private."},
        {"fr", "Votre réponse", "Votre réponse reste privée."},
        {"fr_CA", "Votre réponse", "Votre réponse reste privée."},
        {"de", "Your answer", "We keep your answer private."},
    };
    for (const char* type : {"text", "picture", "date", "customNumber", "buttons"}) {
        for (const auto& c : cases) {
            OVWMInput in = input(type);
            in.placeholderId = "ab-ph";
            in.gdprId = "ls-gdpr";
            OVChatMessage message;
            auto record = addChatInputToChatMessage(in, c.language, "en", message, *bot);
            auto* withPlaceholder = dynamic_cast<OVChatInputWithPlaceholder*>(record.get());
            auto* withGdpr = dynamic_cast<OVChatInputWithGDPR*>(record.get());
            ASSERT_NE(withPlaceholder, nullptr) << type;
            ASSERT_NE(withGdpr, nullptr) << type;
            EXPECT_EQ(withPlaceholder->placeholder(), c.placeholder) << type << " " << c.language;
            // The input names ab-ph but the record reports ls-ph, so the id is not copied from the
            // input; it is also the same in each language.
            EXPECT_EQ(withPlaceholder->placeholderId(), "ls-ph") << type;
            EXPECT_EQ(withGdpr->gdpr(), c.gdpr) << type << " " << c.language;
        }
    }
    OVWMInput in = input("customController");
    in.gdprId = "ls-gdpr";
    EXPECT_EQ(attach<OVChatInputCustomController>(in, "fr")->gdpr(), "Votre réponse reste privée.");
}

TEST_F(InputAttachment, unresolvableTextsStayUnset) {
    struct Case {
        std::optional<std::string> placeholderId;
        std::optional<std::string> gdprId;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt},
        {"ab-missing", "ls-missing"},
        {"ab-empty", "ls-sub"},  // no variant; a notice without an English or default text
    };
    for (const auto& c : cases) {
        OVWMInput in = input("email");
        in.placeholderId = c.placeholderId;
        in.gdprId = c.gdprId;
        auto record = attach<OVChatInputKeyboard>(in, "en");
        EXPECT_EQ(record->placeholder(), std::nullopt);
        // The id stays unset along with the text, so a reader of the record does not meet an id
        // that leads to no placeholder.
        EXPECT_EQ(record->placeholderId(), std::nullopt);
        EXPECT_EQ(record->gdpr(), std::nullopt);
    }
}

}  // namespace
}  // namespace ov::test
