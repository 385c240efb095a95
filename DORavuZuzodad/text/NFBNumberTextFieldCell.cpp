/*
 * Builds number rows and carries their value to and from the number field. On set-up the row's
 * limits, currency and number flow into the field; on each change the field's text is parsed and
 * flows back into the row. The row and the field are looked up through checked casts each time, so
 * a cell wired to the wrong kind of either stops at first use.
 */
#include "DORavuZuzodad/text/NFBNumberTextFieldCell.hpp"

#include <algorithm>
#include <string>

#include "platform/runtime/DebugAssert.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/values/NumberFormatter.hpp"

namespace {

// The row's count of fraction digits within what a number formatter shows; a count outside
// is taken at the nearest end, with an error line naming it.
int usableFractionDigits(int digits, const char* name) {
    const int usable = std::clamp(digits, 0, pf::NumberFormatter::kMaxFractionDigits);
    if (usable != digits) {
        pf::debugAssertionFailure("NFBNumberTextFieldRow: its " + std::string(name) + " " +
                                  std::to_string(digits) + " is not between 0 and " +
                                  std::to_string(pf::NumberFormatter::kMaxFractionDigits) + "; " +
                                  std::to_string(usable) + " is used");
    }
    return usable;
}

}  // namespace

NFBNumberTextFieldRow::NFBNumberTextFieldRow(std::optional<double> number, std::optional<std::string> ccyCode,
                                             std::optional<std::string> placeholder,
                                             std::optional<std::string> subtitle, int minFraction,
                                             int maxFraction, int maximumChar,
                                             ValueChangedBlock changedValueBlock)
    : NFBNumberTextFieldRow() {
    // The values are stored unchecked; the fraction counts are brought into range later, when the
    // cell sets up its field.
    this->number = number;
    minimumFraction = minFraction;
    maximumFraction = maxFraction;
    this->maximumChar = maximumChar;
    this->subtitle = std::move(subtitle);
    this->placeholder = std::move(placeholder);
    this->ccyCode = std::move(ccyCode);
    valueChangedBlock = std::move(changedValueBlock);
}

// The two zeros replace the default of 10 fraction digits, so the field shows the number pad and
// strips decimal separators.
NFBNumberTextFieldRow::NFBNumberTextFieldRow(std::optional<double> number,
                                             std::optional<std::string> placeholder,
                                             std::optional<std::string> subtitle,
                                             ValueChangedBlock changedValueBlock)
    : NFBNumberTextFieldRow(number, std::nullopt, std::move(placeholder), std::move(subtitle), 0, 0, 15,
                            std::move(changedValueBlock)) {}

NFBNumberTextFieldRow& NFBNumberTextFieldCell::numberRow() const {
    // The cast also gives null when the cell has no row yet, so both cases end in the fatal error.
    auto* row = dynamic_cast<NFBNumberTextFieldRow*>(currentAssociatedRow.get());
    if (row == nullptr) {
        pf::fatal("NFBNumberTextFieldCell: the cell needs a number row");
    }
    return *row;
}

NFBNumberTextField& NFBNumberTextFieldCell::numberField() const {
    auto* number = dynamic_cast<NFBNumberTextField*>(textField.get());
    if (number == nullptr) {
        pf::fatal("NFBNumberTextFieldCell: the textField outlet must be an NFBNumberTextField");
    }
    return *number;
}

void NFBNumberTextFieldCell::setup(const std::shared_ptr<NFBRow>& row,
                                   const std::shared_ptr<NFBStandardTableViewController>& controller,
                                   bool isEditing) {
    // The base set-up comes first because numberRow() reads currentAssociatedRow, not the `row`
    // argument.
    NFBTextFieldCell::setup(row, controller, isEditing);
    auto& r = numberRow();
    auto& f = numberField();
    // Limits and currency precede the value: the field formats a number when it is set and does
    // not redo it for later settings. In a reused cell, 2.5 would otherwise be formatted with the
    // previous row's fraction digits.
    f.setMinimumFractionDigits(usableFractionDigits(r.minimumFraction, "minimumFraction"));
    f.setMaximumFractionDigits(usableFractionDigits(r.maximumFraction, "maximumFraction"));
    f.setMaximumChar(r.maximumChar);
    // Passed on even when it is none, so that a reused field drops the previous row's currency.
    f.setCurrencyCode(r.ccyCode);
    if (r.ccyCode) {
        f.setCCYValue(r.number, *r.ccyCode);
    } else {
        f.setDoubleValue(r.number);
    }
}

void NFBNumberTextFieldCell::editingChanged(pf::UITextField&) {
    auto& r = numberRow();
    const auto value = numberField().numberValue();
    // The row is updated before the block runs, so a block that looks at the row finds the new
    // number. The block receives a double, or an empty std::any when there is no value.
    r.number = value;
    if (r.valueChangedBlock) {
        r.valueChangedBlock(value ? std::any(*value) : std::any());
    }
    someDataHasChanged();
}
