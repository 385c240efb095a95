/*
 * Answers from the shared message services whether mail can be sent, and passes the form's result
 * to the delegate.
 */
#include "platform/media/MFMailComposeViewController.hpp"

#include "platform/media/MessageUIServices.hpp"

namespace pf {

MFMailComposeViewController::MFMailComposeViewController()
    : UINavigationController(std::make_shared<UIViewController>()) {}

bool MFMailComposeViewController::canSendMail() {
    return MessageUIServices::shared()->canSendMail;
}

void MFMailComposeViewController::finish(MFMailComposeResult result, std::optional<Error> error) {
    // The locked pointer keeps the delegate alive through the call; without one, the result is
    // dropped.
    if (auto delegate = mailComposeDelegate()) {
        delegate->mailComposeController(*this, result, error);
    }
}

}  // namespace pf
