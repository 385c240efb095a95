/*
 * Ties an inline picker's visibility to the cell's edit mode. Visibility is set on each call,
 * while the hooks, the table update and the scroll follow only when the mode differs from the last
 * known one.
 */
#include "DORavuZuzodad/rows/NFBPickerViewCell.hpp"

#include "DORavuZuzodad/form/NFBRow.hpp"
#include "DORavuZuzodad/form/NFBStandardTableViewController.hpp"
#include "platform/runtime/Error.hpp"

NFBPickerViewCell::NFBPickerViewCell(pf::UITableViewCellStyle style,
                                     std::optional<std::string> reuseIdentifier)
    : NFBEditableCell(style, std::move(reuseIdentifier)) {}

NFBPickerViewCell::NFBPickerViewCell(const pf::Rect& frame) : NFBEditableCell(frame) {}

NFBPickerViewCell::~NFBPickerViewCell() = default;

std::shared_ptr<pf::UIView> NFBPickerViewCell::pickerView() {
    pf::fatal("to be subclassed");
}

void NFBPickerViewCell::setEditMode(bool editing, bool animated) {
    // Taken before the base call, since the comparison below needs the state from before this
    // switch.
    const bool was = lastKnownEditingStatus;
    NFBEditableCell::setEditMode(editing, animated);

    auto controller = parentController.lock();
    if (editing && controller) {
        controller->view()->endEditing(true);
    }
    if (auto picker = pickerView()) {
        picker->setHidden(!editing);
    }
    if (was == editing) {
        return;
    }
    if (editing) {
        pickerWillShow();
    } else {
        pickerWillHide();
    }
    if (!controller) {
        return;
    }
    auto table = controller->tableView();
    // An empty update pair makes the table ask for row heights again without reloading the cell.
    table->beginUpdates();
    table->endUpdates();
    if (editing && currentAssociatedRow) {
        if (auto index = controller->indexPath(*currentAssociatedRow)) {
            table->scrollToRow(*index, pf::UITableViewScrollPosition::none, animated);
        }
    }
}
