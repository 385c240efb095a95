/*
 * Picks effects and keyboard types into one sending option, then checks what the option holds and
 * what it writes onto a message. Picks go through ov::select, which works as a toggle: the same
 * value again clears it, and another keyboard type takes the place of the first. ov::isSelected
 * reads the same option back, and ov::setupMessage carries it over to a message record. The two
 * effects and the keyboard type are held apart, so changing one leaves the others as they were.
 */
#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <string>

#include "Merrow/chatinputs/SendingOptionChoice.hpp"
#include "Merrow/storemodel/OVNumberInputType.hpp"
#include "platform/testkit/VirtualClockTest.hpp"

namespace {

class SendingOptionChoiceTest : public pf::test::VirtualClockTest {
protected:
    OVMessageSendingOption option;

    // Null while the message type is anything but a keyboard, which is why the tests assert on it
    // before dereferencing. The pointer reaches into the option's message type, so ask again after
    // each select instead of keeping it.
    const OVChatInputKeyboardType* chosenKeyboard() const {
        const auto* keyboard = option.messageType.as<OVMessageInputType::Keyboard>();
        return keyboard ? &keyboard->type : nullptr;
    }
};

TEST_F(SendingOptionChoiceTest, effectsToggleIndependently) {
    ov::select(option, BackgroundAnimation::confetti);
    ov::select(option, ForegroundAnimation::bubble);
    EXPECT_TRUE(ov::isSelected(option, BackgroundAnimation::confetti));
    EXPECT_TRUE(ov::isSelected(option, ForegroundAnimation::bubble));
    ov::select(option, BackgroundAnimation::confetti);
    EXPECT_FALSE(option.backgroundAnimation.has_value()) << "chosen twice: no background effect";
    EXPECT_FALSE(ov::isSelected(option, BackgroundAnimation::confetti));
    EXPECT_TRUE(ov::isSelected(option, ForegroundAnimation::bubble));
    EXPECT_TRUE(option.messageType.isNone());
}

TEST_F(SendingOptionChoiceTest, atMostOneKeyboardTypeAndTheSameOneAgainClearsIt) {
    ov::select(option, OVChatInputKeyboardType::text());
    ov::select(option, OVChatInputKeyboardType::number());
    ASSERT_NE(chosenKeyboard(), nullptr);
    EXPECT_EQ(*chosenKeyboard(), OVChatInputKeyboardType::number());
    EXPECT_EQ(option.messageType.as<OVMessageInputType::Keyboard>()->placeHolder, std::string())
        << "an empty placeholder, not an absent one";
    EXPECT_FALSE(ov::isSelected(option, OVChatInputKeyboardType::text()));
    EXPECT_TRUE(ov::isSelected(option, OVChatInputKeyboardType::number()));
    ov::select(option, OVChatInputKeyboardType::number());
    EXPECT_TRUE(option.messageType.isNone());

    // Equality covers the flag. With email(false) held, email(true) is a different value, so
    // picking it replaces the choice; if the flag were ignored, the pick would match and clear the
    // keyboard instead.
    ov::select(option, OVChatInputKeyboardType::email(false));
    EXPECT_FALSE(ov::isSelected(option, OVChatInputKeyboardType::email(true)))
        << "the prediction flag counts";
    ov::select(option, OVChatInputKeyboardType::email(true));
    ASSERT_NE(chosenKeyboard(), nullptr);
    EXPECT_TRUE(chosenKeyboard()->prediction()) << "the other flag replaces the choice";
    ov::select(option, BackgroundAnimation::confetti);
    EXPECT_TRUE(ov::isSelected(option, OVChatInputKeyboardType::email(true))) << "effects leave it alone";
}

TEST_F(SendingOptionChoiceTest, valuesOfOtherKindsAreNeverSelectedAndChangeNothing) {
    ov::select(option, ForegroundAnimation::bubble);
    // The string spells the name that confetti gets on a message, yet it is no BackgroundAnimation
    // value and so matches nothing. The option is not reset between rounds: bubble has to survive
    // all four.
    for (const std::any& other : {std::any(std::string("confetti")), std::any(3), std::any(),
                                  std::any(OVNumberInputType(OVNumberInputType::KeyboardNumber{"0"}))}) {
        EXPECT_FALSE(ov::isSelected(option, other));
        ov::select(option, other);
        EXPECT_FALSE(option.backgroundAnimation.has_value());
        EXPECT_EQ(option.foregroundAnimation, ForegroundAnimation::bubble);
        EXPECT_TRUE(option.messageType.isNone());
    }
}

TEST_F(SendingOptionChoiceTest, writingAnOptionOntoAMessage) {
    OVChatMessage message;
    ov::setupMessage(option, message);
    EXPECT_FALSE(message.backgroundAnimation());
    EXPECT_FALSE(message.foregroundAnimation());
    EXPECT_FALSE(message.inputKeyboard()) << "a new option links no keyboard";

    ov::select(option, BackgroundAnimation::confetti);
    ov::select(option, ForegroundAnimation::bubble);
    ov::select(option, OVChatInputKeyboardType::text());
    ov::setupMessage(option, message);
    EXPECT_EQ(message.backgroundAnimation(), "confetti");
    EXPECT_EQ(message.foregroundAnimation(), "bubble");
    ASSERT_TRUE(message.inputKeyboard());
    EXPECT_EQ(message.inputKeyboard()->type(), "text");
    EXPECT_FALSE(message.inputKeyboard()->usePrediction());

    // An option without effects clears the record's effects; without a keyboard type it leaves
    // the link alone.
    const auto linked = message.inputKeyboard();
    ov::setupMessage(OVMessageSendingOption(), message);
    EXPECT_FALSE(message.backgroundAnimation());
    EXPECT_FALSE(message.foregroundAnimation());
    EXPECT_EQ(message.inputKeyboard()->id(), linked->id());

    // The message still links the text keyboard at this point, so the differing id shows that a
    // second write swaps the link for another record instead of rewriting the one already there.
    OVMessageSendingOption givenName;
    ov::select(givenName, OVChatInputKeyboardType::givenName(true));
    ov::setupMessage(givenName, message);
    EXPECT_EQ(message.inputKeyboard()->type(), "givenName");
    EXPECT_TRUE(message.inputKeyboard()->usePrediction());
    EXPECT_NE(message.inputKeyboard()->id(), linked->id()) << "a new record";
}

}  // namespace
