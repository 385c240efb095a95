// The form's general wheel row: the caller describes the wheels as NKPickerColumns, and each
// column's currentSelectionId is the row's value for that column. Its cell
// (NFBMultipleValuePickerCell) titles the row with `formatedTitle` or, by default, the columns'
// descriptions joined by ", ", and after every wheel turn writes the new choice into the
// columns (shared with the caller) and reports the items under the selection, one per column,
// through valueChangedBlock.
//
// A row used with its cell must have a model. `title` holds the title text once the cell has
// been set up. Main thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DORavuZuzodad/form/NFBEditableRow.hpp"
#include "DORavuZuzodad/rows/NKPickerColumn.hpp"

class NFBMultipleValuePickerRow : public NFBEditableRow {
public:
    using Columns = std::vector<std::shared_ptr<NKPickerColumn>>;
    // Builds the title from the columns; none falls back to the default title.
    using TitleFormatter = std::function<std::optional<std::string>(const Columns&)>;

    // No model, no formatter, no placeholder.
    NFBMultipleValuePickerRow();
    // init(model:formatedTitle:placeholder:subtitle:changedValueBlock:): sets no title.
    NFBMultipleValuePickerRow(Columns model, TitleFormatter formatedTitle,
                              std::optional<std::string> placeholder, std::optional<std::string> subtitle,
                              ValueChangedBlock changedValueBlock);

    // The wheel columns, in order.
    std::optional<Columns> model;
    // Kept for the caller; nothing shows it.
    std::optional<std::string> placeholder;
    TitleFormatter formatedTitle;

    // "NFBMultipleValuePickerCell".
    std::string nkfIdentifier() const override;
};
