// The note editor's storyboard, which is code here: "NFBNote" with the scene
// "NoteViewController" (an NFBNoteViewController whose view is a full-size text view connected
// to its `textView` outlet). registerNoteResources() puts it into the library's bundle when it
// is not there yet (once per service context); the editor's factory calls it first. Main thread.
#pragma once

namespace nfb {

inline constexpr const char* kNFBNoteStoryboardName = "NFBNote";
inline constexpr const char* kNFBNoteSceneIdentifier = "NoteViewController";

void registerNoteResources();

}  // namespace nfb
