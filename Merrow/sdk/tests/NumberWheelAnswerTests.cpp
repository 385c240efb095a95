// What the number wheel shows is what the engine stores: a bot asks for a rating from 1 to 5
// (its wheel is made with the start value 0, which it does not offer), the person taps the
// bar's send control in the window, and the conversation's context holds the value the wheel
// and the bar showed.
#include <gtest/gtest.h>

#include "Merrow/pickers/OVCustomNumberInputKeyboard.hpp"
#include "Merrow/pickers/OVCustomWheelInputViewController.hpp"
#include "Merrow/sdk/tests/BotFileScreenFixture.hpp"
#include "platform/testkit/ui/WindowDriver.hpp"
#include "platform/ui/controls/UIPickerView.hpp"

using namespace sdk_test;

namespace {

// One question, "From 1 to 5?", answered with a number wheel from 1 to 5 in "stars", then the
// end of the bot.
constexpr const char* kRatingBot = R"({
  "id": "rating-1", "uuid": "rating", "name": "Rating", "build": 1, "majorVersion": 1, "apiVersion": 3,
  "isAbActivated": false, "defaultLanguageCode": "en", "avatarUrl": "https://bots.example.com/rating.png",
  "nodes": [
    {"id": "rating", "sequence": 1, "messageId": "m-rating", "inputId": "i-rating", "defaultNextNodeId": "end"},
    {"id": "end", "sequence": 2, "messageId": "m-end", "endType": "default", "showEndButton": true}],
  "messages": [{"id": "m-rating", "textId": "ab-rating", "type": "text"},
               {"id": "m-end", "textId": "ab-end", "type": "text"}],
  "abTestingStrings": [{"id": "ab-rating", "localizedStringIds": ["ls-rating"]},
                       {"id": "ab-end", "localizedStringIds": ["ls-end"]}],
  "rules": [],
  "inputs": [{"type": "customNumber", "contextKey": "rating", "id": "i-rating",
              "params": "{\"min\": 1, \"max\": 5, \"step\": 1, \"unitId\": \"ls-unit\"}"}],
  "localizedStrings": [{"id": "ls-rating", "stringTranslationIds": ["t-rating"]},
                       {"id": "ls-end", "stringTranslationIds": ["t-end"]},
                       {"id": "ls-unit", "stringTranslationIds": ["t-unit"]}],
  "stringTranslations": [{"id": "t-rating", "languageCode": "en", "text": "From 1 to 5?"},
                         {"id": "t-end", "languageCode": "en", "text": "Thank you."},
                         {"id": "t-unit", "languageCode": "en", "text": "stars"}]
})";

class NumberWheelAnswerTest : public sdk_test::BotFileScreenTest {
protected:
    NumberWheelAnswerTest() { registerBotFile("rating", kRatingBot); }
};

TEST_F(NumberWheelAnswerTest, aRatingSentWithoutTurningTheWheelIsStoredAsTheValueShown) {
    auto screen = open("rating", "rating-conversation");
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(playUntil([&] { return screen->currentKeyboardInput != nullptr; }));
    auto keyboard = std::dynamic_pointer_cast<OVCustomNumberInputKeyboard>(screen->currentKeyboardInput);
    ASSERT_NE(keyboard, nullptr);
    EXPECT_EQ(keyboard->value, 0) << "the question asks from the start value 0";
    settle(1);

    auto wheelScreen = std::dynamic_pointer_cast<OVCustomWheelInputViewController>(keyboard->mainController);
    ASSERT_NE(wheelScreen, nullptr);
    auto wheel = wheelScreen->overlayPickerView->picker.lock();
    ASSERT_NE(wheel, nullptr);
    EXPECT_EQ(wheel->selectedRowInComponent(0), 0) << "the wheel rests on 1";
    EXPECT_EQ(wheelScreen->button->label->text(), "1 stars");

    // The person taps the bar's send control.
    auto send = wheelScreen->button->fakeButton;
    EXPECT_EQ(send->accessibilityIdentifier, "send");
    const pf::Rect sendFrame = send->convert(send->bounds(), nullptr);
    pf::test::tapAt(*window, {sendFrame.midX(), sendFrame.midY()});
    ASSERT_TRUE(playUntil([&] { return !screen->conversation->botRunning(); }));

    const auto context = screen->conversation->botContextValue();
    ASSERT_EQ(context.count("rating"), 1u);
    const pf::Value* stored = context.at("rating").find("value");
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->asNumber(), 1.0);
    bool answered = false;
    for (const auto& message : screen->conversation->allMessages()) {
        const auto content = message->messageContent();
        if (const auto* number = content.as<OVMessageContent::Number>()) {
            EXPECT_EQ(number->value, 1);
            EXPECT_EQ(number->formattedValue, "1 stars");
            answered = true;
        }
    }
    EXPECT_TRUE(answered) << "the answer is a stored user message";
}

}  // namespace
