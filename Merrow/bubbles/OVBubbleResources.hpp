// The bubble list's nibs, which are code here: "NKStandardBubbleCell" (the bubble cell),
// "ButtonCell" (the end-of-bot row) and "NKStandardBubbleHeader" (the section header, a form
// header whose title label is centred). registerBubbleResources() puts them into the
// framework's bundle when they are not there yet (once per service context); the cells and
// the bubble list call it before they look a nib up. Main thread.
#pragma once

namespace ov {

inline constexpr const char* kBubbleHeaderNibName = "NKStandardBubbleHeader";

void registerBubbleResources();

}  // namespace ov
