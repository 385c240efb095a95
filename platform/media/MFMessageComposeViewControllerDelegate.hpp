// What a message composer tells its delegate when the user leaves it. The delegate dismisses
// the composer. Held weakly; main thread.
#pragma once

namespace pf {

class MFMessageComposeViewController;

enum class MessageComposeResult : int { cancelled = 0, sent = 1, failed = 2 };

class MFMessageComposeViewControllerDelegate {
public:
    virtual ~MFMessageComposeViewControllerDelegate() = default;
    virtual void messageComposeViewController(MFMessageComposeViewController& controller,
                                              MessageComposeResult result) = 0;
};

}  // namespace pf
