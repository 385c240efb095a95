// The date row's cell: the text-field cell whose field shows the row's date as text and takes
// a date picker (date mode) as its input view. Opening the picker and every turn of its wheels
// write the picked date into the row when it differs, report it and mark the data as changed;
// the toolbar above the picker carries the row's clear button, then Next, Done or Close. The
// field cannot be typed into: its text changes are ignored, it shows no caret (clear tint, an
// empty view laid over it) and never its clear button. Main thread.
#pragma once

#include <memory>

#include "DORavuZuzodad/text/NFBDateTextFieldRow.hpp"
#include "DORavuZuzodad/text/NFBTextFieldCell.hpp"
#include "platform/ui/controls/UIDatePicker.hpp"

class NFBDateTextFieldCell : public NFBTextFieldCell {
public:
    using NFBTextFieldCell::NFBTextFieldCell;

    // The picker in place of the keyboard; made when the cell wakes from its nib.
    std::shared_ptr<pf::UIDatePicker> datePickerView;

    // The date as the cell shows it: `style` for the date, no time, current locale and zone.
    static std::string formatDay(pf::Date date, pf::DateFormatter::Style style);

    void awakeFromNib() override;
    // The text-field cell's setup, then the picker's bounds and date and the field's text.
    void setup(const std::shared_ptr<NFBRow>& row,
               const std::shared_ptr<NFBStandardTableViewController>& controller, bool isEditing) override;
    // The picker's date becomes the row's value when it differs.
    virtual void dateChanged();
    // Empties the field and the row's date; the picker stays open.
    virtual void clearValue();
    // The Close button: ends the editing of every field and puts the picker away, whatever the
    // form's state (a creating form that does not create on return included).
    virtual void closeButtonHasBeenPressed();

    // False: the picker has no return key.
    bool keyboardHasAReturnKey() override { return false; }
    // The toolbar: [clear], flexible space, then Next, Done or Close.
    void manageGoToNextField() override;
    // Typed text is ignored.
    void editingChanged(pf::UITextField&) override {}
    // Opening the picker writes its date.
    void textFieldWillEdit() override { dateChanged(); }

private:
    NFBDateTextFieldRow& dateRow() const;
    pf::UIDatePicker& picker() const;
};
