/*
 * Reads the keyboard's end frame and animation values out of a notification and lays out the key
 * window in step with the keyboard. Values arrive as std::any, so each is checked for its type
 * before use, and a missing or unexpected one gives an empty result or false.
 */
#include "Merrow/chatinputs/KeyboardNotificationInfo.hpp"

#include <any>
#include <cstdint>

#include "platform/geom/UIEnums.hpp"
#include "platform/ui/core/SystemKeyboard.hpp"
#include "platform/ui/core/UIApplication.hpp"
#include "platform/ui/core/UIView.hpp"
#include "platform/ui/core/UIWindow.hpp"

namespace ov {

namespace {

// A number as notifications carry it: any integer or floating-point type.
bool isNumber(const std::any& value) {
    const auto& type = value.type();
    return type == typeid(double) || type == typeid(float) || type == typeid(int) ||
           type == typeid(unsigned) || type == typeid(long) || type == typeid(unsigned long) ||
           type == typeid(long long) || type == typeid(unsigned long long) || type == typeid(std::int64_t) ||
           type == typeid(std::uint64_t);
}

// The curve number as an unsigned integer (a floating-point curve is truncated; a negative
// one counts as 0).
std::uint64_t curveNumber(const std::any& value) {
    // Unsigned values are taken directly, and the rest go through CGFloat: 7.9 becomes 7 and -1
    // becomes 0, since converting a negative double to an unsigned type is undefined.
    if (const auto* v = std::any_cast<std::uint64_t>(&value)) {
        return *v;
    }
    if (const auto* v = std::any_cast<unsigned>(&value)) {
        return *v;
    }
    if (const auto* v = std::any_cast<unsigned long>(&value)) {
        return *v;
    }
    const double number = static_cast<double>(pf::asCGFloat(value));
    return number > 0 ? static_cast<std::uint64_t>(number) : 0;
}

}  // namespace

std::optional<pf::CGFloat> keyboardEndFrameHeight(const pf::Notification& notification) {
    if (const auto* endFrame = notification.info(pf::kUIKeyboardFrameEndUserInfoKey)) {
        // The pointer form of any_cast gives null for another type instead of throwing.
        if (const auto* frame = std::any_cast<pf::Rect>(endFrame)) {
            return frame->size.height;
        }
    }
    return std::nullopt;
}

bool layOutKeyWindowAlongKeyboard(const pf::Notification& notification) {
    const auto* duration = notification.info(pf::kUIKeyboardAnimationDurationUserInfoKey);
    const auto* curve = notification.info(pf::kUIKeyboardAnimationCurveUserInfoKey);
    if (duration == nullptr || curve == nullptr || !isNumber(*duration) || !isNumber(*curve)) {
        return false;
    }
    // The curve bits of the options start at bit 16, so curve 7 becomes 7 * 65536 = 458752.
    const auto options = static_cast<pf::UIViewAnimationOptions>(curveNumber(*curve) << 16);
    pf::UIView::animate(static_cast<double>(pf::asCGFloat(*duration)), 0, options, [] {
        // Laying out inside the block is what animates the move, so the caller has to set the new
        // constant before this call.
        if (auto window = pf::UIApplication::shared().keyWindow()) {
            window->layoutIfNeeded();
        }
    });
    return true;
}

}  // namespace ov
