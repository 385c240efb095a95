// The hook through which the entry point obtains a conversation screen without linking the
// screens: the library that holds the conversation screen registers a function at start-up
// that builds the screen of a stored conversation for a screen delegate.
//
// Until a function is registered there is no screen (make() gives null and the entry point
// reports an error). The function lives in the service context; main thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

class OVChatMessageViewController;
class OVChatMessageViewControllerDelegate;

class OVConversationScreenFactory {
public:
    using Function = std::function<std::shared_ptr<OVChatMessageViewController>(
        const std::string& chatConversationId,
        const std::weak_ptr<OVChatMessageViewControllerDelegate>& delegate)>;

    // Replaces the function; an empty function removes it.
    static void setFunction(Function function);
    static bool isRegistered();
    // The screen of the stored conversation `chatConversationId`; null without a registered
    // function or when the function makes none (no such conversation).
    static std::shared_ptr<OVChatMessageViewController> make(
        const std::string& chatConversationId,
        const std::weak_ptr<OVChatMessageViewControllerDelegate>& delegate);
};
