// The interface files of the chat inputs, which are code here: the nibs "ButtonInputView"
// (the one-button answer bar) and "TextInputView" (the growing text bar), kept in the
// framework's bundle. registerChatInputsResources() puts them into the resource registry when
// they are not there yet (once per service context); the factories that load them call it
// first. Main thread.
#pragma once

namespace ov {

inline constexpr const char* kButtonInputViewNibName = "ButtonInputView";
inline constexpr const char* kTextInputViewNibName = "TextInputView";
// The send button's own image in the answer bar's nib (an image file of the framework's bundle).
inline constexpr const char* kButtonInputViewSendImageName = "ButtonInputViewSend";

void registerChatInputsResources();

}  // namespace ov
