#include "Merrow/sdk/MerrowSDK.hpp"

#include "Merrow/chatscreen/ChatScreenStoryboard.hpp"
#include "Merrow/chatscreen/OVChatMessageViewController.hpp"
#include "Merrow/demo/OVMainConversationController.hpp"
#include "Merrow/inputfactory/ChatInputObjectFactory.hpp"
#include "NKExtensions/ui/KeyWindowTint.hpp"

namespace ov {

void installScreens() {
    nk::installKeyWindowTintProvider();
    ChatInputObjectFactory::install();
    registerConversationScreen();
    OVMainConversationController::setConversationScreenView(
        [](const std::shared_ptr<OVChatMessageViewController>& screen)
            -> std::shared_ptr<pf::UIViewController> { return screen; });
}

}  // namespace ov
