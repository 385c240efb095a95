/*
 * Offers an open bar and an optional skip bar by reusing the yes/no screen, with open as the
 * positive answer. Both taps arrive in handleObject(): open posts a notification and sends no
 * answer, while skip sends one through the closure stored by show().
 */
#include "Merrow/chatinputs/OVCustomControllerInputKeyboard.hpp"

#include <any>

#include "Merrow/chatinputs/OVBooleanInputViewController.hpp"
#include "Merrow/chatinputs/OVPlaceHolderInputView.hpp"
#include "Merrow/content/OVMessageContent.hpp"
#include "Merrow/inputcontract/InputNotificationNames.hpp"
#include "platform/runtime/NotificationCenter.hpp"

namespace {

// The input itself is the sender: only the conversation screen that shows it presents the
// host's screen.
void postShowCustomController(const OVCustomControllerInputKeyboard& input,
                              const std::optional<std::string>& controllerName) {
    // The name travels as the notification's object, or as an empty any when it is unset, so a
    // receiver must test for a value before casting. The sender identity is this keyboard's
    // address, which lets a receiver tell it from other inputs.
    pf::NotificationCenter::defaultCenter()->post(
        pf::Notification{ov::NoticationShowCustomController,
                         controllerName ? std::any(*controllerName) : std::any(),
                         pf::senderIdentity(&input),
                         {}});
}

}  // namespace

void OVCustomControllerInputKeyboard::show(const std::shared_ptr<pf::UIViewController>& presenting,
                                           OVInputSendClosure didSendClosure) {
    setSendClosure(std::move(didSendClosure));
    std::weak_ptr<OVInputKeyboardType> weakSelf = weak_from_this();
    mainController =
        OVBooleanInputViewController::controller(openMessage, skipMessage, [weakSelf](bool value) {
            // The keyboard may be gone by the time a bar is tapped; the tap is then dropped.
            if (auto self = std::static_pointer_cast<OVCustomControllerInputKeyboard>(weakSelf.lock())) {
                self->handleObject(value);
            }
        });
    requiredInputView("OVCustomControllerInputKeyboard")
        .addControllerAndAnimation(presenting, mainController);
}

void OVCustomControllerInputKeyboard::hide() {
    requiredInputView("OVCustomControllerInputKeyboard").removeSubviewWithAnimation();
    if (mainController) {
        mainController->removeFromParent();
    }
}

void OVCustomControllerInputKeyboard::handleObject(bool value) {
    if (value) {
        // The send closure stays stored on this path, so a later skip can still answer.
        postShowCustomController(*this, controllerName);
        return;
    }
    if (m_sendClosure) {
        (*m_sendClosure)(OVMessageContent(OVMessageContent::Skip{skipMessage.value_or(std::string())}), {},
                         nullptr);
    }
}
