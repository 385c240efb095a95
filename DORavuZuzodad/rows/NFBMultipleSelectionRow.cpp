/*
 * Connects a choice row to its owner's closures. When the caller gives no selection block, a tap
 * runs through defaultToggleBlock() into the cell's selectionButtonPressed(), the same path the
 * cell's button takes. The row's own fields are not written by that path.
 */
#include "DORavuZuzodad/rows/NFBMultipleSelectionRow.hpp"

#include "DORavuZuzodad/form/NFBRowContext.hpp"
#include "DORavuZuzodad/form/NFBStandardTableViewController.hpp"
#include "DORavuZuzodad/rows/NFBMultipleSelectionCell.hpp"

NFBMultipleSelectionRow::NFBMultipleSelectionRow() {
    NFBMultipleSelectionCell::registerNibs();
}

NFBMultipleSelectionRow::NFBMultipleSelectionRow(IsSelectedBlock isSelectedBlk,
                                                 std::optional<std::string> title,
                                                 std::optional<std::string> subtitle,
                                                 ValueChangedBlock valueChangedBlock,
                                                 SelectionBlock selectionBlock)
    : NFBMultipleSelectionRow() {
    this->title = std::move(title);
    this->subtitle = std::move(subtitle);
    isSelectedBlock = std::move(isSelectedBlk);
    this->valueChangedBlock = std::move(valueChangedBlock);
    // Tests the parameter, which hides the member of the same name, before it is moved from. The
    // default constructor does not come through here and installs no toggle.
    if (!selectionBlock) {
        this->selectionBlock = defaultToggleBlock();
        cellDisclosureIndicator = NFBCellDisclosure::none();
    } else {
        this->selectionBlock = std::move(selectionBlock);
    }
}

bool NFBMultipleSelectionRow::isSelected() const {
    // Calling an empty std::function would throw.
    if (!isSelectedBlock) {
        return false;
    }
    return isSelectedBlock().value_or(false);
}

std::string NFBMultipleSelectionRow::nkfIdentifier() const {
    return "NFBMultipleSelection";
}

NFBRow::SelectionBlock NFBMultipleSelectionRow::defaultToggleBlock() {
    return [](const std::shared_ptr<NFBRowContext>& context, std::function<void()>) {
        auto controller = context ? context->parentController.lock() : nullptr;
        if (!controller || !context->indexPath) {
            return;
        }
        auto table = controller->tableView();
        // A copy, since the toggle runs the owner's block and a reload before the path is used
        // again.
        const pf::IndexPath indexPath = *context->indexPath;
        auto cell = std::dynamic_pointer_cast<NFBMultipleSelectionCell>(table->cellForRow(indexPath));
        if (!cell) {
            return;
        }
        cell->selectionButtonPressed(*cell);
        table->deselectRow(indexPath, true);
    };
}
