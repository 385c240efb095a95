/*
 * Keeps one screen-building function in the current service context and calls it on request, so
 * resetting that context also drops the registration.
 */
#include "Merrow/sdkapi/OVConversationScreenFactory.hpp"

#include "platform/runtime/ServiceContext.hpp"

namespace {

struct Holder {
    OVConversationScreenFactory::Function function;
};

std::shared_ptr<Holder> holder() {
    return pf::ServiceContext::current().get<Holder>();
}

}  // namespace

void OVConversationScreenFactory::setFunction(Function function) {
    holder()->function = std::move(function);
}

bool OVConversationScreenFactory::isRegistered() {
    return static_cast<bool>(holder()->function);
}

std::shared_ptr<OVChatMessageViewController> OVConversationScreenFactory::make(
    const std::string& chatConversationId,
    const std::weak_ptr<OVChatMessageViewControllerDelegate>& delegate) {
    // Works on a copy, so a function that replaces the registration while it runs does not destroy
    // itself.
    auto function = holder()->function;
    if (!function) {
        return nullptr;
    }
    return function(chatConversationId, delegate);
}
