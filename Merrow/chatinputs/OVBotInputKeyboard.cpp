/*
 * Collects free text in a bar pinned to the input slot and delays the answer until a send option
 * has been chosen. Sending text runs the bar's closure, which hides the keyboard and passes the
 * text to presentSendOption(); the closure given there finally calls the stored send closure.
 * show() must therefore run first, since it stores both that closure and the presenting
 * controller.
 */
#include "Merrow/chatinputs/OVBotInputKeyboard.hpp"

#include <string>
#include <vector>

#include "Merrow/chatinputs/OVPlaceHolderInputView.hpp"
#include "Merrow/chatinputs/OVSendOptionViewController.hpp"
#include "Merrow/chatinputs/OVTextInputView.hpp"
#include "NKExtensions/ui/UIViewControllerHelpers.hpp"
#include "NKExtensions/ui/UIViewHelpers.hpp"
#include "platform/runtime/Error.hpp"

void OVBotInputKeyboard::show(const std::shared_ptr<pf::UIViewController>& presenting,
                              OVInputSendClosure didSendClosure) {
    m_sendClosure = std::move(didSendClosure);
    fromController = presenting;
    std::weak_ptr<OVBotInputKeyboard> weakSelf =
        std::static_pointer_cast<OVBotInputKeyboard>(shared_from_this());
    textView = OVTextInputView::view(std::nullopt, OVTextInputView::kDefaultXibName, nullptr,
                                     [weakSelf](const std::string& text) {
                                         auto self = weakSelf.lock();
                                         if (!self) {
                                             return;
                                         }
                                         // Focus is given up before the send-options screen is
                                         // presented from the controller underneath.
                                         self->hide();
                                         self->presentSendOption(OVMessageContent::text(text, false));
                                     });
    if (!textView->attachmentPlaceholder) {
        pf::fatal("OVBotInputKeyboard: the text bar has no attachment area");
    }
    // The attachment area is revealed here explicitly, which is why a bar lacking it stops the
    // program above.
    textView->attachmentPlaceholder->setHidden(false);
    auto& slot = requiredInputView("OVBotInputKeyboard");
    nk::addFullScreenView(slot, textView);
}

void OVBotInputKeyboard::hide() {
    if (auto slot = inputView()) {
        slot->resignFirstResponder();
    }
}

std::shared_ptr<pf::UIViewController> OVBotInputKeyboard::presentSendOption(const OVMessageContent& answer) {
    std::weak_ptr<OVBotInputKeyboard> weakSelf =
        std::static_pointer_cast<OVBotInputKeyboard>(shared_from_this());
    // The answer is captured by copy because this closure runs after presentSendOption() has
    // returned, when the caller's reference may be gone.
    auto navigation = OVSendOptionViewController::controller(
        [weakSelf, answer](const std::shared_ptr<OVMessageSendingOption>& option) {
            auto self = weakSelf.lock();
            if (self && self->m_sendClosure) {
                (*self->m_sendClosure)(answer, std::vector<OVContextObject>{}, option);
            }
        });
    // If the presenting controller is gone, nothing is shown, yet the navigation controller is
    // still returned to the caller.
    if (auto from = fromController.lock()) {
        nk::presentController(*from, navigation);
    }
    return navigation;
}
