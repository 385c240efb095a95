// The number row's cell: the text-field cell over an NFBNumberTextField (required outlet). Its
// setup configures the field from the row and shows the row's number in the read format; each
// change writes the parsed number (none when the text does not read) into the row's `number`,
// reports it, and marks the data as changed. It never writes `title`. Main thread.
#pragma once

#include "DORavuZuzodad/text/NFBNumberTextField.hpp"
#include "DORavuZuzodad/text/NFBNumberTextFieldRow.hpp"
#include "DORavuZuzodad/text/NFBTextFieldCell.hpp"

class NFBNumberTextFieldCell : public NFBTextFieldCell {
public:
    using NFBTextFieldCell::NFBTextFieldCell;

    void setup(const std::shared_ptr<NFBRow>& row,
               const std::shared_ptr<NFBStandardTableViewController>& controller, bool isEditing) override;
    void editingChanged(pf::UITextField& textField) override;

private:
    NFBNumberTextFieldRow& numberRow() const;
    NFBNumberTextField& numberField() const;
};
