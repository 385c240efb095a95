/*
 * Chooses the record kind for a bot input and hangs a filled record on the message.
 * chatInputKind() makes the one decision, and the record type, the link name and the created
 * record are each derived from it, so the three switches must stay in step. For an IT::birthdate
 * input they give OVChatInputDate and "inputDate".
 */
#include "Merrow/storemodel/OVChatInputAttachment.hpp"

#include "Merrow/botmodel/InputConstants.hpp"
#include "Merrow/botmodel/OVLog.hpp"
#include "platform/runtime/Excerpt.hpp"

namespace ov {

ChatInputKind chatInputKind(const OVWMInput& input) {
    using IT = InputConstants::InputType;
    auto type = fromRawValue<IT>(input.type.value_or(""));
    // A type text that names no InputType is asked for by keyboard.
    if (!type) {
        return ChatInputKind::keyboard;
    }
    switch (*type) {
        case IT::picture:
            return ChatInputKind::picture;
        case IT::date:
        case IT::birthdate:
            return ChatInputKind::date;
        case IT::distance:
        case IT::altitude:
        case IT::duration:
        case IT::customNumber:
            return ChatInputKind::number;
        case IT::boolean:
        case IT::buttons:
        case IT::tags:
        case IT::list:
            return ChatInputKind::choice;
        case IT::customController:
            return ChatInputKind::customController;
    }
    // Catches a type value that has no case above.
    return ChatInputKind::keyboard;
}

// Must name the same class that createRecord() makes for the kind.
const pf::RecordType& chatInputClass(const OVWMInput& input) {
    switch (chatInputKind(input)) {
        case ChatInputKind::picture:
            return OVChatInputPicture::declaredType();
        case ChatInputKind::date:
            return OVChatInputDate::declaredType();
        case ChatInputKind::number:
            return OVChatInputNumber::declaredType();
        case ChatInputKind::choice:
            return OVChatInputChoice::declaredType();
        case ChatInputKind::customController:
            return OVChatInputCustomController::declaredType();
        case ChatInputKind::keyboard:
            break;
    }
    return OVChatInputKeyboard::declaredType();
}

// The text is passed to setLink(), so it must be the name of a link field of the message that
// takes this kind of record.
std::string_view chatInputKey(const OVWMInput& input) {
    switch (chatInputKind(input)) {
        case ChatInputKind::picture:
            return "inputPicture";
        case ChatInputKind::date:
            return "inputDate";
        case ChatInputKind::number:
            return "inputNumber";
        case ChatInputKind::choice:
            return "inputChoice";
        case ChatInputKind::customController:
            return "inputCustomController";
        case ChatInputKind::keyboard:
            break;
    }
    return "inputKeyboard";
}

namespace {

// The record has only its id, time and context key so far; configureFor() has to follow.
std::shared_ptr<OVChatInput> createRecord(const OVWMInput& input) {
    switch (chatInputKind(input)) {
        case ChatInputKind::picture:
            return OVChatInput::create<OVChatInputPicture>(input);
        case ChatInputKind::date:
            return OVChatInput::create<OVChatInputDate>(input);
        case ChatInputKind::number:
            return OVChatInput::create<OVChatInputNumber>(input);
        case ChatInputKind::choice:
            return OVChatInput::create<OVChatInputChoice>(input);
        case ChatInputKind::customController:
            return OVChatInput::create<OVChatInputCustomController>(input);
        case ChatInputKind::keyboard:
            break;
    }
    return OVChatInput::create<OVChatInputKeyboard>(input);
}

}  // namespace

// Returns the record that the message now links, or null with the message unchanged when the input
// has no type.
std::shared_ptr<OVChatInput> addChatInputToChatMessage(const OVWMInput& input, std::string_view languageCode,
                                                       std::string_view defaultLanguageCode,
                                                       OVChatMessage& chatMessage, const OVWMBot& bot) {
    // Tested before the kind is chosen, because chatInputKind() would turn a missing type into a
    // keyboard. A type that is present but unknown does get one.
    if (!input.type) {
        logWarning("The bot input " + pf::quotedExcerpt(input.id.value_or("")) +
                   " has no type; the message asks for nothing");
        return nullptr;
    }
    auto record = createRecord(input);
    // The call is virtual and reaches the kind's own version; it runs before the link is set, so
    // the message receives a filled record.
    record->configureFor(input, languageCode, defaultLanguageCode, bot);
    chatMessage.setLink(chatInputKey(input), record);
    return record;
}

}  // namespace ov
