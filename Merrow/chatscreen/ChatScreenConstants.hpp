// Values shared by the conversation screen and the inputs it places.
//
// - NotificationKeyboardInputSizeChanged (declared with the input contract): the height that
//   the shown input takes at the bottom of the screen changed; the object is that height.
// - NoticationShowCustomController (declared with the input contract): an input asks for the
//   host's screen of the name carried as object.
// - defautKeyboardHeight (declared with the input contract): the drawer pickers' partially
//   revealed height.
// - scrollDelay, inputDelay: the delays (seconds) with which the conversation screen scrolls
//   to its last bubble and shows the last message's input after a change.
// Constant data; any thread.
#pragma once

#include "Merrow/inputcontract/InputNotificationNames.hpp"
#include "platform/geom/Geometry.hpp"

namespace ov {

inline constexpr double scrollDelay = 0.0;
inline constexpr double inputDelay = 0.0;

}  // namespace ov
