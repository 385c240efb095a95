// The phone row's cell: the text-field cell over an NFBPhoneTextField. Waking from its nib, it
// gives the field the current locale's region ("FR" when the locale names none) and turns the
// as-you-type formatting on; each change stores the field's text trimmed of spaces and tabs in
// the row's title. Main thread.
#pragma once

#include "DORavuZuzodad/text/NFBPhoneRow.hpp"
#include "DORavuZuzodad/text/NFBPhoneTextField.hpp"
#include "DORavuZuzodad/text/NFBTextFieldCell.hpp"

class NFBPhoneCell : public NFBTextFieldCell {
public:
    static constexpr const char* kFallbackRegion = "FR";

    using NFBTextFieldCell::NFBTextFieldCell;

    void awakeFromNib() override;
    void editingChanged(pf::UITextField& textField) override;
};
