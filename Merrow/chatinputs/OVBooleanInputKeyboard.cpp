/*
 * Asks a yes-or-no question in the chat's input area and sends the answer. show() stores the send
 * closure and presents a controller with the two titles; the chosen value comes back through
 * handleObject(), which wraps it in a message content for that closure.
 */
#include "Merrow/chatinputs/OVBooleanInputKeyboard.hpp"

#include <vector>

#include "Merrow/chatinputs/OVBooleanInputViewController.hpp"
#include "Merrow/chatinputs/OVPlaceHolderInputView.hpp"
#include "Merrow/content/OVMessageContent.hpp"

void OVBooleanInputKeyboard::show(const std::shared_ptr<pf::UIViewController>& presenting,
                                  OVInputSendClosure didSendClosure) {
    setSendClosure(std::move(didSendClosure));
    const std::string positiveTitle = positive && positive->title ? *positive->title : "Yes";
    const std::string negativeTitle = negative && negative->title ? *negative->title : "No";
    // The keyboard holds the controller, so the callback takes only a weak pointer, which avoids a
    // reference cycle.
    std::weak_ptr<OVInputKeyboardType> weakSelf = weak_from_this();
    mainController =
        OVBooleanInputViewController::controller(positiveTitle, negativeTitle, [weakSelf](bool value) {
            if (auto self = std::static_pointer_cast<OVBooleanInputKeyboard>(weakSelf.lock())) {
                self->handleObject(value);
            }
        });
    requiredInputView("OVBooleanInputKeyboard").addControllerAndAnimation(presenting, mainController);
}

void OVBooleanInputKeyboard::hide() {
    requiredInputView("OVBooleanInputKeyboard").removeSubviewWithAnimation();
    if (mainController) {
        mainController->removeFromParent();
    }
}

void OVBooleanInputKeyboard::handleObject(bool value) {
    if (!m_sendClosure) {
        return;
    }
    // This is a copy, so moving it into the message leaves positive and negative intact for a
    // further answer.
    auto item = value ? positive : negative;
    (*m_sendClosure)(OVMessageContent(OVMessageContent::Boolean{value, std::move(item)}), {}, nullptr);
}
