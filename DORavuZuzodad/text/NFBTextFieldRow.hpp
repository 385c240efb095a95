// The single-line text row of a form: an editable row whose value is its `title`, with the
// input traits (a text-field mode), border style, rounded-rect height and placeholder its cell
// gives the field. The password, number, phone, date and multi-line text rows derive from it.
//
// Making a row of this family registers the text rows' cell nibs in the library's bundle
// (once per service context), so a form can show it as soon as it is built. Main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "DORavuZuzodad/form/NFBEditableRow.hpp"
#include "DORavuZuzodad/values/NFBTextFieldMode.hpp"
#include "platform/geom/UIEnums.hpp"

inline constexpr const char* kNFBTextFieldCellIdentifier = "NFBTextFieldCell";

class NFBTextFieldRow : public NFBEditableRow {
public:
    // Every field at its default.
    NFBTextFieldRow();
    // init(title:placeholder:subtitle:mode:changedValueBlock:), the mode at its default.
    NFBTextFieldRow(std::optional<std::string> title, std::optional<std::string> placeholder,
                    std::optional<std::string> subtitle, ValueChangedBlock changedValueBlock);
    NFBTextFieldRow(std::optional<std::string> title, std::optional<std::string> placeholder,
                    std::optional<std::string> subtitle, std::shared_ptr<NFBTextFieldMode> mode,
                    ValueChangedBlock changedValueBlock);

    // Traits given to the field.
    std::shared_ptr<NFBTextFieldMode> mode = NFBTextFieldMode::standardText();
    pf::UITextBorderStyle borderStyle = pf::UITextBorderStyle::none;
    // Height of the field when its border is a rounded rect.
    pf::CGFloat minTextFieldHeightInRoundedRect = 40;
    std::optional<std::string> placeholder;
    // An autofill or a paste of more than two characters acts as a press of the return key.
    bool goToNextFieldAfterAutocomplete = true;

    std::string nkfIdentifier() const override { return kNFBTextFieldCellIdentifier; }
};
