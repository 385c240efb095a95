#include "Merrow/chatinputs/OVInvisibleCustomControllerInput.hpp"

#include <algorithm>
#include <any>
#include <cmath>

#include "Merrow/botmodel/OVLog.hpp"
#include "Merrow/inputcontract/InputNotificationNames.hpp"
#include "NKExtensions/core/DispatchMainAfter.hpp"
#include "platform/runtime/Excerpt.hpp"
#include "platform/runtime/NotificationCenter.hpp"
#include "platform/values/TextNumbers.hpp"

void OVInvisibleCustomControllerInput::show(const std::shared_ptr<pf::UIViewController>&,
                                            OVInputSendClosure didSendClosure) {
    setSendClosure(std::move(didSendClosure));
    // The delay comes from the bot document or an imported conversation: one that is not a
    // finite number or is below zero counts as none, and one beyond what the main loop can
    // schedule waits as long as it can; either is said.
    constexpr double kLongestDelay = 1e9;
    double wait = 0;
    if (delay) {
        wait = std::isfinite(*delay) ? std::clamp(*delay, 0.0, kLongestDelay) : 0.0;
        if (wait != *delay) {
            ov::logWarning("ChatInput CustomController " + pf::quotedExcerpt(controllerName.value_or("")) +
                           ": a delay of " + pf::text::shortestDouble(*delay) +
                           " seconds cannot be waited; the host's screen is asked for " +
                           (wait == 0 ? std::string("at once")
                                      : "after " + pf::text::shortestDouble(wait) + " seconds"));
        }
    }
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
