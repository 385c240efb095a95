// Turning a bot input into the stored description of what a new bot message asks, and
// linking it to that message.
//
// The input's `type` names the record kind by exact, case-sensitive match: "picture";
// "date", "birthdate"; "distance", "altitude", "duration", "customNumber"; "boolean",
// "buttons", "tags", "list"; "customController"; any other text (the empty text included) is
// a keyboard type. Each kind has its relation on the message (chatInputKey()). Main thread:
// the engine calls addChatInputToChatMessage() while it builds a message, before storing it.
#pragma once

#include <memory>
#include <string_view>

#include "Merrow/botmodel/OVWMBot.hpp"
#include "Merrow/botmodel/OVWMInput.hpp"
#include "Merrow/storemodel/OVChatMessage.hpp"

namespace ov {

enum class ChatInputKind { keyboard, picture, date, number, choice, customController };

// chatInputClass() of the input, as the kind.
ChatInputKind chatInputKind(const OVWMInput& input);
// The record type of the kind (chatInputClass()).
const pf::RecordType& chatInputClass(const OVWMInput& input);
// The message relation that holds the kind: "inputKeyboard", "inputPicture", "inputDate",
// "inputNumber", "inputChoice" or "inputCustomController".
std::string_view chatInputKey(const OVWMInput& input);

// Makes a new record of the input's kind (store-unique id, now, the input's context key),
// configures it for the two language codes through `bot`, and sets it on `chatMessage` under
// the kind's relation; the other five links are not touched. Nothing is written to the store:
// the record is stored with the message when the engine adds the message in its write.
// Returns the record. An input without a `type` gets no record (the message asks nothing), and
// a warning is logged.
std::shared_ptr<OVChatInput> addChatInputToChatMessage(const OVWMInput& input, std::string_view languageCode,
                                                       std::string_view defaultLanguageCode,
                                                       OVChatMessage& chatMessage, const OVWMBot& bot);

}  // namespace ov
