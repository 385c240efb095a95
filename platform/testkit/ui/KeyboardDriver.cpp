/*
 * Passes each call on to the shared keyboard or device; the settings written here live in that
 * shared keyboard, so they last beyond the call until something writes them again.
 */
#include "platform/testkit/ui/KeyboardDriver.hpp"

#include "platform/ui/core/UIDevice.hpp"

namespace pf::test {

void setKeyboardUserInfo(bool includeEndFrame, std::optional<double> duration,
                         std::optional<std::uint64_t> curve) {
    // Leaves endFrame alone, which setKeyboardEndFrame sets separately.
    auto& settings = SystemKeyboard::shared().userInfoSettings();
    settings.includeEndFrame = includeEndFrame;
    settings.animationDuration = duration;
    settings.animationCurve = curve;
}

void setKeyboardEndFrame(std::optional<Rect> frame) {
    SystemKeyboard::shared().userInfoSettings().endFrame = frame;
}

void moveKeyboard(const Rect& frame) {
    SystemKeyboard::shared().moveFrame(frame);
}

void pressKeyWithClick() {
    UIDevice::current().playInputClick();
}

}  // namespace pf::test
