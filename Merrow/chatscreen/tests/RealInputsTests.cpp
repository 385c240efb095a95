// The conversation screen with the chat's own inputs in place of the stand-ins: the yes/no
// keyboard in the slot and the list picker in the drawer, answered by taps.
#include <gtest/gtest.h>

#include "Merrow/chatinputs/OVBooleanInputKeyboard.hpp"
#include "Merrow/chatinputs/OVBooleanInputViewController.hpp"
#include "Merrow/chatinputs/OVButtonInputView.hpp"
#include "Merrow/chatscreen/tests/ChatScreenFixture.hpp"
#include "Merrow/pickers/OVBasicInputPickerController.hpp"
#include "Merrow/pickers/OVListInputTableViewController.hpp"
#include "platform/testkit/ui/ListDrivers.hpp"
#include "platform/testkit/ui/TouchDriver.hpp"

using namespace chatscreen_test;

namespace {

class RealInputsTest : public ChatScreenTest {
protected:
    std::shared_ptr<OVChatConversation> conversation = storedConversation();
    std::shared_ptr<TestChatScreen> screen = makeScreen(conversation);

    RealInputsTest() { show(screen); }

    static std::shared_ptr<OVSimpleObject> item(const std::string& id, const std::string& title) {
        return std::make_shared<OVSimpleObject>(id, title);
    }
};

TEST_F(RealInputsTest, theYesNoKeyboardSitsAtTheBottomAndItsTapBecomesAStoredAnswer) {
    auto keyboard = std::make_shared<OVBooleanInputKeyboard>(item("y", "Yes"), item("n", "No"));
    screen->setInput(keyboard, true);
    settle();
    auto slot = screen->keyboardInputView;
    const auto slotFrame = slot->frame();
    EXPECT_GT(slotFrame.height(), 0);
    EXPECT_EQ(slotFrame.maxY(), screen->view()->bounds().height());
    // The slot announced its height; the footer spacer keeps the last bubble above it.
    EXPECT_EQ(screen->lastKeyboardHeight, slotFrame.height() + 8);

    auto stack =
        std::dynamic_pointer_cast<OVBooleanInputViewController>(keyboard->mainController)->stackView.lock();
    ASSERT_NE(stack, nullptr);
    pf::test::tap(stack->arrangedSubviews().at(1));
    ASSERT_EQ(conversation->messages().count(), 1u);
    const auto stored = conversation->messages().last()->messageContent();
    const auto* answer = stored.as<OVMessageContent::Boolean>();
    ASSERT_NE(answer, nullptr);
    EXPECT_FALSE(answer->bool_);
    EXPECT_FALSE(slot->isUserInteractionEnabled());
    EXPECT_EQ(host->calls.back(), "userDidAnswer");
}

TEST_F(RealInputsTest, theListPickerRestsInTheDrawerAndItsRowBecomesAStoredAnswer) {
    auto picker =
        OVBasicInputPickerController::controller({item("r", "Red"), item("g", "Green"), item("b", "Blue")},
                                                 false, OVBasicInputLayoutMode::list(false));
    screen->setInput(picker, false);
    settle();
    EXPECT_EQ(screen->pulleyController->drawerPosition(), OVDrawerPosition::partiallyRevealed);
    EXPECT_EQ(screen->pulleyController->drawerContentViewController(), picker);
    EXPECT_GT(screen->pulleyController->drawerView()->frame().height(), 0);
    // The picker announced its partially revealed height.
    EXPECT_EQ(screen->lastKeyboardHeight, screen->pulleyController->drawerView()->frame().height() + 8);

    auto list = std::dynamic_pointer_cast<OVListInputTableViewController>(picker->emmbededController);
    ASSERT_NE(list, nullptr);
    list->tableView()->layoutIfNeeded();
    ASSERT_TRUE(pf::test::tapRow(*list->tableView(), pf::IndexPath::forRow(1, 0)));
    ASSERT_EQ(conversation->messages().count(), 1u);
    const auto stored = conversation->messages().last()->messageContent();
    const auto* answer = stored.as<OVMessageContent::MultipleObject>();
    ASSERT_NE(answer, nullptr);
    ASSERT_EQ(answer->objects.size(), 1u);
    EXPECT_EQ(answer->objects[0]->title, std::optional<std::string>("Green"));
    settle();
    // The answer is now the last message: the drawer closes.
    EXPECT_EQ(screen->pulleyController->drawerPosition(), OVDrawerPosition::closed);
    EXPECT_EQ(screen->currentPulleyDetailController, nullptr);
}

}  // namespace
