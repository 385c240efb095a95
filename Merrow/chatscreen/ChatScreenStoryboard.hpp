// The conversation screen's scene "NKChatMessageViewController" of the framework's storyboard
// "ChatController" (storyboards are code here), and the registration through which the entry
// point builds conversation screens.
//
// The scene's view: the blurred backdrop (outlet `visualEffect`) behind everything, the
// container of the bubble list and drawer (outlet `chatContainerView`) filling the view, and
// over its bottom the input slot (outlet `keyboardInputView`, its `container` pinned to its
// edges) held along the bottom edge by the keyboard-following constraint (outlet
// `bottomKeyboardInputViewConstraint`, constant 0); the slot is as tall as what it holds.
// The scene's navigation item has two right bar-button items: "Test" opens the Test menu of
// the input catalogue (showInputKeyboardOption) and "Restart" runs the bot again from its start
// (restartBot).
// Registrations live in the service context's resource registry. Main thread.
#pragma once

#include <memory>

#include "Merrow/bubbles/OVChatControllerStoryboard.hpp"
#include "platform/ui/controllers/UIViewController.hpp"

namespace ov {

inline constexpr const char* kChatMessageStoryboardName = kChatControllerStoryboardName;
inline constexpr const char* kChatMessageSceneId = "NKChatMessageViewController";
inline constexpr const char* kTestItemTitle = "Test";
inline constexpr const char* kRestartItemTitle = "Restart";

// Adds the scene (and the nib of its view) to "ChatController" beside the scenes already
// there, unless it holds it already.
void registerChatMessageScene();

// The scene's view, with the outlets and bar items of `owner` connected when it is a
// conversation screen.
std::shared_ptr<pf::UIView> makeChatMessageSceneView(pf::UIViewController& owner);

// Registers the scene and makes the entry point's screen factory build conversation screens
// (OVChatMessageViewController for the stored conversation of an id). The SDK calls it at
// start-up; calling it again changes nothing.
void registerConversationScreen();

}  // namespace ov
