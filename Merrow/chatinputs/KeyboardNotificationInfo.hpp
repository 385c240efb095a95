// What the chat's keyboard-following constraints read from the system keyboard's will-show and
// will-hide notifications, and the animation that moves their layout along with the keyboard.
// Free functions; main thread.
#pragma once

#include <optional>

#include "platform/geom/Geometry.hpp"
#include "platform/runtime/Notification.hpp"

namespace ov {

// The height of the keyboard's whole end frame, when the user info holds the end frame as a
// rectangle; none otherwise.
std::optional<pf::CGFloat> keyboardEndFrameHeight(const pf::Notification& notification);

// When the user info holds both the animation duration and the animation curve as numbers:
// lays out the key window (when there is one) inside a plain animation of that duration, no
// delay, and the curve shifted into the curve bits of the animation options, then returns true.
// Otherwise does nothing and returns false.
bool layOutKeyWindowAlongKeyboard(const pf::Notification& notification);

}  // namespace ov
