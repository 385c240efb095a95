// What the device answers about its mail and message accounts: whether a mail composer and a
// message composer can be shown. Scripted by tests and hosts (both true by default: a device
// with a mail account and text messaging). One instance per service context; main thread.
#pragma once

#include <memory>

namespace pf {

class MessageUIServices {
public:
    static std::shared_ptr<MessageUIServices> shared();

    bool canSendMail = true;
    bool canSendText = true;
};

}  // namespace pf
