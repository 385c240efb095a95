// The engine's calls into the layers it drives for a bot message and a changed conversation:
// the analytics event of a changed conversation, the input description attached to a new
// bot message, the host's options written into a choice input, a message's processing record
// written within a larger write; and the one way the engine reports a store write that
// failed.
//
// Main thread; the writes need the caller's write transaction where they say so.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Merrow/botmodel/OVInputOption.hpp"
#include "Merrow/botmodel/OVWMBot.hpp"
#include "Merrow/storemodel/OVChatConversation.hpp"
#include "Merrow/storemodel/OVChatMessage.hpp"
#include "platform/runtime/Result.hpp"
#include "platform/store/Store.hpp"

namespace ov::engine {

// Hands the conversation to the analytics builder, which decides whether an event is sent.
void sendAnalyticsEvent(const std::string& chatConversationId);

// Attaches the stored description of `input` to the unsaved bot message.
void attachInput(const OVWMInput& input, const std::string& languageCode,
                 const std::string& defaultLanguageCode, OVChatMessage& message, const OVWMBot& bot);

// Replaces the choice input's options by one new option record per host option, in order;
// the old option records are unlinked, not deleted. Inside a write transaction.
void replaceOptions(OVChatInputChoice& choice, const std::vector<OVInputOption>& options);

// Logs a failed store write as an error naming `what` was being written; nothing on success.
void reportWriteFailure(const pf::Result<void>& result, std::string_view what);

// The same for a write of the conversation's flow, after which the engine takes the
// conversation up again (OVWorkflowManager::retryAfterWriteFailure), or sets it aside when the
// write would fail again (OVWorkflowManager::setAsideAfterWriteFailure, which says it in its
// own line). Returns whether the write succeeded: the step that made it stops when it did not.
bool writeSucceeded(const pf::Result<void>& result, std::string_view what,
                    const std::string& chatConversationId);

// Marks the message treated, or not, inside the caller's write transaction (the message's
// setTreatedByServer() makes a transaction of its own).
void setTreatedByServer(pf::Store& store, const OVChatMessage& message, bool treated);

// Marks the conversation's bot running or stopped, inside the caller's write transaction: either
// way its start is over (a first message is stored, or the bot stopped before writing one).
void setBotRunning(pf::Store& store, const std::shared_ptr<OVChatConversation>& conversation, bool running);

}  // namespace ov::engine
