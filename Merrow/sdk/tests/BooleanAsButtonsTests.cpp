// A yes/no question whose options are not one valued true and one valued false ("Yes", "No"
// and "Maybe") is shown with its options as buttons in the drawer, and a tap on "Maybe" in the
// window answers "Maybe": the user's bubble reads it and the context holds its value.
#include <gtest/gtest.h>

#include "Merrow/pickers/OVBasicInputPickerController.hpp"
#include "Merrow/pickers/OVListInputTableViewController.hpp"
#include "Merrow/sdk/tests/BotFileScreenFixture.hpp"
#include "platform/testkit/ui/WindowDriver.hpp"

using namespace sdk_test;

namespace {

// One "boolean" question, "Coffee?", with three options, then the end of the bot.
constexpr const char* kCoffeeBot = R"({
  "id": "coffee-1", "uuid": "coffee", "name": "Coffee", "build": 1, "majorVersion": 1, "apiVersion": 3,
  "isAbActivated": false, "defaultLanguageCode": "en",
  "nodes": [
    {"id": "ask", "sequence": 1, "messageId": "m-ask", "inputId": "i-ask", "defaultNextNodeId": "end"},
    {"id": "end", "sequence": 2, "messageId": "m-end", "endType": "default", "showEndButton": true}],
  "messages": [{"id": "m-ask", "textId": "ab-ask", "type": "text"},
               {"id": "m-end", "textId": "ab-end", "type": "text"}],
  "abTestingStrings": [{"id": "ab-ask", "localizedStringIds": ["ls-ask"]},
                       {"id": "ab-end", "localizedStringIds": ["ls-end"]},
                       {"id": "ab-yes", "localizedStringIds": ["ls-yes"]},
                       {"id": "ab-no", "localizedStringIds": ["ls-no"]},
                       {"id": "ab-maybe", "localizedStringIds": ["ls-maybe"]}],
  "rules": [],
  "inputs": [{"type": "boolean", "contextKey": "coffee", "id": "i-ask", "options": [
               {"titleId": "ab-yes", "associatedValue": "{\"value\": true}"},
               {"titleId": "ab-no", "associatedValue": "{\"value\": false}"},
               {"titleId": "ab-maybe", "associatedValue": "{\"value\": \"maybe\"}"}]}],
  "localizedStrings": [{"id": "ls-ask", "stringTranslationIds": ["t-ask"]},
                       {"id": "ls-end", "stringTranslationIds": ["t-end"]},
                       {"id": "ls-yes", "stringTranslationIds": ["t-yes"]},
                       {"id": "ls-no", "stringTranslationIds": ["t-no"]},
                       {"id": "ls-maybe", "stringTranslationIds": ["t-maybe"]}],
  "stringTranslations": [{"id": "t-ask", "languageCode": "en", "text": "Coffee?"},
                         {"id": "t-end", "languageCode": "en", "text": "Noted."},
                         {"id": "t-yes", "languageCode": "en", "text": "Yes"},
                         {"id": "t-no", "languageCode": "en", "text": "No"},
                         {"id": "t-maybe", "languageCode": "en", "text": "Maybe"}]
})";

// The bot has a single question, and its only way on is the node "end", so one tap is enough to
// bring the conversation to its close.
class BooleanAsButtonsTest : public BotFileScreenTest {
protected:
    // The base constructor has already installed the real inputs. The uuid given here must match
    // the one in the JSON and the one passed to open().
    BooleanAsButtonsTest() { registerBotFile("coffee", kCoffeeBot); }
};

TEST_F(BooleanAsButtonsTest, aTapOnAnOptionThatIsNeitherYesNorNoAnswersThatOption) {
    auto screen = open("coffee", "coffee-conversation");
    ASSERT_NE(screen, nullptr);
    // The drawer fills only once the question has been played, so the test drives the conversation
    // until a controller appears there.
    ASSERT_TRUE(playUntil([&] { return screen->currentPulleyDetailController != nullptr; }))
        << "the options are shown in the drawer";
    // The tap below uses a position read from the layout, so the drawer has to come to rest first.
    settle(1);
    auto picker =
        std::dynamic_pointer_cast<OVBasicInputPickerController>(screen->currentPulleyDetailController);
    ASSERT_NE(picker, nullptr);
    // The drawer's controller is a wrapper around the list. Both casts must succeed, which shows
    // that the options came up as a list and not as some other control.
    auto list = std::dynamic_pointer_cast<OVListInputTableViewController>(picker->emmbededController);
    ASSERT_NE(list, nullptr);
    auto table = list->tableView();
    // One row for each option; a control limited to yes and no would not give three.
    ASSERT_EQ(table->numberOfRows(0), 3);

    // The person taps the row "Maybe".
    const pf::IndexPath maybe = pf::IndexPath::forRow(2, 0);
    // Rows count from zero in the order of the bot's options: "Yes" is 0, "No" is 1, "Maybe" is 2.
    auto cell = table->cellForRow(maybe);
    ASSERT_NE(cell, nullptr) << "the three rows show";
    // Converting to a null view gives window coordinates, which tapAt needs. The tap lands at the
    // row's middle and goes through the window, so a view covering the row would make the test
    // fail.
    const pf::Rect frame = cell->convert(cell->bounds(), nullptr);
    pf::test::tapAt(*window, {frame.midX(), frame.midY()});
    // The bot stops after its "end" node, which follows the answer, so waiting for this means the
    // message and the context are read after the answer was handled.
    ASSERT_TRUE(playUntil([&] { return !screen->conversation->botRunning(); }));

    std::optional<OVMessageContent> answer;
    // Later user messages overwrite earlier ones, so the last one is kept. With a single question
    // that is the tapped option, and the optional stays empty if nothing was answered.
    for (const auto& message : screen->conversation->allMessages()) {
        if (!message->isFromServer()) {
            answer = message->messageContent();
        }
    }
    ASSERT_TRUE(answer) << "the answer is a stored user message";
    // as<>() gives null for a kind the content does not hold, so this and the next check together
    // pin the answer's kind.
    EXPECT_EQ(answer->as<OVMessageContent::Boolean>(), nullptr) << "no yes or no";
    const auto* chosen = answer->as<OVMessageContent::MultipleObject>();
    ASSERT_NE(chosen, nullptr);
    // The size is asserted before objects[0] is read, and it also rules out a second option chosen
    // along with "Maybe".
    ASSERT_EQ(chosen->objects.size(), 1u);
    EXPECT_EQ(chosen->objects[0]->title, std::optional<std::string>("Maybe"));

    const auto context = screen->conversation->botContextValue();
    // "coffee" here is the input's contextKey, which happens to equal the bot's uuid. The count is
    // asserted first because at() throws on a missing key.
    ASSERT_EQ(context.count("coffee"), 1u);
    const pf::Value* stored = context.at("coffee").find("value");
    ASSERT_NE(stored, nullptr);
    // The option's associated value is {"value": "maybe"}, but the context holds it as an array of
    // one, ["maybe"], because the answer is a multiple-object content. A bare string would fail
    // here.
    ASSERT_NE(stored->asArray(), nullptr);
    EXPECT_EQ(*stored->asArray(), pf::Array{pf::Value("maybe")});
}

}  // namespace
