/*
 * Keeps the row's columns, the wheels and the title in step. Set-up goes from the columns to the
 * wheels and the title; valueChanged() goes back from the wheels into the columns, then to the
 * title and the owner's block. The ids must be written before the title is built, because the
 * title is made from the columns.
 */
#include "DORavuZuzodad/rows/NFBMultipleValuePickerCell.hpp"

#include "DORavuZuzodad/rows/NFBMultipleValuePickerRow.hpp"
#include "platform/runtime/Error.hpp"

NFBMultipleValuePickerCell::NFBMultipleValuePickerCell(pf::UITableViewCellStyle style,
                                                       std::optional<std::string> reuseIdentifier)
    : NFBOverlayPickerCell("NFBMultipleValuePickerCell", style, std::move(reuseIdentifier)) {}

NFBMultipleValuePickerCell::NFBMultipleValuePickerCell(const pf::Rect& frame)
    : NFBOverlayPickerCell("NFBMultipleValuePickerCell", frame) {}

NFBMultipleValuePickerCell::~NFBMultipleValuePickerCell() = default;

void NFBMultipleValuePickerCell::setup(const std::shared_ptr<NFBRow>& row,
                                       const std::shared_ptr<NFBStandardTableViewController>& controller,
                                       bool isEditing) {
    // Names the editable cell's set-up directly, so an override added in NFBOverlayPickerCell
    // would not run from here.
    NFBEditableCell::setup(row, controller, isEditing);
    setupWheels(requireModel());
    updateTitle();
}

void NFBMultipleValuePickerCell::valueChanged() {
    auto& row = pickerRow();
    const auto& columns = requireModel();
    const auto selected = overlayPickerView->selectedRows();
    // selectedRows() gives one item per column that has items, in column order; a column
    // without items has nothing under its selection and keeps its id.
    std::size_t next = 0;
    // With three columns of which the second is empty, two items arrive: the first column takes
    // item 0 and the third takes item 1. Matching by column index would give the third column no
    // item.
    for (const auto& column : columns) {
        if (!column || !column->rows || column->rows->empty()) {
            continue;
        }
        if (next == selected.size()) {
            break;
        }
        column->currentSelectionId = selected[next++]->id;
    }
    updateTitle();
    if (row.valueChangedBlock) {
        row.valueChangedBlock(std::any(selected));
    }
    someDataHasChanged();
}

void NFBMultipleValuePickerCell::updateTitle() {
    auto& row = pickerRow();
    std::optional<std::string> text;
    if (row.formatedTitle) {
        text = row.formatedTitle(requireModel());
    }
    // Only a missing answer falls back to the default; an empty string from the formatter stays as
    // the title.
    if (!text) {
        text = defaultFormating();
    }
    setTitle(std::move(text));
}

std::optional<std::string> NFBMultipleValuePickerCell::defaultFormating() {
    const auto& row = pickerRow();
    if (!row.model) {
        return std::nullopt;
    }
    std::string text;
    for (const auto& column : *row.model) {
        auto description = column ? column->defaultDescription() : std::nullopt;
        if (!description) {
            continue;
        }
        // The separator goes in only after some text, so a skipped first column leaves no leading
        // comma: "5", none and "kg" give "5, kg". If every column is skipped the result is an
        // empty string, not none.
        if (!text.empty()) {
            text += ", ";
        }
        text += *description;
    }
    return text;
}

NFBMultipleValuePickerRow& NFBMultipleValuePickerCell::pickerRow() const {
    // The cast gives null both for a missing row and for one of another class.
    auto* row = dynamic_cast<NFBMultipleValuePickerRow*>(currentAssociatedRow.get());
    if (!row) {
        pf::fatal("NFBMultipleValuePickerCell: the cell's row is not an NFBMultipleValuePickerRow");
    }
    return *row;
}

const std::vector<std::shared_ptr<NKPickerColumn>>& NFBMultipleValuePickerCell::requireModel() const {
    const auto& row = pickerRow();
    if (!row.model) {
        pf::fatal("NFBMultipleValuePickerCell: the row has no model");
    }
    return *row.model;
}
