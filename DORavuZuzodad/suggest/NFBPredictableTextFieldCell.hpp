// The cell of the suggestion text row: the single-line text cell around an
// NFBPredictableTextField. Besides what the text cell does (the row's text and traits, the text
// written back into the row and reported on every change and at the end of editing, the return
// key chained through the editable form controller), it hands the field the row's suggestion
// handler, a selection handler (the row's, or one that puts the chosen suggestion's text into
// the field) and the bar's look. Autocorrection is always off: the bar takes its place.
//
// Loaded from the library's nib "NFBPredictableTextFieldCell", its reuse identifier, whose
// field awakes with its suggestion bar. A reused cell keeps the suggestion handler of an
// earlier row when the new row has none. The cell holds its row strongly and its controller
// weakly; the default selection handler holds nothing. Main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "DORavuZuzodad/suggest/NFBPredictableTextField.hpp"
#include "DORavuZuzodad/suggest/NFBPredictableTextFieldRow.hpp"
#include "DORavuZuzodad/text/NFBTextFieldCell.hpp"

class NFBPredictableTextFieldCell : public NFBTextFieldCell {
public:
    using NFBTextFieldCell::NFBTextFieldCell;

    // Puts the nib "NFBPredictableTextFieldCell" into the library's bundle unless it is there.
    static void registerNib();

    // The `textField` outlet as the suggestion field it must be; a missing outlet or a field of
    // another kind is a programming error.
    NFBPredictableTextField& predictableTextField() const;

    // The text cell's setup, then autocorrection off, the suggestion and selection handlers and
    // the bar's look (which refreshes the bar). The row must be a suggestion text row; one
    // without a look leaves the field's look as it is.
    void setup(const std::shared_ptr<NFBRow>& row,
               const std::shared_ptr<NFBStandardTableViewController>& controller, bool isEditing) override;

protected:
    // The current row as a suggestion text row; none or another kind is a programming error.
    NFBPredictableTextFieldRow& predictableRow() const;
};
