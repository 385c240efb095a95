/*
 * Builds switch rows: the three-argument constructor delegates to the default one, so the cell's
 * nib is registered before the fields are filled, whichever is used.
 */
#include "DORavuZuzodad/rows/NFBSwitchRow.hpp"

#include "DORavuZuzodad/rows/NFBSwitchCell.hpp"

NFBSwitchRow::NFBSwitchRow() {
    NFBSwitchCell::registerNib();
}

NFBSwitchRow::NFBSwitchRow(bool value, std::optional<std::string> rowTitle,
                           ValueChangedBlock changedValueBlock)
    : NFBSwitchRow() {
    boolValue = value;
    title = std::move(rowTitle);
    valueChangedBlock = std::move(changedValueBlock);
}

std::string NFBSwitchRow::nkfIdentifier() const {
    return kNFBSwitchCellIdentifier;
}
