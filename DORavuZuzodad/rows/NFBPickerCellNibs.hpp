// The nibs of the inline picker cells, which are code here: "NFBDateCell",
// "NFBDurationCell", "NFBDistanceCell" and "NFBMultipleValuePickerCell", registered in the form
// builder's bundle through nfb::registerLibraryNib (a host replaces one by giving its main
// bundle a nib of the same name). The rows that name these cells call registerPickerCellNibs()
// when they are made, so a form that holds one finds its cell (once per service context).
//
// Every layout is a column between the theme's margins: a line of [image, title over subtitle
// over validation message, row-level edit buttons], and under it the picker area, which takes
// no height while hidden so the table's automatic heights shrink the row back. Main thread.
#pragma once

namespace nfb {

inline constexpr const char* kNFBDateCellNibName = "NFBDateCell";
inline constexpr const char* kNFBDurationCellNibName = "NFBDurationCell";
inline constexpr const char* kNFBDistanceCellNibName = "NFBDistanceCell";
inline constexpr const char* kNFBMultipleValuePickerCellNibName = "NFBMultipleValuePickerCell";

void registerPickerCellNibs();

}  // namespace nfb
