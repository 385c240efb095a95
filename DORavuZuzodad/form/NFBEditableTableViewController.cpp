/*
 * Drives an editable form through its state: taps, return keys and bar buttons end up in
 * setState(), setDataHasChanged() or setEditMode() on the visible cells, and the first two rebuild
 * the navigation bar. Save and Create both close the open editors, validate the rows and then
 * start the subclass's data operation, whose completion leads to the matching default action. They
 * share one running flag, so neither can start while the other is pending. Save also passes
 * through the shouldSaveData() gate, which may delay it or drop it.
 */
#include "DORavuZuzodad/form/NFBEditableTableViewController.hpp"

#include <algorithm>

#include "DORavuZuzodad/form/DORavuZuzodadResources.hpp"
#include "DORavuZuzodad/form/NFBEditableCell.hpp"
#include "DORavuZuzodad/form/NFBEditableRow.hpp"
#include "NKExtensions/ui/UIViewControllerHelpers.hpp"
#include "NKExtensions/widgets/NKAlertShortcuts.hpp"
#include "platform/components/ProgressOverlay.hpp"
#include "platform/ui/controllers/UIBarButtonItem.hpp"
#include "platform/ui/controllers/UINavigationItem.hpp"
#include "platform/ui/core/Selector.hpp"

namespace {

constexpr const char* kValidationErrorKey = "nfb.common.validation.error";
constexpr const char* kToBeSubclassed = "to be subclassed";

}  // namespace

NFBEditableTableViewController::NFBEditableTableViewController(pf::UITableViewStyle style)
    : NFBStandardTableViewController(style) {}

NFBEditableTableViewController::NFBEditableTableViewController(std::optional<std::string> nibName,
                                                               std::shared_ptr<pf::Bundle> bundle)
    : NFBStandardTableViewController(std::move(nibName), std::move(bundle)) {}

NFBEditableTableViewController::~NFBEditableTableViewController() = default;

std::shared_ptr<NFBEditableTableViewController> NFBEditableTableViewController::sharedEditableSelf() {
    return std::static_pointer_cast<NFBEditableTableViewController>(sharedSelf());
}

void NFBEditableTableViewController::setDataHasChanged(bool changed) {
    // The flag is stored before any state change because rebuilding the bar in edit mode reads it
    // to enable Save. For example, a first edit in read mode stores true, moves to edit mode and
    // so gets an enabled Save button at once.
    m_dataHasChanged = changed;
    if (m_state == NFBStateMode::readMode() && changed) {
        setState(NFBStateMode::editMode());
    }
    // Needed even when the state stays the same: in edit mode, going from false to true is what
    // turns the disabled Save button into an enabled one.
    updateNavigationBar();
    dataDidChanged();
}

void NFBEditableTableViewController::setState(NFBStateMode state) {
    m_state = std::move(state);
    updateNavigationBar();
}

bool NFBEditableTableViewController::shouldSaveWhenLastEditableFieldIsPopulated() {
    return m_state.isCreationMode() && m_state.createWhenLastFieldIsReturn();
}

void NFBEditableTableViewController::returnKeyOnLastFieldHasBeenPressed() {
    if (m_state.isCreationMode()) {
        if (m_state.createWhenLastFieldIsReturn()) {
            // Takes the same path as the bar's button, so the return key cannot skip validation or
            // start a second operation.
            createButtonHasBeenPressed();
        }
        return;
    }
    deselectAll(std::nullopt);
}

void NFBEditableTableViewController::restoreData() {
    pf::fatal(kToBeSubclassed);
}

void NFBEditableTableViewController::saveData(DataCompletion) {
    pf::fatal(kToBeSubclassed);
}

void NFBEditableTableViewController::createData(DataCompletion) {
    pf::fatal(kToBeSubclassed);
}

