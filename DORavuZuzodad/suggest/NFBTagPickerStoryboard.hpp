// The tag picker's storyboard "NFBTagPicker", which is code here: one scene, the initial one,
// an NFBTagPickerViewController whose view (the scene's nib of the same name) holds, from the
// top, the token area (a scroll view whose content view holds the search icon and the token
// field) and the tag collection (an NKCollectionView with the tag cell and header prototypes,
// the picker as data source and delegate). It connects every outlet of the picker, the token
// field's and the visible token area's height constraints and the collection's bottom
// spacing. registerTagPickerStoryboard puts both into the form builder's bundle when they are
// not there yet (once per service context). Main thread.
#pragma once

namespace nfb {

inline constexpr const char* kNFBTagPickerSceneId = "NFBTagPickerViewController";
// The image of the search icon (the library's magnifier), looked up host first; none leaves
// the icon view empty.
inline constexpr const char* kNFBTagPickerSearchImageName = "ic_magnify";

void registerTagPickerStoryboard();

}  // namespace nfb
