// The host's receiver of the conversation screen's reports, and the source of the host's own
// input screens. The host supplies it; the screen holds it weakly and calls it on the main
// thread. Context arguments are the bot context as entries, in no particular order.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Merrow/botmodel/OVContextObject.hpp"
#include "Merrow/content/OVMessageContent.hpp"

class OVChatConversation;
class OVChatMessage;
class OVChatMessageViewController;
class OVCustomInputType;

class OVChatMessageViewControllerDelegate {
public:
    virtual ~OVChatMessageViewControllerDelegate() = default;

    // The screen's view has loaded.
    virtual void chatMessageViewControllerDidLoad(
        const std::shared_ptr<OVChatMessageViewController>& controller) = 0;
    // The conversation's messages changed; `lastMessage` is none for an empty conversation.
    virtual void chatMessageViewControllerMessagesDidChange(
        const std::shared_ptr<OVChatMessageViewController>& controller,
        const std::shared_ptr<OVChatMessage>& lastMessage,
        const std::shared_ptr<OVChatConversation>& conversation) = 0;
    // The bot context changed: the whole new context, the inserted and the updated entries.
    virtual void chatMessageViewControllerContextDidChange(
        const std::shared_ptr<OVChatMessageViewController>& controller,
        const std::vector<OVContextObject>& context, const std::vector<OVContextObject>& inserts,
        const std::vector<OVContextObject>& updates) = 0;
    // The host's input for the screen named `controllerName`; none when the host has none.
    virtual std::shared_ptr<OVCustomInputType> chatMessageViewControllerCustomInput(
        const std::shared_ptr<OVChatMessageViewController>& controller,
        const std::string& controllerName) = 0;
    // The user pressed the end-of-bot button; the whole bot context.
    virtual void chatMessageViewControllerBotDidEnd(
        const std::shared_ptr<OVChatMessageViewController>& controller,
        const std::vector<OVContextObject>& context) = 0;
    // The user's answer has been saved; the whole bot context after it.
    virtual void chatMessageViewControllerUserDidAnswer(
        const std::shared_ptr<OVChatMessageViewController>& controller, const OVMessageContent& answer,
        const std::vector<OVContextObject>& context) = 0;
};
