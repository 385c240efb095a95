// The cell of NFBDistanceRow (nib "NFBDistanceCell"): the formatted distance as title, and
// under it, while in edit mode, the row's wheels in an NKOverlayPicker that fills the nib's
// `pickerViewPlaceholder`. Each set-up puts the wheels on the row's distance; each wheel that
// comes to rest stores the distance the wheels show, retitles the row, reports the distance in
// metres (a double) through the row's valueChangedBlock and marks the form as changed.
//
// The picker and its placeholder are NFBOverlayPickerCell's. Main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "DORavuZuzodad/rows/NFBOverlayPickerCell.hpp"

class NFBDistanceRow;

class NFBDistanceCell : public NFBOverlayPickerCell {
public:
    NFBDistanceCell(pf::UITableViewCellStyle style, std::optional<std::string> reuseIdentifier);
    explicit NFBDistanceCell(const pf::Rect& frame = pf::Rect(0, 0, 320, kDefaultHeight));
    ~NFBDistanceCell() override;

    // The wheels came to rest: the row takes their distance (see the .cpp).
    void valueChanged() override;

    // The editable cell's set-up, then the wheels for the row's distance, then the title.
    void setup(const std::shared_ptr<NFBRow>& row,
               const std::shared_ptr<NFBStandardTableViewController>& controller, bool isEditing) override;

private:
    NFBDistanceRow& distanceRow() const;
};
