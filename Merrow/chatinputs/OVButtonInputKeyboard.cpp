/*
 * Turns a list of choices into a screen of bars in the input slot and sends the tapped one as the
 * answer. show() stores the send closure, builds the screen and slides it in; hide() reverses
 * this.
 */
#include "Merrow/chatinputs/OVButtonInputKeyboard.hpp"

#include "Merrow/chatinputs/OVButtonInputViewController.hpp"
#include "Merrow/chatinputs/OVPlaceHolderInputView.hpp"
#include "Merrow/content/OVMessageContent.hpp"

void OVButtonInputKeyboard::show(const std::shared_ptr<pf::UIViewController>& presenting,
                                 OVInputSendClosure didSendClosure) {
    setSendClosure(std::move(didSendClosure));
    std::weak_ptr<OVInputKeyboardType> weakSelf = weak_from_this();
    // An unset list is treated as an empty one, giving a screen without bars.
    mainController = OVButtonInputViewController::controller(
        content.value_or(std::vector<std::shared_ptr<OVSimpleObject>>{}),
        [weakSelf](const std::shared_ptr<OVSimpleObject>& chosen) {
            // Casting an expired, null pointer yields null, so the check below also covers a
            // keyboard that is gone.
            auto self = std::static_pointer_cast<OVButtonInputKeyboard>(weakSelf.lock());
            if (self && self->m_sendClosure) {
                (*self->m_sendClosure)(OVMessageContent(OVMessageContent::MultipleObject{{chosen}}), {},
                                       nullptr);
            }
        });
    requiredInputView("OVButtonInputKeyboard").addControllerAndAnimation(presenting, mainController);
}

void OVButtonInputKeyboard::hide() {
    requiredInputView("OVButtonInputKeyboard").removeSubviewWithAnimation();
    if (mainController) {
        mainController->removeFromParent();
    }
}
