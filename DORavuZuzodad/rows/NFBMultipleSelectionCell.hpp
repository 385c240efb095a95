// The cell of NFBMultipleSelectionRow: the row's texts beside a check circle (the base image
// view, outside any stack view), an empty light-grey ring when not selected and the image
// "SelectionCheckmark" when selected, in the library-wide main colour.
//
// selectionButtonPressed is the toggle: unless an editable form's state is out of the row's
// scope, it reports the negated state through the row's valueChangedBlock, reloads every row
// of the row's section without animation and marks the data as changed. noSelectionButton,
// over the circle, shows only for a row without selection block and sends that toggle.
//
// Its nib "NFBMultipleSelection" is code; registerNibs() puts it into the library's bundle
// (once per service context); a host nib of the same name replaces it. Main thread.
#pragma once

#include "DORavuZuzodad/form/NFBCell.hpp"

class NFBMultipleSelectionCell : public NFBCell {
public:
    using NFBCell::NFBCell;

    static void registerNibs();

    // Required: a cell set up without it is a programming error.
    std::weak_ptr<pf::UIButton> noSelectionButton;

    void awakeFromNib() override;
    void layoutSubviews() override;
    // A row of another class, or a missing noSelectionButton, is a programming error.
    void setup(const std::shared_ptr<NFBRow>& row,
               const std::shared_ptr<NFBStandardTableViewController>& controller, bool isEditing) override;

    // The check mark without border when selected; no image and a 0.5-point ring otherwise.
    virtual void configureImageView(bool selected);
    // The toggle (the sender is not used). A cell without an NFBMultipleSelectionRow is a
    // programming error.
    virtual void selectionButtonPressed(pf::NSObject& sender);
};
