/*
 * Bridges a date question to the date screen: show() builds a screen from the stored mode, date
 * and bounds and slides it into the slot, and hide() reverses that.
 */
#include "Merrow/pickers/OVDateInputKeyboard.hpp"

#include "Merrow/chatinputs/OVPlaceHolderInputView.hpp"
#include "Merrow/pickers/OVDateInputViewController.hpp"
#include "platform/runtime/Error.hpp"

void OVDateInputKeyboard::show(const std::shared_ptr<pf::UIViewController>& presenting,
                               OVInputSendClosure didSendClosure) {
    auto& slot = requiredInputView("OVDateInputKeyboard");
    if (!currentDate) {
        pf::fatal("OVDateInputKeyboard: shown without a start date");
    }
    mainController = OVDateInputViewController::controller(mode, *currentDate, minDate, maxDate,
                                                           std::string(), std::move(didSendClosure));
    slot.addControllerAndAnimation(presenting, mainController);
}

void OVDateInputKeyboard::hide() {
    requiredInputView("OVDateInputKeyboard").removeSubviewWithAnimation();
    // The controller stays stored after hiding, until the next show() replaces it; before a first
    // show() there is none to detach.
    if (mainController) {
        mainController->removeFromParent();
    }
}
