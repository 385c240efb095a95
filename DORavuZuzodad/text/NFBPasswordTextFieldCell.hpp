// The password row's cell: the text-field cell with a show/hide button beside the field. While
// the row offers the button, its image ("ic_visibility" masked, "ic_visibility_off" shown) and
// the field's secure entry follow the row's `isPasswordSecured`; a row without the button
// leaves the field's secure entry as the nib made it (masked). The button outlet is weak and
// required. Main thread.
#pragma once

#include <memory>

#include "DORavuZuzodad/text/NFBPasswordTextFieldRow.hpp"
#include "DORavuZuzodad/text/NFBTextFieldCell.hpp"
#include "platform/ui/controls/UIButton.hpp"

class NFBPasswordTextFieldCell : public NFBTextFieldCell {
public:
    using NFBTextFieldCell::NFBTextFieldCell;

    // The light grey of the button's image.
    static pf::UIColor buttonTint() { return {0.7805138826, 0.7800124884, 0.8018366694, 1}; }

    // --- outlet ---
    std::weak_ptr<pf::UIButton> showHidePassword;

    // The text-field cell's setup, then refreshHideShowButton().
    void setup(const std::shared_ptr<NFBRow>& row,
               const std::shared_ptr<NFBStandardTableViewController>& controller, bool isEditing) override;
    // Inverts the row's masking, then refreshes.
    virtual void showHidePasswordHasBeenPressed(pf::NSObject& sender);
    // Brings the button and the field's masking in line with the row.
    virtual void refreshHideShowButton();

private:
    NFBPasswordTextFieldRow& passwordRow() const;
};
