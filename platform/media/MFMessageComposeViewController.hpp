// The message (SMS) composer: a navigation controller holding the system's message form,
// filled by its user with the recipients and the body. Nothing is sent here: the driver
// `finish` stands for the user leaving the form and tells the message delegate the result.
// Whether the device can send texts is `canSendText()` (MessageUIServices). The message
// delegate is weak; main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/media/MFMessageComposeViewControllerDelegate.hpp"
#include "platform/ui/controllers/UINavigationController.hpp"

namespace pf {

class MFMessageComposeViewController : public UINavigationController {
public:
    MFMessageComposeViewController();

    static bool canSendText();

    std::shared_ptr<MFMessageComposeViewControllerDelegate> messageComposeDelegate() const {
        return m_messageComposeDelegate.lock();
    }
    void setMessageComposeDelegate(const std::shared_ptr<MFMessageComposeViewControllerDelegate>& delegate) {
        m_messageComposeDelegate = delegate;
    }

    std::optional<std::vector<std::string>> recipients;
    std::optional<std::string> body;

    // --- driver: the user leaves the form with `result` ---
    void finish(MessageComposeResult result);

private:
    std::weak_ptr<MFMessageComposeViewControllerDelegate> m_messageComposeDelegate;
};

}  // namespace pf
