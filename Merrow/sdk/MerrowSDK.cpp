#include "Merrow/sdk/MerrowSDK.hpp"

#include <memory>

#include "Merrow/chatscreen/ChatScreenStoryboard.hpp"
#include "Merrow/chatscreen/OVChatMessageViewController.hpp"
#include "Merrow/demo/OVMainConversationController.hpp"
#include "Merrow/inputfactory/ChatInputObjectFactory.hpp"
#include "NKExtensions/ui/KeyWindowTint.hpp"
#include "platform/gfx/TextMetrics.hpp"
#include "platform/render/PangoTextMetrics.hpp"

namespace ov {

void installScreens() {
    // The screens lay text out as the renderer draws it; metrics a host or test installed
    // first stay.
    if (!pf::TextMetrics::installed()) {
        pf::TextMetrics::install(std::make_shared<pf::PangoTextMetrics>());
    }
    nk::installKeyWindowTintProvider();
    ChatInputObjectFactory::install();
    registerConversationScreen();
    OVMainConversationController::setConversationScreenView(
        [](const std::shared_ptr<OVChatMessageViewController>& screen)
            -> std::shared_ptr<pf::UIViewController> { return screen; });
}

}  // namespace ov
