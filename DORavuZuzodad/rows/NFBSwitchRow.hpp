// A form row with an on/off switch: the row holds the value and the title; its cell
// (NFBSwitchCell, nib "NFBSwitchCell") shows the switch and reports each toggle through the
// row's valueChangedBlock with the new value as a bool. Making a row registers the library's
// cell nib when the bundle has none of that name yet. Main thread.
#pragma once

#include <optional>
#include <string>

#include "DORavuZuzodad/form/NFBRow.hpp"

inline constexpr const char* kNFBSwitchCellIdentifier = "NFBSwitchCell";

class NFBSwitchRow : public NFBRow {
public:
    // Off, then the base row's defaults.
    NFBSwitchRow();
    NFBSwitchRow(bool boolValue, std::optional<std::string> title, ValueChangedBlock changedValueBlock);

    // The switch's value; the cell writes every toggle into it.
    bool boolValue = false;

    // "NFBSwitchCell".
    std::string nkfIdentifier() const override;
};
