// The interface files of the extension library's bundle, which are code here: the nib
// "NKEmptyView" and the storyboard "NKWebViewStoryboard" with its screen's nib. `registerWidgetResources`
// puts them into the resource registry under the library's bundle when they are not there yet (once per
// service context); the classes that load them call it first. Main thread.
#pragma once

namespace nk {

inline constexpr const char* kNKEmptyViewNibName = "NKEmptyView";
inline constexpr const char* kNKWebViewStoryboardName = "NKWebViewStoryboard";
inline constexpr const char* kNKWebViewControllerNibName = "NKWebViewController";

void registerWidgetResources();

}  // namespace nk
