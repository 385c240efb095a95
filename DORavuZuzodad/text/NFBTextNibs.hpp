// The text rows' cell nibs, which are code here: "NFBTextFieldCell",
// "NFBPasswordTextFieldCell", "NFBTextViewCell", "NFBNumberTextFieldCell", "NFBPhoneCell" and
// "NFBDateTextFieldCell". registerTextResources() puts them into the library's bundle unless
// it holds them already (once per service context); a host nib of the same name still wins,
// since the table controller looks in the host first. Main thread.
#pragma once

namespace nfb {

void registerTextResources();

}  // namespace nfb
