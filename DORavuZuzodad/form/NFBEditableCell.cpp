/*
 * Moves a cell between showing and editing its row's value and keeps the row-level buttons in
 * step. setup() fills the cell and then passes through the virtual setEditMode(), so a subclass's
 * override runs on each setup as well. A press on a row-level button does not switch the cell
 * directly: it goes to the editable controller, whose setRowInEditMode() calls setEditMode() back
 * on this cell and on the other visible editable ones.
 */
#include "DORavuZuzodad/form/NFBEditableCell.hpp"

#include <algorithm>

#include "DORavuZuzodad/form/NFBEditableTableViewController.hpp"

NFBEditableCell::NFBEditableCell(pf::UITableViewCellStyle style, std::optional<std::string> reuseIdentifier)
    : NFBCell(style, std::move(reuseIdentifier)) {}

NFBEditableCell::NFBEditableCell(const pf::Rect& frame) : NFBCell(frame) {}

NFBEditableCell::~NFBEditableCell() = default;

bool NFBEditableCell::mustShowEditingAtRowLevel() const {
    auto editable = editableParentViewController();
    if (!editable) {
        return false;
    }
    const auto& options = editable->appearanceOptions;
    return std::find(options.begin(), options.end(), NFBAppearanceOption::showEditDoneButtonAtRowLevel) !=
           options.end();
}

void NFBEditableCell::setEditMode(bool editing, bool animated) {
    // Only the step from editing to not editing validates, so passing false to a cell already at
    // rest does not run the rules. The old flag has to be read here, before it is overwritten.
    if (lastKnownEditingStatus && !editing) {
        checkValidationState(animated);
    }
    lastKnownEditingStatus = editing;
    auto stack = editButtonStack.lock();
    if (mustShowEditingAtRowLevel()) {
        if (stack) {
            stack->setHidden(false);
        }
        if (doneButton) {
            doneButton->setHidden(!editing);
        }
        if (editButton) {
            editButton->setHidden(editing);
        }
    } else {
        for (const std::shared_ptr<pf::UIView>& view :
             {std::shared_ptr<pf::UIView>(stack), std::shared_ptr<pf::UIView>(doneButton),
              std::shared_ptr<pf::UIView>(editButton)}) {
            if (view) {
                view->setHidden(true);
            }
        }
    }
}

void NFBEditableCell::toggleEditMode() {
    auto controller = parentController.lock();
    if (!controller || !currentAssociatedRow) {
        return;
    }
    auto index = controller->indexPath(*currentAssociatedRow);
    auto editable = editableParentViewController();
    if (index && editable) {
        editable->setRowInEditMode(*index);
    }
}

void NFBEditableCell::doneButtonPressed(pf::NSObject&) {
    toggleEditMode();
}

void NFBEditableCell::editingDidEnd(pf::NSObject&) {}

void NFBEditableCell::setup(const std::shared_ptr<NFBRow>& row,
                            const std::shared_ptr<NFBStandardTableViewController>& controller,
                            bool isEditing) {
    NFBCell::setup(row, controller, isEditing);
    // Runs after the base setup because the button choice looks up the controller that setup has
    // just stored.
    setEditMode(isEditing, false);
}
