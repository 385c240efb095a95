/*
 * Tests the typed chat screen, which loads a host-supplied container from a storyboard and fills
 * it with a bubble list and a text bar. The storyboard has to be registered before the screen is
 * constructed, because the constructor already looks the container up. Text then goes from the
 * bar's field through its send button to userDidInput, where a recording subclass keeps it for the
 * checks.
 */
#include <gtest/gtest.h>

#include "Merrow/chatinputs/OVTextInputView.hpp"
#include "Merrow/chatscreen/OVChatController.hpp"
#include "Merrow/chatscreen/tests/ChatScreenFixture.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/testkit/CaptureSinks.hpp"
#include "platform/testkit/ui/ControlDrivers.hpp"
#include "platform/testkit/ui/TextInputDriver.hpp"
#include "platform/ui/controllers/UIStoryboard.hpp"

using namespace chatscreen_test;

namespace {

// The host's storyboard "ChatController": a container whose bubble area fills the top and
// whose input area, 60 points high, lies along the bottom.
void registerHostStoryboard(bool withContainer = true) {
    // Both registrations are keyed by the main bundle's name, and registering again replaces the
    // scene used by screens made later, which the last test relies on.
    const auto bundle = pf::Bundle::main();
    pf::UIViewController::registerNib(bundle->name(), "ChatContainer", [](pf::UIViewController& owner) {
        auto root = pf::UIView::make(pf::Rect{0, 0, 375, 667});
        // The nib is handed a plain view controller, so the outlets are filled only if the owner
        // really is a container. The two areas stack to the full height: 607 + 60 = 667.
        auto* container = dynamic_cast<OVChatContainer*>(&owner);
        if (container != nullptr) {
            container->chatControllerContainerView = pf::UIView::make(pf::Rect{0, 0, 375, 607});
            container->inputViewContainer = pf::UIView::make(pf::Rect{0, 607, 375, 60});
            container->fakeChatInput = pf::UIView::make<pf::UITextField>(pf::Rect{0, 0, 10, 10});
            root->addSubview(container->chatControllerContainerView);
            root->addSubview(container->inputViewContainer);
        }
        return root;
    });
    pf::UIStoryboard::Definition definition;
    // withContainer is captured by value because the scene is made later, when this function has
    // returned. With false the scene is an ordinary controller, which the chat screen refuses.
    definition.scenes["container"] = {[withContainer]() -> std::shared_ptr<pf::UIViewController> {
                                          if (!withContainer) {
                                              return std::make_shared<pf::UIViewController>();
                                          }
                                          return std::make_shared<OVChatContainer>(
                                              std::string("ChatContainer"), pf::Bundle::main());
                                      },
                                      {},
                                      {}};
    definition.initialScene = "container";
    pf::UIStoryboard::registerStoryboard(bundle->name(), "ChatController", std::move(definition));
}

// Keeps each typed text with its secured flag. The ASSERT leaves only this override, so input that
// is not text fails the test without being recorded or dereferenced.
class TypedChat : public OVChatController {
public:
    std::vector<std::pair<std::string, bool>> typed;
    void userDidInput(const OVMessageContent& input) override {
        const auto* text = input.as<OVMessageContent::Text>();
        ASSERT_NE(text, nullptr);
        typed.emplace_back(text->text, text->secured);
    }
};

class ChatControllerTest : public ChatScreenTest {
protected:
    std::shared_ptr<TypedChat> chat;

    // The chat is made here and not in a member initializer, since its constructor needs the
    // storyboard registered on the line before.
    ChatControllerTest() {
        registerHostStoryboard();
        chat = std::make_shared<TypedChat>();
        window->setRootViewController(chat);
        window->layoutIfNeeded();
        settle();
    }

    // Null when the input area is empty or its first subview is not a text bar, so tests assert on
    // the result before using it.
    std::shared_ptr<OVTextInputView> bar() {
        const auto& views = chat->mainContainerController->inputViewContainer->subviews();
        return views.empty() ? nullptr : std::dynamic_pointer_cast<OVTextInputView>(views.front());
    }
};

TEST_F(ChatControllerTest, theContainerHoldsTheBubbleListAboveTheTextBar) {
    auto container = chat->mainContainerController;
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(container->parent(), chat);
    EXPECT_EQ(container->view()->superview(), chat->view());
    ASSERT_NE(chat->bubbleController, nullptr);
    EXPECT_EQ(chat->bubbleController->view()->superview(), container->chatControllerContainerView);
    EXPECT_EQ(chat->bubbleController->view()->frame(), container->chatControllerContainerView->bounds());
    auto textBar = bar();
    ASSERT_NE(textBar, nullptr);
    EXPECT_TRUE(textBar->attachmentPlaceholder->isHidden());
    EXPECT_EQ(textBar->frame(), container->inputViewContainer->bounds());
}

// Comparing the whole list checks three things together: one delivery for one tap, the text
// unchanged, and the secured flag off.
TEST_F(ChatControllerTest, aSentWordReachesTheSinkOnceAsPlainText) {
    auto textBar = bar();
    ASSERT_NE(textBar, nullptr);
    pf::test::type(*textBar->textInput, "hello");
    ASSERT_TRUE(pf::test::tapButton(textBar->sendButton));
    EXPECT_EQ(chat->typed, (std::vector<std::pair<std::string, bool>>{{"hello", false}}));
}

// Four reports are made but three lines expected: scrolling writes nothing. None of them may reach
// the typed input.
TEST_F(ChatControllerTest, theBubbleListReportsOnlyWriteConsoleLines) {
    pf::test::TraceCapture console;
    chat->shouldRetrySendingMessage("m1");
    chat->chatCellButtonPressed("m1");
    chat->avatarWasPressed();
    auto scrolled = pf::UIView::make<pf::UIScrollView>(pf::Rect{0, 0, 10, 10});
    chat->scrollViewDidScroll(*scrolled);
    EXPECT_EQ(console.lines(), (std::vector<std::string>{"shouldRetrySendingMessage", "chatCellButtonPressed",
                                                         "avatarWasPressed"}));
    EXPECT_TRUE(chat->typed.empty());
}

// The window and the fixture are the two outside owners. Once both let go, the screen can expire
// only if its container, list and text bar do not hold it strongly.
TEST_F(ChatControllerTest, theScreenHoldsNoCycleThroughItsTextBar) {
    std::weak_ptr<TypedChat> weak = chat;
    window->setRootViewController(nullptr);
    chat.reset();
    settle();
    EXPECT_TRUE(weak.expired());
}

// Makes no chat of its own, so the test can decide which storyboard is registered before each
// construction.
class ChatControllerBareTest : public ChatScreenTest {};

TEST_F(ChatControllerBareTest, theBaseSinkMustBeOverriddenAndTheContainerMustBeTheHosts) {
    registerHostStoryboard();
    auto chat = std::make_shared<OVChatController>();
    chat->loadViewIfNeeded();
    EXPECT_THROW(chat->userDidInput(OVMessageContent::text("x")), pf::ProgrammingError);
    registerHostStoryboard(false);
    // The throw comes from the constructor itself, before any view is loaded, so a wrong container
    // shows up as soon as the screen is made.
    EXPECT_THROW(std::make_shared<OVChatController>(), pf::ProgrammingError);
}

}  // namespace
