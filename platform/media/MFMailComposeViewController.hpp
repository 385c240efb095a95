// The mail composer: a navigation controller holding the system's mail form, filled by its
// user with the To recipients, the subject and the body (plain text or HTML). Nothing is sent
// here: the driver `finish` stands for the user leaving the form and tells the mail delegate
// the result. Whether the device can send mail is `canSendMail()` (MessageUIServices).
// The mail delegate is weak; main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/media/MFMailComposeViewControllerDelegate.hpp"
#include "platform/ui/controllers/UINavigationController.hpp"

namespace pf {

class MFMailComposeViewController : public UINavigationController {
public:
    MFMailComposeViewController();

    static bool canSendMail();

    std::shared_ptr<MFMailComposeViewControllerDelegate> mailComposeDelegate() const {
        return m_mailComposeDelegate.lock();
    }
    void setMailComposeDelegate(const std::shared_ptr<MFMailComposeViewControllerDelegate>& delegate) {
        m_mailComposeDelegate = delegate;
    }

    void setToRecipients(std::vector<std::string> recipients) { m_toRecipients = std::move(recipients); }
    const std::vector<std::string>& toRecipients() const { return m_toRecipients; }
    void setSubject(std::string subject) { m_subject = std::move(subject); }
    const std::string& subject() const { return m_subject; }
    void setMessageBody(std::string body, bool isHTML) {
        m_body = std::move(body);
        m_isHTML = isHTML;
    }
    const std::string& messageBody() const { return m_body; }
    bool isHTML() const { return m_isHTML; }

    // --- driver: the user leaves the form with `result` ---
    void finish(MFMailComposeResult result, std::optional<Error> error = std::nullopt);

private:
    std::weak_ptr<MFMailComposeViewControllerDelegate> m_mailComposeDelegate;
    std::vector<std::string> m_toRecipients;
    std::string m_subject;
    std::string m_body;
    bool m_isHTML = false;
};

}  // namespace pf
