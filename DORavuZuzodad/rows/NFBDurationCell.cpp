/*
 * Connects a duration row to its three overlay wheels. setup() builds the columns and title from
 * the row; valueChanged() gives the selected ids to the row, which adds them up to seconds.
 */
#include "DORavuZuzodad/rows/NFBDurationCell.hpp"

#include "DORavuZuzodad/rows/NFBDurationRow.hpp"
#include "platform/runtime/Error.hpp"

NFBDurationCell::NFBDurationCell(pf::UITableViewCellStyle style, std::optional<std::string> reuseIdentifier)
    : NFBOverlayPickerCell("NFBDurationCell", style, std::move(reuseIdentifier)) {}

NFBDurationCell::NFBDurationCell(const pf::Rect& frame) : NFBOverlayPickerCell("NFBDurationCell", frame) {}

NFBDurationCell::~NFBDurationCell() = default;

void NFBDurationCell::setup(const std::shared_ptr<NFBRow>& row,
                            const std::shared_ptr<NFBStandardTableViewController>& controller,
                            bool isEditing) {
    NFBEditableCell::setup(row, controller, isEditing);
    auto& current = durationRow();
    setupWheels(current.pickerModel());
    setTitle(current.formatedStr());
}

void NFBDurationCell::valueChanged() {
    auto& row = durationRow();
    // Comes before the title and the callback, since both use the duration stored here.
    row.setupDuration(selectedIds());
    setTitle(row.formatedStr());
    if (row.valueChangedBlock) {
        row.valueChangedBlock(std::any(row.duration));
    }
    someDataHasChanged();
}

NFBDurationRow& NFBDurationCell::durationRow() const {
    // An absent row gives null here just as a row of another type does, so both stop with the same
    // error.
    auto* row = dynamic_cast<NFBDurationRow*>(currentAssociatedRow.get());
    if (!row) {
        pf::fatal("NFBDurationCell: the cell's row is not an NFBDurationRow");
    }
    return *row;
}
