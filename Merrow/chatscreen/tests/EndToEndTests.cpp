// The conversation screen over the running engine: the sample bot "welcome" played through the
// entry point, with the stand-in inputs answering.
#include <gtest/gtest.h>

#include "Merrow/botmodel/OVBotServerSettings.hpp"
#include "Merrow/chatscreen/tests/ChatScreenFixture.hpp"
#include "Merrow/engine/OVManager.hpp"
#include "platform/runtime/Bundle.hpp"

using namespace chatscreen_test;

namespace {

class ChatScreenEndToEndTest : public ChatScreenTest {
protected:
    ChatScreenEndToEndTest() {
        pf::Bundle::setMain(
            pf::Bundle::fromDirectory("main", "com.example.host", pf::Bundle::resourcesRoot() / "bots"));
        // Analytics go to a closed local port.
        OVBotServerSettings::shared()->setEventLogUrl("http://127.0.0.1:9");
        OVManager::shared()->initialize({}, false);
        OVManager::shared()->registerBot("welcome", OVBotFetchingStrategy::offline("welcome.json"));
        ov::registerConversationScreen();
    }
    ~ChatScreenEndToEndTest() override { OVManager::shared()->stop(); }

    // Lets virtual time run by steps of 0.5 s until `done` holds, for at most `limit` seconds.
    bool playUntil(const std::function<bool()>& done, double limit = 120) {
        for (double waited = 0; waited < limit && !done(); waited += 0.5) {
            settle(0.5);
        }
        return done();
    }
};

TEST_F(ChatScreenEndToEndTest, theBotsQuestionsBecomeInputsAndTheAnswersMoveItOn) {
    std::shared_ptr<OVChatMessageViewController> screen;
    std::optional<pf::Error> failure;
    OVManager::shared()->controller(
        OVChatConversation("welcome", std::string("e2e")), nullptr, host,
        [&](std::shared_ptr<OVChatMessageViewController> made, std::optional<pf::Error> error) {
            screen = std::move(made);
            failure = std::move(error);
        });
    ASSERT_FALSE(failure) << failure->localizedDescription;
    ASSERT_NE(screen, nullptr);
    show(screen);

    // The greeting, then the name question with its typed-text keyboard.
    ASSERT_TRUE(playUntil([&] { return screen->currentKeyboardInput != nullptr; }));
    auto conversation = screen->conversation;
    EXPECT_EQ(conversation->messages().count(), 2u);
    EXPECT_EQ(screen->bubbleController->chatContent.size(), 2u);
    EXPECT_EQ(factory->made.back().first.rfind("text:", 0), 0u);
    EXPECT_NE(std::find(host->calls.begin(), host->calls.end(), "messagesDidChange"), host->calls.end());

    auto keyboard = std::dynamic_pointer_cast<FakeKeyboard>(screen->currentKeyboardInput);
    ASSERT_NE(keyboard, nullptr);
    keyboard->answer(OVMessageContent::text("Ada"));
    EXPECT_EQ(host->calls.back(), "userDidAnswer");
    EXPECT_FALSE(conversation->messages().last()->isFromServer());

    // The engine stores the name in the context and asks the mood question in the drawer.
    ASSERT_TRUE(playUntil([&] { return screen->currentPulleyDetailController != nullptr; }));
    EXPECT_EQ(screen->currentKeyboardInput, nullptr);
    EXPECT_EQ(screen->pulleyController->drawerPosition(), OVDrawerPosition::partiallyRevealed);
    EXPECT_EQ(conversation->botContextValue().count("name"), 1u);
    EXPECT_NE(std::find(host->calls.begin(), host->calls.end(), "contextDidChange"), host->calls.end());
    EXPECT_EQ(screen->bubbleController->chatContent.size(), conversation->messages().count());
}

}  // namespace
