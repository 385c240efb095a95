#include "DORavuZuzodad/rows/NFBStepperCell.hpp"

#include "DORavuZuzodad/form/DORavuZuzodadResources.hpp"
#include "DORavuZuzodad/form/NFBEditableTableViewController.hpp"
#include "DORavuZuzodad/rows/NFBRowCellLayout.hpp"
#include "DORavuZuzodad/rows/NFBStepperRow.hpp"
#include "NKExtensions/core/NKUIDefaultAppearanceManager.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/ui/core/Selector.hpp"

namespace {

constexpr int kDefaultMinimum = 0;
constexpr int kDefaultMaximum = 100;

// [image, title over subtitle, space, stepper].
std::vector<std::shared_ptr<pf::UIView>> makeStepperCell(const std::shared_ptr<pf::UIResponder>&) {
    auto cell = pf::UIView::make<NFBStepperCell>();
    auto stepper = pf::UIView::make<pf::UIStepper>();
    nfb::layOutRowCell(*cell, {stepper});
    stepper->addTarget(cell, PF_SELECTOR(NFBStepperCell, stepperValueChanged),
                       pf::UIControlEvents::valueChanged);
    cell->cellStepper = stepper;
    return {cell};
}

}  // namespace

NFBStepperCell::NFBStepperCell(pf::UITableViewCellStyle style, std::optional<std::string> reuseIdentifier)
    : NFBCell(style, std::move(reuseIdentifier)) {}

NFBStepperCell::NFBStepperCell(const pf::Rect& frame) : NFBCell(frame) {}

NFBStepperCell::~NFBStepperCell() = default;

void NFBStepperCell::registerNib() {
    nfb::registerLibraryNib(kNFBStepperCellIdentifier, makeStepperCell);
}

void NFBStepperCell::awakeFromNib() {
    NFBCell::awakeFromNib();
    if (cellStepper) {
        cellStepper->setTintColor(nk::main());
    }
    if (nkImageView) {
        nkImageView->setTintColor(nk::main());
    }
    if (cellStepper) {
        (void)cellStepper->setStepValue(1.0);
    }
}

NFBStepperRow& NFBStepperCell::stepperRow() const {
    auto* row = dynamic_cast<NFBStepperRow*>(currentAssociatedRow.get());
    if (row == nullptr) {
        pf::fatal("NFBStepperCell: the cell's row is not an NFBStepperRow");
    }
    return *row;
}

void NFBStepperCell::showTitle(NFBStepperRow& row) {
    // A copy: the block may replace the row's block.
    auto block = row.titleBlock;
    setTitle(block ? block() : std::nullopt);
}

void NFBStepperCell::setup(const std::shared_ptr<NFBRow>& row,
                           const std::shared_ptr<NFBStandardTableViewController>& controller,
                           bool isEditing) {
    NFBCell::setup(row, controller, isEditing);
    auto& stepperRow = this->stepperRow();
    if (!cellStepper) {
        pf::fatal("NFBStepperCell: the nib connects no stepper");
    }
    const double minimum = stepperRow.minValue.value_or(kDefaultMinimum);
    const double maximum = stepperRow.maxValue.value_or(kDefaultMaximum);
    if (!(minimum < maximum)) {
        pf::fatal("NFBStepperCell: the row's minimum is not below its maximum");
    }
    // The stepper refuses a minimum at or above its current maximum, so the bound that moves
    // away from the other one goes first.
    if (minimum < cellStepper->maximumValue()) {
        (void)cellStepper->setMinimumValue(minimum);
        (void)cellStepper->setMaximumValue(maximum);
    } else {
        (void)cellStepper->setMaximumValue(maximum);
        (void)cellStepper->setMinimumValue(minimum);
    }
    (void)cellStepper->setValue(static_cast<double>(stepperRow.currentValue));
    showTitle(stepperRow);
    if (auto editable = std::dynamic_pointer_cast<NFBEditableTableViewController>(controller)) {
        cellStepper->setEnabled(editable->state() != NFBStateMode::readOnlyMode());
    }
}

void NFBStepperCell::stepperValueChanged(pf::UIStepper& sender) {
    // Kept alive while the blocks run, whatever they do to the form.
    const auto held = currentAssociatedRow;
    auto& row = stepperRow();
    row.currentValue = static_cast<int>(sender.value());
    if (row.valueChangedBlock) {
        auto block = row.valueChangedBlock;
        block(std::any(row.currentValue));
    }
    someDataHasChanged();
    showTitle(row);
}
