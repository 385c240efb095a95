// The framework as a host links it: the sample bot "welcome" played through the entry point
// with the real keyboards and drawer pickers that the SDK registers.
#include <gtest/gtest.h>

#include "Merrow/botmodel/OVBotServerSettings.hpp"
#include "Merrow/chatinputs/OVTextFieldInputView.hpp"
#include "Merrow/chatinputs/OVTextInputKeyboard.hpp"
#include "Merrow/chatinputs/OVTextInputKeyboardViewController.hpp"
#include "Merrow/chatinputs/OVTextInputView.hpp"
#include "Merrow/chatscreen/tests/ChatScreenFixture.hpp"
#include "Merrow/engine/OVManager.hpp"
#include "Merrow/inputfactory/ChatInputObjectFactory.hpp"
#include "Merrow/sdk/MerrowSDK.hpp"
#include "Merrow/sdkapi/OVConversationScreenFactory.hpp"
#include "platform/runtime/Bundle.hpp"
#include "platform/testkit/ui/ControlDrivers.hpp"
#include "platform/testkit/ui/TextInputDriver.hpp"

using namespace chatscreen_test;

namespace {

class MerrowSDKTest : public ChatScreenTest {
protected:
    MerrowSDKTest() {
        pf::Bundle::setMain(
            pf::Bundle::fromDirectory("main", "com.example.host", pf::Bundle::resourcesRoot() / "bots"));
        // Analytics go to a closed local port.
        OVBotServerSettings::shared()->setEventLogUrl("http://127.0.0.1:9");
        OVManager::shared()->initialize({}, false);
        OVManager::shared()->registerBot("welcome", OVBotFetchingStrategy::offline("welcome.json"));
    }
    ~MerrowSDKTest() override { OVManager::shared()->stop(); }

    bool playUntil(const std::function<bool()>& done, double limit = 120) {
        for (double waited = 0; waited < limit && !done(); waited += 0.5) {
            settle(0.5);
        }
        return done();
    }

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

TEST_F(MerrowSDKTest, aHostPlaysTheSampleBotWithTheRealInputs) {
    ov::installScreens();
    std::shared_ptr<OVChatMessageViewController> screen;
    std::optional<pf::Error> failure;
    OVManager::shared()->controller(
        OVChatConversation("welcome", std::string("sdk")), nullptr, host,
        [&](std::shared_ptr<OVChatMessageViewController> made, std::optional<pf::Error> error) {
            screen = std::move(made);
            failure = std::move(error);
        });
    ASSERT_FALSE(failure) << failure->localizedDescription;
    ASSERT_NE(screen, nullptr);
    show(screen);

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
