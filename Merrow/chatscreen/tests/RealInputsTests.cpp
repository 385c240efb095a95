// The conversation screen with the chat's own inputs in place of the stand-ins: the yes/no
// keyboard in the slot and the list picker in the drawer, answered by taps; Escape pressed
// over the drawers, their search fields and the answer bar.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Merrow/chatinputs/OVBooleanInputKeyboard.hpp"
#include "Merrow/chatinputs/OVBooleanInputViewController.hpp"
#include "Merrow/chatinputs/OVButtonInputView.hpp"
#include "Merrow/chatinputs/OVTextInputKeyboard.hpp"
#include "Merrow/chatscreen/tests/ChatScreenFixture.hpp"
#include "Merrow/pickers/OVBasicInputPickerController.hpp"
#include "Merrow/pickers/OVCustomTagPickerViewController.hpp"
#include "Merrow/pickers/OVListInputTableViewController.hpp"
#include "platform/components/TokenInputView.hpp"
#include "platform/testkit/ui/ListDrivers.hpp"
#include "platform/testkit/ui/TouchDriver.hpp"
#include "platform/testkit/ui/WindowDriver.hpp"
#include "platform/ui/controllers/UIAlertController.hpp"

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

// Escape pressed at the window over the conversation, as the demo host's person presses it,
// with a physical keyboard: no keys show and typed text goes to the first responder.
class EscapeTest : public RealInputsTest {
protected:
    EscapeTest() { window->setHasPhysicalKeyboard(true); }

    // A new conversation on its own screen, shown over the launcher's stand-in.
    void openAnotherConversation(const std::string& id) {
        conversation = storedConversation(id);
        screen = makeScreen(conversation);
        show(screen);
    }
    bool inConversation() const { return navigation->topViewController() == screen; }
    OVDrawerPosition drawer() const { return screen->pulleyController->drawerPosition(); }
    pf::Point middleOf(const pf::UIView& view) const {
        return view.convert(pf::Point{view.bounds().midX(), view.bounds().midY()}, nullptr);
    }

    // Twenty buttons with the search row, resting in the drawer.
    std::shared_ptr<OVBasicInputPickerController> showButtons() {
        OVBasicInputPickerController::Items choices;
        for (int i = 1; i <= 20; ++i) {
            choices.push_back(item("c" + std::to_string(i), "Choice " + std::to_string(i)));
        }
        auto picker =
            OVBasicInputPickerController::controller(choices, false, OVBasicInputLayoutMode::list(true));
        screen->setInput(picker, false);
        settle();
        EXPECT_EQ(drawer(), OVDrawerPosition::partiallyRevealed);
        return picker;
    }
    // Forty tags, resting in the drawer.
    std::shared_ptr<OVCustomTagPickerViewController> showTags() {
        std::vector<std::shared_ptr<OVSimpleObject>> tags;
        for (int i = 1; i <= 40; ++i) {
            tags.push_back(item("t" + std::to_string(i), "Tag " + std::to_string(i)));
        }
        auto picker = OVCustomTagPickerViewController::controller(tags, false, "Tags");
        screen->setInput(picker, false);
        settle();
        EXPECT_EQ(drawer(), OVDrawerPosition::partiallyRevealed);
        return picker;
    }
    // One notch of the wheel over `view`, towards what is below: it opens a resting drawer.
    void wheelDownOver(const pf::UIView& view) {
        pf::test::scrollWheel(*window, middleOf(view), {0, 40});
        settle();
        EXPECT_EQ(drawer(), OVDrawerPosition::open);
    }
    // A click on `field`, then `text` typed.
    void typeInto(const pf::UIView& field, const std::string& text) {
        pf::test::tapAt(*window, middleOf(field));
        settle();
        EXPECT_TRUE(pf::test::typeText(*window, text));
        settle();
    }
    bool pressEscape() {
        const bool taken = pf::test::pressKey(*window, pf::UIKey::escape);
        settle();
        return taken;
    }
};

