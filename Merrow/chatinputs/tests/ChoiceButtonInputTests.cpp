/*
 * Checks the keyboard that offers a list of choices as a stack of bars, one for each. The keyboard
 * builds a screen of bars for the slot, and a tap on a bar travels through the screen's closure to
 * the keyboard, which answers with the chosen object. Most tests go through the slot fixture, and
 * the last one uses the screen alone to show what it does without a keyboard.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Merrow/chatinputs/OVButtonInputKeyboard.hpp"
#include "Merrow/chatinputs/OVButtonInputView.hpp"
#include "Merrow/chatinputs/OVButtonInputViewController.hpp"
#include "Merrow/chatinputs/tests/InputSlotFixture.hpp"
#include "platform/testkit/ui/ControlDrivers.hpp"
#include "platform/testkit/ui/TouchDriver.hpp"

namespace {

using Items = std::vector<std::shared_ptr<OVSimpleObject>>;

std::shared_ptr<OVSimpleObject> choiceItem(const std::string& id, std::optional<std::string> title) {
    auto object = std::make_shared<OVSimpleObject>();
    object->id = id;
    object->title = std::move(title);
    return object;
}

// Returns the bars in the order of the stack, from top to bottom. The screen must be an
// OVButtonInputViewController with its view loaded: neither the cast nor the weak stackView is
// checked before use.
std::vector<std::shared_ptr<OVButtonInputView>> choiceButtonInputBars(
    const std::shared_ptr<pf::UIViewController>& screen) {
    std::vector<std::shared_ptr<OVButtonInputView>> result;
    auto stack = std::dynamic_pointer_cast<OVButtonInputViewController>(screen)->stackView.lock();
    for (const auto& view : stack->arrangedSubviews()) {
        result.push_back(std::dynamic_pointer_cast<OVButtonInputView>(view));
    }
    return result;
}

using ChoiceButtonInputTest = ov::test::InputSlotTest;

TEST_F(ChoiceButtonInputTest, oneBarPerChoiceInOrderAndATapAnswersWithThatChoiceAlone) {
    const Items choices{choiceItem("a", "Alpha"), choiceItem("b", std::nullopt), choiceItem("c", "Gamma")};
    auto keyboard = std::make_shared<OVButtonInputKeyboard>(choices);
    EXPECT_EQ(keyboard->layoutMode(), OVInputLayoutMode::fixeSizeKeyboard);
    placeAndSettle(keyboard);
    const auto shown = choiceButtonInputBars(keyboard->mainController);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0]->label->text(), "Alpha");
    EXPECT_EQ(shown[1]->label->text(), "") << "a choice without title";
    EXPECT_EQ(shown[2]->label->text(), "Gamma");
    for (const auto& bar : shown) {
        EXPECT_EQ(bar->label->textColor(), theme->mainTintColor);
        EXPECT_EQ(bar->sendButton->image(pf::UIControlState::normal)->name(), "ButtonInputViewSend");
    }
    // Three bars of 56 points make 168, announced once. The taps below rely on this height: the
    // first bar starts at 499, and 499 + 168 = 667.
    EXPECT_EQ(heights, (std::vector<pf::CGFloat>{168}));

    // 499 + 56 + 28 = 583 is the middle of the second bar, the one without a title, so an empty
    // label does not stop a choice from being sent.
    pf::test::tap(window, pf::Point{200, 499 + 56 + 28});
    ASSERT_EQ(answers.size(), 1u);
    const auto* answer = answers[0].content.as<OVMessageContent::MultipleObject>();
    ASSERT_NE(answer, nullptr);
    // The items are shared pointers, so this asks for the same object that was passed in, not for
    // one with equal fields.
    EXPECT_EQ(answer->objects, (Items{choices[1]}));
    EXPECT_EQ(answers[0].contextCount, 0u);
    EXPECT_FALSE(answers[0].withSendingOption);

    pf::test::tap(window, pf::Point{200, 499 + 28});
    EXPECT_EQ(answers.size(), 1u) << "the slot no longer takes touches";
}

TEST_F(ChoiceButtonInputTest, noChoicesGiveAScreenWithoutBars) {
    auto keyboard = std::make_shared<OVButtonInputKeyboard>(Items{});
    placeAndSettle(keyboard);
    EXPECT_TRUE(choiceButtonInputBars(keyboard->mainController).empty());
}

// `shownScreen` keeps the bars alive after the slot and the test have let go of the keyboard. The
// tap still runs the bar's closure, which must cope with the keyboard being gone.
TEST_F(ChoiceButtonInputTest, aTapAfterTheKeyboardIsGoneSendsNothing) {
    auto keyboard = std::make_shared<OVButtonInputKeyboard>(Items{choiceItem("a", "Alpha")});
    placeAndSettle(keyboard);
    auto shownScreen = keyboard->mainController;
    place(nullptr);
    keyboard.reset();
    pf::test::tapButton(choiceButtonInputBars(shownScreen)[0]->fakeButton);
    EXPECT_TRUE(answers.empty());
    EXPECT_EQ(shownScreen->parent(), nullptr);
}

TEST_F(ChoiceButtonInputTest, theScreenHandsTheChosenItemToItsClosure) {
    const Items choices{choiceItem("a", "Alpha"), choiceItem("b", "Beta")};
    std::vector<std::shared_ptr<OVSimpleObject>> picked;
    auto screenOfChoices = OVButtonInputViewController::controller(
        choices, [&](const std::shared_ptr<OVSimpleObject>& chosen) { picked.push_back(chosen); });
    // Two bars of 56 points need 112.
    screenOfChoices->view()->setFrame(pf::Rect{0, 0, 375, 112});
    screenOfChoices->view()->layoutIfNeeded();
    // Tapped in reverse order, and both are reported: the screen itself does not stop after one
    // choice. In the slot, a second tap is held back because the slot no longer takes touches.
    pf::test::tapButton(choiceButtonInputBars(screenOfChoices)[1]->fakeButton);
    pf::test::tapButton(choiceButtonInputBars(screenOfChoices)[0]->fakeButton);
    EXPECT_EQ(picked, (Items{choices[1], choices[0]}));
}

}  // namespace
