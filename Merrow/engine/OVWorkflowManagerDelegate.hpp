// What the engine tells the host: each changed conversation, before the engine processes it,
// and each change a user's answer made to a conversation's bot context (the entry inserted or
// updated, and the whole context after the change).
//
// The entry point adopts it and forwards to the host's delegate; the engine holds it weakly.
// Main thread.
#pragma once

#include <string>

#include "platform/runtime/Value.hpp"

class OVWorkflowManagerDelegate {
public:
    virtual ~OVWorkflowManagerDelegate() = default;

    virtual void workflowManagerChatConversationDidReceiveMessage(const std::string& chatConversationId) = 0;
    virtual void workflowManagerChatConversationContextDidChange(const std::string& chatConversationId,
                                                                 const pf::Object& inserts,
                                                                 const pf::Object& updates,
                                                                 const pf::Object& botContext) = 0;
};
