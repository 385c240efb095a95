/*
 * Builds stepper rows: either constructor registers the cell's nib, the longer one by delegating
 * to the default, and both leave the bounds unset, so 0 to 100 apply.
 */
#include "DORavuZuzodad/rows/NFBStepperRow.hpp"

#include "DORavuZuzodad/rows/NFBStepperCell.hpp"

NFBStepperRow::NFBStepperRow() {
    NFBStepperCell::registerNib();
}

NFBStepperRow::NFBStepperRow(TitleBlock block, std::optional<pf::UIImage> rowImage, int value,
                             ValueChangedBlock changedValueBlock)
    : NFBStepperRow() {
    titleBlock = std::move(block);
    image = std::move(rowImage);
    currentValue = value;
    valueChangedBlock = std::move(changedValueBlock);
}

std::string NFBStepperRow::nkfIdentifier() const {
    return kNFBStepperCellIdentifier;
}
