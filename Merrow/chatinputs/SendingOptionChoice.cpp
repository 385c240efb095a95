/*
 * Recognises a row's value by the exact type held in the std::any and compares it with, or writes
 * it to, the matching part of the sending option. isSelected() and select() use the same
 * comparisons, so a row shown as checked is one that a tap clears. setupMessage() later copies the
 * result to the record.
 */
#include "Merrow/chatinputs/SendingOptionChoice.hpp"

#include <string>

namespace ov {

bool isSelected(const OVMessageSendingOption& option, const std::any& input) {
    if (const auto* background = std::any_cast<BackgroundAnimation>(&input)) {
        // An unset effect equals no value, so nothing is selected until an effect is chosen.
        return option.backgroundAnimation == *background;
    }
    if (const auto* foreground = std::any_cast<ForegroundAnimation>(&input)) {
        return option.foregroundAnimation == *foreground;
    }
    if (const auto* keyboardType = std::any_cast<OVChatInputKeyboardType>(&input)) {
        // Null when the message type is not a keyboard; no keyboard row is selected then.
        const auto* keyboard = option.messageType.as<OVMessageInputType::Keyboard>();
        return keyboard != nullptr && keyboard->type == *keyboardType;
    }
    return false;
}

void select(OVMessageSendingOption& option, const std::any& input) {
    if (const auto* background = std::any_cast<BackgroundAnimation>(&input)) {
        if (option.backgroundAnimation == *background) {
            option.backgroundAnimation.reset();
        } else {
            option.backgroundAnimation = *background;
        }
        // The value has been handled as its one possible type, so the later casts are skipped.
        return;
    }
    if (const auto* foreground = std::any_cast<ForegroundAnimation>(&input)) {
        if (option.foregroundAnimation == *foreground) {
            option.foregroundAnimation.reset();
        } else {
            option.foregroundAnimation = *foreground;
        }
        return;
    }
    if (const auto* keyboardType = std::any_cast<OVChatInputKeyboardType>(&input)) {
        const auto* keyboard = option.messageType.as<OVMessageInputType::Keyboard>();
        if (keyboard != nullptr && keyboard->type == *keyboardType) {
            // Clearing gives the empty type; a message type that the keyboard replaced earlier
            // does not come back.
            option.messageType = OVMessageInputType::none();
        } else {
            option.messageType = OVMessageInputType::Keyboard{*keyboardType, std::string()};
        }
    }
}

void setupMessage(const OVMessageSendingOption& option, OVChatMessage& message) {
    message.setBackgroundAnimation(option.backgroundAnimation
                                       ? std::optional<std::string>(rawValue(*option.backgroundAnimation))
                                       : std::nullopt);
    message.setForegroundAnimation(option.foregroundAnimation
                                       ? std::optional<std::string>(rawValue(*option.foregroundAnimation))
                                       : std::nullopt);
    if (const auto* keyboard = option.messageType.as<OVMessageInputType::Keyboard>()) {
        message.setInputKeyboard(OVChatInputKeyboard::toChatInput(keyboard->type));
    }
}

}  // namespace ov
