// What the chat's keyboard-following constraints read from the system keyboard's will-show and
// will-hide notifications, the animation that moves their layout along with the keyboard, and
// the steps those constraints share. Free functions; main thread.
#pragma once

#include <memory>
#include <optional>

#include "platform/geom/Geometry.hpp"
#include "platform/runtime/Notification.hpp"
#include "platform/runtime/NotificationCenter.hpp"
#include "platform/runtime/ObservationToken.hpp"
#include "platform/ui/core/NSLayoutConstraint.hpp"
#include "platform/ui/core/SystemKeyboard.hpp"

namespace ov {

// The height of the keyboard's whole end frame, when the user info holds the end frame as a
// rectangle; none otherwise.
std::optional<pf::CGFloat> keyboardEndFrameHeight(const pf::Notification& notification);

// When the user info holds both the animation duration and the animation curve as numbers:
// lays out the key window (when there is one) inside a plain animation of that duration, no
// delay, and the curve shifted into the curve bits of the animation options, then returns true.
// Otherwise does nothing and returns false.
bool layOutKeyWindowAlongKeyboard(const pf::Notification& notification);

// Starts observing the default centre's keyboard will-show and will-hide notifications (any
// sender) for `constraint`, which receives them in its keyboardWillShowNotification and
// keyboardWillHideNotification while it lives; the observations end with the tokens.
template <class Constraint>
void observeKeyboardWillShowAndHide(Constraint& constraint, pf::ObservationToken& showToken,
                                    pf::ObservationToken& hideToken) {
    auto center = pf::NotificationCenter::defaultCenter();
    std::weak_ptr<pf::NSLayoutConstraint> weakSelf = constraint.shared_from_this();
    showToken = center->addObserver(
        weakSelf, pf::kUIKeyboardWillShowNotification, [weakSelf](const pf::Notification& notification) {
            if (auto self = std::static_pointer_cast<Constraint>(weakSelf.lock())) {
                self->keyboardWillShowNotification(notification);
            }
        });
    hideToken = center->addObserver(
        weakSelf, pf::kUIKeyboardWillHideNotification, [weakSelf](const pf::Notification& notification) {
            if (auto self = std::static_pointer_cast<Constraint>(weakSelf.lock())) {
                self->keyboardWillHideNotification(notification);
            }
        });
}

// The will-show step: with user info, the end frame's height (when it holds one) becomes the
// constraint's keyboardVisibleHeight, the constant is updated and the key window laid out
// along the keyboard; without user info nothing changes.
template <class Constraint>
void followKeyboardWillShow(Constraint& constraint, const pf::Notification& notification) {
    if (notification.userInfo.empty()) {
        return;
    }
    if (auto height = keyboardEndFrameHeight(notification)) {
        constraint.setKeyboardVisibleHeight(*height);
    }
    constraint.updateConstant();
    layOutKeyWindowAlongKeyboard(notification);
}

// The will-hide step: keyboardVisibleHeight back to 0 and the constant updated; the key
// window is laid out along the keyboard when `animate` and the notification has user info.
template <class Constraint>
void followKeyboardWillHide(Constraint& constraint, const pf::Notification& notification,
                            bool animate = true) {
    constraint.setKeyboardVisibleHeight(0);
    constraint.updateConstant();
    if (animate && !notification.userInfo.empty()) {
        layOutKeyWindowAlongKeyboard(notification);
    }
}

}  // namespace ov
