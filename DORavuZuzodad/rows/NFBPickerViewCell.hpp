// The base of editable cells that edit their row with a picker shown inline, under the row,
// inside the table: entering edit mode closes the keyboard and shows pickerView(), leaving it
// hides the view; on a real change of state the table measures the row again (animated) and,
// when opening, scrolls the row into view with the least movement.
//
// Subclasses give the picker (pickerView(), which the base does not implement) and may hook
// the moments it opens and closes. A cell with no parent controller shows and hides its picker
// without touching any table. Main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "DORavuZuzodad/form/NFBEditableCell.hpp"

class NFBPickerViewCell : public NFBEditableCell {
public:
    NFBPickerViewCell(pf::UITableViewCellStyle style, std::optional<std::string> reuseIdentifier);
    explicit NFBPickerViewCell(const pf::Rect& frame = pf::Rect(0, 0, 320, kDefaultHeight));
    ~NFBPickerViewCell() override;

    // The view shown under the row while editing. Every subclass gives one; reaching this one
    // is a programming error ("to be subclassed").
    virtual std::shared_ptr<pf::UIView> pickerView();
    // Run when the cell really enters (or leaves) edit mode, after the picker is shown (or
    // hidden) and before the table re-measures the row. Empty here.
    virtual void pickerWillShow() {}
    virtual void pickerWillHide() {}

    // NFBEditableCell's switch, then the picker's visibility; on a change of state the hooks,
    // the table update and, when opening, the scroll to the row.
    void setEditMode(bool editing, bool animated) override;
};
