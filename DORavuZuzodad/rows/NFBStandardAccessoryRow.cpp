/*
 * Registers the cell's nib whenever a row is made, so that the nib is there before a table needs a
 * cell for the row.
 */
#include "DORavuZuzodad/rows/NFBStandardAccessoryRow.hpp"

#include "DORavuZuzodad/rows/NFBStandardAccessoryCell.hpp"

NFBStandardAccessoryRow::NFBStandardAccessoryRow() {
    NFBStandardAccessoryCell::registerNib();
}

NFBStandardAccessoryRow::NFBStandardAccessoryRow(std::optional<std::string> rowTitle,
                                                 std::optional<std::string> rowSubtitle,
                                                 std::optional<std::string> header,
                                                 std::optional<std::string> accessory,
                                                 std::optional<std::string> accessoryDetail)
    : NFBStandardAccessoryRow() {
    // The delegated constructor has already registered the nib, so only the texts remain to be
    // set.
    title = std::move(rowTitle);
    subtitle = std::move(rowSubtitle);
    titleHeader = std::move(header);
    accessoryTitle = std::move(accessory);
    accessorySubtitle = std::move(accessoryDetail);
}

std::string NFBStandardAccessoryRow::nkfIdentifier() const {
    // The cell registers its nib under this same constant, which keeps the two names equal.
    return kNFBStandardAccessoryCellIdentifier;
}
