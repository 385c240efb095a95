/*
 * Fills a command row on top of the default constructor, which registers the cell's nib, and names
 * that cell's identifier.
 */
#include "DORavuZuzodad/rows/NFBActionRow.hpp"

#include "DORavuZuzodad/rows/NFBActionCell.hpp"

NFBActionRow::NFBActionRow() {
    NFBActionCell::registerNib();
}

NFBActionRow::NFBActionRow(std::string rowTitle, SelectionBlock block, std::optional<pf::UIImage> icon,
                           std::optional<pf::UIColor> color, pf::UIStackViewAlignment rowAlignement)
    : NFBActionRow() {
    // Has to follow the delegated constructor, which leaves the base default [readOnlyMode] in
    // this list.
    selectionOutOfScope.clear();
    alignement = rowAlignement;
    title = std::move(rowTitle);
    image = std::move(icon);
    actionColor = std::move(color);
    selectionBlock = std::move(block);
}

std::string NFBActionRow::nkfIdentifier() const {
    return kNFBActionCellIdentifier;
}
