// The cell of NFBStandardRow. After the base cell's set-up it orders its two labels and its
// image as the row's layout says (in horizontal layouts the first label is left-aligned and
// the other right-aligned) and shows the row's placeholder in the title label when the title
// is missing or empty.
//
// Its nibs "NFBStandardVertical" and "NFBStandardHorizontal" are code: a horizontal stack of
// [image, texts] whose texts stack holds the title and subtitle labels one above the other or
// side by side. registerNibs() puts them into the library's bundle (once per service
// context); a host nib of the same name replaces them. Main thread.
#pragma once

#include "DORavuZuzodad/form/NFBCell.hpp"

class NFBStandardCell : public NFBCell {
public:
    using NFBCell::NFBCell;

    // Registers the two nibs with the library's bundle unless it holds them already.
    static void registerNibs();

    // A row of another class is a programming error.
    void setup(const std::shared_ptr<NFBRow>& row,
               const std::shared_ptr<NFBStandardTableViewController>& controller, bool isEditing) override;
};
