// Choosing the send effects and the keyboard type of a user message on its sending option, and
// writing the option onto the message record.
//
// The send-options screen lists every effect and keyboard type as a check-mark row: the row is
// checked by isSelected() and toggled by select(). The values are passed as they come from the
// rows (a BackgroundAnimation, a ForegroundAnimation, an OVChatInputKeyboardType); any other
// value is never selected and changes nothing. The background effect, the foreground effect and
// the keyboard type are independent; at most one keyboard type is chosen at a time. Main thread.
#pragma once

#include <any>

#include "Merrow/inputcontract/OVMessageSendingOption.hpp"
#include "Merrow/storemodel/OVChatMessage.hpp"

namespace ov {

// Whether `input` is the option's background effect, its foreground effect, or its keyboard
// type (keyboard types compare by their description, so the prediction flag counts).
bool isSelected(const OVMessageSendingOption& option, const std::any& input);

// Toggles `input`: a chosen effect or keyboard type is cleared; an effect not chosen replaces
// the effect of its kind; a keyboard type not chosen replaces the message type by that keyboard
// with an empty placeholder.
void select(OVMessageSendingOption& option, const std::any& input);

// Writes both effect columns of `message` (no value for an unset effect, clearing what the
// record held) and, when a keyboard type is chosen, links a new keyboard input record made from
// it (the placeholder is not carried over); with no keyboard type the link is left alone. On a
// stored record the caller holds the write transaction.
void setupMessage(const OVMessageSendingOption& option, OVChatMessage& message);

}  // namespace ov
