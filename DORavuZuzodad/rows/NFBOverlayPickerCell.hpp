// The base of the inline picker cells whose wheels are an NKOverlayPicker filling the nib's
// `pickerViewPlaceholder` (the distance, duration and multiple-value cells): the cell makes
// its picker, puts it into the placeholder when woken from its nib, and shows the placeholder
// as its picker view. setupWheels() hands the picker its columns with a selection closure that
// calls valueChanged(), which each subclass gives.
//
// The cell owns its picker; the picker's selection closure holds the cell weakly. The
// placeholder outlet is required: reaching it unconnected stops the program, the message
// naming the subclass. Main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DORavuZuzodad/rows/NFBPickerViewCell.hpp"
#include "DORavuZuzodad/rows/NKOverlayPicker.hpp"

class NFBOverlayPickerCell : public NFBPickerViewCell {
public:
    ~NFBOverlayPickerCell() override;

    // --- outlet ---
    std::weak_ptr<pf::UIView> pickerViewPlaceholder;
    // The wheels, made with the cell.
    std::shared_ptr<NKOverlayPicker> overlayPickerView;

    // The wheels came to rest on a new choice.
    virtual void valueChanged() = 0;

    // pickerViewPlaceholder.
    std::shared_ptr<pf::UIView> pickerView() override;
    // Puts the wheels into the placeholder, pinned to its edges.
    void awakeFromNib() override;

protected:
    // `cellName` names the subclass in the message about a missing placeholder.
    NFBOverlayPickerCell(const char* cellName, pf::UITableViewCellStyle style,
                         std::optional<std::string> reuseIdentifier);
    NFBOverlayPickerCell(const char* cellName, const pf::Rect& frame);

    // Gives the wheels `columns`; each selection by the user then calls valueChanged().
    void setupWheels(NKOverlayPicker::Columns columns);
    // The ids of the items under the selection, one per column that has items ("" for an
    // item without an id).
    std::vector<std::string> selectedIds();

private:
    const char* m_cellName;
};
