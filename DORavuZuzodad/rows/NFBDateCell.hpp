// The cell of NFBDateRow (nib "NFBDateCell"): the row's date as the title, and under it an
// inline date picker (date only, no time) bounded by the row's limits, shown while the cell is
// in edit mode. Opening the picker takes the date it shows as the row's value at once; each
// pick stores the date, retitles the row, reports the date through the row's
// valueChangedBlock and marks the form as changed.
//
// The nib connects `datePickerView` (required) and the base cell's outlets. The picker is
// held by the view tree (the outlet is weak). Main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "DORavuZuzodad/rows/NFBPickerViewCell.hpp"
#include "platform/ui/controls/UIDatePicker.hpp"
#include "platform/values/Date.hpp"

class NFBDateRow;

class NFBDateCell : public NFBPickerViewCell {
public:
    NFBDateCell(pf::UITableViewCellStyle style, std::optional<std::string> reuseIdentifier);
    explicit NFBDateCell(const pf::Rect& frame = pf::Rect(0, 0, 320, kDefaultHeight));
    ~NFBDateCell() override;

    // --- outlet ---
    std::weak_ptr<pf::UIDatePicker> datePickerView;

    // The picker's action: its date becomes the row's value (see the .cpp).
    virtual void dateChanged();
    // The formatted date as title, or the row's placeholder in the placeholder colour.
    virtual void updateTitle(std::optional<pf::Date> date);

    std::shared_ptr<pf::UIView> pickerView() override;
    // Makes the picker's current date the row's value.
    void pickerWillShow() override;
    // Date-only mode, and dateChanged() as the target of the picker's value changes.
    void awakeFromNib() override;
    // The editable cell's set-up, then the picker's bounds and date from the row, then the
    // title.
    void setup(const std::shared_ptr<NFBRow>& row,
               const std::shared_ptr<NFBStandardTableViewController>& controller, bool isEditing) override;

private:
    NFBDateRow& dateRow() const;
    std::shared_ptr<pf::UIDatePicker> requirePicker() const;
};
