/*
 * Builds an action-button row and names the cell it is shown in; the full constructor delegates to
 * the default one, so the nib is registered before a field is filled.
 */
#include "DORavuZuzodad/rows/NFBActionButtonRow.hpp"

#include "DORavuZuzodad/rows/NFBActionButtonCell.hpp"

NFBActionButtonRow::NFBActionButtonRow() {
    NFBActionButtonCell::registerNib();
}

NFBActionButtonRow::NFBActionButtonRow(std::string buttonTitle, NFBActionButtonStyle buttonStyle,
                                       ActionBlock block, std::optional<std::string> rowTitle,
                                       std::optional<std::string> rowSubtitle,
                                       std::optional<pf::UIColor> color)
    : NFBActionButtonRow() {
    // The delegated constructor has finished by now, so this clears the base row's default.
    selectionOutOfScope.clear();
    style = buttonStyle;
    title = std::move(rowTitle);
    subtitle = std::move(rowSubtitle);
    actionTitle = std::move(buttonTitle);
    actionColor = std::move(color);
    actionBlock = std::move(block);
}

std::string NFBActionButtonRow::nkfIdentifier() const {
    return kNFBActionButtonCellIdentifier;
}
