// The conversation screen over the running engine: the sample bot "welcome" played through the
// entry point, with the stand-in inputs answering.
#include <gtest/gtest.h>

#include "Merrow/chatscreen/tests/ChatScreenFixture.hpp"

using namespace chatscreen_test;

namespace {

using ChatScreenEndToEndTest = EngineChatScreenTest;

TEST_F(ChatScreenEndToEndTest, theBotsQuestionsBecomeInputsAndTheAnswersMoveItOn) {
    auto screen = openWelcome("e2e");
    ASSERT_NE(screen, nullptr);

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
