#include "DORavuZuzodad/rows/NFBStepperCell.hpp"

#include <string>
#include <utility>

#include "DORavuZuzodad/form/DORavuZuzodadResources.hpp"
#include "DORavuZuzodad/form/NFBEditableTableViewController.hpp"
#include "DORavuZuzodad/rows/NFBRowCellLayout.hpp"
#include "DORavuZuzodad/rows/NFBStepperRow.hpp"
#include "NKExtensions/core/NKUIDefaultAppearanceManager.hpp"
#include "platform/runtime/DebugAssert.hpp"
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
    const int rowMinimum = stepperRow.minValue.value_or(kDefaultMinimum);
    const int rowMaximum = stepperRow.maxValue.value_or(kDefaultMaximum);
    const double minimum = rowMinimum;
    double maximum = rowMaximum;
    // Bounds that leave no room for a step fix the row's value: the stepper, which needs its
    // minimum below its maximum, spans one step from the minimum and is disabled, and gets
    // back the enabled state it had once a row with room for a step is set up in this cell.
    const bool fixed = rowMinimum >= rowMaximum;
    if (fixed) {
        pf::debugAssertionFailure("NFBStepperCell: the row's minimum " + std::to_string(rowMinimum) +
                                  " is not below its maximum " + std::to_string(rowMaximum) +
                                  "; the stepper is disabled");
        maximum = minimum + cellStepper->stepValue();
        if (!m_enabledBeforeFixedBounds) {
            m_enabledBeforeFixedBounds = cellStepper->isEnabled();
        }
        cellStepper->setEnabled(false);
    } else if (m_enabledBeforeFixedBounds) {
        cellStepper->setEnabled(*std::exchange(m_enabledBeforeFixedBounds, std::nullopt));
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
        cellStepper->setEnabled(!fixed && editable->state() != NFBStateMode::readOnlyMode());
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
