// Names of the notifications through which the inputs talk to the conversation screen on
// the default notification centre.
//
// - NotificationKeyboardInputSizeChanged: the height of the input area changed; the object is
//   the new height as a number.
// - NoticationShowCustomController: an input asks for the host's screen; the object is the
//   screen's name as a text.
//
// With them, defautKeyboardHeight: the height at which the drawer pickers stop partially
// revealed, which they announce through NotificationKeyboardInputSizeChanged.
#pragma once

namespace ov {

inline constexpr double defautKeyboardHeight = 220.0;

inline constexpr const char* NotificationKeyboardInputSizeChanged = "KeyboardInputSizeChanged";
inline constexpr const char* NoticationShowCustomController = "showCustomController";

}  // namespace ov
