// The framework as a host links it: the sample bot "welcome" played through the entry point
// with the real keyboards and drawer pickers that the SDK registers.
#include <gtest/gtest.h>

#include "Merrow/chatinputs/OVTextFieldInputView.hpp"
#include "Merrow/chatinputs/OVTextInputKeyboard.hpp"
#include "Merrow/chatinputs/OVTextInputKeyboardViewController.hpp"
#include "Merrow/chatinputs/OVTextInputView.hpp"
#include "Merrow/chatscreen/tests/ChatScreenFixture.hpp"
#include "Merrow/inputfactory/ChatInputObjectFactory.hpp"
#include "Merrow/sdk/MerrowSDK.hpp"
#include "Merrow/sdkapi/OVConversationScreenFactory.hpp"
#include "NKExtensions/core/NKUIDefaultAppearanceManager.hpp"
#include "platform/testkit/ui/ControlDrivers.hpp"
#include "platform/testkit/ui/TextInputDriver.hpp"
#include "platform/ui/core/UIWindow.hpp"

using namespace chatscreen_test;

namespace {

class MerrowSDKTest : public EngineChatScreenTest {
protected:
    // Types `text` into the typed-text keyboard's bar, whichever bar it hosts, and sends it.
    static void typeAndSend(const std::shared_ptr<OVTextInputKeyboard>& keyboard, const std::string& text) {
        auto screen = std::dynamic_pointer_cast<OVTextInputKeyboardViewController>(keyboard->mainController);
        ASSERT_NE(screen, nullptr);
        if (auto field = std::dynamic_pointer_cast<OVTextFieldInputView>(screen->textInputView)) {
            // The form field trims the first insertion into its empty field.
            pf::test::type(*field->textInput, "x" + text);
            pf::test::replace(*field->textInput, pf::Range{0, 1}, "");
            pf::test::tapButton(field->sendButton);
        } else {
            auto bar = std::dynamic_pointer_cast<OVTextInputView>(screen->textInputView);
            ASSERT_NE(bar, nullptr);
            pf::test::type(*bar->textInput, text);
            pf::test::tapButton(bar->sendButton);
        }
    }
};

TEST_F(MerrowSDKTest, installScreensFillsTheHooksOfTheLowerLayers) {
    InputObjectFactory::setShared(nullptr);
    OVConversationScreenFactory::setFunction({});
    ov::installScreens();
    ov::installScreens();
    EXPECT_NE(std::dynamic_pointer_cast<ChatInputObjectFactory>(InputObjectFactory::shared()), nullptr);
    EXPECT_TRUE(OVConversationScreenFactory::isRegistered());
}

// Themed views of the extension library start in the tint of the host's key window.
TEST_F(MerrowSDKTest, installScreensLetsTheAppearanceManagerStartFromTheKeyWindowsTint) {
    NKUIDefaultAppearanceManager::setKeyWindowTintProvider(nullptr);
    auto window = pf::UIView::make<pf::UIWindow>(pf::Rect{0, 0, 320, 480});
    window->setTintColor(pf::UIColor::green());
    window->makeKeyAndVisible();
    EXPECT_EQ(NKUIDefaultAppearanceManager().mainColor(), pf::UIColor::blue());
    ov::installScreens();
    EXPECT_EQ(NKUIDefaultAppearanceManager().mainColor(), pf::UIColor::green());
}

TEST_F(MerrowSDKTest, aHostPlaysTheSampleBotWithTheRealInputs) {
    ov::installScreens();
    auto screen = openWelcome("sdk");
    ASSERT_NE(screen, nullptr);

    // The name question puts the typed-text keyboard into the slot; the user types an answer.
    ASSERT_TRUE(playUntil([&] { return screen->currentKeyboardInput != nullptr; }));
    auto keyboard = std::dynamic_pointer_cast<OVTextInputKeyboard>(screen->currentKeyboardInput);
    ASSERT_NE(keyboard, nullptr);
    typeAndSend(keyboard, "Ada");
    auto conversation = screen->conversation;
    EXPECT_FALSE(conversation->messages().last()->isFromServer());

    // The engine keeps the name and asks the next question in the drawer, with a real picker.
    ASSERT_TRUE(playUntil([&] { return screen->currentPulleyDetailController != nullptr; }));
    EXPECT_EQ(conversation->botContextValue().count("name"), 1u);
    EXPECT_EQ(screen->currentKeyboardInput, nullptr);
    auto picker = std::dynamic_pointer_cast<OVInputType>(screen->currentPulleyDetailController);
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->layoutMode(), OVInputLayoutMode::multipleSizeDrawer);
    EXPECT_TRUE(picker->sendClosure().has_value());
}

}  // namespace
