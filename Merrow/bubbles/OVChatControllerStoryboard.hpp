// The storyboard "ChatController" of the chat framework's bundle, which is code here, with the
// nib of its scene "PrivacyViewController": a 300 × 200 view holding the privacy picture
// ("privacy-small", drawn as a template) at the top left and, beside it, a label of as many
// lines as the note needs, 13-point system font, grey.
//
// `registerChatControllerStoryboard` puts both into the resource registry when they are not
// there yet (once per service context); OVPrivacyViewController::controller calls it first.
// Main thread.
#pragma once

namespace ov {

inline constexpr const char* kChatControllerStoryboardName = "ChatController";
inline constexpr const char* kPrivacyViewControllerSceneId = "PrivacyViewController";

void registerChatControllerStoryboard();

}  // namespace ov
