#include "Merrow/chatinputs/OVInvisibleCustomControllerInput.hpp"

#include <algorithm>
#include <any>
#include <cmath>

#include "Merrow/inputcontract/InputNotificationNames.hpp"
#include "NKExtensions/core/DispatchMainAfter.hpp"
#include "platform/runtime/NotificationCenter.hpp"

void OVInvisibleCustomControllerInput::show(const std::shared_ptr<pf::UIViewController>&,
                                            OVInputSendClosure didSendClosure) {
    setSendClosure(std::move(didSendClosure));
    // The delay comes from the bot document: one that is not a finite number counts as none,
    // and one beyond what the main loop can schedule waits as long as it can.
    constexpr double kLongestDelay = 1e9;
    const double wait = delay && std::isfinite(*delay) ? std::min(*delay, kLongestDelay) : 0.0;
    auto self = std::static_pointer_cast<OVInvisibleCustomControllerInput>(shared_from_this());
    nk::dispatchMainAfter(wait, [self] {
        // The input itself is the sender: only the screen that shows it presents the host's.
        pf::NotificationCenter::defaultCenter()->post(
            pf::Notification{ov::NoticationShowCustomController,
                             self->controllerName ? std::any(*self->controllerName) : std::any(),
                             pf::senderIdentity(self.get()),
                             {}});
    });
}
