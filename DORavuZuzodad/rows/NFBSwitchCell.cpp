/*
 * Builds the switch cell in code and keeps its switch and its row in step. Values travel from the
 * row to the switch at set-up, and from the switch back to the row on a toggle. Both directions
 * reach the row through one checked cast, so the base set-up must have run before a toggle can be
 * handled.
 */
#include "DORavuZuzodad/rows/NFBSwitchCell.hpp"

#include "DORavuZuzodad/form/DORavuZuzodadResources.hpp"
#include "DORavuZuzodad/form/NFBEditableTableViewController.hpp"
#include "DORavuZuzodad/rows/NFBRowCellLayout.hpp"
#include "DORavuZuzodad/rows/NFBSwitchRow.hpp"
#include "NKExtensions/core/NKUIDefaultAppearanceManager.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/ui/core/Selector.hpp"

namespace {

// [image, title over subtitle, space, switch].
std::vector<std::shared_ptr<pf::UIView>> makeSwitchCell(const std::shared_ptr<pf::UIResponder>&) {
    auto cell = pf::UIView::make<NFBSwitchCell>();
    auto control = pf::UIView::make<pf::UISwitch>();
    nfb::layOutRowCell(*cell, {control});
    control->addTarget(cell, PF_SELECTOR(NFBSwitchCell, cellSwitchValueChanged),
                       pf::UIControlEvents::valueChanged);
    cell->cellSwitch = control;
    return {cell};
}

}  // namespace

NFBSwitchCell::NFBSwitchCell(pf::UITableViewCellStyle style, std::optional<std::string> reuseIdentifier)
    : NFBCell(style, std::move(reuseIdentifier)) {}

NFBSwitchCell::NFBSwitchCell(const pf::Rect& frame) : NFBCell(frame) {}

NFBSwitchCell::~NFBSwitchCell() = default;

void NFBSwitchCell::registerNib() {
    nfb::registerLibraryNib(kNFBSwitchCellIdentifier, makeSwitchCell);
}

void NFBSwitchCell::awakeFromNib() {
    NFBCell::awakeFromNib();
    if (cellSwitch) {
        cellSwitch->setOnTintColor(nk::main());
    }
}

// A cell without a row ends in the same fatal error as a row of another class, since the cast
// yields null for both.
NFBSwitchRow& NFBSwitchCell::switchRow() const {
    auto* row = dynamic_cast<NFBSwitchRow*>(currentAssociatedRow.get());
    if (row == nullptr) {
        pf::fatal("NFBSwitchCell: the cell's row is not an NFBSwitchRow");
    }
    return *row;
}

void NFBSwitchCell::setup(const std::shared_ptr<NFBRow>& row,
                          const std::shared_ptr<NFBStandardTableViewController>& controller, bool isEditing) {
    // Must come first: switchRow() reads currentAssociatedRow, not the `row` argument.
    NFBCell::setup(row, controller, isEditing);
    auto& switchRow = this->switchRow();
    if (!cellSwitch) {
        pf::fatal("NFBSwitchCell: the nib connects no switch");
    }
    cellSwitch->setOn(switchRow.boolValue);
    if (auto editable = std::dynamic_pointer_cast<NFBEditableTableViewController>(controller)) {
        // Set in both directions, so a cell last shown read-only becomes usable again when the
        // form can be edited.
        cellSwitch->setEnabled(editable->state() != NFBStateMode::readOnlyMode());
    }
}

void NFBSwitchCell::cellSwitchValueChanged(pf::UISwitch& sender) {
    // Kept alive while the block runs, whatever it does to the form.
    const auto held = currentAssociatedRow;
    auto& row = switchRow();
    const bool on = sender.isOn();
    // Stored before the block runs, so a block that reads the row's boolValue already sees the new
    // state.
    row.boolValue = on;
    if (row.valueChangedBlock) {
        // A copy: the block may replace the row's block.
        auto block = row.valueChangedBlock;
        // The std::any holds a bool, so the receiver must cast to exactly that type; casting to
        // int would fail.
        block(std::any(on));
    }
    someDataHasChanged();
}
