/*
 * Follows the yes/no keyboard from the titles of its two items to the answer that a tap sends, and
 * then its removal. Most tests place a keyboard in the fixture's slot, reach its bars through the
 * screen's stack and read what was sent from the fixture's `answers`. One test drives the screen
 * alone, with a closure of its own.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Merrow/chatinputs/OVBooleanInputKeyboard.hpp"
#include "Merrow/chatinputs/OVBooleanInputViewController.hpp"
#include "Merrow/chatinputs/OVButtonInputView.hpp"
#include "Merrow/chatinputs/tests/InputSlotFixture.hpp"
#include "platform/testkit/ui/ControlDrivers.hpp"
#include "platform/testkit/ui/TouchDriver.hpp"

namespace {

using ov::test::InputSlotTest;

std::shared_ptr<OVSimpleObject> booleanItem(const std::string& id, std::optional<std::string> title) {
    auto object = std::make_shared<OVSimpleObject>();
    object->id = id;
    object->title = std::move(title);
    return object;
}

// The screen must be a yes/no screen with its view loaded, since the stack is an outlet. The
// result keeps the stack's order: with both bars shown, index 0 is the positive one.
std::vector<std::shared_ptr<OVButtonInputView>> bars(const std::shared_ptr<pf::UIViewController>& screen) {
    std::vector<std::shared_ptr<OVButtonInputView>> result;
    auto stack = std::dynamic_pointer_cast<OVBooleanInputViewController>(screen)->stackView.lock();
    for (const auto& view : stack->arrangedSubviews()) {
        result.push_back(std::dynamic_pointer_cast<OVButtonInputView>(view));
    }
    return result;
}

using BooleanInputTest = InputSlotTest;

TEST_F(BooleanInputTest, theBarsShowTheChoicesTitlesOrYesAndNo) {
    struct Case {
        std::optional<std::string> positive;
        std::optional<std::string> negative;
        std::string positiveShown;
        std::string negativeShown;
    };
    // Only a missing title falls back to "Yes" or "No"; the third case shows that an empty title
    // is kept and displayed as empty.
    for (const auto& c : {Case{"Of course", "Not at all", "Of course", "Not at all"},
                          Case{std::nullopt, std::nullopt, "Yes", "No"}, Case{"", std::nullopt, "", "No"}}) {
        SCOPED_TRACE(c.positiveShown + "/" + c.negativeShown);
        auto keyboard = std::make_shared<OVBooleanInputKeyboard>(booleanItem("y", c.positive),
                                                                 booleanItem("n", c.negative));
        placeAndSettle(keyboard);
        const auto shown = bars(keyboard->mainController);
        ASSERT_EQ(shown.size(), 2u);
        EXPECT_EQ(shown[0]->label->text(), c.positiveShown) << "the positive bar comes first";
        EXPECT_EQ(shown[1]->label->text(), c.negativeShown);
        EXPECT_EQ(shown[0]->label->textColor(), theme->mainTintColor);
        EXPECT_EQ(shown[1]->label->textColor(), pf::UIColor::gray());
        // Both sides are dereferenced, so the images themselves are compared and not the handles
        // to them.
        EXPECT_EQ(*shown[0]->sendButton->image(pf::UIControlState::normal),
                  *theme->inputAppearance->positiveSendIcon);
        EXPECT_EQ(*shown[1]->sendButton->image(pf::UIControlState::normal),
                  *theme->inputAppearance->negativeSendIcon);
    }
}

TEST_F(BooleanInputTest, aTapOnABarAnswersWithTheValueAndItsItem) {
    for (const bool positive : {true, false}) {
        SCOPED_TRACE(positive);
        // The fixture's list outlives a pass of the loop; without clearing it, the second pass
        // would count two answers and look at the first one.
        answers.clear();
        auto yes = booleanItem("y", "Yes please");
        auto no = booleanItem("n", "No thanks");
        auto keyboard = std::make_shared<OVBooleanInputKeyboard>(yes, no);
        placeAndSettle(keyboard);
        EXPECT_EQ(keyboard->layoutMode(), OVInputLayoutMode::fixeSizeKeyboard);
        pf::test::tap(bars(keyboard->mainController)[positive ? 0 : 1]);
        ASSERT_EQ(answers.size(), 1u);
        const auto* answer = answers[0].content.as<OVMessageContent::Boolean>();
        ASSERT_NE(answer, nullptr);
        EXPECT_EQ(answer->bool_, positive);
        // The answer must carry the very item given to the keyboard, not another one with the same
        // id and title.
        EXPECT_EQ(answer->object, positive ? yes : no);
        EXPECT_EQ(answers[0].contextCount, 0u);
        EXPECT_FALSE(answers[0].withSendingOption);
    }
}

TEST_F(BooleanInputTest, withoutASendClosureOrKeyboardATapSendsNothing) {
    // This keyboard is never placed in the slot, so nothing has given it a send closure;
    // handleObject() is called directly in place of a tap.
    OVBooleanInputKeyboard keyboard(booleanItem("y", "Yes"), booleanItem("n", "No"));
    keyboard.handleObject(true);
    EXPECT_TRUE(answers.empty());

    auto shown = std::make_shared<OVBooleanInputKeyboard>(booleanItem("y", "Yes"), booleanItem("n", "No"));
    placeAndSettle(shown);
    auto screenOfKeyboard = shown->mainController;
    // The fixture and the local variable both hold the keyboard, so both must let go. The screen
    // stays alive through its own pointer, and the tap reaches it after its keyboard has been
    // released.
    currentKeyboard = nullptr;
    shown.reset();
    pf::test::tapButton(bars(screenOfKeyboard)[0]->fakeButton);
    EXPECT_TRUE(answers.empty()) << "the keyboard is gone";
}

TEST_F(BooleanInputTest, aScreenWithOneTitleShowsOneBar) {
    std::vector<bool> picked;
    auto onlyNo =
        OVBooleanInputViewController::controller(std::nullopt, "Skip", [&](bool v) { picked.push_back(v); });
    // Asking for the view loads it, which fills the stack that bars() reads.
    onlyNo->view();
    const auto shown = bars(onlyNo);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->label->text(), "Skip");
    EXPECT_EQ(onlyNo->getPositiveButton(), nullptr);
    pf::test::tapButton(shown[0]->fakeButton);
    // The only bar sits at index 0 and still reports false, so the value comes from the bar's role
    // and not from its position.
    EXPECT_EQ(picked, (std::vector<bool>{false}));

    auto onlyYes = OVBooleanInputViewController::controller("Open", std::nullopt, nullptr);
    onlyYes->view();
    ASSERT_EQ(bars(onlyYes).size(), 1u);
    pf::test::tapButton(bars(onlyYes)[0]->fakeButton);
    // The one entry is left from the first screen.
    EXPECT_EQ(picked.size(), 1u) << "a screen without closure calls nothing";
}

TEST_F(BooleanInputTest, hidingSlidesTheScreenOutAndTakesItFromItsParent) {
    auto keyboard = std::make_shared<OVBooleanInputKeyboard>(booleanItem("y", "Yes"), booleanItem("n", "No"));
    placeAndSettle(keyboard);
    keyboard->hide();
    // The controller leaves its parent at once, while its view stays in the container for the
    // slide and is gone once the clock has moved half a second.
    EXPECT_EQ(keyboard->mainController->parent(), nullptr);
    EXPECT_EQ(slot->container->subviews().size(), 1u);
    clock.advance(0.5);
    EXPECT_TRUE(slot->container->subviews().empty());
}

}  // namespace