std::optional<pf::IndexPath> NFBEditableTableViewController::nextEditableIndex(
    const std::optional<pf::IndexPath>& from) {
    if (!from) {
        return std::nullopt;
    }
    auto table = tableView();
    auto next = nextIndex(*from);
    while (next) {
        // The table hands out cells only for rows on screen, so an editable row scrolled out of
        // view is passed over just like a plain one. If rows 1 to 3 follow and only row 3 has a
        // visible editable cell, row 3 is the result.
        if (std::dynamic_pointer_cast<NFBEditableCell>(table->cellForRow(*next))) {
            return next;
        }
        next = nextIndex(*next);
    }
    return std::nullopt;
}

void NFBEditableTableViewController::returnButtonHasBeenPressed(pf::UITableViewCell& cell) {
    // The current editor closes first, which validates its row, and only then does the next one
    // open, so two cells are not left in edit mode together.
    deselectAll(std::nullopt);
    auto table = tableView();
    auto next = nextEditableIndex(table->indexPath(cell));
    if (next) {
        if (auto editable = std::dynamic_pointer_cast<NFBEditableCell>(table->cellForRow(*next))) {
            editable->setEditMode(true, true);
            table->scrollToRow(*next, pf::UITableViewScrollPosition::top, true);
            return;
        }
    }
    returnKeyOnLastFieldHasBeenPressed();
}

void NFBEditableTableViewController::updateNavigationBar() {
    auto item = navigationItem();
    auto self = sharedEditableSelf();
    auto button = [&self](pf::UIBarButtonSystemItem kind, pf::Selector action) {
        return std::make_shared<pf::UIBarButtonItem>(kind, self, std::move(action));
    };
    using Self = NFBEditableTableViewController;
    switch (m_state.kind()) {
        case NFBStateMode::Kind::creationMode:
            item->setLeftBarButtonItem(
                button(pf::UIBarButtonSystemItem::cancel, PF_SELECTOR(Self, cancelButtonHasBeenPressed)));
            item->setRightBarButtonItem(
                button(pf::UIBarButtonSystemItem::save, PF_SELECTOR(Self, createButtonHasBeenPressed)));
            break;
        case NFBStateMode::Kind::readMode:
            item->setLeftBarButtonItem(nullptr);
            item->setRightBarButtonItem(
                button(pf::UIBarButtonSystemItem::edit, PF_SELECTOR(Self, editButtonHasBeenPressed)));
            break;
        case NFBStateMode::Kind::readOnlyMode:
            item->setLeftBarButtonItem(nullptr);
            item->setRightBarButtonItem(nullptr);
            break;
        case NFBStateMode::Kind::editMode: {
            item->setLeftBarButtonItem(
                button(pf::UIBarButtonSystemItem::cancel, PF_SELECTOR(Self, restoreButtonHasBeenPressed)));
            auto save = button(pf::UIBarButtonSystemItem::save, PF_SELECTOR(Self, saveButtonHasBeenPressed));
            // Save stays disabled until something has changed; entering edit mode through the Edit
            // button alone therefore shows it greyed out.
            save->setEnabled(m_dataHasChanged);
            item->setRightBarButtonItem(save);
            break;
        }
        case NFBStateMode::Kind::none:
            break;
    }
}

void NFBEditableTableViewController::cancelButtonHasBeenPressed() {
    nk::dismissController(*this);
}

std::optional<pf::IndexPath> NFBEditableTableViewController::firstEditableIndex() {
    if (!content.empty() && !content.front()->content.empty()) {
        return pf::IndexPath::forRow(0, 0);
    }
    return std::nullopt;
}

void NFBEditableTableViewController::editButtonHasBeenPressed() {
    // The state changes even when no editor can be opened below. If the first row's cell is not
    // editable, the form is still in edit mode and the user picks a row by tapping it.
    setState(NFBStateMode::editMode());
    auto first = firstEditableIndex();
    if (!first) {
        return;
    }
    auto table = tableView();
    if (auto editable = std::dynamic_pointer_cast<NFBEditableCell>(table->cellForRow(*first))) {
        editable->setEditMode(true, true);
        table->scrollToRow(*first, pf::UITableViewScrollPosition::top, true);
    }
}

