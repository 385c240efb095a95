/*
 * Fetches the container screen from the storyboard and ends in a fatal error when the scene has
 * another class, so callers never get null.
 */
#include "Merrow/chatscreen/OVChatContainer.hpp"

#include "NKExtensions/ui/UIStoryboardHelpers.hpp"
#include "platform/runtime/Error.hpp"

std::shared_ptr<OVChatContainer> OVChatContainer::controller() {
    auto container = std::dynamic_pointer_cast<OVChatContainer>(nk::controller("ChatController"));
    if (!container) {
        pf::fatal("The initial scene of the storyboard \"ChatController\" is not an OVChatContainer");
    }
    return container;
}
