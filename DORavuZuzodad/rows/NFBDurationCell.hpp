// The cell of NFBDurationRow (nib "NFBDurationCell"): the formatted duration as title, and
// under it, while in edit mode, the hours, minutes and seconds wheels in an NKOverlayPicker
// that fills the nib's `pickerViewPlaceholder`. Each set-up puts the wheels on the row's
// duration; each wheel that comes to rest stores the duration the wheels show, retitles the
// row, reports the duration in seconds (a double) through the row's valueChangedBlock and
// marks the form as changed.
//
// The picker and its placeholder are NFBOverlayPickerCell's. Main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "DORavuZuzodad/rows/NFBOverlayPickerCell.hpp"

class NFBDurationRow;

class NFBDurationCell : public NFBOverlayPickerCell {
public:
    NFBDurationCell(pf::UITableViewCellStyle style, std::optional<std::string> reuseIdentifier);
    explicit NFBDurationCell(const pf::Rect& frame = pf::Rect(0, 0, 320, kDefaultHeight));
    ~NFBDurationCell() override;

    // The wheels came to rest: the row takes their duration (see the .cpp).
    void valueChanged() override;

    // The editable cell's set-up, then the wheels for the row's duration, then the title.
    void setup(const std::shared_ptr<NFBRow>& row,
               const std::shared_ptr<NFBStandardTableViewController>& controller, bool isEditing) override;

private:
    NFBDurationRow& durationRow() const;
};
