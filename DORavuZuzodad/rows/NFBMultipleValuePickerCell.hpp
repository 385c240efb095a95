// The cell of NFBMultipleValuePickerRow (nib "NFBMultipleValuePickerCell"): the row's title
// built from its columns, and under it, while in edit mode, the columns' wheels in an
// NKOverlayPicker that fills the nib's `pickerViewPlaceholder`. Each set-up preselects every
// column at its currentSelectionId and reports nothing; each wheel that comes to rest writes
// the ids under the selection into the columns, retitles the row, reports the items under the
// selection (a std::vector<std::shared_ptr<NFBSimpleObject>>, one per column in order) through
// the row's valueChangedBlock and marks the form as changed.
//
// The picker and its placeholder are NFBOverlayPickerCell's. Main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "DORavuZuzodad/rows/NFBOverlayPickerCell.hpp"

class NFBMultipleValuePickerRow;

class NFBMultipleValuePickerCell : public NFBOverlayPickerCell {
public:
    NFBMultipleValuePickerCell(pf::UITableViewCellStyle style, std::optional<std::string> reuseIdentifier);
    explicit NFBMultipleValuePickerCell(const pf::Rect& frame = pf::Rect(0, 0, 320, kDefaultHeight));
    ~NFBMultipleValuePickerCell() override;

    // The wheels came to rest: the columns take the new choice (see the .cpp).
    void valueChanged() override;
    // The row's formatter's title, else defaultFormating(), shown and stored as the title.
    virtual void updateTitle();
    // The columns' descriptions, those without a current selection left out, joined by ", ";
    // none without a model.
    virtual std::optional<std::string> defaultFormating();

    // The editable cell's set-up, then the wheels from the row's columns, then the title.
    void setup(const std::shared_ptr<NFBRow>& row,
               const std::shared_ptr<NFBStandardTableViewController>& controller, bool isEditing) override;

private:
    NFBMultipleValuePickerRow& pickerRow() const;
    // The row's model, which must be set.
    const std::vector<std::shared_ptr<NKPickerColumn>>& requireModel() const;
};