TEST_F(EscapeTest, oneEscapeClosesTheOneThingOnTopAndLeavesOnlyWhenNothingIs) {
    struct Case {
        std::string onTop;
        // Puts it on top of the conversation just opened; returns the field typed in, if any.
        std::function<std::shared_ptr<pf::UITextField>()> put;
        // What one Escape leaves.
        bool stillInConversation;
        std::optional<OVDrawerPosition> drawer;
    };
    const std::vector<Case> cases{
        {"nothing: a list resting in the drawer",
         [this] {
             showButtons();
             return nullptr;
         },
         false, std::nullopt},
        {"an open list",
         [this] {
             auto picker = showButtons();
             wheelDownOver(*picker->emmbededController->scrollView());
             return nullptr;
         },
         true, OVDrawerPosition::partiallyRevealed},
        {"a search being typed",
         [this] {
             auto picker = showButtons();
             typeInto(*picker->textResponder, "1");
             EXPECT_EQ(drawer(), OVDrawerPosition::open) << "the search field opens the drawer";
             return picker->textResponder;
         },
         true, OVDrawerPosition::open},
        {"an open tag drawer",
         [this] {
             auto picker = showTags();
             wheelDownOver(*picker->collectionView);
             return nullptr;
         },
         true, OVDrawerPosition::partiallyRevealed},
        {"tags being searched",
         [this] {
             auto picker = showTags();
             typeInto(*picker->tokenInputView, "Tag 3");
             EXPECT_EQ(drawer(), OVDrawerPosition::open);
             return std::static_pointer_cast<pf::UITextField>(picker->tokenInputView->textField());
         },
         true, OVDrawerPosition::open},
        {"an alert over an open list",
         [this] {
             auto picker = showButtons();
             wheelDownOver(*picker->emmbededController->scrollView());
             auto alert = std::make_shared<pf::UIAlertController>("Sure?", std::nullopt,
                                                                  pf::UIAlertControllerStyle::alert);
             alert->addAction(
                 std::make_shared<pf::UIAlertAction>("Not now", pf::UIAlertActionStyle::cancel, nullptr));
             screen->present(alert, false);
             settle();
             return nullptr;
         },
         true, OVDrawerPosition::open},
        // The answer bar is the conversation's own, not something on top of it: Escape goes
        // back as it does with nothing on top, typing or not.
        {"an answer being typed in the answer bar",
         [this] {
             screen->setInput(std::make_shared<OVTextInputKeyboard>(
                                  OVTextFieldType::textView(), NFBTextFieldMode::standardText(), "Answer"),
                              false);
             settle();
             EXPECT_TRUE(pf::test::typeText(*window, "Ada")) << "the answer bar takes the keys at once";
             return nullptr;
         },
         false, std::nullopt},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.onTop);
        openAnotherConversation("escape-" + std::to_string(i));
        auto typing = c.put();
        if (typing) {
            ASSERT_TRUE(typing->isFirstResponder());
        }
        EXPECT_TRUE(pressEscape());
        EXPECT_EQ(inConversation(), c.stillInConversation);
        if (c.drawer) {
            EXPECT_EQ(ov::describe(drawer()), ov::describe(*c.drawer));
        }
        EXPECT_EQ(screen->presentedViewController(), nullptr);
        if (typing) {
            EXPECT_FALSE(typing->isFirstResponder()) << "the typing goes on";
            EXPECT_EQ(window->firstResponder(), nullptr) << "the keyboard is handed on, not given up";
        }
        EXPECT_EQ(conversation->messages().count(), 0u) << "Escape answered the question";
    }
}

TEST_F(EscapeTest, escapeEndsTheSearchThenPutsTheDrawerBackThenGoesBack) {
    auto picker = showButtons();
    auto list = std::dynamic_pointer_cast<OVListInputTableViewController>(picker->emmbededController);
    ASSERT_NE(list, nullptr);
    typeInto(*picker->textResponder, "1");
    ASSERT_TRUE(picker->textResponder->isFirstResponder());
    ASSERT_EQ(drawer(), OVDrawerPosition::open);
    const long matches = list->tableView()->numberOfRows(0);
    EXPECT_EQ(matches, 11) << "Choice 1 and Choice 10 to 19";

    // The typing ends; the drawer stays open on the choices found, and keys reach nothing.
    EXPECT_TRUE(pressEscape());
    EXPECT_TRUE(inConversation());
    EXPECT_FALSE(picker->textResponder->isFirstResponder());
    EXPECT_EQ(drawer(), OVDrawerPosition::open);
    EXPECT_EQ(picker->textResponder->text(), "1");
    EXPECT_EQ(list->tableView()->numberOfRows(0), matches);
    EXPECT_FALSE(pf::test::typeText(*window, "2"));
    EXPECT_EQ(picker->textResponder->text(), "1");

    // The drawer goes back to rest, the search kept.
    EXPECT_TRUE(pressEscape());
    EXPECT_TRUE(inConversation());
    EXPECT_EQ(drawer(), OVDrawerPosition::partiallyRevealed);
    EXPECT_EQ(list->tableView()->numberOfRows(0), matches);

    // Only now does the screen go back.
    EXPECT_TRUE(pressEscape());
    EXPECT_FALSE(inConversation());
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    EXPECT_FALSE(pressEscape());
    EXPECT_EQ(conversation->messages().count(), 0u);
}

}  // namespace
