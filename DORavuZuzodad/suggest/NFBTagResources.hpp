// The tag picker storyboard's two prototypes, which are code here: the tag cell "NFBTagCell"
// and the section header "header". A storyboard scene registers them on its collection view
// (registerTagPrototypes does both); each made view comes out of a nib, so awakeFromNib has
// run on its whole tree. Main thread.
#pragma once

#include "platform/ui/lists/UICollectionView.hpp"

namespace nfb {

inline constexpr const char* kNFBTagCellReuseIdentifier = "NFBTagCell";
inline constexpr const char* kNFBTagPickerHeaderReuseIdentifier = "header";

// A tag cell: a horizontal row of the plus label ("+", bold) and the name label, 8 points
// from the sides and 6 from the top and bottom, over a highlight view that fills the cell, so
// that the cell takes its size from its labels.
pf::UICollectionView::CellFactory tagCellPrototype();

// A section header: the title label on the left and a button on the right, both centred
// vertically, over the whole width.
pf::UICollectionView::SupplementaryFactory tagSectionHeaderPrototype();

// Registers the cell under "NFBTagCell" and the header as the section header "header".
void registerTagPrototypes(pf::UICollectionView& collectionView);

}  // namespace nfb
