/*
 * Answers from the shared message services whether texts can be sent, and passes the form's result
 * to the delegate.
 */
#include "platform/media/MFMessageComposeViewController.hpp"

#include "platform/media/MessageUIServices.hpp"

namespace pf {

MFMessageComposeViewController::MFMessageComposeViewController()
    : UINavigationController(std::make_shared<UIViewController>()) {}

bool MFMessageComposeViewController::canSendText() {
    return MessageUIServices::shared()->canSendText;
}

void MFMessageComposeViewController::finish(MessageComposeResult result) {
    // The locked pointer keeps the delegate alive through the call; without one, the result is
    // dropped.
    if (auto delegate = messageComposeDelegate()) {
        delegate->messageComposeViewController(*this, result);
    }
}

}  // namespace pf
