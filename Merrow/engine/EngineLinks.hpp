// The engine's calls into the layers it drives for a bot message and a changed conversation:
// the analytics event of a changed conversation, the input description attached to a new
// bot message, and the host's options written into a choice input.
//
// Main thread; the writes need the caller's write transaction where they say so.
#pragma once

#include <string>
#include <vector>

#include "Merrow/botmodel/OVInputOption.hpp"
#include "Merrow/botmodel/OVWMBot.hpp"
#include "Merrow/storemodel/OVChatMessage.hpp"

namespace ov::engine {

// Hands the conversation to the analytics builder, which decides whether an event is sent.
void sendAnalyticsEvent(const std::string& chatConversationId);

// Attaches the stored description of `input` to the unsaved bot message.
void attachInput(const OVWMInput& input, const std::string& languageCode,
                 const std::string& defaultLanguageCode, OVChatMessage& message, const OVWMBot& bot);

// Replaces the choice input's options by one new option record per host option, in order;
// the old option records are unlinked, not deleted. Inside a write transaction.
void replaceOptions(OVChatInputChoice& choice, const std::vector<OVInputOption>& options);

}  // namespace ov::engine
