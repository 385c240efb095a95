// The interface files of the form builder's wheel picker, which are code here: the nibs
// "NKOverlayPicker", "NKOverlayCell" and "NKOverlayCell2", registered in the form builder's
// bundle (DORavuZuzodadBundle()) through nfb::registerLibraryNib. `registerRowsResources` puts
// them there when they are not there yet (once per service context); the views that load them
// call it first. Main thread.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "platform/ui/core/UIView.hpp"

namespace nfb {

inline constexpr const char* kNKOverlayPickerNibName = "NKOverlayPicker";
inline constexpr const char* kNKOverlayCellNibName = "NKOverlayCell";
inline constexpr const char* kNKOverlayCell2NibName = "NKOverlayCell2";

void registerRowsResources();

// The views of the nib `name` as DORavuZuzodadNib finds it: the host application's nib of that
// name when its main bundle holds one, else the form builder's. A nib neither holds is a
// packaging error that stops the program.
std::vector<std::shared_ptr<pf::UIView>> instantiateRowsNib(std::string_view name);

}  // namespace nfb
