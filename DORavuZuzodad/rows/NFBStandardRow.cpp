/*
 * Stores a plain row's texts and selection block, registers the cell's nibs on creation and names
 * the nib that fits the layout.
 */
#include "DORavuZuzodad/rows/NFBStandardRow.hpp"

#include "DORavuZuzodad/rows/NFBStandardCell.hpp"

NFBStandardRow::NFBStandardRow() {
    NFBStandardCell::registerNibs();
}

NFBStandardRow::NFBStandardRow(std::optional<std::string> title, std::optional<std::string> placeholder,
                               std::optional<std::string> subtitle, SelectionBlock selectionBlock)
    : NFBStandardRow() {
    // The parameters hide the fields of the same name, hence "this->".
    this->title = std::move(title);
    this->subtitle = std::move(subtitle);
    this->placeholder = std::move(placeholder);
    this->selectionBlock = std::move(selectionBlock);
}

NFBStandardRow::NFBStandardRow(std::optional<std::string> title, std::optional<std::string> subtitle)
    : NFBStandardRow() {
    this->title = std::move(title);
    this->subtitle = std::move(subtitle);
}

std::string NFBStandardRow::nkfIdentifier() const {
    // Read from the layout at each call, so a changed layoutOption also changes the identifier.
    return layoutOption.xibName();
}
