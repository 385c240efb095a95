/*
 * Shows a password row and lets its button switch the masking. The state lives in the row and the
 * cell keeps no copy: a press flips the row's flag, and refreshHideShowButton() then copies it to
 * the button and the field. Set-up ends in the same refresh, so a reused cell takes on the state
 * of its new row.
 */
#include "DORavuZuzodad/text/NFBPasswordTextFieldCell.hpp"

#include "DORavuZuzodad/form/DORavuZuzodadResources.hpp"
#include "platform/runtime/Error.hpp"

NFBPasswordTextFieldRow::NFBPasswordTextFieldRow(std::optional<std::string> title,
                                                 std::optional<std::string> placeholder,
                                                 std::optional<std::string> subtitle,
                                                 bool isShowPasswordButtonVisible,
                                                 ValueChangedBlock changedValueBlock)
    : NFBTextFieldRow() {
    // The masking is not a parameter: a new row starts with its default, masked.
    this->title = std::move(title);
    this->subtitle = std::move(subtitle);
    this->placeholder = std::move(placeholder);
    this->isShowPasswordButtonVisible = isShowPasswordButtonVisible;
    valueChangedBlock = std::move(changedValueBlock);
}

NFBPasswordTextFieldRow& NFBPasswordTextFieldCell::passwordRow() const {
    auto* row = dynamic_cast<NFBPasswordTextFieldRow*>(currentAssociatedRow.get());
    if (row == nullptr) {
        pf::fatal("NFBPasswordTextFieldCell: the cell needs a password row");
    }
    return *row;
}

void NFBPasswordTextFieldCell::setup(const std::shared_ptr<NFBRow>& row,
                                     const std::shared_ptr<NFBStandardTableViewController>& controller,
                                     bool isEditing) {
    // The refresh reads the row through currentAssociatedRow, so it has to follow the base set-up.
    NFBTextFieldCell::setup(row, controller, isEditing);
    refreshHideShowButton();
}

void NFBPasswordTextFieldCell::showHidePasswordHasBeenPressed(pf::NSObject&) {
    auto& r = passwordRow();
    // The flag changes before the refresh, which reads it back: true becomes false, so the field
    // turns off secure entry and the image becomes "ic_visibility_off".
    r.isPasswordSecured = !r.isPasswordSecured;
    refreshHideShowButton();
}

void NFBPasswordTextFieldCell::refreshHideShowButton() {
    auto& r = passwordRow();
    // Locking the weak outlet keeps the button alive until the method returns. The outlet is
    // needed even for a row that hides the button, because hiding goes through it too.
    auto button = showHidePassword.lock();
    if (!button) {
        pf::fatal("NFBPasswordTextFieldCell: the showHidePassword outlet is not connected");
    }
    if (!r.isShowPasswordButtonVisible) {
        // A reused cell may come from a row whose password was shown: the masking is the
        // row's, set again at every set-up.
        button->setHidden(true);
        field().setSecureTextEntry(r.isPasswordSecured);
        return;
    }
    if (auto imageView = button->imageView()) {
        imageView->setTintColor(buttonTint());
    }
    button->setHidden(false);
    button->setImage(DORavuZuzodadImage(r.isPasswordSecured ? "ic_visibility" : "ic_visibility_off"),
                     pf::UIControlState::normal);
    field().setSecureTextEntry(r.isPasswordSecured);
}
