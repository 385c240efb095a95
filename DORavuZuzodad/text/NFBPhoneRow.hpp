// The phone row: a text row whose title holds the formatted number, shown in a phone field.
// The phone mode (with its content type) is the default of the full initialiser. Main thread.
#pragma once

#include "DORavuZuzodad/text/NFBTextFieldRow.hpp"

inline constexpr const char* kNFBPhoneCellIdentifier = "NFBPhoneCell";

class NFBPhoneRow : public NFBTextFieldRow {
public:
    NFBPhoneRow() = default;
    // init(title:placeholder:subtitle:mode:changedValueBlock:) with the phone mode.
    NFBPhoneRow(std::optional<std::string> title, std::optional<std::string> placeholder,
                std::optional<std::string> subtitle, ValueChangedBlock changedValueBlock);
    NFBPhoneRow(std::optional<std::string> title, std::optional<std::string> placeholder,
                std::optional<std::string> subtitle, std::shared_ptr<NFBTextFieldMode> mode,
                ValueChangedBlock changedValueBlock);

    std::string nkfIdentifier() const override { return kNFBPhoneCellIdentifier; }
};