void NFBEditableTableViewController::restoreButtonHasBeenPressed() {
    deselectAll(std::nullopt);
    // The data is restored before updateUI() so that the rebuilt form shows the restored values.
    // Clearing the changed flag comes after restoreData(), which wipes any change raised while
    // restoring, and a false value cannot push the form back into edit mode.
    restoreData();
    setState(NFBStateMode::readMode());
    setDataHasChanged(false);
    updateUI();
}

bool NFBEditableTableViewController::areAllFieldValid() {
    bool valid = true;
    for (const auto& section : content) {
        for (const auto& row : section->content) {
            // Every row is checked even after a failure, so each one holds its current message
            // when showValidationFailure() reloads the table and the user sees all the problems at
            // once.
            row->checkValidation();
            if (row->currentErrorMessage) {
                valid = false;
            }
        }
    }
    return valid;
}

void NFBEditableTableViewController::shouldSaveData(std::function<void()> endSaveCompletion) {
    endSaveCompletion();
}

void NFBEditableTableViewController::showValidationFailure() {
    tableView()->reloadData();
    nk::showAlert(*this, std::nullopt, DORavuZuzodadLocalizedString(kValidationErrorKey));
}

void NFBEditableTableViewController::saveButtonHasBeenPressed() {
    if (m_dataOperationRunning) {
        return;
    }
    deselectAll(std::nullopt);
    if (!areAllFieldValid()) {
        showValidationFailure();
        return;
    }
    // An override of shouldSaveData() may keep the block for a long time, for instance while it
    // asks the user. The weak reference lets the controller go in the meantime, and the block then
    // does nothing.
    std::weak_ptr<NFBEditableTableViewController> weakSelf = sharedEditableSelf();
    shouldSaveData([weakSelf] {
        auto self = weakSelf.lock();
        // A gate passed twice (the user asked twice while it waited) saves once.
        if (!self || self->m_dataOperationRunning) {
            return;
        }
        // The flag is raised inside the gate, not before it, because a gate that never calls back
        // would otherwise block Save and Create for good. It is also raised before saveData(), so
        // a completion called at once still leaves it false.
        self->m_dataOperationRunning = true;
        self->defaultActionBeforeSaveData();
        self->saveData([weakSelf](std::optional<pf::Error> error) {
            if (auto controller = weakSelf.lock()) {
                controller->m_dataOperationRunning = false;
                controller->defaultActionAfterSaveData(std::move(error));
            }
        });
    });
}

void NFBEditableTableViewController::createButtonHasBeenPressed() {
    if (m_dataOperationRunning) {
        return;
    }
    deselectAll(std::nullopt);
    if (!areAllFieldValid()) {
        showValidationFailure();
        return;
    }
    // There is no gate on this path, so the flag can be raised as soon as validation has passed.
    // It must come before createData(), which may complete immediately.
    m_dataOperationRunning = true;
    defaultActionBeforeCreateData();
    // The screen stays alive until its creation is done.
    auto self = sharedEditableSelf();
    createData([self](std::optional<pf::Error> error) {
        self->m_dataOperationRunning = false;
        self->defaultActionAfterCreateData(std::move(error));
    });
}

void NFBEditableTableViewController::setRowInEditMode(const pf::IndexPath& indexPath) {
    // A tap in read mode starts editing the whole form, so the bar offers Cancel and Save before
    // any editor opens.
    if (m_state == NFBStateMode::readMode()) {
        setState(NFBStateMode::editMode());
    }
    auto table = tableView();
    table->deselectRow(indexPath, true);
    for (const auto& cell : table->visibleCells()) {
        auto editable = std::dynamic_pointer_cast<NFBEditableCell>(cell);
        if (!editable) {
            continue;
        }
        auto index = table->indexPath(*editable);
        if (!index) {
            continue;
        }
        // A cell that is editing always leaves, including the tapped one, which makes a second tap
        // close it. Otherwise only the tapped cell enters. With row 2 editing, a tap on row 0
        // opens row 0 and closes and validates row 2; another tap on row 0 closes it. Passing
        // false to cells at rest runs no validation.
        if (editable->lastKnownEditingStatus) {
            editable->setEditMode(false, true);
        } else {
            editable->setEditMode(*index == indexPath, true);
        }
    }
}

