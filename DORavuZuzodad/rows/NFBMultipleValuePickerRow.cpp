/*
 * Hands the caller's columns and closures to the cell. The columns are shared pointers, so the
 * caller and the row see the same column objects even after the vector is moved in. Creating a row
 * by either constructor registers all four picker nibs, not just its own.
 */
#include "DORavuZuzodad/rows/NFBMultipleValuePickerRow.hpp"

#include "DORavuZuzodad/rows/NFBPickerCellNibs.hpp"

NFBMultipleValuePickerRow::NFBMultipleValuePickerRow() {
    nfb::registerPickerCellNibs();
}

NFBMultipleValuePickerRow::NFBMultipleValuePickerRow(Columns columns, TitleFormatter formatter,
                                                     std::optional<std::string> rowPlaceholder,
                                                     std::optional<std::string> rowSubtitle,
                                                     ValueChangedBlock changedValueBlock)
    : NFBMultipleValuePickerRow() {
    model = std::move(columns);
    formatedTitle = std::move(formatter);
    placeholder = std::move(rowPlaceholder);
    subtitle = std::move(rowSubtitle);
    valueChangedBlock = std::move(changedValueBlock);
}

std::string NFBMultipleValuePickerRow::nkfIdentifier() const {
    return nfb::kNFBMultipleValuePickerCellNibName;
}
