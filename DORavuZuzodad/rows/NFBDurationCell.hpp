// The cell of NFBDurationRow (nib "NFBDurationCell"): the formatted duration as title, and
// under it, while in edit mode, the hours, minutes and seconds wheels in an NKOverlayPicker
// that fills the nib's `pickerViewPlaceholder`. Each set-up puts the wheels on the row's
// duration; each wheel that comes to rest stores the duration the wheels show, retitles the
// row, reports the duration in seconds (a double) through the row's valueChangedBlock and
// marks the form as changed.
//
// The cell owns its picker; the picker's selection closure holds the cell weakly. The
// placeholder outlet is required. Main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "DORavuZuzodad/rows/NFBPickerViewCell.hpp"
#include "DORavuZuzodad/rows/NKOverlayPicker.hpp"

class NFBDurationRow;

class NFBDurationCell : public NFBPickerViewCell {
public:
    NFBDurationCell(pf::UITableViewCellStyle style, std::optional<std::string> reuseIdentifier);
    explicit NFBDurationCell(const pf::Rect& frame = pf::Rect(0, 0, 320, kDefaultHeight));
    ~NFBDurationCell() override;

    // --- outlet ---
    std::weak_ptr<pf::UIView> pickerViewPlaceholder;
    // The wheels, made with the cell.
    std::shared_ptr<NKOverlayPicker> overlayPickerView;

    // The wheels came to rest: the row takes their duration (see the .cpp).
    virtual void valueChanged();

    // pickerViewPlaceholder.
    std::shared_ptr<pf::UIView> pickerView() override;
    // Puts the wheels into the placeholder, pinned to its edges.
    void awakeFromNib() override;
    // The editable cell's set-up, then the wheels for the row's duration, then the title.
    void setup(const std::shared_ptr<NFBRow>& row,
               const std::shared_ptr<NFBStandardTableViewController>& controller, bool isEditing) override;

private:
    NFBDurationRow& durationRow() const;
};
