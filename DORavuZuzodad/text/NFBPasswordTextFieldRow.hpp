// The password row: a text row that offers a show/hide button and keeps whether the password
// is masked, so the masking survives cell reuse and reloads. The row sets no password traits of
// its own; masking comes only from `isPasswordSecured`. Main thread.
#pragma once

#include "DORavuZuzodad/text/NFBTextFieldRow.hpp"

inline constexpr const char* kNFBPasswordTextFieldCellIdentifier = "NFBPasswordTextFieldCell";

class NFBPasswordTextFieldRow : public NFBTextFieldRow {
public:
    using NFBTextFieldRow::NFBTextFieldRow;
    // init(title:placeholder:subtitle:isShowPasswordButtonVisible:changedValueBlock:).
    NFBPasswordTextFieldRow(std::optional<std::string> title, std::optional<std::string> placeholder,
                            std::optional<std::string> subtitle, bool isShowPasswordButtonVisible,
                            ValueChangedBlock changedValueBlock);

    // The cell shows the show/hide button.
    bool isShowPasswordButtonVisible = true;
    // The password is masked; the button toggles it.
    bool isPasswordSecured = true;

    std::string nkfIdentifier() const override { return kNFBPasswordTextFieldCellIdentifier; }
};
