// What the chat entries share: the sample bot "welcome" opened through the entry point, and
// stored conversations shown on the conversation screen, optionally with a given input in
// place of the one their last message asks for. Main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Merrow/chatscreen/OVChatMessageViewController.hpp"
#include "Merrow/content/OVMessageContent.hpp"
#include "Merrow/inputcontract/OVInputType.hpp"
#include "Merrow/storemodel/OVChatConversation.hpp"
#include "Merrow/storemodel/OVChatMessage.hpp"
#include "apps/gallery/GalleryStage.hpp"
#include "platform/runtime/Clock.hpp"
#include "platform/runtime/Result.hpp"

namespace gallery {

// 20:30 on the day before the virtual clock's start, so that stored conversations span two
// hours and two days.
inline constexpr double kConversationStart = pf::Clock::kDefaultVirtualEpoch - 3.5 * 3600;

// The sample bots "welcome" and "survey" in the library's bots directory, as downloaded (the
// engine is not started, so stored conversations stay as they are).
void installSampleBots();
// Stops the gallery with `what` and the error when `result` is a failure.
void requireOk(const pf::Result<void>& result, const std::string& what);

// The conversation screen of a new conversation of "welcome", from the entry point with the
// default theme, shown in a navigation controller as a host does.
std::shared_ptr<OVChatMessageViewController> openWelcome(Stage& stage);

// A stored conversation of "welcome" with the bot's avatar.
std::shared_ptr<OVChatConversation> storedConversation(const std::string& id);
// Appends a sent message to the conversation, dated `at` (seconds since 1970), with the
// given background effect ("confetti") when there is one; gives the stored message.
std::shared_ptr<OVChatMessage> append(const std::shared_ptr<OVChatConversation>& conversation,
                                      const OVMessageContent& content, bool fromBot, double at,
                                      std::optional<std::string> backgroundAnimation = std::nullopt);
// Marks a stored message as failed with `errorMessage`, as the engine does when it cannot
// process an answer.
void markFailed(const std::shared_ptr<OVChatMessage>& message, const std::string& errorMessage);

// The conversation screen of a stored conversation, shown in a navigation controller; with
// `input`, the screen shows it for the last message.
std::shared_ptr<OVChatMessageViewController> showConversation(
    Stage& stage, const std::shared_ptr<OVChatConversation>& conversation,
    std::shared_ptr<OVInputType> input = nullptr, double settle = 2);

}  // namespace gallery