void NFBEditableTableViewController::defaultActionBeforeCreateData() {
    pf::ProgressOverlay::shared()->show();
}

void NFBEditableTableViewController::defaultActionAfterCreateData(std::optional<pf::Error> error) {
    pf::ProgressOverlay::shared()->hide();
    if (!error) {
        nk::dismissController(*this);
    } else {
        nk::showAlert(*this, std::nullopt, error->localizedDescription);
    }
}

void NFBEditableTableViewController::defaultActionBeforeSaveData() {
    pf::ProgressOverlay::shared()->show();
}

void NFBEditableTableViewController::defaultActionAfterSaveData(std::optional<pf::Error> error) {
    pf::ProgressOverlay::shared()->hide();
    // On success the form returns to reading with no pending change. On an error the state and the
    // changed flag are kept, so the user's edits stay and Save can be pressed again.
    if (!error) {
        setState(NFBStateMode::readMode());
        setDataHasChanged(false);
    } else {
        nk::showAlert(*this, std::nullopt, error->localizedDescription);
    }
}

void NFBEditableTableViewController::viewDidLoad() {
    NFBStandardTableViewController::viewDidLoad();
    updateNavigationBar();
}

void NFBEditableTableViewController::viewDidAppear(bool animated) {
    NFBStandardTableViewController::viewDidAppear(animated);
    if (!m_state.isCreationMode() || !m_state.tagToEdit() || !isOpenForTheFirstTime) {
        return;
    }
    // Cleared before the row is looked up, so the attempt is made once: a tag without a row, or a
    // row without a visible editable cell, is not tried again when the screen reappears.
    isOpenForTheFirstTime = false;
    auto row = rowFromTag(*m_state.tagToEdit());
    auto index = row ? indexPath(*row) : std::nullopt;
    if (!index) {
        return;
    }
    if (auto editable = std::dynamic_pointer_cast<NFBEditableCell>(tableView()->cellForRow(*index))) {
        editable->setEditMode(true, true);
    }
}

void NFBEditableTableViewController::viewWillDisappear(bool animated) {
    NFBStandardTableViewController::viewWillDisappear(animated);
    // Ends text input on the way out, so the keyboard does not outlive the screen; true forces the
    // active field to give up focus even if it would refuse.
    view()->endEditing(true);
}

void NFBEditableTableViewController::didSelectRowAt(pf::UITableView& tableView,
                                                    const pf::IndexPath& indexPath) {
    auto selected = row(indexPath);
    // An editable row that has its own selection block skips this branch and is handled as an
    // ordinary selection. Without a block, a tap in read-only mode or in state none does nothing.
    if (std::dynamic_pointer_cast<NFBEditableRow>(selected) && !selected->selectionBlock) {
        switch (m_state.kind()) {
            case NFBStateMode::Kind::creationMode:
            case NFBStateMode::Kind::readMode:
            case NFBStateMode::Kind::editMode:
                setRowInEditMode(indexPath);
                break;
            case NFBStateMode::Kind::readOnlyMode:
            case NFBStateMode::Kind::none:
                break;
        }
        return;
    }
    const auto& outOfScope = selected->selectionOutOfScope;
    // A row can list the states in which it must not react; when the current state is among them,
    // the tap stops before the standard selection handling.
    if (std::find(outOfScope.begin(), outOfScope.end(), m_state) != outOfScope.end()) {
        return;
    }
    NFBStandardTableViewController::didSelectRowAt(tableView, indexPath);
}
