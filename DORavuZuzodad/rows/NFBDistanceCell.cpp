/*
 * Connects a distance row to the overlay wheels. setup() turns the row into wheel columns and a
 * title; valueChanged() sends the selected ids back into the row, which works out the distance
 * from them.
 */
#include "DORavuZuzodad/rows/NFBDistanceCell.hpp"

#include "DORavuZuzodad/rows/NFBDistanceRow.hpp"
#include "platform/runtime/Error.hpp"

NFBDistanceCell::NFBDistanceCell(pf::UITableViewCellStyle style, std::optional<std::string> reuseIdentifier)
    : NFBOverlayPickerCell("NFBDistanceCell", style, std::move(reuseIdentifier)) {}

NFBDistanceCell::NFBDistanceCell(const pf::Rect& frame) : NFBOverlayPickerCell("NFBDistanceCell", frame) {}

NFBDistanceCell::~NFBDistanceCell() = default;

void NFBDistanceCell::setup(const std::shared_ptr<NFBRow>& row,
                            const std::shared_ptr<NFBStandardTableViewController>& controller,
                            bool isEditing) {
    NFBEditableCell::setup(row, controller, isEditing);
    auto& current = distanceRow();
    setupWheels(current.pickerModel());
    setTitle(current.formatedStr());
}

void NFBDistanceCell::valueChanged() {
    auto& row = distanceRow();
    // The row must take the ids first: the title and the reported metres are both read from it
    // afterwards.
    row.setupDistance(selectedIds());
    setTitle(row.formatedStr());
    if (row.valueChangedBlock) {
        row.valueChangedBlock(std::any(row.distanceInMeter));
    }
    someDataHasChanged();
}

NFBDistanceRow& NFBDistanceCell::distanceRow() const {
    // The cast gives null for a missing row as well as for one of another type.
    auto* row = dynamic_cast<NFBDistanceRow*>(currentAssociatedRow.get());
    if (!row) {
        pf::fatal("NFBDistanceCell: the cell's row is not an NFBDistanceRow");
    }
    return *row;
}
