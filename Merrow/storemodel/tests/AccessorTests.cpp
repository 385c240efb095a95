/*
 * Checks what a chat message derives from its stored fields, and how the conversion functions turn
 * short texts into values. Most tests loop over a table of cases and compare the result with a
 * fixed expectation, so a changed rule shows up as one named row. For the input tests, messageWith
 * turns a Links set of flags into a message whose inputs carry distinct texts, so the text that
 * comes back tells which input supplied it. Calls that change a stored message go through commit,
 * while unstored messages are changed directly.
 */
#include "Merrow/storemodel/ModelStringConversions.hpp"
#include "Merrow/storemodel/tests/StoreModelFixture.hpp"

namespace ov::test {
namespace {

// SetUp opens an in-memory store for each test, though only the test that removes input pointers
// adds records to it. The others work on unstored messages, which need no write.
class Accessors : public StoreModelTest {
protected:
    void SetUp() override { useMemoryStore(); }
};

// One message per combination of linked inputs, each input with its own type and notice.
struct Links {
    bool keyboard = false, picture = false, date = false, number = false, choice = false, controller = false;
};

// Links one new input for each flag that is set and leaves the other links empty. With
// pictureHasNotice false the picture is linked but has no notice, which separates "no input" from
// "an input without a notice".
std::shared_ptr<OVChatMessage> messageWith(const Links& links, bool pictureHasNotice = true) {
    auto message = std::make_shared<OVChatMessage>();
    if (links.keyboard) {
        auto input = std::make_shared<OVChatInputKeyboard>();
        // An empty type is still a type: the keyboard case expects "" as its kind, while a message
        // without inputs expects no kind at all.
        input->setType("");
        input->setGdpr("keyboard notice");
        message->setInputKeyboard(input);
    }
    if (links.picture) {
        auto input = std::make_shared<OVChatInputPicture>();
        if (pictureHasNotice) {
            input->setGdpr("picture notice");
        }
        message->setInputPicture(input);
    }
    if (links.date) {
        auto input = std::make_shared<OVChatInputDate>();
        input->setType("birthdate");
        input->setGdpr("date notice");
        message->setInputDate(input);
    }
    if (links.number) {
        auto input = std::make_shared<OVChatInputNumber>();
        input->setType("distance");
        input->setGdpr("number notice");
        message->setInputNumber(input);
    }
    if (links.choice) {
        auto input = std::make_shared<OVChatInputChoice>();
        input->setType("buttons");
        input->setGdpr("choice notice");
        message->setInputChoice(input);
    }
    if (links.controller) {
        // No type is set here, yet the tests expect the kind "custom controller", so that text
        // does not come from the type of this record.
        auto input = std::make_shared<OVChatInputCustomController>();
        input->setGdpr("controller notice");
        message->setInputCustomController(input);
    }
    return message;
}

// Kind and notice are looked up in two different orders. With a controller and a keyboard linked,
// the controller gives the kind but the keyboard gives the notice. In the other pairs one input
// wins both: picture over choice, and date over choice. Merging the two lookups into one would
// break the controller and keyboard row.
TEST_F(Accessors, inputKindAndNoticeFollowTheirOwnPrecedence) {
    struct Case {
        const char* name;
        Links links;
        std::optional<std::string> kind;
        std::optional<std::string> notice;
    };
    const Case cases[] = {
        {"none", {}, std::nullopt, std::nullopt},
        {"keyboard with empty type", {.keyboard = true}, "", "keyboard notice"},
        {"date", {.date = true}, "birthdate", "date notice"},
        {"number", {.number = true}, "distance", "number notice"},
        {"choice", {.choice = true}, "buttons", "choice notice"},
        {"controller", {.controller = true}, "custom controller", "controller notice"},
        {"choice and picture", {.picture = true, .choice = true}, "image", "picture notice"},
        {"controller and keyboard",
         {.keyboard = true, .controller = true},
         "custom controller",
         "keyboard notice"},
        {"date and choice", {.date = true, .choice = true}, "birthdate", "date notice"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto message = messageWith(c.links);
        EXPECT_EQ(message->inputType(), c.kind);
        EXPECT_EQ(message->gdpr(), c.notice);
    }
    // The first linked input decides even without a notice of its own.
    EXPECT_EQ(messageWith({.keyboard = true, .picture = true}, false)->gdpr(), std::nullopt);
}

// A tag has " | " between head and list, a button " || ", and the spaces count: "a|b" is neither.
// "Go || yes" is no tag because " | " does not occur inside " || ". A second separator, as in "a |
// b | c", gives no split at all, and an empty list part gives a list with one empty string.
TEST_F(Accessors, tagsAndButtonsSplitAHeadFromItsList) {
    using Split = std::optional<std::pair<std::string, std::vector<std::string>>>;
    struct Case {
        const char* text;
        Split tag;
        Split button;
    };
    const Case cases[] = {
        {"Pick | red, blue", Split({"Pick", {"red", "blue"}}), std::nullopt},
        {"Pick | ", Split({"Pick", {""}}), std::nullopt},
        {"a | b | c", std::nullopt, std::nullopt},
        {"Go || yes", std::nullopt, Split({"Go", {"yes"}})},
        {"Go || yes, no", std::nullopt, Split({"Go", {"yes", "no"}})},
        {"a || b || c", std::nullopt, std::nullopt},
        {"plain text", std::nullopt, std::nullopt},
        {"a|b", std::nullopt, std::nullopt},
    };
    // Both functions run on every text, so each row also checks that a tag is not taken for a
    // button and the reverse.
    for (const auto& c : cases) {
        EXPECT_EQ(OVChatMessage::containsTag(c.text), c.tag) << c.text;
        EXPECT_EQ(OVChatMessage::containsButton(c.text), c.button) << c.text;
    }
}

TEST_F(Accessors, removingInputPointersUnlinksAllSixAndKeepsTheRecords) {
    // The six flags are positional and follow the order of the fields in Links. A field added
    // there stays false here until a flag is added too.
    auto message = messageWith({true, true, true, true, true, true});
    // Adding the message stores the linked inputs with it, which the counts below rely on.
    commit([&] { store()->add(message); });
    commit([&] { message->removeInputPointers(); });
    EXPECT_FALSE(message->doesContainAChatInput());
    EXPECT_EQ(store()->objects<OVChatInputKeyboard>().count(), 1u);
    EXPECT_EQ(store()->objects<OVChatInputCustomController>().count(), 1u);

    // Nothing linked: nothing written, so no write transaction is needed.
    OVChatMessage unstored;
    unstored.removeInputPointers();
    auto bare = std::make_shared<OVChatMessage>();
    commit([&] { store()->add(bare); });
    EXPECT_NO_THROW(bare->removeInputPointers());
}

// The task id and the error text are cleared for every status. For "error", "typing" and
// "processing" the content is also replaced, by the error text or by an empty text, and the status
// becomes "sent". "sent" and "waiting" keep both status and content. The answer is kept in all
// cases.
TEST_F(Accessors, removingTheTaskBlanksOnlyFailedOrPendingMessages) {
    struct Case {
        const char* status;
        std::optional<std::string> error;
        std::string status_after;
        std::optional<std::string> shownText;  // none: the content is kept
    };
    const Case cases[] = {
        {"error", "Server down", "sent", "Server down"},
        {"error", std::nullopt, "sent", ""},
        {"typing", std::nullopt, "sent", ""},
        {"processing", std::nullopt, "sent", ""},
        {"sent", std::nullopt, "sent", std::nullopt},
        {"waiting", std::nullopt, "waiting", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        OVChatMessage message;
        message.setContent(OVMessageContent::text("user answer"));
        const std::string before = message.content();
        const auto answer = message.answeredValue();
        message.setStatus(c.status);
        message.setErrorMessage(c.error);
        message.setAsyncTaskId("task-1");
        message.removeAsyncTaskId();
        EXPECT_FALSE(message.asyncTaskId());
        EXPECT_FALSE(message.errorMessage());
        EXPECT_EQ(message.status(), c.status_after);
        EXPECT_EQ(message.answeredValue(), answer);
        if (c.shownText) {
            // This compares the exact text, so the replacement must be written without spaces or
            // line breaks.
            EXPECT_EQ(message.content(), "{\"type\":\"text\",\"value\":\"" + *c.shownText + "\"}");
            EXPECT_EQ(message.messageContent().logDescription(), *c.shownText);
        } else {
            EXPECT_EQ(message.content(), before);
        }
    }
    // An error text that cannot be written as JSON (not UTF-8) leaves an empty object.
    OVChatMessage broken;
    broken.setStatus("error");
    broken.setErrorMessage(std::string("\xff\xfe"));
    broken.removeAsyncTaskId();
    EXPECT_EQ(broken.content(), "{}");
    EXPECT_EQ(broken.status(), "sent");
    EXPECT_FALSE(broken.errorMessage());
}

// Only an object at the top level counts. Valid JSON of another kind, such as 12 or [1,2], gives
// nothing, just like broken text, whereas "{}" gives an empty object and not a missing one.
TEST(StringConversions, jsonGivesTheMembersOfAnObjectTextOnly) {
    struct Case {
        const char* text;
        std::optional<pf::Object> expected;
    };
    const Case cases[] = {
        {"{}", pf::Object{}},
        {R"({"a":{"b":[1,{"c":null}]}})",
         pf::Object{{"a", pf::Object{{"b", pf::Array{1, pf::Object{{"c", nullptr}}}}}}}},
        {"", std::nullopt},
        {"12", std::nullopt},
        {"\"text\"", std::nullopt},
        {"null", std::nullopt},
        {"[1,2]", std::nullopt},
        {"{\"a\":", std::nullopt},
        {"{'a':1}", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ov::json(c.text), c.expected) << c.text;
    }
}

// One bad member voids the whole result: a width of 10.5 beside a height of 20 gives a zero size,
// not {0, 20}. Strings, booleans and numbers out of range such as 1e30 are refused as well.
// Negative numbers pass and extra members are ignored.
TEST(StringConversions, sizesAndInsetsNeedWholeNumbers) {
    struct Case {
        const char* text;
        pf::Size expected;
    };
    const Case sizes[] = {
        {R"({"width":10,"height":20})", {10, 20}},
        {R"({"width":-3,"height":0,"extra":"x"})", {-3, 0}},
        {R"({"width":10.5,"height":20})", {}},
        {R"({"width":"10","height":20})", {}},
        {R"({"width":10})", {}},
        {R"({"width":true,"height":1})", {}},
        {R"({"width":1e30,"height":1})", {}},
        {"[10,20]", {}},
        {"junk", {}},
    };
    for (const auto& c : sizes) {
        EXPECT_EQ(ov::cgSize(c.text), c.expected) << c.text;
    }
    // Four different numbers, so that two swapped sides would be noticed.
    const pf::EdgeInsets insets = ov::edgeInsets(R"({"top":1,"left":2,"bottom":3,"right":4})");
    EXPECT_EQ(insets.top, 1);
    EXPECT_EQ(insets.left, 2);
    EXPECT_EQ(insets.bottom, 3);
    EXPECT_EQ(insets.right, 4);
    for (const char* text :
         {R"({"top":1,"left":2,"bottom":3})", R"({"top":1,"left":2,"bottom":3,"right":4.5})", "[]", ""}) {
        const pf::EdgeInsets zero = ov::edgeInsets(text);
        EXPECT_TRUE(zero.top == 0 && zero.left == 0 && zero.bottom == 0 && zero.right == 0) << text;
    }
}

// Surrounding white space and the case of the digits do not matter. The middle pair 80 is 128,
// hence 128/255 for green.
TEST(StringConversions, hexColoursAreSixDigitsWithAnOptionalHash) {
    for (const char* text : {"#FF8000", "ff8000", "  #FF8000 ", " ff8000\n"}) {
        const pf::UIColor colour = ov::colorFromHex(text);
        EXPECT_DOUBLE_EQ(colour.r(), 1.0) << text;
        EXPECT_DOUBLE_EQ(colour.g(), 128.0 / 255.0) << text;
        EXPECT_DOUBLE_EQ(colour.b(), 0.0) << text;
        EXPECT_DOUBLE_EQ(colour.a(), 1.0) << text;
    }
    // Any other number of digits gives opaque black; the short form "#FFF" is not widened to six
    // digits.
    for (const char* text : {"#FFF", "", "#FF80001"}) {
        const pf::UIColor colour = ov::colorFromHex(text);
        EXPECT_TRUE(colour.r() == 0 && colour.g() == 0 && colour.b() == 0 && colour.a() == 1) << text;
    }
}

}  // namespace
}  // namespace ov::test

namespace ov::test {
namespace {

// The comparison is case-sensitive, so "Confetti" names no effect although "confetti" does. An
// unset text and an unknown one both read as no effect, without an error.
TEST(MessageEffects, animationTextsNameEffectsByExactRawValue) {
    OVChatMessage message;
    EXPECT_FALSE(message.backgroundAnimationType());
    EXPECT_FALSE(message.foregroundAnimationType());
    message.setBackgroundAnimation("confetti");
    message.setForegroundAnimation("bubble");
    EXPECT_EQ(message.backgroundAnimationType(), BackgroundAnimation::confetti);
    EXPECT_EQ(message.foregroundAnimationType(), ForegroundAnimation::bubble);
    message.setBackgroundAnimation("Confetti");
    message.setForegroundAnimation("strong");
    EXPECT_FALSE(message.backgroundAnimationType());
    EXPECT_FALSE(message.foregroundAnimationType());
}

}  // namespace
}  // namespace ov::test
